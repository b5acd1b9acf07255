#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the README's samples from what the programs print today and puts each into README.md
# between its two marker lines, which stay as they are:
#   <!-- sample NAME: made by docs/make_samples.sh -->
#   <!-- end of sample NAME -->
# The samples:
#   pithy-log          PITHY's log of its twelfth night on the sample board (examples/)
#   pithychk-session   PITHYCHK on a terminal, then PITHYCHK --fix, on the board of
#                      docs/sample_board.sh, which the README names /srv/bbs
#   pithychk-exit      the exit codes in PITHYCHK --help
#   pithyview-exit     the exit codes in PITHYVIEW --help
# It also checks that the README's table of exit codes holds every code that PITHY, PITHYCFG and
# CFGUPDAT list in --help.
#   bash docs/make_samples.sh                 builds build/ and rewrites the samples in README.md
#   bash docs/make_samples.sh --check BUILD   changes nothing; fails, showing the difference, when
#                                             README.md is not what BUILD's programs print (ctest)
# (needs script from util-linux, for PITHYCHK on a terminal)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
fail() { echo "make_samples: $*" >&2; exit 1; }

check=false
if [ "${1:-}" = "--check" ]; then
  [ $# -eq 2 ] || fail "usage: bash docs/make_samples.sh [--check BUILD]"
  check=true
  build=$(cd "$2" && pwd)
  cd "$top"
else
  cd "$top"
  [ $# -eq 0 ] || fail "usage: bash docs/make_samples.sh [--check BUILD]"
  build=$top/build
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null && cmake --build build -j4 >/dev/null
fi
pithy=$build/generator/PITHY
for program in "$pithy" "$build/checker/PITHYCHK" "$build/viewer/PITHYVIEW" "$build/editor/PITHYCFG" \
               "$build/upgrade/CFGUPDAT"; do
  [ -x "$program" ] || fail "$program is not built"
done
command -v script >/dev/null || fail "script is missing (apt-get install bsdutils)"
source docs/sample_board.sh

work=$(mktemp -d)
board=
trap 'rm -rf "$work" ${board:+"$board"}' EXIT

# The part of a program's --help under "Exit codes:", up to the blank line after it.
exit_codes() {
  "$1" --help | awk '/^Exit codes:/ { on = 1; next } on && /^$/ { exit } on'
}

# A sample is a fenced block of what the programs printed.
fenced() {
  printf '```\n'
  cat
  printf '```\n'
}

# The log of the twelfth night: the sample board after eleven.
mkdir "$work/nights"
cp examples/PITHY.CFG examples/PITHY.BBS "$work/nights"/
for _ in $(seq 11); do (cd "$work/nights" && "$pithy" </dev/null >/dev/null 2>&1); done
(cd "$work/nights" && "$pithy" </dev/null 2>&1) | tr -d '\r' | fenced >"$work/pithy-log"

# PITHYCHK as the sysop sees it on a terminal (80 columns, long findings broken at their words;
# the pty's line ends are CR CR LF), then the repair, piped through grep. Their exit statuses
# are the findings', not failures of this script.
board=$(new_board_folder)
edited_board "$board" "$pithy"
(cd "$board" && TERM=xterm script -qec "$build/checker/PITHYCHK" /dev/null </dev/null || true) |
  tr -d '\r' >"$work/on-terminal"
grep -q '^PITHYCHK: ' "$work/on-terminal" ||
  fail "PITHYCHK on a terminal (script -qec) printed no summary line: $(head -c 300 "$work/on-terminal")"
{
  echo '$ PITHYCHK'
  cat "$work/on-terminal"
  echo "$ PITHYCHK --fix | grep -v '^ok'"
  (cd "$board" && "$build/checker/PITHYCHK" --fix </dev/null || true) | grep -v '^ok' || true
} | as_srv_bbs "$board" | fenced >"$work/pithychk-session"

exit_codes "$build/checker/PITHYCHK" | fenced >"$work/pithychk-exit"
exit_codes "$build/viewer/PITHYVIEW" | fenced >"$work/pithyview-exit"

# README.md with each sample put between its markers.
cp README.md "$work/README.md"
for name in pithy-log pithychk-session pithychk-exit pithyview-exit; do
  begin="<!-- sample $name: made by docs/make_samples.sh -->" end="<!-- end of sample $name -->"
  if [ "$(grep -cxF "$begin" "$work/README.md")" -ne 1 ] || [ "$(grep -cxF "$end" "$work/README.md")" -ne 1 ]; then
    fail "README.md does not hold the markers of the sample $name once each: $begin ... $end"
  fi
  awk -v begin="$begin" -v end="$end" -v sample="$work/$name" '
    $0 == begin { print; while ((getline line < sample) > 0) print line; skip = 1; next }
    $0 == end { skip = 0 }
    !skip' "$work/README.md" >"$work/README.next"
  mv "$work/README.next" "$work/README.md"
done

# The table under "Exit codes and messages": its first column, with "128 + N" standing for the
# codes of the signals.
table_codes=$(awk '/^## Exit codes and messages/ { on = 1; next } on && /^## / { exit }
                   on && /^\| [0-9]/ { split($0, cell, "|"); print cell[2] }' README.md)
missing=()
for program in "$pithy" "$build/editor/PITHYCFG" "$build/upgrade/CFGUPDAT"; do
  for code in $(exit_codes "$program" | sed -nE 's/^ +([0-9][0-9, ]*)  .*/\1/p' | tr ',' ' '); do
    if [ "$code" -gt 128 ]; then
      grep -q '128 *+ *N' <<<"$table_codes" && continue
    fi
    grep -qw "$code" <<<"$table_codes" || missing+=("$(basename "$program") $code")
  done
done
[ ${#missing[@]} -eq 0 ] || fail "the README's table of exit codes lacks codes that --help lists: ${missing[*]}"

if $check; then
  if ! diff -u --label "README.md" --label "README.md as the programs print it" README.md "$work/README.md"; then
    fail "README.md's samples are not what the programs print today: run bash docs/make_samples.sh"
  fi
  echo "make_samples: README.md's samples are what the programs print"
elif cmp -s README.md "$work/README.md"; then
  echo "make_samples: README.md's samples are up to date"
else
  cp "$work/README.md" README.md
  echo "make_samples: README.md's samples rewritten"
fi
