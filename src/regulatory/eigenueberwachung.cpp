/*
 * Keeps a plant's yearly self-monitoring table and the row bindings that tie table rows to
 * internal variable numbers, both fetched from and sent back to the data server. EigenUeberwachung
 * holds the current year, the table, the bindings and three flags. open and changeYear obtain the
 * year's table from the server, from a server template, or from a local file the user picks, and
 * open then loads the bindings. insertReportValues rebuilds one month's internal variables from
 * the server's stored report and writes the bound values into that month's column. save writes
 * both files locally and uploads them, and refuses while loadFailed_ marks a transfer that did not
 * come through, so defaults or an empty table never replace the server's files.
 */
#include "regulatory/eigenueberwachung.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "core/dates.h"
#include "core/files.h"
#include "core/log.h"
#include "core/numtext.h"
#include "core/prompter.h"
#include "core/text.h"
#include "export/grid_export.h"
#include "model/fetch.h"
#include "model/intvars.h"
#include "model/plant_model.h"
#include "monthly/month_adapters.h"
#include "monthly/month_eval.h"
#include "monthly/month_run.h"
#include "monthly/overview_record.h"
#include "net/server_access.h"
#include "net/session.h"

namespace orv {

namespace {

// Shared by both uploads in save.
constexpr const char* kTransferFailed = "Tabelle konnte nicht zum Server übertragen werden !";

// Accepts only a whole number, apart from surrounding whitespace: " 12 " gives 12, "-3" gives -3,
// and "12a" or "" give nullopt.
std::optional<int> wholeNumber(std::string_view text) {
    const std::string t = trim(std::string(text));
    int v = 0;
    const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ec != std::errc{} || p != t.data() + t.size()) return std::nullopt;
    return v;
}

// Tabs and line breaks would split a field or record of the bindings file, so they become spaces.
std::string oneLine(std::string text) {
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
    return text;
}

// Only spaces and tabs count as empty; an empty string is blank.
bool blank(const std::string& cell) { return cell.find_first_not_of(" \t") == std::string::npos; }

// Grows a short row so the column exists. The row itself must already exist.
std::string& cellAt(TextTable& table, int row, int column) {
    auto& r = table[static_cast<std::size_t>(row)];
    if (r.size() <= static_cast<std::size_t>(column)) r.resize(static_cast<std::size_t>(column) + 1);
    return r[static_cast<std::size_t>(column)];
}

// Exceptions are logged and reported as NetworkError, like any failed transfer.
FetchResult fetchQuietly(const ModelEnv& env, std::string_view plant, const std::string& name) {
    try {
        return fetchFile(env, "CX", plant, name, name);
    } catch (const std::exception& e) {
        messageLog().timestamped(e.what());
        return FetchResult::NetworkError;
    }
}

// Sends the local file with the journal date. A file that cannot be read is not sent. An error
// reply or status "NO" counts as failure.
bool upload(const ModelEnv& env, const std::string& plant, const std::string& name) {
    const FileContents f = readWholeFile(env.path(name));
    if (f.status != FileStatus::Ok) return false;
    ServerRequest req;
    req.command = "WX";
    req.plant = plant;
    req.date = env.journalDate();
    req.name = name;
    req.payload.assign(f.bytes.begin(), f.bytes.end());
    const ServerReply reply = env.server->send(req);
    return !reply.error && reply.status != "NO";
}

}  // namespace

std::string eigenTableFileName(const std::string& base, int year) { return base + std::to_string(year) + ".TXT"; }

// kEigenRows rows, each of kEigenColumns empty cells.
TextTable emptyEigenTable() { return TextTable(kEigenRows, std::vector<std::string>(kEigenColumns)); }

// Row 0 keeps its value-initialised entry; every loop here starts at row 1. Each other row r
// points both values at r and binds no variable.
EigenBindings defaultEigenBindings() {
    EigenBindings b{};
    for (int r = 1; r < kEigenRows; ++r) {
        b[static_cast<std::size_t>(r)].value1 = r;
        b[static_cast<std::size_t>(r)].value2 = r;
    }
    return b;
}

// Each line fills the next row from 1 with tab-separated text, value1, value2, variable number and
// name. For "A\tx\t\t7\tN" on row 4: text "A", value1 stays 4 because "x" is not a number, value2
// stays 4 because it is empty, variable 7 if within 1..kIntVarCount, and name "N". A variable out
// of range becomes 0 and drops the name. Lines beyond the last row are ignored; rows without a
// line keep their defaults.
EigenBindings parseEigenBindings(std::string_view text) {
    EigenBindings b = defaultEigenBindings();
    int row = 1;
    std::size_t start = 0;
    while (start < text.size() && row < kEigenRows) {
        std::size_t nl = text.find('\n', start);
        std::string_view line = text.substr(start, nl == std::string_view::npos ? text.size() - start : nl - start);
        start = nl == std::string_view::npos ? text.size() : nl + 1;
        // Lines of CRLF files lose their trailing carriage return.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::vector<std::string_view> f;
        // Empty fields are kept. A line without tabs gives one field, so f[0] always exists.
        for (std::size_t pos = 0;;) {
            const std::size_t tab = line.find('\t', pos);
            f.push_back(line.substr(pos, tab == std::string_view::npos ? std::string_view::npos : tab - pos));
            if (tab == std::string_view::npos) break;
            pos = tab + 1;
        }
        EigenBinding& e = b[static_cast<std::size_t>(row)];
        e.text = std::string(f[0]);
        if (f.size() > 1) e.value1 = wholeNumber(f[1]).value_or(row);
        if (f.size() > 2) e.value2 = wholeNumber(f[2]).value_or(row);
        const int v = f.size() > 3 ? wholeNumber(f[3]).value_or(0) : 0;
        e.variable = v >= 1 && v <= kIntVarCount ? v : 0;
        e.name = e.variable > 0 && f.size() > 4 ? std::string(f[4]) : std::string();
        ++row;
    }
    return b;
}

// Writes every row from 1 in the field order parseEigenBindings reads, each ending in CRLF. Rows
// read back unchanged, except that tabs and line breaks in text and name become spaces and names
// of unbound rows are dropped on reading.
std::string encodeEigenBindings(const EigenBindings& bindings) {
    std::string out;
    for (int r = 1; r < kEigenRows; ++r) {
        const EigenBinding& e = bindings[static_cast<std::size_t>(r)];
        out += oneLine(e.text) + '\t' + std::to_string(e.value1) + '\t' + std::to_string(e.value2) + '\t' +
               std::to_string(e.variable) + '\t' + oneLine(e.name) + "\r\n";
    }
    return out;
}

// Writes the bound variables of one month into column month - 1, in row order. An out-of-range
// month or a short table returns ok false with nothing written.
EigenInsertResult insertEigenValues(TextTable& table, const EigenBindings& bindings, int month,
                                    const IntVarTable& variables, bool overwrite) {
    EigenInsertResult res;
    if (month < 1 || month > 12 || table.size() < static_cast<std::size_t>(kEigenRows)) return res;
    for (int r = 1; r < kEigenRows; ++r) {
        const int n = bindings[static_cast<std::size_t>(r)].variable;
        if (n < 1 || n > kIntVarCount) continue;
        std::string& cell = cellAt(table, r, month - 1);
        // Without overwrite the first occupied bound cell stops, and rows before it are already
        // written. Example: rows 2 and 5 bound, row 5 occupied, so row 2 is written and the result
        // has written 1, stoppedAtRow 5, ok false.
        if (!blank(cell) && !overwrite) {
            res.stoppedAtRow = r;
            res.message = "Alte Werte vorhanden ! (Überschreiben=AUS)";
            return res;
        }
        const IntVarRecord& v = variables[static_cast<std::size_t>(n - 1)];
        // A variable the month has no value for stays an empty cell, not "-999,0".
        cell = v.value == kMissing ? std::string() : formatFigure(v.value, std::min<int>(v.decimals, 10));
        ++res.written;
    }
    res.ok = true;
    return res;
}

// Compares the extension case-insensitively. Any other extension gives nullopt, and openFile then
// asks for a separator.
std::optional<char> eigenSeparatorFor(std::string_view path) {
    const std::string upper = asciiUpper(path);
    if (upper.ends_with(".TXT")) return '\t';
    if (upper.ends_with(".CSV")) return ';';
    return std::nullopt;
}

// Rows are reset to kEigenColumns empty cells first, so cells the file does not reach are empty,
// not left over from before.
bool loadEigenTableFile(TextTable& table, const std::string& path, char separator, Prompter* prompter) {
    if (table.size() < static_cast<std::size_t>(kEigenRows)) table.resize(kEigenRows);
    for (auto& row : table) row.assign(kEigenColumns, std::string());
    TableFileOptions opt;
    opt.separator = separator;
    opt.firstRow = 0;
    opt.columns = kEigenColumns;
    return loadTable(table, path, opt, prompter);
}

// Unlike loading, no column count is set.
bool saveEigenTableFile(const TextTable& table, const std::string& path, char separator, Prompter* prompter) {
    TableFileOptions opt;
    opt.separator = separator;
    opt.firstRow = 0;
    return saveTable(table, path, opt, prompter);
}

// Requests the month's stored overview record, rebuilds the month's evaluation from it with the
// model's data, and returns the internal variables. On failure only message is set and variables
// stays empty.
EigenReportValues fetchEigenReportValues(PlantModel& model, int month, int year) {
    EigenReportValues out;
    const std::string notFound =
        "Monatsbericht für " + std::to_string(month) + "/" + std::to_string(year) + " nicht gefunden !";
    ServerRequest req;
    req.command = "RM";
    req.plant = model.plant();
    req.date = encodeDate(year, month, 1);
    const ServerReply reply = model.env().server->send(req);
    if (reply.error || reply.name != "RM") {
        out.message = notFound;
        return out;
    }
    const std::optional<MonthOverviewRecord> record = decodeMonthOverviewRecord(reply.payload);
    std::optional<MonthEvalOutput> taken;
    if (record) {
        const CatalogueView view = catalogueView(model.catalogue());
        std::vector<DayRecord> store;
        const MonthEvalInput in = monthInputFromModel(model, view, store, month, year);
        EvalIO io(EvalMode::BatchAll, nullptr, nullptr, &messageLog());
        taken = takeBackStoredRecord(in, *record, io);
        // The batch log lines go to the message log with timestamps.
        for (const std::string& line : io.batchLog()) messageLog().timestamped(line);
    }
    // An undecodable record and a failed take-back give the same message.
    if (!taken) {
        out.message = "Fehler beim Kopieren der Statistik !";
        return out;
    }
    out.variables = monthIntVarTable(model, taken->intVars);
    return out;
}

// ---- EigenUeberwachung ------------------------------------------------------

EigenUeberwachung::EigenUeberwachung(PlantModel& model, Prompter& prompter)
    : model_(model), prompter_(prompter), table_(emptyEigenTable()), bindings_(defaultEigenBindings()) {}

std::string EigenUeberwachung::tableFileName() const {
    return eigenTableFileName(model_.env().eigenUeberwachung, year_);
}

std::string EigenUeberwachung::bindingFileName() const { return model_.env().eigenBindung; }

// Maps the fetch to 1 for Ok, 0 for Empty, which callers treat as no table on the server yet, and
// -1 for NotKnown or NetworkError.
int EigenUeberwachung::fetchTable(int year) {
    const std::string name = eigenTableFileName(model_.env().eigenUeberwachung, year);
    switch (fetchQuietly(model_.env(), model_.plant(), name)) {
    case FetchResult::Ok: return 1;
    case FetchResult::Empty: return 0;
    case FetchResult::NotKnown:
    case FetchResult::NetworkError: break;
    }
    return -1;
}

// Loads into a fresh table and replaces table_ only on success. A failed read keeps the shown
// table; the callers ignore the result.
bool EigenUeberwachung::loadYearTable() {
    TextTable next = emptyEigenTable();
    if (!loadEigenTableFile(next, model_.env().path(tableFileName()), '\t', &prompter_)) return false;
    table_ = std::move(next);
    return true;
}

// The definitions are fetched only when no local copy exists, so an existing copy is used as it
// is. Only the grid is kept; defs is discarded.
void EigenUeberwachung::loadVariableGrid() {
    const ModelEnv& env = model_.env();
    if (!fileExists(env.path(env.interneVariable)))
        fetchQuietly(env, kServerScope, env.interneVariable);
    variableGrid_.clear();
    IntVarTable defs{};
    loadIntVarDefinitions(env, variableGrid_, defs);
}

// Bindings are reset to defaults first, so every exit leaves either defaults or the file's
// content. Only a failed transfer sets loadFailed_; a missing or unreadable file just informs.
void EigenUeberwachung::loadBindings(bool fetchFirst) {
    const std::string path = model_.env().path(bindingFileName());
    bindings_ = defaultEigenBindings();
    if (fetchFirst) {
        const FetchResult r = fetchQuietly(model_.env(), model_.plant(), bindingFileName());
        if (r == FetchResult::NetworkError || r == FetchResult::NotKnown) {
            // Defaults saved later would replace the server's assignment.
            loadFailed_ = true;
            prompter_.message("Zuordnung konnte nicht vom Server übertragen werden !", MessageKind::Error);
            return;
        }
    }
    const FileContents f = readWholeFile(path);
    if (f.status == FileStatus::Missing) {
        prompter_.message("Zuordnung noch nicht vorhanden !");
        return;
    }
    if (f.status != FileStatus::Ok) {
        prompter_.message("Kann Einstellungen nicht aus >" + path + "< lesen !", MessageKind::Error);
        return;
    }
    // The file's text is converted to UTF-8 before parsing.
    bindings_ = parseEigenBindings(textFileToUtf8(f.bytes));
}

// Resets the flags and the table first, so a failure from another year does not carry over.
// Outcomes: table loaded; user picks a local file, and cancelling keeps the empty table; or
// transfer failed, which marks the load failed.
void EigenUeberwachung::open(int year) {
    changed_ = false;
    newlyCreated_ = false;
    loadFailed_ = false;
    year_ = year;
    table_ = emptyEigenTable();
    loadVariableGrid();
    switch (fetchTable(year)) {
    case 1: loadYearTable(); break;
    case 0: chooseAndOpenFile(); break;
    default:
        loadFailed_ = true;
        prompter_.message("Tabelle für " + std::to_string(year) + " konnte nicht vom Server übertragen werden !",
                          MessageKind::Error);
        break;
    }
    // A failed table or a failed bindings transfer leaves loadFailed_ set, so save refuses.
    const bool tableFailed = loadFailed_;
    loadBindings(true);
    loadFailed_ = loadFailed_ || tableFailed;
}

// Leaves the current year only after saveBeforeLeaving succeeds. The bindings are not reloaded for
// the new year.
bool EigenUeberwachung::changeYear(int year) {
    if (year == year_) return true;
    const int previous = year_;
    if (!saveBeforeLeaving()) return false;
    switch (fetchTable(year)) {
    case 1:
        year_ = year;
        loadYearTable();
        loadFailed_ = false;
        return true;
    case 0: break;
    default:
        // The previous year stays: an empty table would later be saved over the server's.
        prompter_.message("Tabelle für " + std::to_string(year) + " konnte nicht vom Server übertragen werden !",
                          MessageKind::Error);
        return false;
    }
    // Reached only when the server had no table for the year.
    prompter_.message("Datei für " + std::to_string(year) + " ist noch nicht vorhanden !");
    if (!prompter_.askYesNo("Datei neu erzeugen ?")) return false;
    // year_ is set before createNew because the target name comes from tableFileName(). It is
    // restored when creation fails.
    year_ = year;
    if (!createNew()) {
        year_ = previous;
        return false;
    }
    loadFailed_ = false;
    return true;
}

// Fetches the template from server scope. If the year's file already exists locally and the user
// keeps it, the template is removed and true is returned with that file in place. Otherwise the
// old file is deleted and the template renamed into it.
bool EigenUeberwachung::createNew() {
    const ModelEnv& env = model_.env();
    const std::string templ(kEigenTemplateFile);
    const std::string templPath = env.path(templ);
    const std::string target = env.path(tableFileName());
    const std::string yearText = std::to_string(year_);
    const FetchResult r = fetchQuietly(env, kServerScope, templ);
    if (r != FetchResult::Ok || !fileExists(templPath)) {
        prompter_.message("Achtung: Datei " + templ + " fehlt auf dem Datenserver !\r\n"
                          "Der Verwalter legt sie mit  orventix-server datei DIR 0 " + templ + "  an.",
                          MessageKind::Error);
        return false;
    }
    if (fileExists(target)) {
        prompter_.message("Datei für " + yearText + " ist schon vorhanden !");
        if (prompter_.askYesNo("Alte Daten behalten ?")) {
            removeFile(templPath);
            return true;
        }
        if (!removeFile(target)) {
            prompter_.message("Kann Daten nicht in >" + target + "< speichern !", MessageKind::Error);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(templPath, target, ec);
    if (ec) {
        prompter_.message("Kann Daten nicht in >" + target + "< speichern !", MessageKind::Error);
        return false;
    }
    prompter_.message("Neue Datei für " + yearText + " erzeugt.");
    // Makes saveBeforeLeaving save without asking, so the new file reaches the server.
    newlyCreated_ = true;
    loadFailed_ = false;
    loadYearTable();
    return true;
}

// Order: refuse after a failed load or without login, write the table, copy row texts into the
// bindings, write the bindings in CP-1252, then upload both. The bindings are uploaded only if the
// table upload succeeded. The marks are cleared only after both uploads.
bool EigenUeberwachung::save() {
    const ModelEnv& env = model_.env();
    if (loadFailed_) {
        prompter_.message("Tabelle für " + std::to_string(year_) +
                              " wurde nicht geladen und wird nicht überschrieben !",
                          MessageKind::Error);
        return false;
    }
    if (!env.server->loggedIn()) {
        prompter_.message("Tabelle und Bindung werden nur für angemeldete Benutzer gespeichert !\r\n"
                          "Bitte melden Sie sich zuerst an.",
                          MessageKind::Warning);
        return false;
    }
    const std::string tableName = tableFileName();
    if (!saveEigenTableFile(table_, env.path(tableName), '\t', &prompter_)) return false;
    // The bindings file carries the row labels as the table's text column currently shows them.
    for (int r = 1; r < kEigenRows; ++r)
        bindings_[static_cast<std::size_t>(r)].text = cellAt(table_, r, kEigenTextColumn);
    const std::string bindingPath = env.path(bindingFileName());
    if (!writeFileAtomic(bindingPath, utf8ToCp1252(encodeEigenBindings(bindings_)))) {
        prompter_.message("Kann Einstellungen nicht in >" + bindingPath + "< speichern !", MessageKind::Error);
        return false;
    }
    const bool sent = upload(env, model_.plant(), tableName) && upload(env, model_.plant(), bindingFileName());
    if (!sent) {
        prompter_.message(kTransferFailed, MessageKind::Error);
        return false;
    }
    changed_ = false;
    newlyCreated_ = false;
    return true;
}

// A new file is saved without asking, and otherwise only changed tables prompt. Declining clears
// the marks and returns true.
bool EigenUeberwachung::saveBeforeLeaving() {
    const bool wanted = newlyCreated_ || (changed_ && prompter_.askYesNo("Änderungen speichern ?"));
    // A save that failed keeps the marks: the caller stays, nothing is lost.
    if (wanted && !save()) return false;
    changed_ = false;
    newlyCreated_ = false;
    return true;
}

EigenInsertResult EigenUeberwachung::insertReportValues(int month, bool overwrite) {
    // Set before the fetch, so even a failed insert marks the table changed.
    changed_ = true;
    const EigenReportValues values = fetchEigenReportValues(model_, month, year_);
    if (!values.variables) {
        prompter_.message(values.message, MessageKind::Error);
        EigenInsertResult r;
        r.message = values.message;
        return r;
    }
    EigenInsertResult r = insertEigenValues(table_, bindings_, month, *values.variables, overwrite);
    // Only a stop on an occupied cell has a message; an out-of-range month returns ok false
    // silently.
    if (!r.ok && !r.message.empty()) prompter_.message(r.message, MessageKind::Warning);
    return r;
}

void EigenUeberwachung::bind(int row, int variableNumber, const std::string& name) {
    // Row 0 and rows beyond the table are ignored. A variable number outside 1..kIntVarCount
    // clears the binding.
    if (row < 1 || row >= kEigenRows) return;
    EigenBinding& e = bindings_[static_cast<std::size_t>(row)];
    if (variableNumber <= 0 || variableNumber > kIntVarCount) {
        e.variable = 0;
        e.name.clear();
    } else {
        e.variable = variableNumber;
        e.name = name;
    }
    changed_ = true;
}

void EigenUeberwachung::unbind(int row) { bind(row, 0, {}); }

bool EigenUeberwachung::openFile(const std::string& path) {
    std::optional<char> sep = eigenSeparatorFor(path);
    if (!sep) {
        // The answer is an ASCII code: "59" gives ';'. Codes 1..127 are accepted, except CR and
        // LF.
        const auto code = prompter_.input("ASCII-Code für Trennzeichen eingeben", "Trennzeichen (9=TAB) ?", "9");
        if (!code) return false;
        const std::optional<int> c = wholeNumber(*code);
        // Only single-byte characters can split a line.
        if (!c || *c < 1 || *c > 127 || *c == '\r' || *c == '\n') {
            prompter_.message("Ungültiger Zeichencode : " + *code, MessageKind::Error);
            return false;
        }
        sep = static_cast<char>(*c);
    }
    TextTable next = emptyEigenTable();
    // table_ is replaced only when loading succeeds.
    if (!loadEigenTableFile(next, path, *sep, &prompter_)) return false;
    table_ = std::move(next);
    // The year's table now holds the file's content: leaving asks before it is lost.
    changed_ = true;
    return true;
}

bool EigenUeberwachung::chooseAndOpenFile() {
    const auto path = prompter_.chooseFile(
        "Datei öffnen", model_.env().programDir, "",
        ".TXT (mit TAB getrennt) (*.TXT *.txt);;.CSV (mit Semikolon getrennt) (*.CSV *.csv);;alle Dateien (*)");
    // Cancelling returns false and leaves the table as it was.
    if (!path) return false;
    return openFile(*path);
}

}  // namespace orv
