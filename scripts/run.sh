#!/usr/bin/env bash
# Sets up, builds and runs ORVENTIX: the data server with the demo plants, then the client.
#   1. installs the Debian packages that are missing (scripts/setup.sh)
#   2. builds with the `default` preset
#   3. on the first run creates the server's data directory with the demo plants
#      (asks for the administrator's password, or generates one when there is no terminal)
#   4. starts orventix-server on 127.0.0.1:28160 and then the client (without a display it
#      says how to run it under Xvfb and keeps the server running)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/setup.sh
cmake --preset default
# Only the programs: the tests and benchmarks are built by scripts/test.sh.
programs=(orventix-server orventix-cli)
if cmake --build --preset default --target help 2>/dev/null | grep -q '^orventix: '; then
  programs+=(orventix)
fi
cmake --build --preset default -j "$(nproc 2>/dev/null || echo 2)" --target "${programs[@]}"

bin="$root/build/default/bin"
progdir="${ORVENTIX_DIR:-$bin}"
progdir="${progdir%/}/"
datadir="${progdir}ORVENTIX_SERVER"
mkdir -p "$progdir"
port="${ORVENTIX_PORT:-28160}"

if [ ! -e "$datadir" ]; then
  echo "Erster Start: lege die Demo-Anlagen in $datadir an."
  pwfile=$(mktemp)
  trap 'rm -f "$pwfile"' EXIT
  if [ -t 0 ]; then
    while :; do
      read -r -s -p "Kennwort für den Administrator ADMIN (mind. 8 Zeichen, A-Z/0-9): " pw; echo
      pw=$(printf '%s' "$pw" | tr 'a-z' 'A-Z')
      if [ ${#pw} -ge 8 ] && [[ "$pw" =~ ^[A-Z0-9]+$ ]]; then break; fi
      echo "Das Kennwort muss mindestens 8 Zeichen A-Z, 0-9 haben."
    done
  else
    # Random bytes filtered to A-Z0-9 until ten characters are there (a single
    # read of 64 bytes gave fewer than 8 in about a quarter of the runs).
    pw=""
    while [ ${#pw} -lt 10 ]; do
      pw+=$(head -c 64 /dev/urandom | tr -dc 'A-Z0-9')
    done
    pw=${pw:0:10}
    echo "Kennwort des Administrators ADMIN: $pw"
  fi
  printf '%s\n' "$pw" > "$pwfile"
  "$bin/orventix-server" init "$datadir" --demo --admin ADMIN --passwort-datei "$pwfile"
  rm -f "$pwfile"
fi

"$bin/orventix-server" serve "$datadir" --port "$port" --bind 127.0.0.1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT INT TERM
for _ in $(seq 50); do
  if "$bin/orventix-cli" --dir "$progdir" --port "$port" info >/dev/null 2>&1; then break; fi
  sleep 0.2
done

if [ -x "$bin/orventix" ]; then
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Keine grafische Anzeige (DISPLAY/WAYLAND_DISPLAY nicht gesetzt)."
    echo "Starten Sie den Client in einer virtuellen Anzeige:  xvfb-run -a scripts/run.sh"
    echo "orventix-server läuft weiter auf Port $port; Strg+C beendet ihn."
    echo "Beispiel: $bin/orventix-cli --dir $progdir --port $port tag $(date +%d.%m.%Y) --tagebuch"
    wait "$server"
  else
    "$bin/orventix" --dir "$progdir" --port "$port"
  fi
else
  "$bin/orventix-cli" --dir "$progdir" --port "$port" info
  echo
  echo "Der Desktop-Client ist nicht gebaut; orventix-server läuft auf Port $port."
  echo "Strg+C beendet den Server."
  wait "$server"
fi
