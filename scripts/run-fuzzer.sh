#!/usr/bin/env bash
# Runs one libFuzzer target on its seeds for a while:
#   scripts/run-fuzzer.sh FUZZER SEEDS SECONDS
# New inputs go to a scratch folder, so the checked-in seeds stay as they
# are; a crash leaves its input in the current folder and fails the run.
set -euo pipefail
fuzzer=$1 seeds=$2 seconds=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$fuzzer" -max_total_time="$seconds" -max_len=8192 -print_final_stats=1 \
  -artifact_prefix="$PWD/$(basename "$fuzzer")-" "$scratch" "$seeds"
