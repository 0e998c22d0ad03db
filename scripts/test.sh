#!/usr/bin/env bash
# Sets up, builds and runs every test of ORVENTIX.
#   1. installs the Debian packages that are missing (scripts/setup.sh)
#   2. builds with the `asan` preset (Address + UndefinedBehavior sanitizers, warnings as errors)
#   3. runs all GoogleTest suites through CTest (ends with CTest's summary)
#   4. builds the libFuzzer targets with the `fuzz` preset and runs each one briefly
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

jobs=$(nproc 2>/dev/null || echo 2)

cmake --preset asan
cmake --build --preset asan -j "$jobs"

# Fuzz targets first, so that CTest's summary is the last thing printed.
if [ "${ORV_SKIP_FUZZ:-0}" != "1" ]; then
  cmake --preset fuzz >/dev/null
  fuzz_targets=$(cmake --build --preset fuzz --target help 2>/dev/null | sed -n 's/^\([A-Za-z0-9_]*_fuzz_[A-Za-z0-9_]*\): .*/\1/p' || true)
  for t in $fuzz_targets; do
    cmake --build --preset fuzz --target "$t" -j "$jobs"
    corpus=$(mktemp -d)
    echo "fuzz: $t (60 s)"
    ./build/fuzz/bin/"$t" -max_total_time=60 -rss_limit_mb=2048 "$corpus" 2>&1 | tail -n 3
    rm -rf "$corpus"
  done
fi

ctest --preset asan -j "$jobs" --timeout 600
