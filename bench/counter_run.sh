#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A whole run of PITHY with its running counter, timed twice: with standard output on a
# pseudo-terminal (script(1) provides it and keeps every byte sent) and with no terminal at all,
# and script(1) running nothing, for its own cost. Prints the seconds of each run and the bytes
# the terminal received. The search goes to quote 32767 (the most PITHY.IDX holds) or the end.
#   bash bench/counter_run.sh [path/to/PITHY] [quotes]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
pithy=${1:-$top/build/generator/PITHY}
quotes=${2:-2000000}
command -v script >/dev/null || { echo "counter_run: script(1) is missing (apt-get install bsdutils)" >&2; exit 1; }

board=$(mktemp -d)
trap 'rm -rf "$board"' EXIT
cp "$top/examples/PITHY.CFG" "$board/"
# A quote file of `quotes` one-line quotes, and the highest sequence number PITHY.IDX holds (32767,
# a signed 16-bit record), so that the search reads as far into the file as it can.
awk -v n="$quotes" 'BEGIN { printf "*\r\n"; for (i = 1; i <= n; i++) printf "Quote %d.\r\n*\r\n", i }' > "$board/PITHY.BBS"

run_once() {  # $1: terminal or none
  printf '\xff\x7f' > "$board/PITHY.IDX"
  local start end
  start=$(date +%s.%N)
  if [ "$1" = terminal ]; then
    (cd "$board" && script -q -e -c "stty rows 25 cols 80; '$pithy'" "$board/typescript" >/dev/null </dev/null)
  else
    (cd "$board" && "$pithy" >/dev/null </dev/null)
  fi
  end=$(date +%s.%N)
  echo "$1: $(echo "$end - $start" | bc) s"
}

run_once none
run_once terminal
start=$(date +%s.%N)
script -q -e -c "stty rows 25 cols 80; true" "$board/empty" >/dev/null </dev/null
echo "script(1) alone: $(echo "$(date +%s.%N) - $start" | bc) s"
echo "bytes sent to the terminal: $(stat -c %s "$board/typescript")"
