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
# against PITHY's full scan of it, which the rescan must not exceed; then the rescan and PITHY's
# scan against `cat` reading the file, which they may exceed by a fifth at most (the script fails
# at its end otherwise), with PITHYCHK's check beside them. Then the peak memory of each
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
pithychk=$root/build-bench/checker/PITHYCHK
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

# The full scan against reading the file: `cat FILE >/dev/null` (the page cache copied into a
# program, nothing looked at) beside PITHYCFG's rescan (start-up, every separator line counted to
# the end of the text, exit without saving) and PITHY's full scan of the sparse board,
# interleaved round by round; PITHYCHK's check of the board (its scan of every byte, then the
# count, the fallback and tonight's quote: four passes) is shown beside them. PITHY's run also
# writes and flushes its bulletins, which has nothing to do with the scan: its scan is its run on
# the sparse board less its run on the same board whose quote file is one quote (the same
# fallback, the same files written), against cat of the sparse file less cat of that one-quote
# file. The rescan and PITHY's scan must each stay within 1.2 times the reading, on the minima:
# on a shared machine the least time a run took is the nearest to its cost. CPU time (user and
# system, the mean of the rounds) is shown beside each. The check fails the script at its end.
children_cpu=0
note_children_cpu() {  # children_cpu: the CPU time of every child so far, in µs, from times (no fork)
  local line user system
  times >"$work/times.txt"
  { read -r line; read -r user system; } <"$work/times.txt"
  to_us "$user"
  children_cpu=$converted
  to_us "$system"
  children_cpu=$((children_cpu + converted))
}
to_us() {  # converted: 0m0.012s as 12000
  local value=${1%s} minutes seconds whole fraction
  minutes=${value%%m*} seconds=${value#*m}
  whole=${seconds%.*} fraction=${seconds#*.}000000
  converted=$(((10#$minutes * 60 + 10#$whole) * 1000000 + 10#${fraction:0:6}))
}
declare -A scan_wall scan_cpu
timed() {  # name command...: one run; its wall time added to scan_wall[name], its CPU time to scan_cpu[name]
  local name=$1 t0 t1 c0
  shift
  note_children_cpu
  c0=$children_cpu
  t0=${EPOCHREALTIME/./}
  "$@"
  t1=${EPOCHREALTIME/./}
  note_children_cpu
  scan_wall[$name]+="$((t1 - t0)) "
  scan_cpu[$name]=$((${scan_cpu[$name]:-0} + children_cpu - c0))
}
read_with_cat() { cat "$1" >/dev/null; }
rescan_with_pithycfg() { (cd "$1" && printf 'R\nXy' | "$pithycfg" >screen.txt); }
run_pithy_from_start() { cp "$1/start.idx" "$1/PITHY.IDX"; (cd "$1" && "$pithy" >log.txt); }
check_with_pithychk() { (cd "$1" && "$pithychk" >check.txt) || true; }  # exit 1 or 2 for its findings

scan_bound_failed=
compare_with_cat() {  # sparse-folder quote-file
  local dir=$1 file=$2 tiny=$work/tiny name
  mkdir -p "$tiny"
  printf '*\r\nThe one quote.\r\n*\r\n' >"$tiny/PITHY.BBS.one"
  make_board "$tiny" "$tiny/PITHY.BBS.one" '\xff\x7f'
  read_with_cat "$file"
  rescan_with_pithycfg "$dir"
  run_pithy_from_start "$dir"
  run_pithy_from_start "$tiny"
  scan_wall=() scan_cpu=()
  for ((i = 0; i < rounds; i++)); do
    timed cat read_with_cat "$file"
    timed rescan rescan_with_pithycfg "$dir"
    timed pithy run_pithy_from_start "$dir"
    timed pithyOne run_pithy_from_start "$tiny"
    timed catOne read_with_cat "$tiny/PITHY.BBS.one"
    timed pithychk check_with_pithychk "$dir"
  done
  grep -q 'End of the Quote File Reached!' "$tiny/log.txt" || { echo "one-quote board: no fallback" >&2; exit 1; }
  local -A low mid
  for name in cat rescan pithy pithyOne catOne pithychk; do
    low[$name]=$(printf '%s\n' ${scan_wall[$name]} | minimum)
    mid[$name]=$(printf '%s\n' ${scan_wall[$name]} | median)
  done
  local reading=$((low[cat] - low[catOne])) scanning=$((low[pithy] - low[pithyOne]))
  ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
  cpu() { ms "$((scan_cpu[$1] / rounds))"; }
  figures() { echo "min $(ms "${low[$1]}") ms (median $(ms "${mid[$1]}"), CPU $(cpu "$1"))"; }
  printf 'read    %6s MB  cat >/dev/null %s\n' "$(($(stat -Lc %s "$file") / 1000000))" "$(figures cat)"
  printf 'rescan  PITHYCFG R %s  to cat: %s (CPU %s)\n' "$(figures rescan)" \
    "$(ratio "${low[rescan]}" "${low[cat]}")" "$(ratio "${scan_cpu[rescan]}" "${scan_cpu[cat]}")"
  printf 'scan    PITHY full scan %s, on one quote %s: the scan %s ms, cat %s ms: %s (CPU %s)\n' \
    "$(figures pithy)" "$(figures pithyOne)" "$(ms "$scanning")" "$(ms "$reading")" "$(ratio "$scanning" "$reading")" \
    "$(ratio "$((scan_cpu[pithy] - scan_cpu[pithyOne]))" "$((scan_cpu[cat] - scan_cpu[catOne]))")"
  printf 'check   PITHYCHK %s  to cat: %s (CPU %s)\n' "$(figures pithychk)" \
    "$(ratio "${low[pithychk]}" "${low[cat]}")" "$(ratio "${scan_cpu[pithychk]}" "${scan_cpu[cat]}")"
  [ "$((low[rescan] * 10))" -le "$((low[cat] * 12))" ] || scan_bound_failed+="the rescan is more than 1.2 times reading the file; "
  [ "$((scanning * 10))" -le "$((reading * 12))" ] || scan_bound_failed+="PITHY's scan is more than 1.2 times reading the file; "
}

compare_with_cat "$work/sparse" "$work/sparse.bbs"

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

# The byte searches on one block of quote text, in the processor's cache: each kernel this
# processor runs (the first is the one in use) against memchr in the two passes the reader made
# before, a block for Ctrl-Z and then "*" by "*".
quote_file_bench=$root/build-bench/bench/quote_file_bench
if [ -x "$quote_file_bench" ]; then
  "$quote_file_bench" --benchmark_filter='^searchBlock' --benchmark_repetitions="$rounds" \
    --benchmark_report_aggregates_only=true 2>/dev/null |
    awk '/_median/ { sub(/_median/, "", $1); printf "search  %-40s median %8s %s  %s\n", $1, $2, $3, $NF }'
fi

if [ -n "$scan_bound_failed" ]; then
  echo "run_benchmarks: ${scan_bound_failed%; }" >&2
  exit 1
fi
