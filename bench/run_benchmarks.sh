#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Whole-process benchmarks of PITHY, in one command: bench/run_benchmarks.sh [ROUNDS]
#
# Builds the programs (build-bench/), makes two quote files of about 200 MB with CR LF line ends
# (kept in $PITHY_BENCH_DIR, default /tmp/pithy-bench, and made again only when missing), and
# times, interleaved round by round on a warm page cache:
#   dense:  ~1.5 million quotes of 1-4 lines, sequential mode seeking quote 32000;
#   sparse: ~30,000 quotes of 110-150 lines, PITHY.IDX 32767, so the search reads the whole file
#           into the end-of-file fallback;
# each against `grep -c '^\*'` on the same file (its output goes to a file: GNU grep stops at
# the first match when it writes to /dev/null); then PITHYCFG's rescan of the sparse file
# against PITHY's full scan of it, which the rescan must not exceed. Then the peak memory of each
# run, and the run on the small sample board (start-up, four small files and their replacement)
# against `fortune` (package fortune-mod), another small program that reads a data file and
# prints a quotation, and /bin/true, which is the cost of starting any program at all. PITHY runs
# headless (standard output is a file). Last, where Google Benchmark is installed, the flushed
# replacements and the board lock on their own, each against what it cost before.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
rounds=${1:-21}
work=${PITHY_BENCH_DIR:-/tmp/pithy-bench}

fortune=/usr/games/fortune
[ -x "$fortune" ] || { echo "run_benchmarks: $fortune is missing (apt-get install fortune-mod)" >&2; exit 1; }

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DPITHY_BENCH=ON -DPITHY_TESTS=OFF >/dev/null
cmake --build build-bench -j >/dev/null
pithy=$root/build-bench/generator/PITHY
pithycfg=$root/build-bench/editor/PITHYCFG
make_quotes=$root/build-bench/bench/make_quote_file

mkdir -p "$work"/dense "$work"/sparse "$work"/small
[ -s "$work/dense.bbs" ] || "$make_quotes" "$work/dense.bbs" 1500000 1 4
[ -s "$work/sparse.bbs" ] || "$make_quotes" "$work/sparse.bbs" 30000 110 150

# A board: the sample configuration with quoteCount 40000 (no sequence reset below it), the quote
# file linked in, and the PITHY.IDX bytes to start every run from.
make_board() {  # folder quote-file index-bytes
  local dir=$1
  cp "$root/examples/PITHY.CFG" "$dir/PITHY.CFG"
  printf '\x40\x9c' | dd of="$dir/PITHY.CFG" bs=1 seek=216 conv=notrunc status=none
  ln -sf "$2" "$dir/PITHY.BBS"
  printf "$3" >"$dir/start.idx"
}
make_board "$work/dense" "$work/dense.bbs" '\x00\x7d'    # 32000
make_board "$work/sparse" "$work/sparse.bbs" '\xff\x7f'  # 32767
cp "$root/examples/PITHY.CFG" "$root/examples/PITHY.BBS" "$work/small/"
printf '\x01\x00' >"$work/small/start.idx"

now_us() { echo "${EPOCHREALTIME/./}"; }

# Runs PITHY in a board from its start index, writing the elapsed microseconds to stdout.
time_pithy() {
  local dir=$1 t0 t1
  cp "$dir/start.idx" "$dir/PITHY.IDX"
  t0=$(now_us)
  (cd "$dir" && "$pithy" >log.txt)
  t1=$(now_us)
  echo $((t1 - t0))
}

time_grep() {
  local file=$1 t0 t1
  t0=$(now_us)
  grep -c '^\*' "$file" >"$work/grep-count.txt" || true
  t1=$(now_us)
  echo $((t1 - t0))
}

# Another program started the same way as PITHY above: fortune or /bin/true.
time_other() {
  local dir=$1 program=$2 t0 t1
  t0=$(now_us)
  (cd "$dir" && "$program" >log-other.txt)
  t1=$(now_us)
  echo $((t1 - t0))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
minimum() { sort -n | head -1; }
ms() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1000 }'; }

peak_kb() {  # folder
  cp "$1/start.idx" "$1/PITHY.IDX"
  (cd "$1" && /usr/bin/time -v "$pithy" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ { print $2 }')
}

compare_with_grep() {  # name folder quote-file
  local name=$1 dir=$2 file=$3 pithy_times=() grep_times=()
  cat "$file" >/dev/null  # warm the page cache
  time_pithy "$dir" >/dev/null
  for ((i = 0; i < rounds; i++)); do
    pithy_times+=("$(time_pithy "$dir")")
    grep_times+=("$(time_grep "$file")")
  done
  local pm pg pmin gmin
  pm=$(printf '%s\n' "${pithy_times[@]}" | median)
  pg=$(printf '%s\n' "${grep_times[@]}" | median)
  pmin=$(printf '%s\n' "${pithy_times[@]}" | minimum)
  gmin=$(printf '%s\n' "${grep_times[@]}" | minimum)
  printf '%-7s %6s MB  PITHY median %7s ms (min %7s)  grep -c median %7s ms (min %7s)  ratio %s  peak RSS %s kB\n' \
    "$name" "$(($(stat -Lc %s "$file") / 1000000))" "$(ms "$pm")" "$(ms "$pmin")" "$(ms "$pg")" "$(ms "$gmin")" \
    "$(awk -v a="$pm" -v b="$pg" 'BEGIN { printf "%.2f", a / b }')" "$(peak_kb "$dir")"
  grep -q 'PITHY is Complete!' "$dir/log.txt" || { echo "$name: the run did not complete" >&2; cat "$dir/log.txt" >&2; exit 1; }
}

echo "rounds: $rounds, interleaved; times are wall clock"
compare_with_grep dense "$work/dense" "$work/dense.bbs"
grep -q 'Reading quote #32000$' "$work/dense/log.txt" || { echo "dense: quote 32000 not reached" >&2; exit 1; }
compare_with_grep sparse "$work/sparse" "$work/sparse.bbs"
grep -q 'End of the Quote File Reached!' "$work/sparse/log.txt" || { echo "sparse: no fallback" >&2; exit 1; }

# PITHYCFG's rescan (R, Enter, then X y) of the sparse file against PITHY's full scan of it,
# interleaved; the rescan must take no longer. Both pass the file through the same reader, so
# their medians differ by the noise of the machine: the check allows 10% for it. PITHYCFG runs
# with its keys from a pipe and its final screen going to a file.
time_rescan() {
  local dir=$1 t0 t1
  t0=$(now_us)
  (cd "$dir" && printf 'R\nXy' | "$pithycfg" >screen.txt)
  t1=$(now_us)
  echo $((t1 - t0))
}

compare_rescan() {  # folder quote-file
  local dir=$1 file=$2 rescan_times=() scan_times=()
  (cd "$dir" && printf 'R' | "$pithycfg" >screen.txt 2>/dev/null) || true  # ends at "Press Enter"
  local want
  want=$(grep -c '^\*' "$file" || true)
  grep -q "File contains $want quotes" "$dir/screen.txt" || { echo "rescan: not $want quotes" >&2; exit 1; }
  time_rescan "$dir" >/dev/null
  for ((i = 0; i < rounds; i++)); do
    rescan_times+=("$(time_rescan "$dir")")
    scan_times+=("$(time_pithy "$dir")")
  done
  local rm pm rmin pmin
  rm=$(printf '%s\n' "${rescan_times[@]}" | median)
  pm=$(printf '%s\n' "${scan_times[@]}" | median)
  rmin=$(printf '%s\n' "${rescan_times[@]}" | minimum)
  pmin=$(printf '%s\n' "${scan_times[@]}" | minimum)
  printf 'rescan  %6s MB  PITHYCFG R median %7s ms (min %7s)  PITHY full scan median %7s ms (min %7s)  ratio %s\n' \
    "$(($(stat -Lc %s "$file") / 1000000))" "$(ms "$rm")" "$(ms "$rmin")" "$(ms "$pm")" "$(ms "$pmin")" \
    "$(awk -v a="$rm" -v b="$pm" 'BEGIN { printf "%.2f", a / b }')"
  [ "$((rm * 10))" -le "$((pm * 11))" ] || { echo "rescan: slower than the generator's full scan" >&2; exit 1; }
}

compare_rescan "$work/sparse" "$work/sparse.bbs"

# The small board, where the run is start-up, four small files and their renames, interleaved
# round by round with fortune and /bin/true. On a disk the flushes of the four new files (sent to
# the disk together, then waited for) and of the folder are much of the cost, and so is each rename
# over an old file, which frees the old file's blocks (at once discarding them, where the file
# system is mounted with discard and has no journal); the same board in /dev/shm (tmpfs), when
# there is one, shows the program itself.
compare_small() {  # name folder
  local name=$1 dir=$2 small_times=() fortune_times=() true_times=()
  time_pithy "$dir" >/dev/null
  time_other "$dir" "$fortune" >/dev/null
  for ((i = 0; i < rounds * 3; i++)); do
    small_times+=("$(time_pithy "$dir")")
    fortune_times+=("$(time_other "$dir" "$fortune")")
    true_times+=("$(time_other "$dir" /bin/true)")
  done
  grep -q 'PITHY is Complete!' "$dir/log.txt" || { echo "$name: the run did not complete" >&2; cat "$dir/log.txt" >&2; exit 1; }
  local sm fm tm
  sm=$(printf '%s\n' "${small_times[@]}" | median)
  fm=$(printf '%s\n' "${fortune_times[@]}" | median)
  tm=$(printf '%s\n' "${true_times[@]}" | median)
  printf '%-13s PITHY median %5s ms  fortune median %5s ms  /bin/true median %5s ms  PITHY/fortune %s  peak RSS %s kB\n' \
    "$name" "$(ms "$sm")" "$(ms "$fm")" "$(ms "$tm")" "$(awk -v a="$sm" -v b="$fm" 'BEGIN { printf "%.2f", a / b }')" \
    "$(peak_kb "$dir")"
}

compare_small "small" "$work/small"
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  shm=$(mktemp -d /dev/shm/pithy-bench.XXXXXX)
  trap 'rm -rf "$shm"' EXIT
  cp "$work/small/PITHY.CFG" "$work/small/PITHY.BBS" "$work/small/start.idx" "$shm/"
  compare_small "small (tmpfs)" "$shm"
fi

# The flush to disk of every replacement on its own, on the file system of $PITHY_BENCH_DIR: the
# commit of a run (three bulletins and PITHY.IDX, one flush of the folder) and a saved PITHY.CFG,
# through ReplacementFile, against the same files renamed into place unflushed, as before the
# flush. Medians of interleaved repetitions, wall clock.
replacement_bench=$root/build-bench/bench/replacement_bench
if [ -x "$replacement_bench" ]; then
  mkdir -p "$work/replace"
  (cd "$work/replace" && "$replacement_bench" --benchmark_repetitions="$rounds" \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true 2>/dev/null) |
    awk '/_median/ { sub(/\/real_time_median/, "", $1); printf "flush   %-20s median %8s %s\n", $1, $2, $3 }'
fi

# The board lock on its own, on the same file system: BoardLock (the folder and one byte of
# PITHY.CFG) against the folder's flock alone, as before PITHY.CFG was locked too.
board_lock_bench=$root/build-bench/bench/board_lock_bench
if [ -x "$board_lock_bench" ]; then
  mkdir -p "$work/lock"
  (cd "$work/lock" && "$board_lock_bench" --benchmark_repetitions="$rounds" \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true 2>/dev/null) |
    awk '/_median/ { sub(/\/real_time_median/, "", $1); printf "lock    %-20s median %8s %s\n", $1, $2, $3 }'
fi
