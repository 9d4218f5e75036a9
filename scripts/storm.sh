#!/usr/bin/env bash
# Long key storms under AddressSanitizer and UBSan (build-asan, as make
# test builds it): scripts/storm.sh [SEEDS] [KEYS]   (default 200, 5000)
# Each failure prints its seed and the shortest key sequence that shows it.
set -euo pipefail
cd "$(dirname "$0")/.."
seeds=${1:-200} keys=${2:-5000}
build=${ASAN_BUILD:-build-asan}
[ -x "$build/tests/melodeck_storm_test" ] || make build-asan
export ZEN_BUILD_DIR=$PWD/$build STORM_SEEDS=$seeds STORM_KEYS=$keys
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
status=0
for t in melodeck mdsetup diskwright capture; do
  "$build/tests/${t}_storm_test" || status=1
done
exit $status
