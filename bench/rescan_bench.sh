#!/bin/sh
# Times PITHYCFG's rescan of a large quote file against PITHY's full scan of the same file.
#
# Usage: bench/rescan_bench.sh [BUILD_DIR [MEGABYTES [RUNS]]]   (defaults: build 200 3)
# A scratch board is made under ${TMPDIR:-/tmp}: a quote file of about MEGABYTES megabytes with
# 20000 quotes, PITHY.CFG with the default values, and PITHY.IDX holding 32767, so that the
# generator's search runs through the whole file before it falls back to the first quote. Each
# program runs RUNS times; the best wall time of each is printed in milliseconds. The script
# fails when the best rescan takes longer than the best full scan.
set -eu

build=${1:-build}
megabytes=${2:-200}
runs=${3:-3}
pithy=$(cd "$build" && pwd)/generator/PITHY
pithycfg=$(cd "$build" && pwd)/editor/PITHYCFG
board=$(mktemp -d "${TMPDIR:-/tmp}/pithy-rescan-bench-XXXXXX")
trap 'rm -rf "$board"' EXIT INT TERM

quotes=20000
linesPerQuote=$((megabytes * 1024 * 1024 / quotes / 64))
awk -v quotes="$quotes" -v lines="$linesPerQuote" 'BEGIN {
  line = "The quick brown fox jumps over the lazy dog, again and again.";
  for (q = 1; q <= quotes; q++) {
    printf "*\r\n";
    for (l = 1; l < lines; l++) printf "%s\r\n", line;
  }
  printf "*\r\n";
}' > "$board/PITHY.BBS"

cd "$board"
printf 'Xy' | "$pithycfg" > /dev/null   # PITHY.CFG with the default values

now() { date +%s%N; }
best() {  # best of $runs wall times of the command line "$@", in milliseconds
  bestTime=
  i=0
  while [ "$i" -lt "$runs" ]; do
    start=$(now)
    "$@"
    elapsed=$(( ($(now) - start) / 1000000 ))
    if [ -z "$bestTime" ] || [ "$elapsed" -lt "$bestTime" ]; then bestTime=$elapsed; fi
    i=$((i + 1))
  done
  echo "$bestTime"
}

rescan() { printf 'R\nXy' | "$pithycfg" > /dev/null; }
fullScan() { printf '\377\177' > PITHY.IDX; "$pithy" > /dev/null; }

size=$(wc -c < PITHY.BBS)
rescanMillis=$(best rescan)
scanMillis=$(best fullScan)
echo "quote file: $size bytes, $((quotes + 1)) separator lines"
echo "PITHYCFG rescan:   $rescanMillis ms (best of $runs)"
echo "PITHY full scan:   $scanMillis ms (best of $runs)"
if [ "$rescanMillis" -gt "$scanMillis" ]; then
  echo "the rescan takes longer than the full scan" >&2
  exit 1
fi
