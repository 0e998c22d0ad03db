/*
 * Converts a plant catalogue between its three stored binary files and three semicolon texts, and
 * back. Export decodes the parameter records and year rows into one line each and copies each
 * group line, split at its first comma. Import parses each text with a Reader, whose checks throw
 * CatalogueError naming file, line and field at the first bad cell. Parameters are checked first
 * and encoded, then the encoded bytes are loaded with CatalogueBuilder and every computed formula
 * is evaluated once. Only after that are groups and year rows read; the year rows use the index
 * map built while reading parameters, and nothing is returned unless all three texts pass.
 */
#include "catalogue_admin.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string_view>

#include "core/ini.h"
#include "core/numtext.h"
#include "core/text.h"
#include "export/grid_export.h"
#include "journal/formula.h"
#include "model/catalogue.h"
#include "model/catalogue_builder.h"
#include "model/catalogue_files.h"
#include "model/dayrecord.h"

namespace orv::server {

namespace {

// Column order of parameter.csv: the import addresses cells by position 0 to 15 in exactly this
// order, and the export writes them in the same order, so a reordering here must be matched in
// both places.
constexpr std::array<std::string_view, 16> kParameterColumns = {
    "index",          "gruppe",          "name",           "einheit",         "titel1",    "titel2",
    "titel3",         "harte_grenze_unten", "harte_grenze_oben", "warngrenze_unten", "warngrenze_oben",
    "fehlwerte_als_0", "stellen",        "nachkommastellen", "berichtsflags",  "formel"};
constexpr std::array<std::string_view, 2> kGroupColumns = {"nummer", "name"};
constexpr std::array<std::string_view, 6> kRowColumns = {"titel1", "titel2", "titel3", "einheit", "index", "statistik"};

// Joins the column names with ";" and no quoting, e.g. {"nummer", "name"} gives "nummer;name";
// used both for writing headings and for the heading named in error messages.
template <std::size_t N>
std::string headingOf(const std::array<std::string_view, N>& cols) {
    std::string s;
    for (std::size_t i = 0; i < N; ++i) s += (i ? ";" : "") + std::string(cols[i]);
    return s;
}

// Each cell goes through csvField, cells are joined by ";" and the line ends in CR LF; the whole
// line is then converted from UTF-8 to Windows-1252.
std::string lineOf(const std::vector<std::string>& cells) {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) line += (i ? ";" : "") + csvField(cells[i]);
    return utf8ToCp1252(line + "\r\n");
}

std::string integer(long long v) { return std::to_string(v); }

// ---- reading

struct Row {
    int line = 0;  // 1-based line of the file where the row begins
    std::vector<std::string> cells;
};

// Semicolon records with "..." quoting (inner quotes doubled, line breaks allowed inside).
std::vector<Row> parseRecords(std::string_view text) {
    std::vector<Row> rows;
    Row row;
    std::string cell;
    int line = 1;
    row.line = 1;
    // quoted is true between the opening and closing quote; any marks a row that counts even if
    // all its cells are empty, e.g. ";" or "\"\"".
    bool quoted = false, any = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one literal quote: "a""b" gives a"b.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                // Line breaks inside quotes stay in the cell and advance the counter, so later
                // rows report the right line while this row keeps its starting line.
                if (c == '\n') ++line;
                cell += c;
            }
            continue;
        }
        if (c == '"' && cell.empty()) {
            quoted = any = true;
        } else if (c == ';') {
            row.cells.push_back(std::move(cell));
            cell.clear();
            any = true;
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // The CR of a CR LF pair is skipped, so both line ending styles give the same cells; a
            // lone CR stays in the cell.
            continue;
        } else if (c == '\n') {
            row.cells.push_back(std::move(cell));
            cell.clear();
            // front() always exists here because a cell was pushed just above.
            if (any || !row.cells.front().empty()) rows.push_back(std::move(row));
            row = Row{};
            row.line = ++line;
            any = false;
        } else {
            cell += c;
            any = true;
        }
    }
    // A last record without a final line break is kept; after a trailing line break, any is false
    // and cell is empty, so no extra row appears.
    if (any || !cell.empty()) {
        row.cells.push_back(std::move(cell));
        rows.push_back(std::move(row));
    }
    return rows;
}

// A leading UTF-8 byte order mark is dropped; text that is valid UTF-8 is taken as UTF-8, anything
// else as Windows-1252. Plain ASCII gives the same result either way.
std::string toUtf8(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    return isValidUtf8(bytes) ? std::string(bytes) : cp1252ToUtf8(bytes);
}

// Parses the whole text once in the constructor; the first row is the heading and body() returns
// the rest. Every check either returns a valid value or throws through fail, so callers go on only
// with values that passed.
class Reader {
public:
    Reader(const char* file, std::string_view bytes) : file_(file), rows_(parseRecords(toUtf8(bytes))) {}

    template <std::size_t N>
    void expectHeading(const std::array<std::string_view, N>& cols) {
        if (rows_.empty()) fail(1, "", "die Datei ist leer (erwartet die Kopfzeile " + headingOf(cols) + ")");
        const Row& h = rows_.front();
        bool ok = h.cells.size() == N;
        // The heading must have exactly N cells; each is compared after trimming and ignoring
        // case.
        for (std::size_t i = 0; ok && i < N; ++i) ok = equalsIgnoreCase(trim(h.cells[i]), cols[i]);
        if (!ok) fail(h.line, "", "Kopfzeile erwartet: " + headingOf(cols));
    }
    // Returns a copy of all rows after the heading; with no rows at all it returns an empty
    // vector.
    std::vector<Row> body() const { return {rows_.begin() + (rows_.empty() ? 0 : 1), rows_.end()}; }

    // Builds messages like "parameter.csv, Zeile 7, Feld index: …"; the field part is left out
    // when field is empty.
    [[noreturn]] void fail(int line, std::string_view field, const std::string& why) const {
        std::string where = std::string(file_) + ", Zeile " + std::to_string(line);
        if (!field.empty()) where += ", Feld " + std::string(field);
        throw CatalogueError(where + ": " + why);
    }

    // The value must be whole and within lo..hi, and the text must contain none of ",.eE", so
    // "3.0" and "1e2" are refused although their value is whole. The range is checked as double
    // before the cast.
    long long intField(const Row& r, std::size_t col, std::string_view name, long long lo, long long hi) const {
        const std::string t = trim(r.cells[col]);
        const auto v = parseNumber(t);
        if (!v || *v != std::floor(*v) || *v < static_cast<double>(lo) || *v > static_cast<double>(hi) ||
            t.find_first_of(",.eE") != std::string::npos)
            fail(r.line, name, "\"" + t + "\" ist keine ganze Zahl von " + std::to_string(lo) + " bis " +
                                   std::to_string(hi));
        return static_cast<long long>(*v);
    }
    // Any finite value is accepted; there is no range check here, and NaN or infinities are
    // refused.
    double numberField(const Row& r, std::size_t col, std::string_view name) const {
        const std::string t = trim(r.cells[col]);
        const auto v = parseExact(t);
        if (!v || !std::isfinite(*v)) fail(r.line, name, "\"" + t + "\" ist keine Zahl");
        return *v;
    }
    // Text that fits a ShortString of n bytes in Windows-1252.
    std::string textField(const Row& r, std::size_t col, std::string_view name, std::size_t n) const {
        const std::string& t = r.cells[col];
        bool lossy = false;
        const std::string cp = utf8ToCp1252(t, &lossy);
        if (lossy) fail(r.line, name, "\"" + t + "\" enthält ein Zeichen außerhalb von Windows-1252");
        for (unsigned char c : cp)
            if (c < 32) fail(r.line, name, "Steuerzeichen sind nicht erlaubt");
        if (cp.size() > n)
            fail(r.line, name, "\"" + t + "\" ist " + std::to_string(cp.size()) + " Zeichen lang, erlaubt sind " +
                                   std::to_string(n));
        return t;
    }
    // The row must have exactly n cells, neither fewer nor more.
    void expectCells(const Row& r, std::size_t n) const {
        if (r.cells.size() != n)
            fail(r.line, "", std::to_string(r.cells.size()) + " Felder statt " + std::to_string(n));
    }

private:
    const char* file_;
    std::vector<Row> rows_;
};

// True for 181 through 189 inclusive; these indices are left out of the group member count, the
// formula checks and journalIndices.
bool isReserved(int index) { return index >= 181 && index <= 189; }

// The indices a formula names: the digits after W, D, S, V, N and J.
std::vector<int> formulaReferences(std::string_view f) {
    std::vector<int> out;
    for (std::size_t i = 0; i < f.size(); ++i) {
        const char c = f[i];
        if (std::string_view("WDSVNJ").find(c) == std::string_view::npos) continue;
        std::size_t j = i + 1;
        int v = 0;
        while (j < f.size() && j - i <= 5 && f[j] >= '0' && f[j] <= '9') v = v * 10 + (f[j++] - '0');
        out.push_back(j == i + 1 ? -1 : v);
    }
    return out;
}

}  // namespace

// Decoding errors of the binary files are rethrown as CatalogueError with the file name in front.
CatalogueTexts exportCatalogue(const CatalogueFiles& files) {
    CatalogueTexts t;
    std::vector<XnamRecord> params;
    try {
        params = decodeXnamFile(files.xnam);
    } catch (const RecordFormatError& e) {
        throw CatalogueError(std::string("XNAM32.BDV kann nicht gelesen werden: ") + e.what());
    }
    // The heading is followed by one line per record, in decoded order; the limits are written
    // with formatExact, which numberField reads back with parseExact.
    t.parameter = utf8ToCp1252(headingOf(kParameterColumns) + "\r\n");
    for (const auto& p : params)
        t.parameter += lineOf({integer(p.index), integer(p.group), p.name, p.unit, p.titles[0], p.titles[1],
                               p.titles[2], formatExact(p.hardLow), formatExact(p.hardHigh), formatExact(p.warnLow),
                               formatExact(p.warnHigh), integer(p.missingAsZero), integer(p.precision),
                               integer(p.decimals), integer(p.evalFlags), p.formula});

    // XGRUP.BDV line by line as stored, the "Jahresbericht" line included.
    t.gruppen = utf8ToCp1252(headingOf(kGroupColumns) + "\r\n");
    // Lines are split on LF with a trailing CR removed, and blank lines are skipped. The number is
    // the trimmed text before the first comma and the name is everything after it, untrimmed. A
    // line without a comma gives an empty name.
    const std::string xgrup(files.xgrup.begin(), files.xgrup.end());
    std::size_t pos = 0;
    while (pos < xgrup.size()) {
        std::size_t end = xgrup.find('\n', pos);
        if (end == std::string::npos) end = xgrup.size();
        std::string_view line(xgrup.data() + pos, end - pos);
        pos = end + 1;
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (trim(line).empty()) continue;
        const std::size_t comma = line.find(',');
        t.gruppen += lineOf({trim(cp1252ToUtf8(line.substr(0, comma))),
                             comma == std::string_view::npos ? std::string() : cp1252ToUtf8(line.substr(comma + 1))});
    }

    t.jahreszeilen = utf8ToCp1252(headingOf(kRowColumns) + "\r\n");
    // The file must consist of whole rows; any remainder is refused before any row is decoded.
    if (files.jparm.size() % kJparmRowSize != 0)
        throw CatalogueError("JPARM32.BDV hat eine Größe, die kein Vielfaches von 53 ist.");
    for (std::size_t off = 0; off < files.jparm.size(); off += kJparmRowSize) {
        JparmRow r;
        try {
            r = decodeJparmRow(std::span(files.jparm).subspan(off, kJparmRowSize));
        } catch (const RecordFormatError& e) {
            throw CatalogueError(std::string("JPARM32.BDV kann nicht gelesen werden: ") + e.what());
        }
        t.jahreszeilen += lineOf({r.titles[0], r.titles[1], r.titles[2], r.unit, integer(r.index), r.statistic});
    }
    return t;
}

// Order matters: parameters first, because the formula checks and the year rows' index check both
// rely on lineOfIndex, and the encoded parameter bytes are what the builder loads.
CatalogueFiles importCatalogue(const CatalogueTexts& texts, const IniFile& limits) {
    CatalogueFiles out;

    // ---- parameter.csv
    Reader pr(kParameterCsv, texts.parameter);
    pr.expectHeading(kParameterColumns);
    std::vector<XnamRecord> params;
    // lineOfIndex maps each index to its line, for duplicate reports, formula references and year
    // rows; members counts the non-reserved parameters of each group.
    std::map<int, int> lineOfIndex;
    std::map<int, int> members;
    const auto body = pr.body();
    // With more than the allowed number of rows, the error points at the first row past the limit.
    if (body.size() > static_cast<std::size_t>(kMaxCatalogueRecords))
        pr.fail(body[static_cast<std::size_t>(kMaxCatalogueRecords)].line, "",
                "mehr als " + std::to_string(kMaxCatalogueRecords) + " Parameter");
    for (const Row& r : body) {
        pr.expectCells(r, kParameterColumns.size());
        XnamRecord x;
        // The index is read and checked for duplicates before the other fields, so a duplicate is
        // reported with both its line numbers.
        const int index = static_cast<int>(pr.intField(r, 0, "index", 1, 249));
        if (const auto it = lineOfIndex.find(index); it != lineOfIndex.end())
            pr.fail(r.line, "index", "Index " + std::to_string(index) + " ist doppelt (auch Zeile " +
                                         std::to_string(it->second) + ")");
        lineOfIndex[index] = r.line;
        x.index = static_cast<std::uint16_t>(index);
        x.group = static_cast<std::uint16_t>(pr.intField(r, 1, "gruppe", 0, kMaxGroup));
        // The count is raised before the comparison, so the first parameter beyond
        // kMaxGroupMembers in a group fails; reserved indices are never counted.
        if (!isReserved(index) && ++members[x.group] > kMaxGroupMembers)
            pr.fail(r.line, "gruppe", "Gruppe " + std::to_string(x.group) + " hätte mehr als " +
                                          std::to_string(kMaxGroupMembers) + " Parameter");
        x.name = pr.textField(r, 2, "name", 30);
        x.unit = pr.textField(r, 3, "einheit", 8);
        for (std::size_t i = 0; i < 3; ++i) x.titles[i] = pr.textField(r, 4 + i, kParameterColumns[4 + i], 10);
        x.hardLow = pr.numberField(r, 7, "harte_grenze_unten");
        x.hardHigh = pr.numberField(r, 8, "harte_grenze_oben");
        x.warnLow = pr.numberField(r, 9, "warngrenze_unten");
        x.warnHigh = pr.numberField(r, 10, "warngrenze_oben");
        // Equal lower and upper limits are allowed; only a lower limit above the upper one is
        // refused.
        if (x.hardLow > x.hardHigh)
            pr.fail(r.line, "harte_grenze_unten", "die untere harte Grenze liegt über der oberen");
        if (x.warnLow > x.warnHigh)
            pr.fail(r.line, "warngrenze_unten", "die untere Warngrenze liegt über der oberen");
        x.missingAsZero = static_cast<std::uint8_t>(pr.intField(r, 11, "fehlwerte_als_0", 0, 255));
        x.precision = static_cast<std::uint8_t>(pr.intField(r, 12, "stellen", 0, 14));
        x.decimals = static_cast<std::uint8_t>(pr.intField(r, 13, "nachkommastellen", 0, 14));
        // Decimals equal to the precision are allowed.
        if (x.decimals > x.precision)
            pr.fail(r.line, "nachkommastellen", "mehr Nachkommastellen als Stellen (" + std::to_string(x.precision) + ")");
        x.evalFlags = static_cast<std::uint8_t>(pr.intField(r, 14, "berichtsflags", 0, 255));
        x.formula = pr.textField(r, 15, "formel", 50);
        if (x.formula.find('#') != std::string::npos)
            pr.fail(r.line, "formel", "\"#\" ist ein veraltetes Formelformat");
        params.push_back(std::move(x));
    }
    // Formulas: known characters, indices of this catalogue, accepted by the engine.
    for (std::size_t n = 0; n < params.size(); ++n) {
        const XnamRecord& x = params[n];
        const int line = body[n].line;
        // Formulas of fewer than two characters, and those of reserved indices, are not checked
        // here.
        if (x.formula.size() < 2 || isReserved(x.index)) continue;
        const std::string f = foldCase(x.formula);
        // After case folding, only digits, ",", operators, parentheses, "|", ":" and the six
        // reference letters may appear.
        if (f.find_first_not_of("0123456789,+-*/()WDSVNJ|:") != std::string::npos)
            pr.fail(line, "formel", "\"" + x.formula + "\" enthält ein Zeichen, das keine Formel kennt");
        for (int ref : formulaReferences(f)) {
            if (ref < 0) pr.fail(line, "formel", "\"" + x.formula + "\": nach einem Buchstaben fehlt der Index");
            // Every named index must be defined in this file and must not be reserved.
            if (!lineOfIndex.count(ref) || isReserved(ref))
                pr.fail(line, "formel", "\"" + x.formula + "\" nennt den Index " + std::to_string(ref) +
                                            ", den der Katalog nicht enthält");
        }
    }
    out.xnam = encodeXnamFile(params);

    // The load every client runs, on exactly these bytes.
    Catalogue catalogue;
    // Builder messages are joined with spaces and reported together with the status number.
    CatalogueBuilder builder(catalogue, limits, static_cast<int>(kMaxNameLimit));
    std::vector<std::string> messages;
    const int status = builder.readNames(out.xnam, messages);
    if (status != catalogue_status::kOk) {
        std::string why;
        for (const auto& m : messages) why += (why.empty() ? "" : " ") + m;
        throw CatalogueError(std::string(kParameterCsv) + ": " + why + " (Status " + std::to_string(status) + ")");
    }
    // Every index 1 to 249 holds 1 in both records, so every reference has a value. Each formula
    // runs on a fresh copy d, so one formula's result never feeds the next.
    DayRecord day, previous;
    for (int i = 1; i <= 249; ++i) {
        day[i] = 1;
        previous[i] = 1;
    }
    for (std::size_t n = 0; n < params.size(); ++n) {
        const int index = params[n].index;
        if (isReserved(index) || !isComputedFormula(catalogue.formula(index))) continue;
        FormulaFaults faults;
        DayRecord d = day;
        evaluateFormula(index, catalogue.formula(index), catalogue.slotOf(index).missingAsZero, d, previous, faults);
        // Only the first fault is reported, with the line of the parameter that owns the formula.
        if (!faults.faults().empty())
            pr.fail(body[n].line, "formel",
                    "\"" + params[n].formula + "\" wird nicht berechnet: " + faults.faults().front().text);
    }

    // ---- gruppen.csv
    Reader gr(kGruppenCsv, texts.gruppen);
    gr.expectHeading(kGroupColumns);
    std::string xgrup;
    // Detects duplicate group numbers; here a number must lie between 1 and kMaxGroup.
    std::set<int> groupNumbers;
    for (const Row& r : gr.body()) {
        gr.expectCells(r, kGroupColumns.size());
        const int number = static_cast<int>(gr.intField(r, 0, "nummer", 1, kMaxGroup));
        if (!groupNumbers.insert(number).second)
            gr.fail(r.line, "nummer", "Gruppe " + std::to_string(number) + " ist doppelt");
        const std::string name = gr.textField(r, 1, "name", kMaxGroupNameChars);
        // Writes each line as "number,name" with CR LF in Windows-1252, the shape the export
        // splits at the first comma.
        xgrup += std::to_string(number) + "," + utf8ToCp1252(name) + "\r\n";
    }
    out.xgrup.assign(xgrup.begin(), xgrup.end());

    // ---- jahreszeilen.csv
    Reader jr(kJahreszeilenCsv, texts.jahreszeilen);
    jr.expectHeading(kRowColumns);
    std::vector<JparmRow> rows;
    const auto rowBody = jr.body();
    // Same limit pattern as for parameters: the error names the first row beyond kMaxJparmRows.
    if (rowBody.size() > kMaxJparmRows)
        jr.fail(rowBody[kMaxJparmRows].line, "", "mehr als " + std::to_string(kMaxJparmRows) + " Jahreszeilen");
    for (const Row& r : rowBody) {
        jr.expectCells(r, kRowColumns.size());
        JparmRow j;
        for (std::size_t i = 0; i < 3; ++i) j.titles[i] = jr.textField(r, i, kRowColumns[i], 10);
        j.unit = jr.textField(r, 3, "einheit", 8);
        const int index = static_cast<int>(jr.intField(r, 4, "index", 1, 249));
        // The index must appear in parameter.csv; lineOfIndex is complete here because the
        // parameter pass finished.
        if (!lineOfIndex.count(index))
            jr.fail(r.line, "index", "den Index " + std::to_string(index) + " enthält der Katalog nicht");
        j.index = static_cast<std::uint16_t>(index);
        // The statistic is trimmed; an empty caption from jparmStatisticCaption marks an unknown
        // name.
        j.statistic = trim(r.cells[5]);
        if (jparmStatisticCaption(j.statistic).empty())
            jr.fail(r.line, "statistik", "\"" + j.statistic + "\" ist keine Statistik (Ueb, Sum, Mit, Max, Min, Anz)");
        rows.push_back(std::move(j));
    }
    out.jparm = encodeJparmFile(rows);
    return out;
}

// Returns an empty list when the size is not a whole number of records. The index is read
// little-endian from the first two bytes of each record; indices 1 to 249 that are not reserved
// are kept in file order, with duplicates left in.
std::vector<int> journalIndices(const std::vector<std::uint8_t>& xnam) {
    std::vector<int> out;
    if (xnam.size() % kXnamRecordSize != 0) return out;
    for (std::size_t off = 0; off < xnam.size(); off += kXnamRecordSize) {
        const int index = xnam[off] | (xnam[off + 1] << 8);
        if (index >= 1 && index <= 249 && !isReserved(index)) out.push_back(index);
    }
    return out;
}

}  // namespace orv::server
