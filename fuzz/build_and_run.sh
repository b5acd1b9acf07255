#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzz targets with clang++ (libFuzzer, AddressSanitizer, UBSan) from the project's own
# sources and runs each one for a fixed time on a copy of its seed corpus.
#
#   fuzz/build_and_run.sh [SECONDS] [TARGET...]    default 20 seconds, every target
#   FUZZ_BUILD_ONLY=1 fuzz/build_and_run.sh        build, run nothing
#
# Targets: config_record, quote_reader, pithy_run, key_decoder, caller_terminal, checker. Builds go
# to fuzz/build/, new corpus entries to fuzz/build/work/<target>/ (the seeds in fuzz/corpus/ are
# only read), crashes to fuzz/build/artifacts/. Exits non-zero when a target finds anything.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
out="$here/build"
seconds="${1:-20}"
shift || true

cxx="${CXX_FUZZ:-clang++}"
# The quote readers read 16 KiB at a time here instead of 128 KiB, so that a fuzzed file repeated
# past one block (fuzz/fuzzed_file.h) crosses many refills and stays quick to run.
flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -Wall -Wextra -Werror -I "$root"
       -fsanitize=address,undefined -fno-sanitize-recover=undefined -DPITHY_QUOTE_FILE_BUFFER_BYTES=16384)

targets=(config_record quote_reader pithy_run key_decoder caller_terminal checker)
[ $# -gt 0 ] && targets=("$@")

mkdir -p "$out/obj" "$out/artifacts"
sources=()
case "$(uname -m)" in  # the processor's byte search kernels, as common/CMakeLists.txt picks them
  x86_64 | amd64) cpu=x86 ;;
  aarch64 | arm64) cpu=arm64 ;;
  *) cpu=other ;;
esac
for dir in common common/host/posix "common/cpu/$cpu" generator upgrade viewer checker; do
  for src in "$root/$dir"/*.cc; do
    [ -e "$src" ] || continue
    case "$src" in *_main.cc) continue ;; esac
    sources+=("$src")
  done
done

echo "== building ${#sources[@]} sources with $cxx"
objects=()
for src in "${sources[@]}"; do
  rel="${src#"$root/"}"
  objects+=("$out/obj/${rel//\//_}.o")
done
printf '%s\n' "${sources[@]}" | xargs -P "$(nproc)" -I{} sh -c '
  src="$1"; shift; root="$1"; shift; out="$1"; shift; cxx="$1"; shift
  rel="${src#"$root/"}"; obj="$out/obj/$(echo "$rel" | tr / _).o"
  exec "$cxx" "$@" -fsanitize=fuzzer-no-link -c "$src" -o "$obj"' _ {} "$root" "$out" "$cxx" "${flags[@]}"

for target in "${targets[@]}"; do
  echo "== linking ${target}_fuzz"
  "$cxx" "${flags[@]}" -fsanitize=fuzzer "$here/${target}_fuzz.cc" "${objects[@]}" -o "$out/${target}_fuzz"
done
[ -n "${FUZZ_BUILD_ONLY:-}" ] && exit 0

# The targets run side by side, as many at once as there are processors: each is one process
# on one processor for its fixed time, so a run does the same work as one after the other.
runFuzzer() {  # TARGET: runs it, its log in $out/TARGET.log; 0 when it found nothing
  local target=$1 work="$out/work/$1"
  mkdir -p "$work"
  "$out/${target}_fuzz" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=8192 \
    -print_final_stats=1 -artifact_prefix="$out/artifacts/${target}-" "$work" "$here/corpus/$target" \
    2>"$out/${target}.log"
}
at_once=$(nproc)
declare -A fuzzer=()
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$at_once" ]; do wait -n || true; done
  echo "== running ${target}_fuzz for ${seconds} s"
  runFuzzer "$target" &
  fuzzer[$target]=$!
done
status=0
for target in "${targets[@]}"; do
  if ! wait "${fuzzer[$target]}"; then
    echo "!! ${target}_fuzz found a fault; see $out/${target}.log and $out/artifacts/"
    tail -40 "$out/${target}.log"
    status=1
  else
    echo "-- ${target}_fuzz: $(grep -E "stat::number_of_executed_units|cov:" "$out/${target}.log" | tail -2 | tr -s ' \n' ' ')"
  fi
done
exit $status
