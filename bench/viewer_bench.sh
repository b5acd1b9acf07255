#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Whole-process benchmark of PITHYVIEW against iconv, in one command: bench/viewer_bench.sh [ROUNDS]
#
# Builds the programs (build-bench/), makes 1 MB of colour art in ANSI and in Avatar codes, typical
# and dense (bench/display_art.h; kept in $PITHY_BENCH_DIR, default /tmp/pithy-bench), and times,
# interleaved round by round on a warm page cache, `PITHYVIEW --text FILE` (the whole page rendered
# and written out as UTF-8) against `iconv -f CP437 -t UTF-8 FILE` (the bytes converted, nothing
# rendered), both writing to a file, by their CPU time. Rendering each of the four (the dense ones
# have a sequence every few cells) must cost less than converting it: the script fails
# otherwise. Then the terminal's worst cases (bench/display_art.h: files made to ask for the most
# work a byte can ask for), 1 MB each: none may cost more than ten times the typical ANSI file.
# Then the renderer alone, from the Google Benchmark when it is built.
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
# The Avatar files are named .AVT, as the viewer reads such files as AVT/0+.
arts=(ansi-typical.ans avatar-typical.avt ansi-dense.ans avatar-dense.avt)
for art in "${arts[@]}"; do
  name=${art%.*}
  "$root/build-bench/bench/make_display_file" "$work/viewer/$art" 1000000 "${name%-*}" "${name#*-}"
done
heavies=(patternInPlace patternLines repeatHome clearScreen fillArea scrollArea insertHome deleteCharacter
         eraseLine escapeGlyphs controlGlyphs)
avatar_heavies=" patternInPlace patternLines repeatHome clearScreen fillArea scrollArea insertHome deleteCharacter "
for heavy in "${heavies[@]}"; do
  suffix=ans
  [[ $avatar_heavies == *" $heavy "* ]] && suffix=avt
  "$root/build-bench/bench/make_display_file" "$work/viewer/heavy-$heavy.$suffix" 1000000 heavy "$heavy"
done

now_us() { echo "${EPOCHREALTIME/./}"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ms() { awk -v us="$1" 'BEGIN { printf "%.2f", us / 1000 }'; }
# Runs a command `batch` times over, its output to a file; prints the wall clock and the CPU time
# (user and system, as the shell's time keyword reports them to the millisecond) of one run in
# microseconds. A run of a few milliseconds is timed ten at a time, so that the millisecond of
# the time keyword is a tenth of a millisecond of one run.
batch=10
time_command() {  # output-file command...
  local out=$1 t0 t1 cpu
  shift
  t0=$(now_us)
  cpu=$( { TIMEFORMAT='%3U %3S'; time for ((run = 0; run < batch; run++)); do "$@" >"$out"; done; } 2>&1 )
  t1=$(now_us)
  echo "$(((t1 - t0) / batch)) $(awk -v c="$cpu" -v n="$batch" 'BEGIN { split(c, t, " "); printf "%d", (t[1] + t[2]) * 1000000 / n }')"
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
  [ "$art" = ansi-typical.ans ] && typical_cpu=$vc
  if [ "$vc" -ge "$ic" ]; then
    echo "viewer_bench: rendering $art costs more than converting it with iconv" >&2
    status=1
  fi
done

echo "the terminal's worst cases, 1 MB each, against ten times the typical ANSI file (${typical_cpu} us)"
for heavy in "$work"/viewer/heavy-*; do
  heavy_cpu=()
  for ((i = 0; i < rounds; i++)); do
    read -r wall cpu < <(time_command "$work/viewer/out.txt" "$viewer" --text "$heavy")
    heavy_cpu+=("$cpu")
  done
  hc=$(printf '%s\n' "${heavy_cpu[@]}" | median)
  printf '%-28s %6s ms  %s x typical\n' "$(basename "$heavy")" "$(ms "$hc")" \
    "$(awk -v a="$hc" -v b="$typical_cpu" 'BEGIN { printf "%.2f", a / b }')"
  if [ "$hc" -gt $((10 * typical_cpu)) ]; then
    echo "viewer_bench: $(basename "$heavy") costs more than ten times the typical ANSI file" >&2
    status=1
  fi
done

bench=$root/build-bench/bench/caller_terminal_bench
if [ -x "$bench" ]; then
  "$bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null |
    awk '/_median/ { sub(/_median/, "", $1); printf "alone  %-26s median %8s %s  %s\n", $1, $2, $3, $NF }'
fi
exit $status
