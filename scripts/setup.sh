#!/usr/bin/env bash
# Installs every Debian package that building, running and testing ORVENTIX needs.
# Idempotent: packages already present are not touched; apt-get update runs once,
# and only when something is missing.
set -euo pipefail

packages=(
  build-essential g++ cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-translations-l10n libgl-dev
  libsqlite3-dev sqlite3
  libpq-dev postgresql
  libasio-dev
  libssl-dev openssl
  libsodium-dev
  libgtest-dev libgmock-dev
  libbenchmark-dev
  libxlsxwriter-dev
  nlohmann-json3-dev
  clang libclang-rt-14-dev
  fonts-liberation
  xvfb xauth poppler-utils
  desktop-file-utils
  lintian appstream systemd file python3
  python3-xlrd python3-openpyxl
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: alle Pakete vorhanden."
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
else
  SUDO=
fi
echo "setup: installiere ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
