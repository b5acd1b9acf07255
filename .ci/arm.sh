#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Raspberry Pi builds: the arm64 and armhf presets (static programs), the whole test suite
# cross-built for each and run under qemu-user, and PITHY's files on a table of boards compared
# byte for byte with the x86 build's.
#   bash .ci/arm.sh [X86_BUILD_DIR]      default build: the x86 Release build PITHY is compared with
# Each preset's folder builds its test suite too, after the preset's own build, so the programs'
# objects are compiled once for both; .ci/release.sh makes the Pi packages in the same folders,
# so whichever runs first builds the programs.
set -euo pipefail
cd "$(dirname "$0")/.."
x86=${1:-build}
jobs=8
source .ci/programs.sh

need=()
command -v aarch64-linux-gnu-g++ >/dev/null || need+=(g++-aarch64-linux-gnu)
command -v arm-linux-gnueabihf-g++ >/dev/null || need+=(g++-arm-linux-gnueabihf)
{ command -v qemu-aarch64-static && command -v qemu-arm-static; } >/dev/null || need+=(qemu-user-static)
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v tmux >/dev/null || need+=(tmux)
if [ ${#need[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${need[@]}"
fi

declare -A emulator=([arm64]=qemu-aarch64-static [armhf]=qemu-arm-static)
declare -A machine=([arm64]=AArch64 [armhf]=ARM)
declare -A readelf=([arm64]=aarch64-linux-gnu-readelf [armhf]=arm-linux-gnueabihf-readelf)
started=$SECONDS
lap() { echo "-- $1: $((SECONDS - started)) s"; }

echo "== arm64 and armhf: the presets"
for preset in arm64 armhf; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  for program in "${pithy_programs[@]}"; do
    file="build-$preset/$program"
    "${readelf[$preset]}" -h "$file" | grep -q "Machine: *${machine[$preset]}\$" || { echo "$file is not an ${machine[$preset]} program"; exit 1; }
    if "${readelf[$preset]}" -l "$file" | grep -q INTERP; then echo "$file is not linked statically"; exit 1; fi
  done
done
lap "presets built"

echo "== arm64 and armhf: the test suites, built with the cross compilers"
for preset in arm64 armhf; do
  cmake --preset "$preset" -DPITHY_TESTS=ON >/dev/null
  cmake --build "build-$preset" -j "$jobs"
done
lap "test suites built"

# Under qemu-user each start of the test program translates its code afresh, which costs more
# than most tests do: ctest's one process per test spent most of the time on starts. So the
# whole suite runs in a few processes, GoogleTest's shards side by side, each in the folder where
# ctest runs its tests and within a fixed time; every test ctest knows must have run and passed.
# The tests that start dozens of programs at once run after the shards, in a process of their
# own: beside eight busy shards on two cores, a few hundred emulated programs at once went past
# the tests' own time limits.
shards=8
crowded='DamagedConfig.*'
runSuite() {  # PRESET LOG FILTER [INDEX]: the suite of build-PRESET (or its shard INDEX) under its emulator
  (cd "build-$1/tests" && env GTEST_FILTER="$3" ${4:+GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$4} \
     timeout 900 "${emulator[$1]}" ./pithy_tests > "$2" 2>&1)
}
checkLog() {  # PRESET NAME LOG CODE: says what failed; adds the tests the log ran to $ran and $skips
  local count skipped
  if [ "$4" != 0 ] || ! grep -q '^\[  PASSED  \]' "$3" || grep -q '^\[  FAILED  \]' "$3"; then
    echo "-- $1: $2 of the test suite failed (exit $4; 124: out of time):"
    grep -v '^\[ *\(RUN\|OK\) ' "$3" | tail -200
    failed=1
  fi
  count=$(sed -n 's/^\[==========\] \([0-9]*\) tests\? from .* ran\..*/\1/p' "$3")
  skipped=$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) tests\?, listed below:$/\1/p' "$3")
  ran=$((ran + ${count:-0})) skips=$((skips + ${skipped:-0}))
}
runShards() {  # PRESET: the suite of build-PRESET under its emulator, in $shards processes and one for $crowded
  local logs="$boards/suite-$1" failed=0 ran=0 skips=0 known code i
  local -a shard=()
  mkdir -p "$logs"
  for ((i = 0; i < shards; i++)); do
    runSuite "$1" "$logs/$i.log" "-$crowded" "$i" &
    shard[i]=$!
  done
  for ((i = 0; i < shards; i++)); do
    code=0
    wait "${shard[i]}" || code=$?
    checkLog "$1" "shard $i" "$logs/$i.log" "$code"
  done
  code=0
  runSuite "$1" "$logs/crowded.log" "$crowded" || code=$?
  checkLog "$1" "$crowded" "$logs/crowded.log" "$code"
  known=$(ctest --test-dir "build-$1" -N | sed -n 's/^Total Tests: //p')
  [ "$failed" = 0 ] || { echo "the $1 test suite failed under qemu"; exit 1; }
  [ "$ran" = "$known" ] || { echo "the $1 shards ran $ran tests, ctest knows $known"; exit 1; }
  echo "$1: the $ran tests of the suite passed under ${emulator[$1]}, $skips of them skipped"
}
boards=$(mktemp -d)
trap 'rm -rf "$boards"' EXIT
echo "== arm64 and armhf: the test suites under qemu-user"
for preset in arm64 armhf; do
  runShards "$preset"
  lap "$preset suite run"
done

echo "== arm64 and armhf: PITHY writes what the x86 build writes"
cmake -S . -B "$x86" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$x86" -j "$jobs" --target PITHY >/dev/null

# PITHY.IDX holding a 16-bit number, low byte first.
index() { printf "\\x$(printf %02x $(($2 & 255)))\\x$(printf %02x $((($2 >> 8) & 255)))" > "$1/PITHY.IDX"; }
# A quote file of 20000 quotes (about 1.3 MB, many buffer refills): CP437 bytes above 127, lines
# past 80 characters, bare CR line ends, and a Ctrl-Z after the last quote.
longQuotes() {
  LC_ALL=C awk 'BEGIN {
    for (i = 1; i <= 20000; i++) {
      printf "*\r\n"
      printf "Quote %d %c%c%c \263\304\315 the high half of code page 437 %c\r\n", i, 128 + i % 128, 255 - i % 64, 170, 141
      if (i % 3 == 0) printf "%s\r", substr("A line longer than the eighty characters a quote line holds; the rest is skipped over. xxxxxxxxxx", 1, 80 + i % 20)
      printf "                              -- Sayer %d\r\n", i
    }
    printf "*\r\n\032*\r\nNever read\r\n"
  }' > "$1/PITHY.BBS"
}
makeBoard() {
  local board="$boards/src/$1"
  mkdir -p "$board"
  cp examples/PITHY.CFG examples/PITHY.BBS "$board/"
  case "$1" in
    sample) ;;                                       # no PITHY.IDX: created with 1
    second) index "$board" 2 ;;
    lastQuote) index "$board" 24 ;;
    pastTheEnd) index "$board" 25 ;;                 # falls back to the first line
    farPastTheEnd) index "$board" 32767 ;;
    zero) index "$board" 0 ;;
    negative) index "$board" -1 ;;
    shortIndex) printf '\x05' > "$board/PITHY.IDX" ;;
    lowerCaseNames) mv "$board/PITHY.BBS" "$board/pithy.bbs"; mv "$board/PITHY.CFG" "$board/pithy.cfg"; index "$board" 3 ;;
    longQuoteFile) longQuotes "$board"; index "$board" 19999 ;;
    longQuoteFileEnd) longQuotes "$board"; index "$board" 20001 ;;
  esac
}
table=(sample second lastQuote pastTheEnd farPastTheEnd zero negative shortIndex lowerCaseNames longQuoteFile longQuoteFileEnd)
for name in "${table[@]}"; do makeBoard "$name"; done

# Each board gets three runs in a row (the sample board 30, twice round its 24 quotes), one copy
# per build; after every run the whole folder, the console output and the exit code must be the
# same. Every board but shortIndex (run-time error 100) must end with "PITHY is Complete!".
compared=0
for name in "${table[@]}"; do
  runs=3
  [ "$name" = sample ] && runs=30
  for build in x86 arm64 armhf; do cp -r "$boards/src/$name" "$boards/$build-$name"; done
  for ((run = 1; run <= runs; run++)); do
    declare -A code=()
    for build in x86 arm64 armhf; do
      program=("$PWD/$x86/generator/PITHY")
      [ "$build" = x86 ] || program=("${emulator[$build]}" "$PWD/build-$build/generator/PITHY")
      code[$build]=0
      # Each copy runs in the same folder: a run-time error line names the host path it tried.
      mv "$boards/$build-$name" "$boards/board"
      (cd "$boards/board" && "${program[@]}" > "../$build-$name.out" 2>&1) || code[$build]=$?
      mv "$boards/board" "$boards/$build-$name"
    done
    for preset in arm64 armhf; do
      if ! diff -r "$boards/x86-$name" "$boards/$preset-$name" || ! cmp "$boards/x86-$name.out" "$boards/$preset-$name.out" ||
        [ "${code[x86]}" != "${code[$preset]}" ]; then
        echo "board $name, run $run: the $preset PITHY wrote other bytes than the x86 build (exit ${code[$preset]}, x86 ${code[x86]})"
        exit 1
      fi
      compared=$((compared + 1))
    done
    if [ "$name" = shortIndex ]; then
      [ "${code[x86]}" = 100 ] || { echo "board $name: exit ${code[x86]}, not 100"; exit 1; }
    else
      grep -q "PITHY is Complete!" "$boards/x86-$name.out" || { echo "board $name, run $run: PITHY did not complete"; cat "$boards/x86-$name.out"; exit 1; }
    fi
  done
done
echo "PITHY on arm64 and armhf: the same bytes as x86 on ${#table[@]} boards, $compared runs compared"
lap "ARM checks done"
