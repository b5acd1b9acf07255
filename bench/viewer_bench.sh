#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Whole-process benchmark of PITHYVIEW against iconv, in one command: bench/viewer_bench.sh [ROUNDS]
#
# Builds the programs (build-bench/), makes 1 MB of colour art in ANSI and in Avatar codes, typical
# and dense (bench/display_art.h; kept in $PITHY_BENCH_DIR, default /tmp/pithy-bench), and times,
# interleaved round by round on a warm page cache, `PITHYVIEW --text FILE` (the whole page rendered
# and written out as UTF-8) against `iconv -f CP437 -t UTF-8 FILE` (the bytes converted, nothing
# rendered), both writing to a file, by their CPU time. Rendering the typical ANSI file must cost less than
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
ms() { awk -v us="$1" 'BEGIN { printf "%.2f", us / 1000 }'; }
# Runs a command with its output to a file; prints the wall clock and the CPU time (user and
# system, as the shell's time keyword reports them to the millisecond) in microseconds.
time_command() {  # output-file command...
  local out=$1 t0 t1 cpu
  shift
  t0=$(now_us)
  cpu=$( { TIMEFORMAT='%3U %3S'; time "$@" >"$out"; } 2>&1 )
  t1=$(now_us)
  echo "$((t1 - t0)) $(awk -v c="$cpu" 'BEGIN { split(c, t, " "); printf "%d", (t[1] + t[2]) * 1000000 }')"
}

# The wall clock of a loaded machine is mostly waiting; the CPU time of each program is what it
# costs, so the comparison is made on CPU time medians, and the wall clock is shown beside them.
status=0
echo "rounds: $rounds, interleaved; medians of CPU time (user + system), wall clock in brackets"
for art in "${arts[@]}"; do
  file=$work/viewer/$art
  cat "$file" >/dev/null
  time_command "$work/viewer/out.txt" "$viewer" --text "$file" >/dev/null
  viewer_wall=() viewer_cpu=() iconv_wall=() iconv_cpu=()
  for ((i = 0; i < rounds; i++)); do
    read -r wall cpu < <(time_command "$work/viewer/out.txt" "$viewer" --text "$file")
    viewer_wall+=("$wall") viewer_cpu+=("$cpu")
    read -r wall cpu < <(time_command "$work/viewer/out-iconv.txt" iconv -f CP437 -t UTF-8 "$file")
    iconv_wall+=("$wall") iconv_cpu+=("$cpu")
  done
  vc=$(printf '%s\n' "${viewer_cpu[@]}" | median)
  ic=$(printf '%s\n' "${iconv_cpu[@]}" | median)
  printf '%-14s %5s rows  PITHYVIEW --text %6s ms (%6s)  iconv %6s ms (%6s)  ratio %s\n' \
    "$art" "$(wc -l <"$work/viewer/out.txt")" "$(ms "$vc")" "$(ms "$(printf '%s\n' "${viewer_wall[@]}" | median)")" \
    "$(ms "$ic")" "$(ms "$(printf '%s\n' "${iconv_wall[@]}" | median)")" \
    "$(awk -v a="$vc" -v b="$ic" 'BEGIN { printf "%.2f", a / b }')"
  if [ "$art" = ansi-typical ] && [ "$vc" -ge "$ic" ]; then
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
