#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The README's two commands as a newcomer runs them on a fresh machine: in a fresh clone of this
# checkout, in a folder that only root may enter, with the installed GoogleTest hidden under empty
# folders in a private mount namespace.
#   - The first command, with GoogleTest's sources hidden too, must build the programs alone and
#     show the sample bulletin.
#   - The second must pass every test with GoogleTest built from /usr/src/googletest.
#   - With no GoogleTest at all, the second must stop at configure with a line naming the package.
# Runs as root (the mount namespace needs it):  bash .ci/fresh_machine.sh [TREE]
# TREE: a source tree to run them in instead of a fresh clone, in a folder only root may enter
# (.ci/release.sh passes the unpacked source release, so one build serves both checks).
set -euo pipefail
cd "$(dirname "$0")/.."
fail() { echo "fresh_machine: $*" >&2; exit 1; }
[ "$(id -u)" = 0 ] || fail "must run as root: it hides the installed GoogleTest in a private mount namespace"

need=()
command -v git >/dev/null || need+=(git)
command -v unshare >/dev/null || need+=(util-linux)
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
if [ ${#need[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${need[@]}"
fi

# The README's commands, exactly as written there: the first two lines of its first code block.
mapfile -t commands < <(awk '/^```/ { n++; next } n == 1 { print }' README.md)
[ ${#commands[@]} -eq 2 ] || fail "the README's first code block holds ${#commands[@]} lines, not its 2 commands"
first=${commands[0]} second=${commands[1]}
case "$first" in *PITHY.ASC*) ;; *) fail "README's first command does not show PITHY.ASC: $first" ;; esac
case "$second" in *ctest*) ;; *) fail "README's second command runs no tests: $second" ;; esac

installed_gtest=(/usr/include/gtest /usr/include/gmock /usr/lib/*/cmake/GTest /usr/lib/cmake/GTest)
gtest_sources=(/usr/src/googletest)

# Runs a command line in a folder with the given paths hidden under empty read-only folders.
run_hidden() {  # folder command-line path...
  unshare --mount --propagation private bash -c '
    set -euo pipefail
    folder=$1 line=$2
    shift 2
    for hidden in "$@"; do
      if [ -e "$hidden" ]; then mount -t tmpfs -o ro,size=16k tmpfs "$hidden"; fi
    done
    [ ! -e /usr/include/gtest/gtest.h ] || { echo "fresh_machine: GoogleTest is still visible" >&2; exit 1; }
    cd "$folder"
    eval "$line"' fresh-machine "$@"
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 700 "$scratch"
if [ $# -gt 0 ]; then
  checkout=$(cd "$1" && pwd)
  [ "$(stat -c %a "$(dirname "$checkout")")" = 700 ] || fail "$checkout is not in a folder only root may enter"
  [ ! -e "$checkout/build" ] || fail "$checkout has been built in already"
else
  git clone -q "$PWD" "$scratch/pithy"
  checkout=$scratch/pithy
fi

echo "== fresh machine: the README's first command (no GoogleTest at all), in $checkout"
start=${EPOCHREALTIME/./}
run_hidden "$checkout" "$first" "${installed_gtest[@]}" "${gtest_sources[@]}" >"$scratch/first.log" 2>&1 ||
  { cat "$scratch/first.log"; fail "the README's first command failed"; }
seconds=$(( (${EPOCHREALTIME/./} - start) / 100000 ))
seconds="$((seconds / 10)).$((seconds % 10))"
grep -q 'PITHY is Complete!' "$scratch/first.log" || { cat "$scratch/first.log"; fail "the daily job did not complete"; }
iconv -f CP437 -t UTF-8 /tmp/pithy-board/PITHY.ASC >"$scratch/bulletin.txt"
[ -s "$scratch/bulletin.txt" ] || fail "the sample bulletin is empty"
tail -c "$(stat -c %s "$scratch/bulletin.txt")" "$scratch/first.log" | cmp -s - "$scratch/bulletin.txt" ||
  { cat "$scratch/first.log"; fail "the first command did not end by showing the sample bulletin"; }
[ ! -e "$checkout/build/tests" ] && [ ! -e "$checkout/build/googletest-build" ] ||
  fail "the first command built the tests"
echo "the sample bulletin shown after ${seconds} s"

echo "== fresh machine: the README's second command (GoogleTest from /usr/src/googletest)"
run_hidden "$checkout" "$second" "${installed_gtest[@]}" || fail "the README's second command failed"
[ -d "$checkout/build/googletest-build" ] || fail "the tests did not use GoogleTest built from its sources"

echo "== fresh machine: no GoogleTest at all"
configure=${second%% && *}
configure=${configure//-B build/-B build-no-googletest}
if run_hidden "$checkout" "$configure" "${installed_gtest[@]}" "${gtest_sources[@]}" >"$scratch/none.log" 2>&1; then
  cat "$scratch/none.log"; fail "configure went on without GoogleTest"
fi
grep -q "GoogleTest not found: install it with 'apt-get install googletest'" "$scratch/none.log" ||
  { cat "$scratch/none.log"; fail "configure stopped without naming the package"; }
echo "fresh_machine: both README commands work on a fresh machine"
