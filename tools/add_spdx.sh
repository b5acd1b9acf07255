#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Puts the licence line `SPDX-License-Identifier: MIT` at the top of every source file git tracks,
# or with --check lists the files that lack it and fails.
#   bash tools/add_spdx.sh [--check]
#
# Which files carry it, and how:
#   C++ (*.cc, *.h)                               // SPDX-License-Identifier: MIT    first line
#   shell (*.sh, .ci/run), Python (*.py),
#   CMake (CMakeLists.txt, *.cmake)               # SPDX-License-Identifier: MIT     first line,
#                                                                                    after a #! line
#   manual pages (docs/man/*.1)                   .\" SPDX-License-Identifier: MIT   first line
# Not: documents (*.md), data the programs read or the tests and fuzzers feed them (examples/,
# fuzz/corpus/), pictures, JSON (no comments), and the sample schedule files a sysop copies.
set -euo pipefail
cd "$(dirname "$0")/.."
check=false
[ "${1:-}" = "--check" ] && check=true

licence='SPDX-License-Identifier: MIT'
missing=0
while IFS= read -r path; do
  [ -f "$path" ] || continue
  case "$path" in
    *.cc | *.h) line="// $licence" ;;
    *.1) line=".\\\" $licence" ;;
    *) line="# $licence" ;;
  esac
  first=$(head -n 1 "$path")
  at=1
  [[ "$first" == '#!'* ]] && at=2
  if [ "$(sed -n "${at}p" "$path")" = "$line" ]; then continue; fi
  if $check; then
    echo "$path: line $at is not '$line'"
    missing=$((missing + 1))
    continue
  fi
  if [ "$at" -eq 1 ]; then
    { printf '%s\n' "$line"; cat "$path"; } > "$path.spdx"
  else
    { head -n 1 "$path"; printf '%s\n' "$line"; tail -n +2 "$path"; } > "$path.spdx"
  fi
  chmod --reference="$path" "$path.spdx"
  mv "$path.spdx" "$path"
  echo "added: $path"
done < <(git ls-files '*.cc' '*.h' '*.sh' '*.py' '*.cmake' '*CMakeLists.txt' '.ci/run' 'docs/man/*.1')

if $check && [ "$missing" -gt 0 ]; then
  echo "add_spdx: $missing files lack the licence line; run: bash tools/add_spdx.sh" >&2
  exit 1
fi
