/*
 * Holds the help pages, their index and the news list as UTF-8 texts compiled into the program,
 * each paired with the relative path it is installed under. installHelpFiles walks the table
 * through shippedHelpFiles, converts each text to Windows-1252 with CR LF and writes only files
 * that do not exist yet, creating a missing directory part first. The table therefore seeds a
 * program directory and never overwrites a file already there.
 */
#include "core/help_content.h"

namespace orv {
namespace {

constexpr ShippedFile kFiles[] = {
    {"hilfe.ini", R"([files]
number=5
index=0
entry1=hilfe/tagebuch.htm
entry2=hilfe/werteingabe.htm
entry3=hilfe/einstellungen.htm
entry4=hilfe/zeitraum.htm
entry5=hilfe/serverliste.htm

[list]
entry1=Das Betriebstagebuch
entry2=Werte eingeben und speichern
entry3=Anlageneinstellungen und Indizes
entry4=Zeitraum und Startdatum wählen
entry5=Serverliste und Wählverbindungen
)"},
    {"hilfe/tagebuch.htm", R"(<html><head><meta charset="windows-1252"><title>Das Betriebstagebuch</title></head>
<body>
<h2>Das Betriebstagebuch</h2>
<p>Die Seite <b>Messwerte</b> zeigt die Werte eines Tages der gewählten Anlage: Name, Einheit,
Wert und die Plausibilitätsgrenzen jedes Parameters. Den Tag wählen Sie im Kalender, die
Parametergruppe in der Liste darüber.</p>
<p>Die Anlage wechseln Sie oben rechts unter <i>Anlage :</i>. Vor dem Wechsel fragt ORVENTIX nach
ungesicherten Änderungen.</p>
<h3>Arbeitsweisen</h3>
<ul>
<li><b>Lesen</b> &ndash; nur anzeigen, nichts kann verändert werden.</li>
<li><b>Ändern</b> &ndash; vorhandene Werte korrigieren (Anmeldung und Recht nötig).</li>
<li><b>Neueingabe</b> &ndash; Werte eines neuen Tages erfassen.</li>
</ul>
<p>Nach einigen Minuten ohne Eingabe kehrt das Tagebuch von selbst in die Leseansicht zurück.</p>
</body></html>
)"},
    {"hilfe/werteingabe.htm", R"(<html><head><meta charset="windows-1252"><title>Werte eingeben</title></head>
<body>
<h2>Werte eingeben und speichern</h2>
<p>Zahlen geben Sie mit Komma oder Punkt ein (<tt>12,5</tt> oder <tt>12.5</tt>). Ein Wert
außerhalb der harten Grenzen wird abgewiesen, ein Wert außerhalb der Warngrenzen wird gemeldet
und kann bestätigt werden.</p>
<p>Berechnete Parameter füllt ORVENTIX selbst aus den eingegebenen Werten.</p>
<p>Mit <b>Speichern</b> (oder beim Wechsel des Tages) gehen die Werte an den Server. Fehlende
Werte bleiben leer und zählen in keiner Auswertung.</p>
</body></html>
)"},
    {"hilfe/einstellungen.htm", R"(<html><head><meta charset="windows-1252"><title>Einstellungen</title></head>
<body>
<h2>Anlageneinstellungen und Indizes</h2>
<p><b>Einstellungen &gt; Fremdwasser / Ablaufwerte / Betriebsparameter</b> enthält die Angaben,
aus denen die Berichte rechnen: Einwohner, Ausbaugröße, Bescheids- und erklärte Grenzwerte, die
Überschreitungszeit und das Jahresschmutzwasser. Grenzwerte mit Dezimalpunkt werden mit Komma
gespeichert; <tt>999</tt> bedeutet &bdquo;kein Grenzwert&ldquo;.</p>
<p>Nach <i>Speichern und Ende</i> gelten die neuen Werte sofort für alle Auswertungen und
liegen auf dem Server.</p>
<h3>Indizes</h3>
<p>Unter <b>Indizes einstellen</b> legen Sie fest, welcher Parameter z.&nbsp;B. den BSB im Zulauf
oder die Gesamtzulaufmenge enthält. <tt>0</tt> heißt &bdquo;nicht vorhanden&ldquo;, ein leeres
Feld &bdquo;nicht eingestellt&ldquo;. Die Indizes 181..189 sind reserviert.</p>
</body></html>
)"},
    {"hilfe/zeitraum.htm", R"(<html><head><meta charset="windows-1252"><title>Zeitraum</title></head>
<body>
<h2>Zeitraum und Startdatum wählen</h2>
<p>Statistiken und Exporte fragen nach einem Zeitraum. Jahr, Monat und Tag bleiben immer
innerhalb der vorhandenen Daten der Anlage. Der Beginn muss vor dem Ende liegen.</p>
<p><b>Ausgewählt</b> oder das Schließen des Fensters übernimmt die Auswahl, <b>Abbrechen</b>
oder die Taste <i>Esc</i> verwirft sie.</p>
</body></html>
)"},
    {"hilfe/serverliste.htm", R"(<html><head><meta charset="windows-1252"><title>Serverliste</title></head>
<body>
<h2>Serverliste und Wählverbindungen</h2>
<p><b>Einstellungen &gt; Server wechseln</b> öffnet die Liste der Standorte. Ein Standort vom Typ
<i>lokal</i> wird direkt über das Netzwerk erreicht, einer vom Typ <i>extern</i> über eine
Wählverbindung des NetworkManager (Mobilfunk, PPPoE, VPN ...).</p>
<p><b>Verbinden</b> wählt den Standort; danach lädt ORVENTIX die Anlagen des neuen Servers.
<b>Auflegen</b> beendet eine aktive Wählverbindung.</p>
<p>Zugangsdaten der Wählverbindung verwaltet der NetworkManager. Die Liste speichert das
Kennwort nur lesbar für Ihren Benutzer.</p>
</body></html>
)"},
    {"news-client.csv", R"(7.0.1;13.12.2026;Zeitraum- und Startdatumsauswahl halten das Datum im Datenbereich der Anlage; Esc bricht ab.
7.0.1;13.12.2026;Anlageneinstellungen gelten nach dem Speichern sofort für alle Berichte und liegen gleich auf dem Server.
7.0.1;13.12.2026;Ein Index, der keine Zahl ist, wird mit Namen des Feldes abgewiesen statt stillschweigend verworfen.
7.0.1;13.12.2026;Serverliste: Wählverbindungen über den NetworkManager; das Kennwort der Liste ist nur für Sie lesbar.
7.0.0;01.12.2026;ORVENTIX läuft unter Linux: Client, Server und Kommandozeilenwerkzeug orventix-cli.
)"},
};

}  // namespace

// The array converts to a span over all its entries. The table is constexpr with static storage,
// so the span and its string pointers stay valid for the whole run.
std::span<const ShippedFile> shippedHelpFiles() { return kFiles; }

}  // namespace orv
