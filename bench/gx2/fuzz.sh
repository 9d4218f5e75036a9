#!/usr/bin/env bash
# Fuzzes the GX2 reader with libFuzzer (clang, ASan, UBSan).
#   bench/gx2/fuzz.sh [SECONDS]      default 60
# Seeds are real captures of every front-end mode, written by gx2_bench
# (build it first: cmake --build build --target gx2_bench).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD:-$root/build}"
seconds="${1:-60}"
work="$build/fuzz-gx2"
mkdir -p "$work/corpus" "$work/found"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I "$root" \
  "$root/bench/gx2/fuzz_gx2_decode.cpp" "$root/tools/gx2/gx2_decode.cpp" \
  "$root/capture/library/gx2_format.cpp" \
  -o "$work/fuzz_gx2_decode"
if [ -x "$build/bench/gx2_bench" ]; then
  "$build/bench/gx2_bench" --samples "$work/corpus"
fi
cd "$work"
./fuzz_gx2_decode -max_total_time="$seconds" -max_len=8192 -print_final_stats=1 \
  -artifact_prefix="$work/found/" corpus
