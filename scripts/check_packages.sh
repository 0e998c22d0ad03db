#!/usr/bin/env bash
# Checks the Debian packages in build/pakete/ (scripts/package.sh) without installing them:
#   - names, version (the project's), Depends from dpkg-shlibdeps, Recommends
#   - the files, their modes and owners, the conffile, the maintainer scripts
#     (syntax, the system user, the unit stopped and started)
#   - the unit's hardening options and `systemd-analyze verify --root` on the unpacked package
#   - desktop-file-validate and appstreamcli validate on the unpacked client package
#   - lintian: no error and no warning (kept ones are overrides inside the packages, listed in the README)
# Prints every failed check and exits 1 when there is one.
set -uo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build/pakete}

failures=0
fail() { echo "Paketprüfung: FEHLER: $*"; failures=$((failures + 1)); }

version=$(sed -n 's/^project(ORVENTIX VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
# The revision scripts/package.sh built: ORV_DEB_REVISION, else the default of packaging/CMakeLists.txt.
revision=${ORV_DEB_REVISION:-$(sed -n 's/^set(ORV_DEB_REVISION \([0-9]*\).*/\1/p' packaging/CMakeLists.txt)}
arch=$(dpkg --print-architecture)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

deb() { echo "$dir/${1}_${version}-${revision}_${arch}.deb"; }
for p in orventix orventix-server orventix-cli; do
  [ -f "$(deb "$p")" ] || fail "$(deb "$p") fehlt"
done
[ "$failures" -eq 0 ] || { echo "Paketprüfung: $failures Fehler."; exit 1; }
[ "$(find "$dir" -name '*.deb' | wc -l)" -eq 3 ] || fail "mehr als die drei Pakete in $dir"

# ---- control fields -----------------------------------------------------------------
field() { dpkg-deb -f "$(deb "$1")" "$2"; }
for p in orventix orventix-server orventix-cli; do
  [ "$(field "$p" Version)" = "${version}-${revision}" ] || fail "$p: Version $(field "$p" Version)"
  # dpkg-shlibdeps ran: the C library and the program's own libraries are there.
  depends=$(field "$p" Depends)
  for lib in libc6 libstdc++6 libssl3; do
    grep -q "\b$lib\b" <<<"$depends" || fail "$p: Depends ohne $lib: $depends"
  done
done
grep -q 'libqt6widgets6' <<<"$(field orventix Depends)" || fail "orventix: Depends ohne Qt"
grep -q 'libsqlite3-0' <<<"$(field orventix-server Depends)" || fail "orventix-server: Depends ohne SQLite"
grep -q '\badduser\b' <<<"$(field orventix-server Depends)" || fail "orventix-server: Depends ohne adduser"
[ "$(field orventix Recommends)" = "orventix-server" ] || fail "orventix: Recommends $(field orventix Recommends)"

# ---- files, modes, owners -------------------------------------------------------------
# "mode owner path" of every regular file, as dpkg-deb lists it.
listing() { dpkg-deb -c "$(deb "$1")" | awk '$1 !~ /^d/ {sub(/^\./, "", $6); print $1, $2, $6}'; }
expect_files() {
  local p=$1; shift
  local list; list=$(listing "$p")
  for entry in "$@"; do
    grep -qxF -e "$entry" <<<"$list" || fail "$p: erwartet \"$entry\""
  done
  # Nothing outside the known places, nothing writable by others, all root's.
  grep -v ' root/root ' <<<"$list" && fail "$p: Dateien, die nicht root gehören"
  awk '$1 ~ /^.{8}w/' <<<"$list" | grep . && fail "$p: für alle schreibbare Dateien"
}
icons=()
for size in 16 22 24 32 48 64 128 256; do
  icons+=("-rw-r--r-- root/root /usr/share/icons/hicolor/${size}x${size}/apps/orventix.png")
done
expect_files orventix \
  "-rwxr-xr-x root/root /usr/bin/orventix" \
  "-rw-r--r-- root/root /usr/share/applications/orventix.desktop" \
  "-rw-r--r-- root/root /usr/share/metainfo/de.orventix.orventix.metainfo.xml" \
  "-rw-r--r-- root/root /usr/share/icons/hicolor/scalable/apps/orventix.svg" \
  "-rw-r--r-- root/root /usr/share/man/man1/orventix.1.gz" \
  "-rw-r--r-- root/root /usr/share/doc/orventix/copyright" \
  "-rw-r--r-- root/root /usr/share/doc/orventix/changelog.Debian.gz" \
  "${icons[@]}"
expect_files orventix-server \
  "-rwxr-xr-x root/root /usr/bin/orventix-server" \
  "-rw-r--r-- root/root /lib/systemd/system/orventix-server.service" \
  "-rw-r--r-- root/root /etc/orventix/server.conf" \
  "-rw-r--r-- root/root /usr/share/doc/orventix-server/examples/onlinedaten.conf" \
  "-rw-r--r-- root/root /usr/share/man/man1/orventix-server.1.gz" \
  "-rw-r--r-- root/root /usr/share/doc/orventix-server/copyright" \
  "-rw-r--r-- root/root /usr/share/doc/orventix-server/changelog.Debian.gz"
expect_files orventix-cli \
  "-rwxr-xr-x root/root /usr/bin/orventix-cli" \
  "-rw-r--r-- root/root /usr/share/man/man1/orventix-cli.1.gz" \
  "-rw-r--r-- root/root /usr/share/doc/orventix-cli/copyright" \
  "-rw-r--r-- root/root /usr/share/doc/orventix-cli/changelog.Debian.gz"
# The data directory is the service's (made by the package's scripts and systemd), not a packaged file.
listing orventix-server | grep -q ' /var/' && fail "orventix-server: Dateien unter /var im Paket"
for p in orventix orventix-server orventix-cli; do
  dpkg-deb --fsys-tarfile "$(deb "$p")" | tar -xOf - "./usr/bin/$p" > "$work/bin"
  file -b "$work/bin" | grep -q 'not stripped' && fail "$p: Programm nicht gestrippt"
  zcat <(dpkg-deb --fsys-tarfile "$(deb "$p")" | tar -xOf - "./usr/share/man/man1/$p.1.gz") \
    | grep -q '^\.SH ÜBERSICHT' || fail "$p: Handbuchseite ohne deutsche Abschnitte"
done

# ---- maintainer scripts -------------------------------------------------------------------
ctrl="$work/control"
dpkg-deb -e "$(deb orventix-server)" "$ctrl"
[ "$(cat "$ctrl/conffiles")" = "/etc/orventix/server.conf" ] || fail "conffiles: $(cat "$ctrl/conffiles")"
for s in postinst prerm postrm; do
  [ "$(stat -c %a "$ctrl/$s")" = 755 ] || fail "$s: Modus $(stat -c %a "$ctrl/$s")"
  sh -n "$ctrl/$s" || fail "$s: Syntaxfehler"
done
grep -q 'adduser --system --group --home /var/lib/orventix' "$ctrl/postinst" || fail "postinst legt den Benutzer orventix nicht an"
grep -q "install -d -m 0750 /var/lib/orventix" "$ctrl/postinst" || fail "postinst: Datenverzeichnis"
grep -q "chown orventix:orventix /var/lib/orventix" "$ctrl/postinst" || fail "postinst: Besitzer des Datenverzeichnisses"
grep -q "deb-systemd-invoke start 'orventix-server.service'" "$ctrl/postinst" || fail "postinst startet den Dienst nicht"
grep -q "deb-systemd-invoke stop 'orventix-server.service'" "$ctrl/prerm" || fail "prerm hält den Dienst nicht an"
grep -q 'rm .*/var/lib/orventix' "$ctrl/postrm" && fail "postrm löscht das Datenverzeichnis"
for p in orventix orventix-cli; do
  dpkg-deb -e "$(deb "$p")" "$work/control-$p"
  ls "$work/control-$p" | grep -qv -e '^control$' -e '^md5sums$' && fail "$p: unnötige Betreuerskripte"
done

# ---- the unit ------------------------------------------------------------------------------
tree="$work/server"
dpkg-deb -x "$(deb orventix-server)" "$tree"
unit="$tree/lib/systemd/system/orventix-server.service"
for option in 'User=orventix' 'ProtectSystem=strict' 'PrivateTmp=yes' 'NoNewPrivileges=yes' \
              'ReadWritePaths=/var/lib/orventix' 'StateDirectory=orventix' 'StateDirectoryMode=0750' \
              'RuntimeDirectory=orventix' 'ProtectHome=yes' 'CapabilityBoundingSet=' \
              'SystemCallFilter=@system-service' 'EnvironmentFile=-/etc/orventix/server.conf'; do
  grep -qxF "$option" "$unit" || fail "Unit ohne $option"
done
grep -q '^ExecStartPre=/usr/bin/orventix-server init /var/lib/orventix --unbeaufsichtigt' "$unit" \
  || fail "Unit richtet die Datenhaltung nicht unbeaufsichtigt ein"
if command -v systemd-analyze >/dev/null; then
  # The unit's dependencies (sysinit.target, system.slice, ...) come from this machine's systemd.
  cp -a /lib/systemd/system/*.target /lib/systemd/system/*.slice "$tree/lib/systemd/system/"
  verify=$(systemd-analyze verify --man=no --root="$tree" /lib/systemd/system/orventix-server.service 2>&1)
  [ -z "$verify" ] || fail "systemd-analyze verify: $verify"
else
  echo "Paketprüfung: systemd-analyze fehlt, Unit nicht geprüft."
fi

# ---- desktop entry and metainfo --------------------------------------------------------------
client="$work/client"
dpkg-deb -x "$(deb orventix)" "$client"
# Hints (Office and Science are both main categories: the entry is listed under both) are no fault.
desktop=$(desktop-file-validate "$client/usr/share/applications/orventix.desktop" 2>&1 | grep -v ': hint: ')
[ -z "$desktop" ] || fail "desktop-file-validate: $desktop"
meta="$client/usr/share/metainfo/de.orventix.orventix.metainfo.xml"
appstreamcli validate --no-net "$meta" >"$work/as" 2>&1 || fail "appstreamcli validate: $(cat "$work/as")"
grep -q "<release version=\"$version\"" "$meta" || fail "metainfo: kein Eintrag für Version $version"

# ---- lintian -------------------------------------------------------------------------------------
if command -v lintian >/dev/null; then
  lintian --tag-display-limit 0 "$(deb orventix)" "$(deb orventix-server)" "$(deb orventix-cli)" >"$work/lintian" 2>&1
  grep -E '^[EW]: ' "$work/lintian" && fail "lintian meldet Fehler oder Warnungen"
  grep -E '^(I|O): ' "$work/lintian" | sed 's/^/Paketprüfung: lintian /'
else
  fail "lintian fehlt (scripts/setup.sh installiert es)"
fi

echo
dpkg-deb -c "$(deb orventix-server)" | awk '{print "  " $1, $6}'
if [ "$failures" -ne 0 ]; then
  echo "Paketprüfung: $failures Fehler."
  exit 1
fi
echo "Paketprüfung: orventix, orventix-server, orventix-cli ${version}-${revision} in Ordnung."
