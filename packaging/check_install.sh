#!/usr/bin/env bash
# Installs the Debian packages into a fresh Debian 12 booted with systemd (systemd-nspawn) and
# walks an administrator's way through them: install, service and hardening, first administrator,
# days put in, the desktop client started from its menu entry (screenshot), upgrade to a higher
# version, remove, purge, install again. Not run by scripts/test.sh (needs root and a network).
#
#   sudo packaging/check_install.sh ALT NEU [ROOTFS]
#     ALT, NEU  directories with the three .deb each; NEU has the higher version, e.g.
#               bash scripts/package.sh && cp -r build/pakete /tmp/alt
#               ORV_DEB_REVISION=2 bash scripts/package.sh && cp -r build/pakete /tmp/neu
#     ROOTFS    a Debian 12 tree, never changed (default /work/vm/base); made when missing:
#               debootstrap --include=systemd,systemd-sysv,dbus,sudo,xvfb,xauth,x11-apps,netpbm,
#               xdotool,libglib2.0-bin bookworm ROOTFS, plus the user "klaerwart"
# ORV_VM_PG=1 adds PostgreSQL (steps 9 to 11): Debian's postgresql installed by apt inside the
# booted system (its network is the host's), the service switched to it as the README says, a
# second service process on the same database, and the move of the SQLite data into one.
# Every run boots a copy (ORV_VM_WORK, default /work/vm/lauf). The screenshot goes to
# ORV_VM_SHOTS (default /work/vm/shots). Prints every failed check; exit 1 when there is one.
set -uo pipefail
[ $# -ge 2 ] || { sed -n '2,18p' "$0"; exit 2; }
old=$(realpath "$1")
new=$(realpath "$2")
base=${3:-/work/vm/base}
work=${ORV_VM_WORK:-/work/vm/lauf}
shots=${ORV_VM_SHOTS:-/work/vm/shots}
password=KLAERWERK2026
failures=0
fail() { echo "Installationsprüfung: FEHLER: $*"; failures=$((failures + 1)); }
step() { echo; echo "==== $*"; }

if [ ! -d "$base" ]; then
  debootstrap --include=systemd,systemd-sysv,dbus,sudo,xvfb,xauth,x11-apps,netpbm,xdotool,libglib2.0-bin \
    bookworm "$base" http://deb.debian.org/debian || exit 1
  chroot "$base" sh -c 'useradd -m -s /bin/bash klaerwart && echo orventix-pruefung > /etc/hostname && apt-get clean'
fi

# ---- boot a copy --------------------------------------------------------------------
rm -rf "$work"
cp -a "$base" "$work"
mkdir -p "$work/root/alt" "$work/root/neu" "$shots"
cp "$old"/*.deb "$work/root/alt/"
cp "$new"/*.deb "$work/root/neu/"
systemd-nspawn -b -D "$work" --register=no --keep-unit -M orventix-pruefung >"$work.konsole" 2>&1 &
nspawn=$!
stop_vm() {
  [ -n "${leader:-}" ] && nsenter -t "$leader" -a systemctl poweroff >/dev/null 2>&1
  for _ in $(seq 30); do kill -0 "$nspawn" 2>/dev/null || return; sleep 1; done
  kill "$nspawn" 2>/dev/null
}
trap stop_vm EXIT
leader=
for _ in $(seq 60); do
  leader=$(pgrep -P "$nspawn" | head -1)
  [ -n "$leader" ] && nsenter -t "$leader" -a systemctl is-system-running --wait >/dev/null 2>&1 && break
  sleep 1
done
[ -n "$leader" ] || { echo "Das System startet nicht (siehe $work.konsole)."; exit 1; }

# A command inside the booted system, as root, with a clean environment.
vm() { nsenter -t "$leader" -a env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 bash -c "$1"; }
# As the desktop user.
as_user() { vm "runuser -u klaerwart -- env HOME=/home/klaerwart sh -c '$1'"; }
port=28160
cli() { as_user "orventix-cli --server localhost --port $port $1"; }
# "Datenbereich Anlage 1 : VON - BIS (N Datensätze)" -> N
stored_days() { cli info | sed -n 's/^Datenbereich Anlage 1 .*(\([0-9]*\) Datensätze)$/\1/p'; }

# ---- 1. install ------------------------------------------------------------------------
step "1. Installation"
vm "apt-get install -y -q /root/alt/orventix-server_*.deb /root/alt/orventix-cli_*.deb /root/alt/orventix_*.deb </dev/null" \
  >"$work.apt" 2>&1 || fail "apt install der alten Pakete: $(tail -5 "$work.apt")"
sed -n '/^Adding system user/,/^Created symlink/p' "$work.apt"
grep -i 'warn' "$work.apt" | grep -v '^debconf' && fail "Warnungen bei der Installation"
grep -q 'anlegen ADMIN 1' "$work.apt" || fail "kein Hinweis auf den ersten Administrator"
vm "getent passwd orventix" | grep -q ':/var/lib/orventix:/usr/sbin/nologin$' || fail "Benutzer orventix: $(vm 'getent passwd orventix')"
[ "$(vm 'id -u orventix')" -lt 1000 ] || fail "orventix ist kein Systembenutzer"
[ "$(vm 'stat -c "%a %U %G" /var/lib/orventix')" = "750 orventix orventix" ] || fail "/var/lib/orventix: $(vm 'stat -c "%a %U %G" /var/lib/orventix')"
vm "dpkg-query -W -f='\${Conffiles}' orventix-server" | grep -q '/etc/orventix/server.conf' || fail "server.conf ist keine conffile"
[ "$(vm 'systemctl is-enabled orventix-server')" = enabled ] || fail "Dienst nicht aktiviert"
vm "systemctl is-active --wait orventix-server" >/dev/null || true
sleep 2
[ "$(vm 'systemctl is-active orventix-server')" = active ] || fail "Dienst läuft nicht: $(vm 'systemctl status orventix-server --no-pager')"
vm "journalctl -u orventix-server --no-pager" | grep -q 'ORVENTIX-Server bereit auf 0.0.0.0:28160' || fail "Journal ohne die Meldung des Servers"
vm "journalctl -u orventix-server --no-pager" | grep 'eingerichtet'
vm "test -f /run/orventix/orventix-server-28160.lock" || fail "keine Sperre in /run/orventix"
vm "systemctl show orventix-server -p User -p ProtectSystem -p ProtectHome -p PrivateTmp -p NoNewPrivileges -p CapabilityBoundingSet -p ReadWritePaths"
vm "systemd-analyze security orventix-server --no-pager" | tail -1

# ---- 2. no login without an account ---------------------------------------------------------
step "2. Anmeldung ohne Benutzer"
if cli "anmelden ADMIN" <<<"IRGENDWAS1" 2>&1; then fail "Anmeldung ohne Benutzer angenommen"; fi

# ---- 3. the first administrator, from a script, while the service runs ------------------------
step "3. Administrator anlegen"
vm "printf 'kurz\nkurz\n' | sudo -u orventix orventix-server benutzer /var/lib/orventix anlegen ADMIN 1" \
  && fail "zu kurzes Kennwort angenommen"
vm "printf '$password\n$password\n' | sudo -u orventix orventix-server benutzer /var/lib/orventix anlegen ADMIN 1" \
  | tee "$work.admin" | grep -q 'Benutzer ADMIN mit Stufe 1 angelegt.' || fail "Administrator nicht angelegt"
grep -q "$password" "$work.admin" && fail "Kennwort ausgegeben"
[ "$(cli "anmelden ADMIN" <<<"$password")" = 1 ] || fail "Anmeldung des Administrators"

# ---- 4. days -------------------------------------------------------------------------------------
step "4. Tage einlesen"
# The demo plant's journal as CSV, read into plant 1 of the service's store while it runs.
vm "rm -rf /tmp/demo && orventix-server init /tmp/demo --demo --ohne-berichte --passwort-datei /dev/stdin <<<'$password' >/dev/null \
    && orventix-server export /tmp/demo 1 /tmp/tage.csv && chmod 644 /tmp/tage.csv" >/dev/null || fail "Demo-Export"
vm "sudo -u orventix orventix-server import /var/lib/orventix 1 /tmp/tage.csv" | tail -2 || fail "Import"
days=$(stored_days)
echo "Gespeicherte Tage der Anlage 1: ${days:-?}"
[ "${days:-0}" -gt 1000 ] || fail "zu wenige Tage: ${days:-keine}"
cli "tag 1.6.2020" | head -3

# ---- 5. the desktop client from the menu ------------------------------------------------------------
step "5. Desktop-Client aus dem Menü"
exec_line=$(vm "sed -n 's/^Exec=//p' /usr/share/applications/orventix.desktop")
echo "Exec=$exec_line"
# The first start asks whether the system time is right ("Orventix beenden ?": Nein);
# an information box on the way is closed with Escape.
as_user "Xvfb :7 -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 & sleep 2; export DISPLAY=:7; \
  gio launch /usr/share/applications/orventix.desktop >/tmp/client.log 2>&1; sleep 8; \
  xdotool key alt+n; sleep 5; xdotool key Escape; sleep 5; xdotool mousemove 640 450; sleep 2; \
  xwd -root | xwdtopnm 2>/dev/null | pnmtopng > /tmp/client.png"
shot="$shots/client-$(date +%Y%m%d-%H%M%S).png"
if vm "cat /tmp/client.png" >"$shot" && [ -s "$shot" ]; then echo "Bildschirmfoto: $shot"; else fail "kein Bildschirmfoto"; fi
vm "pgrep -u klaerwart -x orventix" >/dev/null || fail "der Client läuft nicht: $(vm 'cat /tmp/client.log')"
as_user "cat ~/.local/share/orventix/ORVENTIX_LOG.TXT" | iconv -f CP1252 -t UTF-8 | grep 'verbunden\|Server'
vm "test -f /home/klaerwart/.local/share/orventix/ORVENTIX.INI" || fail "Programmverzeichnis ~/.local/share/orventix fehlt"
vm "pgrep -u klaerwart -x orventix-server" && fail "der Client hat einen eigenen Server gestartet"
vm "pkill -u klaerwart -x orventix; pkill -u klaerwart -x Xvfb" || true

# ---- 6. upgrade ----------------------------------------------------------------------------------
step "6. Aktualisierung"
port=28161
vm "sed -i 's/^PORT=28160$/PORT=$port/' /etc/orventix/server.conf && systemctl restart orventix-server"
sleep 2
conf=$(vm "md5sum /etc/orventix/server.conf")
before=$(vm "systemctl show -p InvocationID --value orventix-server")
# The change history's head before the upgrade: the upgraded store (its schema may be newer)
# must still hold it, with the chain intact.
anchor=$(vm "sudo -u orventix orventix-server verlauf /var/lib/orventix anker 1" | tail -1)
vm "apt-get install -y -q /root/neu/orventix-server_*.deb /root/neu/orventix-cli_*.deb /root/neu/orventix_*.deb </dev/null" \
  || fail "apt install der neuen Pakete"
sleep 2
vm "dpkg-query -W -f='\${Version}\n' orventix-server"
[ "$(vm 'systemctl is-active orventix-server')" = active ] || fail "Dienst läuft nach der Aktualisierung nicht"
[ "$(vm "systemctl show -p InvocationID --value orventix-server")" != "$before" ] || fail "Dienst nicht neu gestartet"
vm "journalctl -u orventix-server --no-pager -n 8"
[ "$(vm "md5sum /etc/orventix/server.conf")" = "$conf" ] || fail "server.conf verändert"
vm "test -f /run/orventix/orventix-server-$port.lock" || fail "Port aus server.conf nicht verwendet"
[ "$(stored_days)" = "$days" ] || fail "Tage nach der Aktualisierung: $(stored_days) statt $days"
[ "$(cli "anmelden ADMIN" <<<"$password")" = 1 ] || fail "Kennwort nach der Aktualisierung"
vm "sudo -u orventix orventix-server verlauf /var/lib/orventix pruefen 1 --anker $anchor" | tee "$work.verlauf"
grep -q "Kette in Ordnung" "$work.verlauf" && grep -q "Anker $anchor gefunden" "$work.verlauf" \
  || fail "Änderungsverlauf nach der Aktualisierung"

# ---- 7. remove and purge ---------------------------------------------------------------------------
step "7. Entfernen und Löschen"
vm "apt-get remove -y -q orventix-server </dev/null" || fail "apt remove"
vm "systemctl is-active orventix-server" && fail "Dienst läuft nach remove"
vm "test -f /lib/systemd/system/orventix-server.service" && fail "Unit nach remove noch da"
vm "test -f /var/lib/orventix/orventix.db" || fail "Daten nach remove weg"
vm "test -f /etc/orventix/server.conf" || fail "Einstellungen nach remove weg"
# Purge asks nothing: no terminal, no answers, no debconf default set.
vm "apt-get purge -y -q orventix-server </dev/null" || fail "apt purge"
vm "test -f /var/lib/orventix/orventix.db" || fail "Daten nach purge weg"
vm "test -e /etc/orventix" && fail "/etc/orventix nach purge noch da"
vm "getent passwd orventix" >/dev/null || fail "Benutzer orventix nach purge weg"
vm "ls -la /var/lib/orventix"

# ---- 8. install again on the kept data --------------------------------------------------------------
step "8. Neu installieren"
port=28160
vm "apt-get install -y -q /root/neu/orventix-server_*.deb </dev/null" >"$work.apt" 2>&1 || fail "apt install nach purge"
grep -q 'anlegen ADMIN 1' "$work.apt" && fail "Hinweis auf eine leere Datenhaltung trotz vorhandener Daten"
sleep 2
[ "$(vm 'systemctl is-active orventix-server')" = active ] || fail "Dienst läuft nach der Neuinstallation nicht"
vm "journalctl -u orventix-server --no-pager -n 6" | tee "$work.journal"
grep -q 'bereits eingerichtet' "$work.journal" || fail "Dienst hat die vorhandenen Daten nicht übernommen"
[ "$(stored_days)" = "$days" ] || fail "Tage nach der Neuinstallation: $(stored_days) statt $days"
[ "$(cli "anmelden ADMIN" <<<"$password")" = 1 ] || fail "Kennwort nach der Neuinstallation"

# ---- 9. PostgreSQL (ORV_VM_PG=1) ------------------------------------------------------------------
# The README's way to a central database on this machine: Debian's postgresql, a role and a
# database for the system user orventix, reached through the local socket (peer, no password);
# DATENBANK= in server.conf. Then a second service process on another port against the same
# database, over TCP with its password in /var/lib/orventix/.pgpass.
if [ "${ORV_VM_PG:-}" = 1 ]; then
  step "9. PostgreSQL"
  vm "apt-get install -y -q postgresql </dev/null" >"$work.pg" 2>&1 || fail "apt install postgresql: $(tail -5 "$work.pg")"
  vm "sudo -u postgres createuser orventix && sudo -u postgres createdb -O orventix orventix" || fail "Rolle und Datenbank"
  db=postgresql:///orventix
  vm "sed -i 's|^DATENBANK=\$|DATENBANK=$db|' /etc/orventix/server.conf && grep '^DATENBANK=' /etc/orventix/server.conf"
  vm "systemctl restart orventix-server"
  sleep 2
  [ "$(vm 'systemctl is-active orventix-server')" = active ] || fail "Dienst läuft mit PostgreSQL nicht: $(vm 'systemctl status orventix-server --no-pager')"
  vm "journalctl -u orventix-server --no-pager -n 6" | tee "$work.journal"
  grep -q 'eingerichtet, noch ohne Benutzer' "$work.journal" || fail "Dienst hat die Datenbank nicht eingerichtet"
  grep -q "benutzer /var/lib/orventix anlegen ADMIN 1 --db $db\$" "$work.journal" || fail "Hinweis ohne die URI der Datenbank"
  if cli "anmelden ADMIN" <<<"$password" 2>&1; then fail "Anmeldung ohne Benutzer in der Datenbank angenommen"; fi
  vm "printf '$password\n$password\n' | sudo -u orventix orventix-server benutzer /var/lib/orventix anlegen ADMIN 1 --db $db" \
    | grep -q 'Benutzer ADMIN mit Stufe 1 angelegt.' || fail "Administrator in der Datenbank nicht angelegt"
  [ "$(cli "anmelden ADMIN" <<<"$password")" = 1 ] || fail "Anmeldung des Administrators (PostgreSQL)"
  vm "sudo -u orventix orventix-server import /var/lib/orventix 1 /tmp/tage.csv --db $db" | tail -2 || fail "Import in die Datenbank"
  [ "$(stored_days)" = "$days" ] || fail "Tage in der Datenbank: $(stored_days) statt $days"
  vm "systemctl restart orventix-server"
  sleep 2
  [ "$(vm 'systemctl is-active orventix-server')" = active ] || fail "Dienst läuft nach dem Neustart nicht"
  [ "$(stored_days)" = "$days" ] || fail "Tage nach dem Neustart: $(stored_days) statt $days"
  vm "sudo -u orventix orventix-server verlauf /var/lib/orventix pruefen 1 --db $db" | tee "$work.verlauf"
  grep -q "Kette in Ordnung" "$work.verlauf" || fail "Änderungsverlauf in der Datenbank"

  step "10. Zweiter Dienstprozess auf derselben Datenbank"
  # Over TCP this time, so with a password: the role gets one, the service user's ~/.pgpass holds it.
  dbpassword=ABWASSER77
  vm "sudo -u postgres psql -q -c \"ALTER ROLE orventix PASSWORD '$dbpassword'\"" || fail "Kennwort der Rolle"
  vm "sudo -u orventix sh -c 'umask 077; echo 127.0.0.1:5432:orventix:orventix:$dbpassword > /var/lib/orventix/.pgpass'"
  [ "$(vm 'stat -c "%a %U" /var/lib/orventix/.pgpass')" = "600 orventix" ] || fail ".pgpass: $(vm 'stat -c "%a %U" /var/lib/orventix/.pgpass')"
  # The README's second unit: a copy of the packaged one with a drop-in that ties it to the first
  # and reads its own settings after server.conf.
  vm "cp /lib/systemd/system/orventix-server.service /etc/systemd/system/orventix-server-2.service \
      && mkdir -p /etc/systemd/system/orventix-server-2.service.d \
      && printf '[Unit]\nAfter=orventix-server.service\nPartOf=orventix-server.service\n[Service]\nEnvironmentFile=/etc/orventix/server-2.conf\nRuntimeDirectoryPreserve=yes\n' \
         > /etc/systemd/system/orventix-server-2.service.d/zweiter.conf \
      && printf 'PORT=28161\nDATENBANK=postgresql://orventix@127.0.0.1/orventix\n' > /etc/orventix/server-2.conf \
      && systemctl daemon-reload && systemctl add-wants orventix-server.service orventix-server-2.service \
      && systemctl start orventix-server-2" || fail "zweiten Dienst einrichten"
  sleep 2
  [ "$(vm 'systemctl is-active orventix-server-2')" = active ] || fail "zweiter Dienst läuft nicht: $(vm 'systemctl status orventix-server-2 --no-pager')"
  vm "journalctl -u orventix-server-2 --no-pager" | grep -q 'ORVENTIX-Server bereit auf 0.0.0.0:28161' || fail "zweiter Dienst nicht auf Port 28161"
  [ "$(port=28161 stored_days)" = "$days" ] || fail "Tage über den zweiten Prozess: $(port=28161 stored_days) statt $days"
  # A day written through the first process is read through the second at once: quick entry
  # of one value on the 1st of this month (the year is open).
  day=1.$(date +%-m.%Y)
  as_user "printf \"Datum;36\r\n$day;7,77\r\n\" > /tmp/tag.csv && echo $password > /tmp/kennwort"
  port=28161 cli "tag $day" | grep -q "^36	7,77	" && fail "Wert 7,77 schon vor dem Schreiben da"
  cli "schnelleingabe $(date +%-m) $(date +%Y) --csv /tmp/tag.csv --benutzer ADMIN --passwort-datei /tmp/kennwort" \
    || fail "Schnelleingabe über Port 28160"
  port=28161 cli "tag $day" | grep "^36	" | tee "$work.tag"
  grep -q "^36	7,77	" "$work.tag" || fail "der Wert ist über Port 28161 nicht zu lesen"
  # The second follows the first: restarted with it (as by an upgrade), and still there after.
  second=$(vm "systemctl show -p InvocationID --value orventix-server-2")
  vm "systemctl restart orventix-server"
  sleep 2
  [ "$(vm 'systemctl is-active orventix-server-2')" = active ] || fail "zweiter Dienst nach dem Neustart des ersten"
  [ "$(vm "systemctl show -p InvocationID --value orventix-server-2")" != "$second" ] || fail "zweiter Dienst nicht mit neu gestartet"
  port=28161 cli "tag $day" | grep -q "^36	7,77	" || fail "Wert nach dem Neustart"
  vm "test -f /run/orventix/orventix-server-28160.lock && test -f /run/orventix/orventix-server-28161.lock" \
    || fail "Sperren in /run/orventix: $(vm 'ls /run/orventix')"

  step "11. Umzug der SQLite-Daten in eine leere Datenbank"
  # The way an installation with data changes over: stop, move into an empty database,
  # then DATENBANK= names it. orventix.db still holds the days and ADMIN of steps 3 to 8.
  vm "systemctl stop orventix-server"
  [ "$(vm 'systemctl is-active orventix-server-2')" = active ] && fail "zweiter Dienst läuft nach dem Anhalten des ersten"
  moved=postgresql:///orventix_umzug
  vm "sudo -u postgres createdb -O orventix orventix_umzug" || fail "Datenbank orventix_umzug"
  vm "sudo -u orventix orventix-server umziehen /var/lib/orventix --db $moved" | tail -2 || fail "umziehen"
  vm "cd /tmp && sudo -u orventix orventix-server export /var/lib/orventix 1 /tmp/sqlite.csv \
      && sudo -u orventix orventix-server export /var/lib/orventix 1 /tmp/umzug.csv --db $moved \
      && cmp /tmp/sqlite.csv /tmp/umzug.csv" || fail "umgezogene Tage weichen ab"
  vm "sed -i 's|^DATENBANK=.*|DATENBANK=$moved|' /etc/orventix/server.conf && systemctl start orventix-server"
  sleep 2
  vm "journalctl -u orventix-server --no-pager -n 6" | tee "$work.journal"
  grep -q "Die Datenbank $moved ist bereits eingerichtet" "$work.journal" || fail "Dienst hat die umgezogenen Daten nicht übernommen"
  [ "$(stored_days)" = "$days" ] || fail "Tage nach dem Umzug: $(stored_days) statt $days"
  [ "$(cli "anmelden ADMIN" <<<"$password")" = 1 ] || fail "Kennwort nach dem Umzug"
fi

echo
if [ "$failures" -ne 0 ]; then
  echo "Installationsprüfung: $failures Fehler."
  exit 1
fi
echo "Installationsprüfung: Installation, Dienst, Client, Aktualisierung und Entfernen in Ordnung${ORV_VM_PG:+; PostgreSQL mit zwei Dienstprozessen und Umzug in Ordnung}."
