/*
 * Holds the built-in intraday curve display and the editor for one parameter's curve file.
 * TFo_Ganglinie turns each file into a curve through readGangFile and gangCurve, keeps the curves
 * in curves_ and draws them with drawGanglinie inside the time window viewFrom_..viewTo_. zoom and
 * pan move that window, and resetView sets it back to 0/0, which zoom reads as the full span of
 * all points. TFo_Gangwerte shows a GangTable in a QTableWidget: rows 0 to 2 are headings and
 * later rows hold date, time and value. The table is filled by setTable, read back by
 * tableContents and written by saveAs. When dateFormat_ is enabled, the last date could not be
 * parsed, and no rows can be appended until convertDates has run.
 */
#include "graphics/ui/tfo_ganglinie.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/dates.h"
#include "core/files.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/prompter.h"

namespace orv::ui {

// The default is programDir + GANGLINIE.EXE. The value is written back, so the key exists in the
// ini afterwards even if it was missing.
std::string ganglinieProgramPath(IniFile& ini, const std::string& programDir) {
    const std::string path = ini.readString("Programm", "Ganglinie-Pfad", joinPath(programDir, "GANGLINIE.EXE"));
    ini.writeString("Programm", "Ganglinie-Pfad", path);
    return path;
}

// A missing file gets its own message. A file that is not executable and a failed detached start
// share the second message. The function returns true only when the process was started.
bool startGanglinieProgram(const std::string& path) {
    const QFileInfo fi(QString::fromStdString(path));
    if (!fi.exists()) {
        messageLog().info("Programm " + path + " wurde nicht gefunden !");
        return false;
    }
    if (!fi.isExecutable() || !QProcess::startDetached(fi.absoluteFilePath(), {})) {
        messageLog().info("Fehler bei StartGanglinie !");
        return false;
    }
    return true;
}

// ---- The curve display ----------------------------------------------------

TFo_Ganglinie::TFo_Ganglinie(Prompter& prompter, IniFile& programIni, std::string programDir, std::string plantName,
                             std::vector<std::string> files, ReportWindowOptions options, QWidget* parent)
    : GraphWindow(prompter, &programIni, {}, std::move(options), parent), ini_(programIni),
      programDir_(std::move(programDir)), plantName_(std::move(plantName)) {
    setWindowTitle(QStringLiteral("Ganglinie"));
    QPushButton* open = addButton(QStringLiteral("Öffnen"));
    QPushButton* external = addButton(QStringLiteral("Externes Programm"));
    QPushButton* print = addButton(QStringLiteral("Drucken"));
    QPushButton* image = addButton(QStringLiteral("Bild speichern"));
    QPushButton* pdf = addButton(QStringLiteral("PDF speichern"));
    QPushButton* reset = addButton(QStringLiteral("Neuansicht"));
    addCloseButton(QStringLiteral(" &Zurück"));
    // The path is resolved once here. The "Externes Programm" button is enabled only for an
    // existing, executable, regular file, and its tooltip shows the path in every case.
    const std::string program = ganglinieProgramPath(ini_, programDir_);
    const QFileInfo fi(QString::fromStdString(program));
    external->setEnabled(fi.exists() && fi.isExecutable() && fi.isFile());
    external->setToolTip(QString::fromStdString(program));
    area()->setDraw([this](Canvas& c) { drawPaper(c); });
    area()->setNavigation([this](double f, double x) { zoom(f, x); }, [this](double dx) { pan(dx); },
                          [this] { resetView(); });
    resize(1200, 760);

    connect(open, &QPushButton::clicked, this, [this] {
        const QStringList paths = QFileDialog::getOpenFileNames(
            this, QStringLiteral("Öffnen"), QString::fromStdString(programDir_),
            QStringLiteral("Ganglinien (Gang*.txt);;Alle Dateien (*)"));
        for (const QString& p : paths) addFile(p.toStdString());
    });
    // The lambda captures the path by value, so later changes to the ini are not seen by this
    // window.
    connect(external, &QPushButton::clicked, this, [program] { startGanglinieProgram(program); });
    connect(print, &QPushButton::clicked, this, [this] { this->print(); });
    connect(image, &QPushButton::clicked, this, [this] { askImage(); });
    connect(pdf, &QPushButton::clicked, this, [this] { savePdfAndTell(); });
    connect(reset, &QPushButton::clicked, this, [this] { resetView(); });
    // Files passed in are added only after all wiring is done. Each unreadable file produces its
    // own message and is skipped.
    for (const auto& f : files) addFile(f);
}

void TFo_Ganglinie::drawPaper(Canvas& c) { drawGanglinie(c, curves_, plantName_, viewFrom_, viewTo_); }

bool TFo_Ganglinie::addFile(const std::string& path) {
    const auto table = readGangFile(path);
    if (!table) {
        prompter().message("Die Datei " + path + " konnte nicht gelesen werden !");
        return false;
    }
    // At most seven curves are kept. When seven are loaded, the oldest is dropped before the new
    // one is appended, so the count stays at seven.
    if (curves_.size() >= 7) curves_.erase(curves_.begin());
    // The curve is labelled with the bare file name, without its directory.
    curves_.push_back(gangCurve(*table, std::filesystem::path(path).filename().string()));
    if (curves_.back().skipped > 0)
        messageLog().info("Ganglinie " + curves_.back().file + " : " + std::to_string(curves_.back().skipped) +
                          " Zeilen übersprungen");
    // Every added file returns the view to the full span.
    resetView();
    return true;
}

// Returns the smallest and largest point time over all curves. With no points the result is
// (1e300, -1e300), so a >= b and zoom returns at once.
std::pair<double, double> TFo_Ganglinie::span() const {
    double a = 1e300, b = -1e300;
    for (const auto& c : curves_)
        for (const auto& p : c.points) {
            a = std::min(a, p.when);
            b = std::max(b, p.when);
        }
    return {a, b};
}

// Scales the visible width by factor and keeps the time under atX at the same screen position.
// Example: span 0..10 with no window set, factor 0.5 and atX at the middle of the plot give t = 5
// and width 5, so nf = 5 − 5·5/10 = 2.5 and the view becomes 2.5..7.5.
void TFo_Ganglinie::zoom(double factor, double atX) {
    const auto [a, b] = span();
    if (a >= b) return;
    // If no window is set (viewTo_ not above viewFrom_), the full span is used as the starting
    // window.
    const double from = viewTo_ > viewFrom_ ? viewFrom_ : a, to = viewTo_ > viewFrom_ ? viewTo_ : b;
    // The plot area is taken as running from x = 330 to the page width minus 100, in page
    // coordinates. Clamping the fraction keeps the anchor inside the plot.
    const double left = 330, right = kGraphPage.width - 100;
    const double t = from + std::clamp((atX - left) / (right - left), 0.0, 1.0) * (to - from);
    // The width is kept between 1/24 and the full span. Because it never exceeds b − a, the bound
    // b − width in the next clamp stays at or above a, as std::clamp requires.
    double width = std::clamp((to - from) * factor, 1.0 / 24, b - a);
    // Choosing nf this way keeps (t − nf)/width equal to (t − from)/(to − from), so the anchor
    // does not move on screen.
    double nf = t - (t - from) * width / (to - from);
    nf = std::clamp(nf, a, b - width);
    viewFrom_ = nf;
    viewTo_ = nf + width;
    area()->update();
}

// Converts a drag of dx page units into a time shift, using the same plot width as zoom (page
// width − 430). The sign is negative so that dragging right brings earlier times into view.
// Example: a window 10 wide on a 770-wide plot with dx = 77 shifts the view by −1.
void TFo_Ganglinie::pan(double dx) {
    const auto [a, b] = span();
    // Panning only works while a zoom window is set. After resetView (0/0) it does nothing.
    if (!(viewTo_ > viewFrom_)) return;
    const double width = viewTo_ - viewFrom_;
    const double shift = -dx / (kGraphPage.width - 430) * width;
    viewFrom_ = std::clamp(viewFrom_ + shift, a, b - width);
    viewTo_ = viewFrom_ + width;
    area()->update();
}

void TFo_Ganglinie::resetView() {
    viewFrom_ = viewTo_ = 0;
    area()->update();
}

// ---- The editor -----------------------------------------------------------

namespace {
// Converts the program's numeric date into a QDate by way of its civil year, month and day.
QDate toQDate(double d) {
    const CivilDate c = decodeDate(d);
    return QDate(c.year, c.month, c.day);
}
// Uses the same dd.MM.yyyy pattern that the date picker displays.
std::string dateText(const QDate& d) { return d.toString(QStringLiteral("dd.MM.yyyy")).toStdString(); }
}  // namespace

// year_ and month_ are fixed at construction. They name the default file here and again when
// editHeading renames row 0.
TFo_Gangwerte::TFo_Gangwerte(Prompter& prompter, std::string programDir, const std::string& name,
                             const std::string& unit, double today, QWidget* parent)
    : QDialog(parent), prompter_(prompter), programDir_(std::move(programDir)) {
    setWindowTitle(QStringLiteral(" Ganglinien-Werte eingeben"));
    const CivilDate t = decodeDate(today);
    year_ = t.year;
    month_ = t.month;
    fileName_ = ganglinieFileName(name, year_, month_);

    auto* bar = new QMenuBar(this);
    QMenu* file = bar->addMenu(QStringLiteral("Datei"));
    QAction* open = file->addAction(QStringLiteral("Öffnen"));
    QAction* save = file->addAction(QStringLiteral("Speichern als"));
    QMenu* heading = bar->addMenu(QStringLiteral("Bezeichnung"));
    QAction* h1 = heading->addAction(QStringLiteral("Zeile 1 : Name ändern"));
    QAction* h2 = heading->addAction(QStringLiteral("Zeile 2 : Bezeichnung ändern"));
    QAction* h3 = heading->addAction(QStringLiteral("Zeile 3 : Einheit ändern"));
    dateFormat_ = heading->addAction(QStringLiteral("Datums-Format ändern"));
    // Starts disabled. Only checkLastDate enables it, when the last date in the table cannot be
    // parsed.
    dateFormat_->setEnabled(false);

    auto* top = new QHBoxLayout;
    date_ = new QDateEdit(toQDate(today));
    date_->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    date_->setCalendarPopup(true);
    interval_ = new QSpinBox;
    interval_->setRange(5, 1440);
    interval_->setValue(60);
    top->addWidget(new QLabel(QStringLiteral("Datum")));
    top->addWidget(date_);
    top->addWidget(new QLabel(QStringLiteral("Abstand")));
    top->addWidget(interval_);
    top->addWidget(new QLabel(QStringLiteral("Minuten")));
    top->addStretch();

    table_ = new QTableWidget(this);
    table_->setToolTip(QStringLiteral(
        "Klicken Sie auf den Wert der letzten Zeile. Dann die <Eingabetaste>, um eine Zeile anzufügen"));
    table_->horizontalHeader()->setStretchLastSection(true);
    // The filter catches Enter on the table, so that pressing it on the last row appends a new
    // row.
    table_->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(bar);
    layout->addLayout(top);
    layout->addWidget(table_, 1);
    resize(640, 600);

    // Programmatic filling in setTable sets filling_, so only user edits mark the table as
    // unsaved.
    connect(table_, &QTableWidget::itemChanged, this, [this] {
        if (!filling_) unsaved_ = true;
    });
    // A picked date goes into the current cell only when that cell is in column 0 of a data row
    // (row 3 or later). Heading rows are never touched.
    connect(date_, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        if (table_->currentColumn() == 0 && table_->currentRow() >= 3) {
            if (auto* it = table_->item(table_->currentRow(), 0)) it->setText(QString::fromStdString(dateText(d)));
        }
    });
    // The file dialog repeats after a failed load until a file loads or the user cancels. The same
    // message is shown for any load failure.
    connect(open, &QAction::triggered, this, [this] {
        while (true) {
            const QString p = QFileDialog::getOpenFileName(this, QStringLiteral("Öffnen"),
                                                           QString::fromStdString(programDir_),
                                                           QStringLiteral("Ganglinien (Gang*.txt);;Alle Dateien (*)"));
            if (p.isEmpty() || loadFile(p.toStdString())) return;
            prompter_.message("Parametername enthält ungültige Zeichen (/%$) !");
        }
    });
    connect(save, &QAction::triggered, this, [this] {
        const QString p = QFileDialog::getSaveFileName(this, QStringLiteral("Speichern als"),
                                                       QString::fromStdString(joinPath(programDir_, fileName_)),
                                                       QStringLiteral("Ganglinien (Gang*.txt);;Alle Dateien (*)"));
        if (!p.isEmpty()) saveAs(p.toStdString());
    });
    connect(h1, &QAction::triggered, this, [this] { editHeading(0); });
    connect(h2, &QAction::triggered, this, [this] { editHeading(1); });
    connect(h3, &QAction::triggered, this, [this] { editHeading(2); });
    connect(dateFormat_, &QAction::triggered, this, [this] { convertDates(); });

    // Starts from a new table built from name and unit. If this month's file exists in the program
    // directory, it replaces that table; if the load fails, the new table stays.
    setTable(newGangTable(name, unit));
    const std::string existing = joinPath(programDir_, fileName_);
    if (fileExists(existing)) loadFile(existing);
}

// The column count is at least 3 and grows to fit the widest row. Shorter rows are padded with
// empty items, so every cell has an item. filling_ keeps itemChanged from marking these inserts as
// unsaved.
void TFo_Gangwerte::setTable(const GangTable& t) {
    filling_ = true;
    std::size_t cols = 3;
    for (const auto& r : t) cols = std::max(cols, r.size());
    table_->clear();
    table_->setRowCount(static_cast<int>(t.size()));
    table_->setColumnCount(static_cast<int>(cols));
    for (std::size_t r = 0; r < t.size(); ++r)
        for (std::size_t c = 0; c < cols; ++c)
            table_->setItem(static_cast<int>(r), static_cast<int>(c),
                            new QTableWidgetItem(QString::fromStdString(c < t[r].size() ? t[r][c] : std::string())));
    filling_ = false;
}

// The first three cells of each row are always kept. Cells beyond them are kept only up to the
// last non-empty one, so ("a","b","","","") comes back as ("a","b","").
GangTable TFo_Gangwerte::tableContents() const {
    GangTable t;
    for (int r = 0; r < table_->rowCount(); ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < table_->columnCount(); ++c) {
            const auto* it = table_->item(r, c);
            row.push_back(it ? it->text().toStdString() : std::string());
        }
        // Cells past the third only when used: the file keeps its own width.
        while (row.size() > 3 && row.back().empty()) row.pop_back();
        t.push_back(std::move(row));
    }
    return t;
}

// Acts only when there are data rows below the three headings and the last row has a date text. A
// parseable date moves the picker to it and keeps conversion off. Any other text enables
// "Datums-Format ändern" and tells the user.
void TFo_Gangwerte::checkLastDate() {
    const GangTable t = tableContents();
    if (t.size() <= 3) return;
    const std::string last = t.back().empty() ? std::string() : t.back()[0];
    if (last.empty()) return;
    if (auto d = parseGangDate(last)) {
        date_->setDate(toQDate(*d));
        dateFormat_->setEnabled(false);
        return;
    }
    dateFormat_->setEnabled(true);
    prompter_.message("Für Neueingaben müssen Sie das Datums-Format (Menü >Bezeichnung<) ändern !");
}

// Returns false for an unreadable or empty file and leaves the table and file name unchanged.
bool TFo_Gangwerte::loadFile(const std::string& path) {
    const auto t = readGangFile(path);
    if (!t || t->empty()) return false;
    GangTable table = *t;
    // A trailing empty line of the file is no row.
    while (table.size() > 1 && table.back().size() == 1 && table.back()[0].empty()) table.pop_back();
    setTable(table);
    // The loaded file's name becomes the default for "Speichern als".
    fileName_ = std::filesystem::path(path).filename().string();
    unsaved_ = false;
    checkLastDate();
    return true;
}

// Refuses while a date conversion is pending and for heading rows. The time of the given row plus
// "Abstand" minutes goes through addInterval, and no result means no row is added. The new row is
// always appended at the end; the row argument only supplies the time.
bool TFo_Gangwerte::addRowAfter(int row) {
    if (dateFormat_->isEnabled() || row < 3) return false;
    const auto* timeItem = table_->item(row, 1);
    const auto step = addInterval(timeItem ? timeItem->text().toStdString() : std::string(), interval_->value());
    if (!step) return false;
    // When the interval passes midnight, the picker moves forward by the reported number of days,
    // and the new row takes that date.
    if (step->daysPassed) date_->setDate(date_->date().addDays(step->daysPassed));
    const int r = table_->rowCount();
    table_->insertRow(r);
    table_->setItem(r, 0, new QTableWidgetItem(QString::fromStdString(dateText(date_->date()))));
    table_->setItem(r, 1, new QTableWidgetItem(QString::fromStdString(step->time)));
    table_->setItem(r, 2, new QTableWidgetItem(QString()));
    for (int c = 3; c < table_->columnCount(); ++c) table_->setItem(r, c, new QTableWidgetItem(QString()));
    // The cursor is placed in the value column, so typing can start at once.
    table_->setCurrentCell(r, 2);
    unsaved_ = true;
    return true;
}

// Converts the date column, reloads the table and checks the last date again. If the last date is
// still unparseable, checkLastDate enables the action again.
void TFo_Gangwerte::convertDates() {
    GangTable t = tableContents();
    convertDateColumn(t);
    setTable(t);
    unsaved_ = true;
    dateFormat_->setEnabled(false);
    checkLastDate();
    prompter_.message("Speichern Sie die Tabelle nun evtl. unter einem anderen Namen !");
}

bool TFo_Gangwerte::saveAs(const std::string& path) {
    // A failure text returned by writeGangFile means the write failed. In that case the file name
    // and the unsaved state are left as they were.
    if (auto failure = writeGangFile(path, tableContents())) {
        prompter_.message(*failure);
        return false;
    }
    fileName_ = std::filesystem::path(path).filename().string();
    unsaved_ = false;
    return true;
}

void TFo_Gangwerte::editHeading(int row) {
    static const char* const prompts[] = {"Name des Parameters ?", "Art der Messung ?", "Einheit ?"};
    // The heading texts lie on a diagonal: row 0 in column 0, row 1 in column 1 and row 2 in
    // column 2.
    const int col = row == 2 ? 2 : (row == 1 ? 1 : 0);
    auto* it = table_->item(row, col);
    const auto text = prompter_.input("Text ändern", prompts[row], it ? it->text().toStdString() : std::string());
    // Cancelling the input changes nothing. Renaming row 0 also changes the default file name,
    // using the construction-time year and month.
    if (!text) return;
    if (it) it->setText(QString::fromStdString(*text));
    if (row == 0) fileName_ = ganglinieFileName(*text, year_, month_);
    unsaved_ = true;
}

// The question asks whether to keep entering values. Answering yes keeps the dialog open; no lets
// it close.
bool TFo_Gangwerte::confirmClose() {
    if (!unsaved_) return true;
    return !prompter_.askYesNo("Evtl. Änderungen wurden noch nicht gesichert. Weiter Werte eingeben ?");
}

// Closing by the frame and Escape (through reject) both go through the same unsaved check.
void TFo_Gangwerte::closeEvent(QCloseEvent* e) {
    if (confirmClose())
        e->accept();
    else
        e->ignore();
}

void TFo_Gangwerte::reject() {
    if (confirmClose()) QDialog::reject();
}

bool TFo_Gangwerte::eventFilter(QObject* o, QEvent* e) {
    if (o == table_ && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Enter appends a row only when no persistent editor is open on the current item and the
        // cursor is on the last row. The key is then consumed; in every other case it passes on to
        // normal handling.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !table_->isPersistentEditorOpen(table_->currentItem())) {
            if (table_->currentRow() == table_->rowCount() - 1 && addRowAfter(table_->currentRow())) return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

}  // namespace orv::ui
