#!/usr/bin/env bash
# Builds the key decoder's fuzzer with clang and runs it for a while:
#   platform/backends/terminal/tests/fuzz.sh [seconds]   (default 60)
set -euo pipefail
root="$(cd "$(dirname "$0")/../../../.." && pwd)"
out="${FUZZ_DIR:-/tmp/terminal-fuzz}"
mkdir -p "$out/corpus"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -I"$root" \
  "$root/platform/backends/terminal/tests/decoder_fuzz.cpp" \
  "$root/platform/backends/terminal/decoder.cpp" "$root/platform/backends/terminal/held_keys.cpp" \
  "$root/platform/pc/keymap.cpp" "$root/platform/pc/cp437.cpp" -o "$out/decoder_fuzz"
# Seeds: sequences of the kinds the decoder knows.
printf '\033[113u\033[113;1:3u' > "$out/corpus/kitty"
printf 'q\033[A\033OP\033[[A\033[15;5~\033q' > "$out/corpus/legacy"
printf '\033[?11u\033[?62;c\033[I\033[O' > "$out/corpus/replies"
"$out/decoder_fuzz" -max_total_time="${1:-60}" -max_len=256 "$out/corpus"
