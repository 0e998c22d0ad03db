/*
 * Exports a plant's day records over a range of day serials as semicolon text, and imports such
 * text back. Export decodes the stored records, gathers every index that holds a value on any of
 * those days, then writes one line per day of the range. Import first checks the whole text
 * (header indices, field counts, dates, numbers) into rows, throwing CsvError on the first fault
 * before any transaction exists. Only then does it open a transaction, append any supplied history
 * rows and a marker row, write each unlocked day through writeDayRecorded, widen the plant's range
 * if needed, and commit.
 */
#include "csv.h"

#include <charconv>
#include <cmath>
#include <map>
#include <set>

#include "core/dates.h"
#include "core/numtext.h"
#include "core/text.h"
#include "net/dayrecord.h"
#include "protocol.h"
#include "records.h"

namespace orv::server {

namespace {

constexpr int kLastCsvIndex = kLockIndex;  // 1..250: values and the lock marker

// Day and month carry no leading zeros: day 1, month 3, year 2020 gives "1.3.2020".
std::string dayText(std::int64_t day) {
    const CivilDate d = decodeDate(static_cast<double>(day));
    return std::to_string(d.day) + "." + std::to_string(d.month) + "." + std::to_string(d.year);
}

// Always returns at least one field, one more than there are separators: "" gives one empty field,
// "a;;b" three, and "a;" two, the last one empty.
std::vector<std::string_view> split(std::string_view line, char sep) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (true) {
        const auto pos = line.find(sep, start);
        out.push_back(line.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start));
        if (pos == std::string_view::npos) break;
        start = pos + 1;
    }
    return out;
}

// Stored bytes of exactly the record size are decoded; an absent or wrongly sized entry yields a
// fresh record with only its date set, so an import can fill a day never stored.
DayRecord recordOf(Store& store, std::string_view plant, std::int64_t day) {
    if (auto b = store.day(plant, day); b && b->size() == kDayRecordSize) return DayRecord::decode(*b);
    DayRecord r;
    r.setDate(decodeDate(static_cast<double>(day)));
    return r;
}

}  // namespace

// Stored entries of another size are skipped. A day with no record still gets its line of empty
// fields, so there are always to - from + 1 data lines, and from > to yields the header alone;
// std::set keeps the columns ascending.
std::string exportCsv(Store& store, std::string_view plant, std::int64_t from, std::int64_t to) {
    const auto stored = store.days(plant, from, to);
    std::map<std::int64_t, DayRecord> records;
    std::set<int> columns;
    for (const auto& [day, bytes] : stored) {
        if (bytes.size() != kDayRecordSize) continue;
        const DayRecord r = DayRecord::decode(bytes);
        for (int i = 1; i <= kLastCsvIndex; ++i)
            if (!isMissing(r[i])) columns.insert(i);
        records.emplace(day, r);
    }
    std::string out = "Datum";
    for (int i : columns) out += ";" + std::to_string(i);
    out += kCrLf;
    for (std::int64_t day = from; day <= to; ++day) {
        out += dayText(day);
        const auto it = records.find(day);
        for (int i : columns) {
            out += ';';
            if (it != records.end() && !isMissing(it->second[i])) out += formatExact(it->second[i]);
        }
        out += kCrLf;
    }
    return out;  // ASCII only, so already Windows-1252
}

ImportSummary importCsv(Store& store, std::string_view plant, std::string_view text, std::int64_t today,
                        const ChangeOrigin& origin, std::span<const HistoryRow> history) {
    const auto info = store.plant(plant);
    if (!info) throw CsvError("Die Anlage " + std::string(plant) + " existiert nicht.");
    // A file beginning with this three-byte prefix has it removed, so the header test sees "Datum"
    // first.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);

    std::vector<std::string_view> lines;
    for (auto l : split(text, '\n')) {
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        lines.push_back(l);
    }
    while (!lines.empty() && trim(lines.back()).empty()) lines.pop_back();
    if (lines.empty()) throw CsvError("Die Datei ist leer.");

    // head[0] always exists because split never returns an empty vector.
    const auto head = split(lines[0], ';');
    if (trim(head[0]) != "Datum") throw CsvError("Zeile 1: die Überschrift muss mit \"Datum\" beginnen.");
    std::vector<int> columns;
    std::set<int> seen;
    for (std::size_t k = 1; k < head.size(); ++k) {
        const auto idx = parseExact(head[k]);
        // A header index must be integral and within 1..kLastCsvIndex: "0", "251" or a fractional
        // number is refused.
        if (!idx || *idx != std::floor(*idx) || *idx < 1 || *idx > kLastCsvIndex)
            throw CsvError("Zeile 1: \"" + cp1252ToUtf8(head[k]) + "\" ist kein Parameterindex (1..250).");
        const int i = static_cast<int>(*idx);
        if (!seen.insert(i).second) throw CsvError("Zeile 1: Parameter " + std::to_string(i) + " doppelt.");
        columns.push_back(i);
    }

    struct Row {
        std::int64_t day;
        std::vector<double> values;
        std::size_t line;
    };
    std::vector<Row> rows;
    std::set<std::int64_t> days;
    for (std::size_t n = 1; n < lines.size(); ++n) {
        const std::string where = "Zeile " + std::to_string(n + 1) + ": ";
        if (trim(lines[n]).empty()) continue;
        const auto fields = split(lines[n], ';');
        if (fields.size() != columns.size() + 1)
            throw CsvError(where + std::to_string(fields.size()) + " Felder statt " +
                           std::to_string(columns.size() + 1) + ".");
        const auto date = parseDate(trim(fields[0]));
        if (!date) throw CsvError(where + "ungültiges Datum \"" + cp1252ToUtf8(fields[0]) + "\".");
        // A fractional date serial is cut down to its whole day.
        const auto day = static_cast<std::int64_t>(std::floor(*date));
        if (day > today) throw CsvError(where + "der " + dayText(day) + " liegt in der Zukunft.");
        if (!days.insert(day).second) throw CsvError(where + "der " + dayText(day) + " kommt doppelt vor.");
        Row row{day, {}, n + 1};
        for (std::size_t k = 1; k < fields.size(); ++k) {
            if (trim(fields[k]).empty()) {
                // An empty field stores kMissing, so it clears that column's value for the day
                // rather than keeping the old one.
                row.values.push_back(kMissing);
                continue;
            }
            const auto v = parseExact(fields[k]);
            if (!v) throw CsvError(where + "\"" + cp1252ToUtf8(fields[k]) + "\" ist keine Zahl.");
            if (std::fabs(*v) > kMaxValueMagnitude)
                throw CsvError(where + "\"" + cp1252ToUtf8(fields[k]) +
                               "\": Wert außerhalb des zulässigen Bereichs.");
            row.values.push_back(*v);
        }
        rows.push_back(std::move(row));
    }

    ImportSummary sum;
    // The transaction is opened only after every row has passed. History goes in first, so the
    // chain holds the foreign rows, then a marker row (old value "-999", new value their count),
    // then the rows for the imported changes.
    Transaction tx(store);
    if (!history.empty()) {
        appendForeignHistory(store, plant, history);
        recordChainEvent(store, plant, today, "-999", std::to_string(history.size()), origin);
    }
    for (const Row& row : rows) {
        // Asked separately because recordOf returns a fresh record for an absent day, and a new
        // day with only empty fields must not be created.
        const bool exists = store.day(plant, row.day).has_value();
        DayRecord rec = recordOf(store, plant, row.day);
        // A locked day keeps all its values, gets a note, and does not count in daysWritten.
        if (rec.locked()) {
            sum.skipped.push_back("Der " + dayText(row.day) + " ist gesperrt und wurde nicht geändert.");
            continue;
        }
        bool any = false;
        for (std::size_t k = 0; k < columns.size(); ++k) {
            rec[columns[k]] = row.values[k];
            any = any || !isMissing(row.values[k]);
        }
        if (!exists && !any) continue;  // nothing to keep for an empty day
        writeDayRecorded(store, plant, row.day, rec.encode(), origin);
        ++sum.daysWritten;
    }
    // The range as it is now: the running server may have extended it to a new
    // day while the file was read.
    const auto now = store.plant(plant);
    // The range is only widened: first is the smaller and last the larger of the stored bounds and
    // the file's days, and an event is added only when either bound moved.
    if (!days.empty() && now) {
        const std::int64_t first = std::min(now->firstDay, *days.begin());
        const std::int64_t last = std::max(now->lastDay, *days.rbegin());
        if (first != now->firstDay || last != now->lastDay) {
            store.setRange(plant, first, last);
            store.addEvent("DATE", "");
            sum.rangeChanged = true;
        }
    }
    tx.commit();
    return sum;
}

}  // namespace orv::server
