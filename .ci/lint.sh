#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Lint: every C++ file as clang-format leaves it (.clang-format), every source file opening with
# its licence line (tools/add_spdx.sh), and no clang-tidy warning (.clang-tidy) in the product
# code: common/, generator/, editor/, upgrade/, viewer/, checker/, as the build compiles it
# (compile_commands.json).
#   bash .ci/lint.sh [BUILD_DIR]      default build
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
failed=0

need=()
command -v clang-format >/dev/null || need+=(clang-format)
command -v clang-tidy >/dev/null || need+=(clang-tidy)
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v git >/dev/null || need+=(git)
if [ ${#need[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${need[@]}"
fi

echo "== clang-format $(clang-format --version | grep -o '[0-9][0-9.]*' | head -n 1)"
mapfile -t cxx_files < <(git ls-files '*.cc' '*.h')
if ! clang-format --dry-run -Werror "${cxx_files[@]}"; then
  echo "lint: not formatted; run: clang-format -i \$(git ls-files '*.cc' '*.h')" >&2
  failed=1
fi

echo "== licence lines"
bash tools/add_spdx.sh --check || failed=1

echo "== clang-tidy $(clang-tidy --version | grep -o '[0-9][0-9.]*' | head -n 1) on the product code"
cmake -S . -B "$build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
[ -f "$build/compile_commands.json" ] || { echo "lint: $build has no compile_commands.json" >&2; exit 1; }
# The product files this host's build compiles (the other host's folder is not in its database).
mapfile -t product_files < <(git ls-files 'common/*.cc' 'generator/*.cc' 'editor/*.cc' 'upgrade/*.cc' 'viewer/*.cc' 'checker/*.cc' |
                             while IFS= read -r f; do grep -qF "\"$PWD/$f\"" "$build/compile_commands.json" && echo "$f"; done)
[ ${#product_files[@]} -gt 0 ] || { echo "lint: no product file in $build/compile_commands.json" >&2; exit 1; }
report=$(mktemp)
trap 'rm -f "$report"' EXIT
if ! printf '%s\n' "${product_files[@]}" |
     xargs -P 8 -n 4 clang-tidy -p "$build" --quiet --warnings-as-errors='*' > "$report" 2>/dev/null ||
   grep -qE '(warning|error):' "$report"; then
  grep -E '(warning|error):' "$report" | sort -u >&2 || cat "$report" >&2
  echo "lint: clang-tidy found problems in the product code (${#product_files[@]} files)" >&2
  failed=1
else
  echo "clang-tidy: ${#product_files[@]} files, no warning"
fi

[ "$failed" -eq 0 ] || exit 1
echo "lint: formatted, licensed and tidy"
