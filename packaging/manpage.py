#!/usr/bin/env python3
"""Writes the German manual page of one ORVENTIX program from its --help.

    manpage.py PROGRAMM VERSION DATUM AUSGABE.1.gz

The synopsis is the "Aufruf" line (and the lines continuing it), the rest of
the help text follows as it is printed; a short description, the files and
the references come from the table below, the only place a page says more
than the program's own help.
"""
import gzip
import os
import subprocess
import sys

PAGES = {
    "orventix": {
        "kurz": "Desktop-Client des Betriebstagebuchs ORVENTIX für Kläranlagen",
        "beschreibung": [
            "orventix ist der Arbeitsplatz des Betriebstagebuchs: Tageswerte erfassen und prüfen, "
            "Monats- und Jahresberichte, Statistiken und Grafiken erstellen. Die Daten hält ein "
            "Datenserver (orventix\\-server); steht in ORVENTIX.INI der Server \"localhost\", startet "
            "der Client einen lokalen Server, falls keiner läuft.",
            "Das Programmverzeichnis ist \\-\\-dir, sonst ORVENTIX_DIR, sonst das Verzeichnis des "
            "Programms; das installierte Programm (/usr/bin) arbeitet in ~/.local/share/orventix.",
        ],
        "dateien": [
            ("~/.local/share/orventix/ORVENTIX.INI", "Einstellungen des Arbeitsplatzes"),
            ("~/.local/share/orventix/ORVENTIX_LOG.TXT", "Meldungsprotokoll"),
            ("~/.local/share/orventix/BEKANNTE_SERVER.TXT", "vertraute Server und ihre Fingerabdrücke"),
        ],
        "umgebung": [("ORVENTIX_DIR", "Programmverzeichnis, wenn \\-\\-dir fehlt")],
        "siehe": ["orventix-server", "orventix-cli"],
    },
    "orventix-server": {
        "kurz": "Datenserver des Betriebstagebuchs ORVENTIX",
        "beschreibung": [
            "orventix\\-server hält die Tagebücher aller Anlagen, die Kataloge, Einstellungen und "
            "gespeicherten Ergebnisse (SQLite im Datenverzeichnis oder PostgreSQL) und bedient die "
            "Arbeitsplätze über TLS; die übrigen Befehle verwalten ein Datenverzeichnis.",
            "Das Paket betreibt ihn als Dienst orventix\\-server.service unter dem Benutzer orventix. "
            "Der erste Start richtet eine leere Datenhaltung ohne Benutzer ein; den Administrator legt "
            "\"sudo \\-u orventix orventix\\-server benutzer /var/lib/orventix anlegen ADMIN 1\" an.",
        ],
        "dateien": [
            ("/etc/orventix/server.conf", "Einstellungen des Dienstes (Port, Adresse, Grenzen, Datenbank)"),
            ("/var/lib/orventix", "Datenverzeichnis des Dienstes (orventix.db, Schlüsselpaar)"),
            ("/run/orventix", "Sperrdatei des Dienstes je Port, an der ein Client den laufenden Server erkennt"),
        ],
        "umgebung": [],
        "siehe": ["orventix", "orventix-cli", "systemctl"],
    },
    "orventix-cli": {
        "kurz": "Kommandozeilen-Client des Betriebstagebuchs ORVENTIX",
        "beschreibung": [
            "orventix\\-cli liest und wertet die Daten eines ORVENTIX\\-Servers ohne Fenster aus, "
            "für Skripte und Prüfungen. Programmverzeichnis wie beim Desktop\\-Client.",
        ],
        "dateien": [
            ("~/.local/share/orventix/BEKANNTE_SERVER.TXT", "vertraute Server und ihre Fingerabdrücke"),
        ],
        "umgebung": [("ORVENTIX_DIR", "Programmverzeichnis, wenn \\-\\-dir fehlt")],
        "siehe": ["orventix", "orventix-server"],
    },
}

MONTHS = ["Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober",
          "November", "Dezember"]


def roff(line):
    """One line of help text, literal in roff."""
    text = line.replace("\\", "\\e").replace("-", "\\-")
    if text.startswith((".", "'")):
        text = "\\&" + text
    return text


def split_help(text):
    """(synopsis lines, remaining lines) of a --help text."""
    lines = text.rstrip("\n").split("\n")
    start = next((i for i, l in enumerate(lines) if l.startswith("Aufruf")), None)
    if start is None:
        raise SystemExit("manpage.py: keine Aufruf-Zeile in der Hilfe")
    synopsis = [lines[start].split(":", 1)[1].strip()]
    end = start + 1
    while end < len(lines) and lines[end].startswith(" " * 8):
        synopsis.append("    " + lines[end].strip())
        end += 1
    rest = lines[:start] + lines[end:]
    while rest and not rest[0].strip():
        rest.pop(0)
    return synopsis, rest


def page(program, version, date, help_text):
    p = PAGES[program]
    year, month, _ = date.split("-")
    synopsis, rest = split_help(help_text)
    out = [
        '.TH "%s" 1 "%s %s" "ORVENTIX %s" "ORVENTIX"' % (program.upper().replace("-", "\\-"),
                                                      MONTHS[int(month) - 1], year, version),
        # German words: no English hyphenation, ragged right.
        ".nh",
        ".ad l",
        ".SH BEZEICHNUNG",
        "%s \\- %s" % (roff(program), p["kurz"]),
        ".SH ÜBERSICHT",
        ".nf",
    ]
    out += [roff(l) for l in synopsis]
    out += [".fi", ".SH BESCHREIBUNG"]
    for i, para in enumerate(p["beschreibung"]):
        if i:
            out.append(".PP")
        out.append(para)
    out += [".SH OPTIONEN UND BEFEHLE", ".nf"]
    out += [roff(l) for l in rest]
    out.append(".fi")
    if p["umgebung"]:
        out.append(".SH UMGEBUNGSVARIABLEN")
        for name, what in p["umgebung"]:
            out += [".TP", ".B %s" % name, what]
    if p["dateien"]:
        out.append(".SH DATEIEN")
        for name, what in p["dateien"]:
            out += [".TP", ".I %s" % roff(name), what]
    out.append(".SH SIEHE AUCH")
    refs = p["siehe"]
    out += [".BR %s (1)%s" % (roff(s), "," if i + 1 < len(refs) else "") for i, s in enumerate(refs)]
    return "\n".join(out) + "\n"


def main():
    if len(sys.argv) != 5:
        raise SystemExit("Aufruf: manpage.py PROGRAMM VERSION DATUM(JJJJ-MM-TT) AUSGABE.1.gz")
    binary, version, date, target = sys.argv[1:]
    program = os.path.basename(binary)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", LC_ALL="C.UTF-8")
    help_text = subprocess.run([binary, "--help"], check=True, capture_output=True, env=env,
                               text=True).stdout
    text = page(program, version, date, help_text)
    # mtime 0 and no name inside: the same input gives the same bytes.
    with open(target, "wb") as raw:
        with gzip.GzipFile(filename="", mode="wb", compresslevel=9, fileobj=raw, mtime=0) as gz:
            gz.write(text.encode("utf-8"))


if __name__ == "__main__":
    main()
