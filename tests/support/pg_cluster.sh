#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests: pg_cluster.sh start|stop|halt|resume DIR
# start: initdb into DIR/data (owned by postgres when run as root: PostgreSQL
# refuses root), only a Unix socket in DIR, on a free port; writes DIR/uri, the
# libpq URI of the "postgres" database. Fails loudly when it cannot start.
# halt / resume: the database server stops (its data kept) and starts again on
# the same socket and port, as in a restart under running clients.
set -euo pipefail
action=$1
dir=$2
bin=/usr/lib/postgresql/15/bin

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

run_server() {
  as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-k $dir -p $(cat "$dir/port") -c listen_addresses='' -c max_connections=200" start >/dev/null \
    || { cat "$dir/server.log" >&2; exit 1; }
}

case "$action" in
start)
  [ -x "$bin/initdb" ] || { echo "pg_cluster: $bin/initdb fehlt (Paket postgresql)" >&2; exit 1; }
  if [ -f "$dir/data/postmaster.pid" ]; then as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true; fi
  rm -rf "$dir"
  mkdir -p "$dir"
  if [ "$(id -u)" -eq 0 ]; then chown postgres: "$dir"; fi
  chmod 700 "$dir"
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  as_owner "$bin/initdb" -D "$dir/data" -U postgres --auth=trust --encoding=UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 \
    || { cat "$dir/initdb.log" >&2; exit 1; }
  echo "$port" >"$dir/port"
  run_server
  echo "postgresql://postgres@/postgres?host=$dir&port=$port" >"$dir/uri"
  ;;
stop)
  if [ -f "$dir/data/postmaster.pid" ]; then as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null; fi
  rm -rf "$dir"
  ;;
halt)
  as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
  ;;
resume)
  run_server
  ;;
*)
  echo "pg_cluster.sh start|stop|halt|resume DIR" >&2
  exit 2
  ;;
esac
