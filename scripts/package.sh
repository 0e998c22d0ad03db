#!/usr/bin/env bash
# Builds the Debian packages orventix, orventix-server and orventix-cli into build/pakete/.
#   1. release build of the three programs with the `default` preset (only those
#      targets: no tests, no benchmarks; shares nothing with the asan build)
#   2. manual pages, icon PNGs and changelog (target orventix-paketdateien)
#   3. cpack with the DEB generator (dpkg-shlibdeps computes Depends)
# scripts/check_packages.sh checks the result.
# ORV_DEB_REVISION=N builds VERSION-N instead of VERSION-1 (a package that upgrades
# an installed one of the same version, e.g. for packaging/check_install.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

jobs=$(nproc 2>/dev/null || echo 2)
revision=${ORV_DEB_REVISION:-1}
[[ "$revision" =~ ^[1-9][0-9]*$ ]] || { echo "ORV_DEB_REVISION muss eine positive ganze Zahl sein." >&2; exit 2; }
cmake --preset default -DORV_DEB_REVISION="$revision" >/dev/null
cmake --build --preset default -j "$jobs" --target orventix orventix-server orventix-cli orventix-paketdateien

out="$root/build/pakete"
rm -rf "$out"
mkdir -p "$out"
# cpack's working files stay in the build tree; only the packages land in $out.
(cd build/default && cpack --config CPackConfig.cmake -B "$root/build/default/cpack" >/dev/null)
mv build/default/cpack/*.deb "$out/"
rm -rf build/default/cpack
ls -l "$out"
