#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Whole-process benchmark of PITHYVIEW against iconv, in one command: bench/viewer_bench.sh [ROUNDS]
#
# Builds the programs (build-bench/), makes 1 MB of colour art in ANSI and in Avatar codes, typical
# and dense (bench/display_art.h; kept in $PITHY_BENCH_DIR, default /tmp/pithy-bench), and times,
# interleaved round by round on a warm page cache, `PITHYVIEW --text FILE` (the whole page rendered
# and written out as UTF-8) against `iconv -f CP437 -t UTF-8 FILE` (the bytes converted, nothing
# rendered), both writing to a file. Rendering the typical ANSI file must cost less than
# converting it: the script fails otherwise; the dense files, with a sequence every few cells,
# are the hardest case and are reported. Then the renderer alone, from the Google Benchmark when
# it is built.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
rounds=${1:-31}
work=${PITHY_BENCH_DIR:-/tmp/pithy-bench}
command -v iconv >/dev/null || { echo "viewer_bench: iconv is missing (apt-get install libc-bin)" >&2; exit 1; }

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DPITHY_BENCH=ON -DPITHY_TESTS=OFF >/dev/null
cmake --build build-bench -j4 >/dev/null
viewer=$root/build-bench/viewer/PITHYVIEW
mkdir -p "$work/viewer"
arts=(ansi-typical avatar-typical ansi-dense avatar-dense)
for art in "${arts[@]}"; do
  "$root/build-bench/bench/make_display_file" "$work/viewer/$art" 1000000 "${art%-*}" "${art#*-}"
done

now_us() { echo "${EPOCHREALTIME/./}"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
minimum() { sort -n | head -1; }
ms() { awk -v us="$1" 'BEGIN { printf "%.2f", us / 1000 }'; }
time_command() {  # output-file command...
  local out=$1 t0 t1
  shift
  t0=$(now_us)
  "$@" >"$out"
  t1=$(now_us)
  echo $((t1 - t0))
}

status=0
echo "rounds: $rounds, interleaved; times are wall clock"
for art in "${arts[@]}"; do
  file=$work/viewer/$art
  cat "$file" >/dev/null
  time_command "$work/viewer/out.txt" "$viewer" --text "$file" >/dev/null
  viewer_times=() iconv_times=()
  for ((i = 0; i < rounds; i++)); do
    viewer_times+=("$(time_command "$work/viewer/out.txt" "$viewer" --text "$file")")
    iconv_times+=("$(time_command "$work/viewer/out-iconv.txt" iconv -f CP437 -t UTF-8 "$file")")
  done
  vm=$(printf '%s\n' "${viewer_times[@]}" | median)
  im=$(printf '%s\n' "${iconv_times[@]}" | median)
  printf '%-14s %7s bytes, %5s rows  PITHYVIEW --text median %6s ms (min %6s)  iconv median %6s ms (min %6s)  ratio %s\n' \
    "$art" "$(stat -c %s "$file")" "$(wc -l <"$work/viewer/out.txt")" "$(ms "$vm")" \
    "$(ms "$(printf '%s\n' "${viewer_times[@]}" | minimum)")" "$(ms "$im")" \
    "$(ms "$(printf '%s\n' "${iconv_times[@]}" | minimum)")" "$(awk -v a="$vm" -v b="$im" 'BEGIN { printf "%.2f", a / b }')"
  if [ "$art" = ansi-typical ] && [ "$vm" -ge "$im" ]; then
    echo "viewer_bench: rendering the typical ANSI file costs more than converting it with iconv" >&2
    status=1
  fi
done

bench=$root/build-bench/bench/caller_terminal_bench
if [ -x "$bench" ]; then
  "$bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null |
    awk '/_median/ { sub(/_median/, "", $1); printf "alone  %-26s median %8s %s  %s\n", $1, $2, $3, $NF }'
fi
exit $status
