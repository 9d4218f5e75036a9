#!/bin/sh
# Builds the MUZ reader's fuzzer with clang (address and undefined-behaviour
# sanitizers on) and runs it: fuzz.sh [seconds, default 60] [libFuzzer flags].
set -e
root=$(cd "$(dirname "$0")/../../../.." && pwd)
build="$root/build-fuzz-muz"
secs=${1:-60}
[ $# -gt 0 ] && shift
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DSANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j8 --target muz_load_fuzz
corpus="$build/muz-corpus"
mkdir -p "$corpus"
# Seeds: an empty tune, a tune with a marker, to replace and to add.
printf '\000\000\000' > "$corpus/short"
"$root/tune/core/files/fuzz/seed.sh" "$corpus"
exec "$build/bin/muz_load_fuzz" -artifact_prefix="$build/" -max_total_time="$secs" -max_len=20000 "$@" "$corpus"
