/*
 * Reads and writes two fixed-layout measurement formats and the texts around them. The old format
 * is one fixed-size record: a row of date strings followed by 8-byte doubles, two slots (EM, LM)
 * per parameter and date column, placed by aqsOldSlot. decodeAqsOld and encodeAqsOld convert it to
 * an AqsOldTable holding cell texts plus the raw stored values, and aqsOldGrid and aqsOldFromGrid
 * turn that table into an editable text grid and back. The new format is a run of fixed-size
 * entries, each with a number, a date, parameter rows and remark lines. Helpers parse parameter
 * lists and remark files and read the old format's ini settings.
 */
#include "regulatory/aqs.h"

#include <algorithm>
#include <sstream>

#include "core/bytes.h"
#include "core/dates.h"
#include "core/ini.h"
#include "core/numtext.h"
#include "core/text.h"

namespace orv {

namespace {

constexpr std::size_t kOldDateWidth = 10;
constexpr std::size_t kOldValuesAt = 72;
constexpr std::size_t kRowsAt = 16;
constexpr std::size_t kRowSize = 84;
constexpr std::size_t kRemarksAt = 1276;
constexpr std::size_t kQualifierWidth = 5;
constexpr std::size_t kValueWidth = 10;
constexpr const char* kNotDetectable = "nicht nachweisbar";

// The first n characters (code points) of a UTF-8 text.
std::string leftChars(std::string_view utf8, std::size_t n) {
    std::u32string cps = toCodePoints(utf8);
    if (cps.size() > n) cps.resize(n);
    return fromCodePoints(cps);
}

// Strips trailing spaces and carriage returns only; tabs and leading spaces stay.
std::string rightTrimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
    return s;
}

}  // namespace

std::string aqsOldFileName(int year, bool textFile) {
    return "AQS32_" + std::to_string(year) + (textFile ? ".TXT" : ".BDV");
}

std::string aqsOldRemarkFileName(int year, int column) {
    return "AQS" + std::to_string(year) + "_" + std::to_string(column) + ".TXT";
}

std::string aqsNewFileName(int year) { return "AQS_" + std::to_string(year) + ".BDS"; }

std::string formatAqsValue(double value) {
    // Values at or below 0.01, zero and negatives included, show as an empty cell.
    if (value <= 0.01) return {};
    return formatFixed(value, 4, 1);
}

// Two rows per parameter, EM then LM. The count is clamped first, so 0 gives one parameter and 2
// rows.
AqsOldTable::AqsOldTable(int n) : parameters(clampAqsParameterCount(n)) {
    cells.resize(static_cast<std::size_t>(2 * parameters));
    stored.resize(static_cast<std::size_t>(2 * parameters));
}

// Slots are 1-based and column-major. With 6 parameters, row 3 of column 2 is slot 2*6+3 = 15,
// whose double starts at byte 72 + 8*14 = 184.
int aqsOldSlot(int parameters, int row, int column) { return (column - 1) * 2 * parameters + row; }

std::optional<AqsOldTable> decodeAqsOld(const std::vector<std::uint8_t>& bytes, int parameters) {
    // Any other size, shorter or longer, is refused.
    if (bytes.size() != kAqsOldRecordSize) return std::nullopt;
    AqsOldTable t(parameters);
    for (int k = 0; k < kAqsOldColumns; ++k)
        t.dates[static_cast<std::size_t>(k)] = decodeShortString(bytes.data() + (kOldDateWidth + 1) * k, kOldDateWidth);
    for (int k = 1; k <= kAqsOldColumns; ++k)
        for (int j = 1; j <= 2 * t.parameters; ++j) {
            const int s = aqsOldSlot(t.parameters, j, k);
            if (s > kAqsOldSlots) continue;  // no room in the record: the cell stays empty
            const double v = loadF64(bytes.data() + kOldValuesAt + 8 * static_cast<std::size_t>(s - 1));
            t.cell(j, k) = formatAqsValue(v);
            // The raw value is kept beside its text so encodeAqsOld can recognise a cell that was
            // not edited.
            t.stored[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(k - 1)] = v;
        }
    return t;
}

AqsOldEncoding encodeAqsOld(const AqsOldTable& table, const std::vector<std::string>& names) {
    AqsOldEncoding out;
    std::vector<std::uint8_t> rec(kAqsOldRecordSize, 0);
    for (int k = 0; k < kAqsOldColumns; ++k)
        encodeShortString(rec.data() + (kOldDateWidth + 1) * k,
                          leftChars(table.dates[static_cast<std::size_t>(k)], kOldDateWidth), kOldDateWidth);
    for (int k = 1; k <= kAqsOldColumns; ++k)
        for (int j = 1; j <= 2 * table.parameters; ++j) {
            const int s = aqsOldSlot(table.parameters, j, k);
            if (s > kAqsOldSlots) {
                // More than six parameters do not fit the record at all.
                out.error = "Kann AQS-Datei nicht speichern !";
                out.notNumbers.clear();
                return out;
            }
            const std::string& text = table.cell(j, k);
            const auto& kept = table.stored[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(k - 1)];
            double v = 0;
            // This also covers hidden values. A stored 0.005 shows as an empty cell, and while the
            // cell stays empty, 0.005 is written back rather than 0.
            if (kept && formatAqsValue(*kept) == text) {
                v = *kept;  // unchanged: the stored value, not its rounded text
            } else if (const auto parsed = parseNumber(text)) {
                v = *parsed;
            } else if (!trim(text).empty()) {
                const std::size_t p = static_cast<std::size_t>((j - 1) / 2);
                const std::string name = p < names.size() ? names[p] : aqsDefaultParameterName(static_cast<int>(p) + 1);
                out.notNumbers.push_back(table.dates[static_cast<std::size_t>(k - 1)] + ", " +
                                         (j % 2 ? "EM " : "LM ") + name + ": " + text);
            }
            storeF64(rec.data() + kOldValuesAt + 8 * static_cast<std::size_t>(s - 1), v);
        }
    out.bytes = std::move(rec);
    return out;
}

TextTable aqsOldGrid(const AqsOldTable& table, const std::vector<std::string>& names) {
    const int n = table.parameters;
    // The grid has 2n+2 rows: the date header, two rows per parameter, and a closing "Bemerkungen"
    // row. Column 0 holds the name, column 1 holds EM or LM, and the dates start at column 2.
    TextTable g(static_cast<std::size_t>(2 * n + 2), std::vector<std::string>(8));
    g[0][0] = "         Datum >>";
    for (int k = 1; k <= kAqsOldColumns; ++k) g[0][static_cast<std::size_t>(k + 1)] = table.dates[static_cast<std::size_t>(k - 1)];
    for (int j = 1; j <= 2 * n; ++j) {
        auto& row = g[static_cast<std::size_t>(j)];
        const std::size_t p = static_cast<std::size_t>((j - 1) / 2);
        // The name appears on the EM row only; the LM row leaves column 0 empty.
        if (j % 2) row[0] = p < names.size() ? names[p] : aqsDefaultParameterName(static_cast<int>(p) + 1);
        row[1] = j % 2 ? "EM" : "LM";
        for (int k = 1; k <= kAqsOldColumns; ++k) row[static_cast<std::size_t>(k + 1)] = table.cell(j, k);
    }
    g[static_cast<std::size_t>(2 * n + 1)][0] = "Bemerkungen";
    return g;
}

AqsOldTable aqsOldFromGrid(const TextTable& grid, int parameters, std::vector<std::string>* names) {
    int n = parameters;
    // Row 13 is the EM row of the seventh parameter, whose default name is "N-Ges". Finding that
    // name there makes eight parameters be read, whatever count was passed.
    if (grid.size() > 13 && !grid[13].empty() && rightTrimmed(grid[13][0]) == "N-Ges") n = 8;
    AqsOldTable t(n);
    // Cells outside a short or ragged grid read as empty text.
    auto at = [&](std::size_t r, std::size_t c) -> std::string {
        return r < grid.size() && c < grid[r].size() ? grid[r][c] : std::string();
    };
    for (int k = 1; k <= kAqsOldColumns; ++k) t.dates[static_cast<std::size_t>(k - 1)] = at(0, static_cast<std::size_t>(k + 1));
    for (int j = 1; j <= 2 * t.parameters; ++j)
        for (int k = 1; k <= kAqsOldColumns; ++k) t.cell(j, k) = at(static_cast<std::size_t>(j), static_cast<std::size_t>(k + 1));
    if (names) {
        names->clear();
        for (int i = 1; i <= t.parameters; ++i) {
            std::string name = at(static_cast<std::size_t>(2 * i - 1), 0);
            // An empty name cell takes the default name for its position.
            names->push_back(name.empty() ? aqsDefaultParameterName(i) : name);
        }
    }
    return t;
}

std::string aqsDefaultParameterName(int i) {
    static const char* const kNames[] = {"BSB", "CSB", "NH4-N", "NO3-N", "NO2-N", "P-Ges", "N-Ges", "TIN"};
    // Positions outside 1 to 8 get "---".
    return i >= 1 && i <= 8 ? kNames[i - 1] : "---";
}

int clampAqsParameterCount(int n) { return std::clamp(n, 1, kAqsMaxOldParameters); }

AqsOldSettings readAqsOldSettings(IniFile& ini) {
    AqsOldSettings s;
    s.textFile = ini.readBool("AQS", "Textdatei", false);
    const int n = clampAqsParameterCount(ini.readInteger("AQS", "nPar", 6));
    // The clamped count and each name are written back, so afterwards the ini holds every value in
    // use, defaults included.
    ini.writeInteger("AQS", "nPar", n);
    for (int i = 1; i <= n; ++i) {
        const std::string key = "Par_" + std::to_string(i);
        std::string name = ini.readString("AQS", key, aqsDefaultParameterName(i));
        ini.writeString("AQS", key, name);
        s.names.push_back(std::move(name));
    }
    return s;
}

AqsParameterList parseAqsParameterList(std::string_view text) {
    AqsParameterList list;
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) {
        line = rightTrimmed(line);
        // Once kAqsMaxRows parameters are read, further non-blank lines are only counted. Blank
        // lines before that limit still become empty parameters.
        if (list.parameters.size() == static_cast<std::size_t>(kAqsMaxRows)) {
            if (!trim(line).empty()) ++list.ignoredLines;
            continue;
        }
        AqsParameter p;
        const auto first = line.find(';');
        const std::string indexText = line.substr(0, first);
        // Only a whole number sets the index: "3" does, while "3.5" or "x" leave the default.
        if (const auto v = parseNumber(trim(indexText)); v && *v == static_cast<int>(*v)) p.index = static_cast<int>(*v);
        if (first != std::string::npos) {
            const auto second = line.find(';', first + 1);
            // The line "0;mg/l;CSB" gives index 0, unit "mg/l" (cut to 8 characters) and name
            // "CSB" (cut to 30). A line without ";" sets only the index.
            p.unit = leftChars(line.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1), 8);
            if (second != std::string::npos) p.name = leftChars(leftChars(line.substr(second + 1), 50), 30);
        }
        list.parameters.push_back(std::move(p));
    }
    return list;
}

std::string defaultAqsParameterList() {
    // Uses the same index;unit;name layout that parseAqsParameterList reads, one parameter per
    // line.
    return "0;mg/l;CSB\n"
           "0;mg/l;BSB5\n"
           "0;mg/l;NH4-N\n"
           "0;mg/l;NO3-N\n"
           "0;mg/l;NO2-N\n"
           "0;mg/l;Nanorg\n"
           "0;mg/l;N-Ges\n"
           "0;mg/l;P-Ges\n"
           "0;mg/l;AFS\n";
}

std::vector<std::string> aqsRemarkLines(std::string_view fileBytes) {
    const std::string text = textFileToUtf8(fileBytes);
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t nl = text.find('\n', at);
        // Splits at "\n" and drops one "\r" per line, so "a\r\nb\r\n" gives "a" and "b" with no
        // empty third line.
        std::string line = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        if (nl == std::string::npos) break;
        at = nl + 1;
    }
    while (!lines.empty() && trim(lines.back()).empty()) lines.pop_back();
    return lines;
}

std::string aqsRemarkFileText(const std::vector<std::string>& lines) {
    std::string text;
    // The last line also ends in "\r\n", and the whole text is converted to cp1252.
    for (const auto& l : lines) text += l + "\r\n";
    return utf8ToCp1252(text);
}

std::vector<std::string> AqsEntry::remarkLines() const {
    std::vector<std::string> out;
    for (const auto& l : remarks)
        if (!l.empty()) out.push_back(l);
    return out;
}

std::string shownQualifier(std::string_view stored) {
    // The stored field holds five characters, so "nicht nachweisbar" is saved as "nicht" and shown
    // in full again on reading.
    return stored == "nicht" ? std::string(kNotDetectable) : std::string(stored);
}

std::string storedQualifier(std::string_view shown) { return leftChars(shown, kQualifierWidth); }

AqsEntries decodeAqsEntries(const std::vector<std::uint8_t>& bytes) {
    AqsEntries out;
    const std::size_t records = bytes.size() / kAqsEntrySize;
    // A trailing partial entry, or entries past kAqsMaxEntries, are dropped and flagged; the
    // complete entries before them are still decoded.
    out.truncated = bytes.size() % kAqsEntrySize != 0 || records > static_cast<std::size_t>(kAqsMaxEntries);
    for (std::size_t e = 0; e < std::min<std::size_t>(records, kAqsMaxEntries); ++e) {
        const std::uint8_t* p = bytes.data() + e * kAqsEntrySize;
        ByteReader r(p, kAqsEntrySize);
        AqsEntry entry;
        entry.number = r.i32();
        // Four bytes between the number and the date are skipped; with the 8-byte date, the rows
        // start at 4 + 4 + 8 = 16.
        r.skip(4);
        entry.date = r.f64();
        for (int k = 0; k < kAqsMaxRows; ++k) {
            const std::uint8_t* row = p + kRowsAt + kRowSize * static_cast<std::size_t>(k);
            AqsRow rw;
            rw.index = ByteReader(row, 4).i32();
            // Each text field takes its width plus one byte: name 4 + 31 = 35, unit 35 + 9 = 44,
            // values at 44 and 55, qualifiers at 66 and 72.
            rw.name = decodeShortString(row + 4, 30);
            rw.unit = decodeShortString(row + 35, 8);
            rw.emValue = decodeShortString(row + 44, kValueWidth);
            rw.lmValue = decodeShortString(row + 55, kValueWidth);
            rw.emQualifier = shownQualifier(decodeShortString(row + 66, kQualifierWidth));
            rw.lmQualifier = shownQualifier(decodeShortString(row + 72, kQualifierWidth));
            entry.rows.push_back(std::move(rw));
        }
        // Rows past the last one with any content were never written by the editor.
        while (!entry.rows.empty()) {
            const AqsRow& last = entry.rows.back();
            // A row counts as empty only when its index is 0 and every text is empty. Empty rows
            // between filled ones stay.
            if (last.index || !last.name.empty() || !last.unit.empty() || !last.emValue.empty() ||
                !last.lmValue.empty() || !last.emQualifier.empty() || !last.lmQualifier.empty())
                break;
            entry.rows.pop_back();
        }
        for (int j = 0; j < kAqsRemarkLines; ++j)
            entry.remarks[static_cast<std::size_t>(j)] =
                decodeShortString(p + kRemarksAt + (kAqsRemarkWidth + 1) * static_cast<std::size_t>(j), kAqsRemarkWidth);
        out.entries.push_back(std::move(entry));
    }
    return out;
}

std::vector<std::uint8_t> encodeAqsEntries(const std::vector<AqsEntry>& entries) {
    std::vector<std::uint8_t> out;
    // Entries past kAqsMaxEntries are not written.
    const std::size_t count = std::min<std::size_t>(entries.size(), kAqsMaxEntries);
    // The buffer starts zeroed, so unwritten rows and the skipped bytes stay zero.
    // decodeAqsEntries reads such rows back as empty and trims them.
    out.resize(count * kAqsEntrySize, 0);
    for (std::size_t e = 0; e < count; ++e) {
        const AqsEntry& entry = entries[e];
        std::uint8_t* p = out.data() + e * kAqsEntrySize;
        ByteWriter head;
        head.i32(entry.number);
        head.zeros(4);
        head.f64(entry.date);
        std::copy(head.data().begin(), head.data().end(), p);
        for (std::size_t k = 0; k < std::min<std::size_t>(entry.rows.size(), kAqsMaxRows); ++k) {
            const AqsRow& rw = entry.rows[k];
            std::uint8_t* row = p + kRowsAt + kRowSize * k;
            ByteWriter idx;
            idx.i32(rw.index);
            std::copy(idx.data().begin(), idx.data().end(), row);
            encodeShortString(row + 4, leftChars(rw.name, 30), 30);
            encodeShortString(row + 35, leftChars(rw.unit, 8), 8);
            encodeShortString(row + 44, leftChars(rw.emValue, kValueWidth), kValueWidth);
            encodeShortString(row + 55, leftChars(rw.lmValue, kValueWidth), kValueWidth);
            encodeShortString(row + 66, storedQualifier(rw.emQualifier), kQualifierWidth);
            encodeShortString(row + 72, storedQualifier(rw.lmQualifier), kQualifierWidth);
        }
        for (std::size_t j = 0; j < static_cast<std::size_t>(kAqsRemarkLines); ++j)
            encodeShortString(p + kRemarksAt + (kAqsRemarkWidth + 1) * j, leftChars(entry.remarks[j], kAqsRemarkWidth),
                              kAqsRemarkWidth);
    }
    return out;
}

bool storeAqsRemarks(AqsEntry& entry, const std::vector<std::string>& lines) {
    entry.remarks = {};
    for (std::size_t j = 0; j < std::min<std::size_t>(lines.size(), kAqsRemarkLines); ++j)
        entry.remarks[j] = leftChars(rightTrimmed(lines[j]), kAqsRemarkWidth);
    // Each kept line is right-trimmed and cut to kAqsRemarkWidth characters. The result is false
    // when there were more lines than kAqsRemarkLines and the extra ones were dropped.
    return lines.size() <= static_cast<std::size_t>(kAqsRemarkLines);
}

TextTable aqsEntryTable(const std::vector<AqsEntry>& entries) {
    TextTable t{{"Datum", "Parameter", "Einheit", "Zusatz LM", "LM-Wert", "Zusatz EM", "EM-Wert"}};
    for (const auto& e : entries)
        for (const auto& r : e.rows)
            t.push_back({formatDate(e.date), r.name, r.unit, r.lmQualifier, r.lmValue, r.emQualifier, r.emValue});
    return t;
}

}  // namespace orv
