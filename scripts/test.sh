#!/usr/bin/env bash
# Sets up, builds and runs every test of ORVENTIX.
#   1. installs the Debian packages that are missing (scripts/setup.sh)
#   2. builds with the `asan` preset (Address + UndefinedBehavior sanitizers, warnings as errors)
#   3. runs all GoogleTest suites through CTest (ends with CTest's summary)
#   4. builds the libFuzzer targets with the `fuzz` preset and runs each one ~10 s
#      (before 3, so that CTest's summary ends the output)
#   5. builds the Debian packages (scripts/package.sh: a release build of the three
#      programs) and checks them (scripts/check_packages.sh), also before 3;
#      ORV_SKIP_PACKAGES=1 leaves them out
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

jobs=$(nproc 2>/dev/null || echo 2)

cmake --preset asan
cmake --build --preset asan -j "$jobs"

# Fuzz targets first, so that CTest's summary is the last thing printed. Each
# target runs ~10 s from its seeds (fuzz/corpus/<name>); an input that fails a
# target is kept in tests/data/fuzz/<name>/, where the regression suite replays it.
fuzz_failed=0
if [ "${ORV_SKIP_FUZZ:-0}" != "1" ]; then
  fuzz_seconds=${ORV_FUZZ_SECONDS:-10}
  cmake --preset fuzz >/dev/null
  fuzz_targets=$(cmake --build --preset fuzz --target help 2>/dev/null | sed -n 's/^\([A-Za-z0-9_]*_fuzz_[A-Za-z0-9_]*\): .*/\1/p' || true)
  # One build call for all of them: ninja shares the libraries between targets.
  # shellcheck disable=SC2086
  cmake --build --preset fuzz -j "$jobs" --target $fuzz_targets
  fuzz_start=$SECONDS
  for t in $fuzz_targets; do
    name=${t#*_fuzz_}
    corpus=$(mktemp -d)
    findings=tests/data/fuzz/$name
    mkdir -p "$findings"
    [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$corpus/"
    out=$(mktemp)
    status=0
    ./build/fuzz/bin/"$t" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -timeout=10 \
      -artifact_prefix="$findings/" "$corpus" >"$out" 2>&1 || status=$?
    # libFuzzer's last status line: "#runs DONE cov: c ft: f corp: ... exec/s: e rss: r".
    done_line=$(grep -aE '^#[0-9]+[[:space:]]+DONE' "$out" | tail -n 1 || true)
    cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$done_line")
    execs=$(sed -n 's/.* exec\/s: \([0-9]*\).*/\1/p' <<<"$done_line")
    if [ "$status" -eq 0 ]; then
      echo "fuzz: $t  cov ${cov:-?}  exec/s ${execs:-?}"
    else
      fuzz_failed=1
      echo "fuzz: $t FAILED (status $status); input kept in $findings/"
      tail -n 40 "$out"
    fi
    rm -rf "$corpus" "$out"
    rmdir "$findings" 2>/dev/null || true
  done
  echo "fuzz: $(wc -w <<<"$fuzz_targets") targets in $((SECONDS - fuzz_start)) s"
fi

# The Debian packages; nothing is installed on this machine.
packages_failed=0
if [ "${ORV_SKIP_PACKAGES:-0}" != "1" ]; then
  if ! { bash scripts/package.sh && bash scripts/check_packages.sh; }; then
    packages_failed=1
    echo "Pakete: FEHLER (siehe oben)"
  fi
fi

ctest_status=0
ctest --preset asan -j "$jobs" --timeout 600 || ctest_status=$?
[ "$fuzz_failed" -eq 0 ] || exit 1
[ "$packages_failed" -eq 0 ] || exit 1
exit "$ctest_status"
