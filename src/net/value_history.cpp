/*
 * Reads the server's "VH" change history and fetches it page by page. The parsers build on each
 * other: a payload is split into lines, a line into seven TAB fields, and the fields are checked
 * with the time, index and value readers. fetchValueHistory sends one request per page, named by
 * historyRequestName, and appends the parsed rows. It then reads the reply's name with nextStart
 * to find the next START, and stops on an empty name, a refusal, a bad name or kMaxPages. Times
 * are converted through the date Doubles of core/dates, with kEpochDays marking 1970-01-01.
 */
#include "net/value_history.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <optional>

#include "core/dates.h"
#include "core/text.h"
#include "net/server_access.h"

namespace orv {

namespace {

// 01.01.1970 as a date Double.
constexpr double kEpochDays = 25569;
// Seconds per day, used to turn a day count into epoch seconds and back.
constexpr std::int64_t kDaySeconds = 86400;
// A day can hold far fewer rows than this; a server that keeps sending pages is
// not followed for ever.
constexpr int kMaxPages = 10000;

// Exactly `count` digits at `p` of `text`.
bool digitsAt(std::string_view text, std::size_t p, std::size_t count, int& value) {
    // The range check comes first, so a field cut short fails instead of reading past the end.
    // Digits accumulate left to right: "09" gives 0, then 9.
    if (p + count > text.size()) return false;
    value = 0;
    for (std::size_t i = p; i < p + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// One to three digits, at most 249: "0" and "000" give 0 (the whole day), "250" fails, and a sign
// or space fails in digitsAt.
bool parseIndex(std::string_view text, int& index) {
    if (text.empty() || text.size() > 3) return false;
    return digitsAt(text, 0, text.size(), index) && index <= 249;
}

// from_chars must consume the whole field, so "1.5x" fails, and isfinite rejects "inf" and "nan".
// -999 passes as an ordinary number.
bool parseValue(std::string_view text, double& value) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// A text field as UTF-8 (an older writer's Windows-1252 is taken as such).
std::string textField(std::string_view text) {
    return isValidUtf8(text) ? std::string(text) : cp1252ToUtf8(text);
}

// Expects v in 0..99, for example 7 gives "07".
std::string twoDigits(int v) { return std::string{static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)}; }

}  // namespace

// Index 12 with start 0 gives "12", index 0 with start 40 gives ";40", and both together give
// "12;40".
std::string historyRequestName(int index, std::size_t start) {
    std::string name = index > 0 ? std::to_string(index) : std::string();
    if (start > 0) name += ";" + std::to_string(start);
    return name;
}

const char* historyEmptyText(int index) {
    return index == 0 ? "Keine Änderungen an diesem Tag." : "Keine Änderungen an diesem Wert.";
}

// The separators are checked at fixed positions before any digits are read. For example,
// 1970-01-02T00:00:01Z is one day after kEpochDays, so it gives 86401.
bool parseHistoryTime(std::string_view t, std::int64_t& seconds) {
    // 2026-03-14T09:12:03Z
    if (t.size() != 20 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':' ||
        t[19] != 'Z')
        return false;
    int year, month, day, hour, minute, second;
    if (!digitsAt(t, 0, 4, year) || !digitsAt(t, 5, 2, month) || !digitsAt(t, 8, 2, day) ||
        !digitsAt(t, 11, 2, hour) || !digitsAt(t, 14, 2, minute) || !digitsAt(t, 17, 2, second))
        return false;
    // A 60th second is rejected, as are invalid calendar dates.
    if (year < 1 || !isValidDate(year, month, day) || hour > 23 || minute > 59 || second > 59) return false;
    const auto days = static_cast<std::int64_t>(encodeDate(year, month, day) - kEpochDays);
    seconds = days * kDaySeconds + hour * 3600 + minute * 60 + second;
    return true;
}

std::string formatHistoryTimeUtc(std::int64_t seconds) {
    // Division truncates toward zero, so a negative time leaves a negative remainder. Moving one
    // day back keeps rest in 0..86399: -1 gives days -1 and rest 86399, which is
    // 1969-12-31T23:59:59Z.
    std::int64_t days = seconds / kDaySeconds, rest = seconds % kDaySeconds;
    if (rest < 0) {
        rest += kDaySeconds;
        --days;
    }
    const CivilDate d = decodeDate(static_cast<double>(days) + kEpochDays);
    const int r = static_cast<int>(rest);
    std::string year = std::to_string(d.year);
    // The year is padded to four digits, so 999 becomes "0999".
    if (year.size() < 4) year.insert(0, 4 - year.size(), '0');
    return year + "-" + twoDigits(d.month) + "-" + twoDigits(d.day) + "T" + twoDigits(r / 3600) + ":" +
           twoDigits(r / 60 % 60) + ":" + twoDigits(r % 60) + "Z";
}

std::string formatHistoryTimeLocal(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    // If the local conversion fails, the UTC form is returned instead.
    if (!localtime_r(&t, &local)) return formatHistoryTimeUtc(seconds);
    char text[32];
    const std::size_t n = std::strftime(text, sizeof text, "%d.%m.%Y %H:%M:%S", &local);
    return std::string(text, n);
}

// An empty line yields a single field and fails. Fields 1, 5 and 6 may be empty. On any failure
// the caller's row is left untouched, because it is only assigned at the end.
bool parseHistoryLine(std::string_view line, HistoryRow& row) {
    std::string_view fields[7];
    std::size_t count = 0;
    while (true) {
        const std::size_t tab = line.find('\t');
        // The check comes before the store, so the seventh TAB returns false without writing past
        // the array of seven.
        if (count == 7) return false;  // more fields than a row has
        fields[count++] = line.substr(0, tab);
        if (tab == std::string_view::npos) break;
        line.remove_prefix(tab + 1);
    }
    if (count != 7) return false;
    HistoryRow r;
    if (!parseHistoryTime(fields[0], r.zeitUtc) || !parseIndex(fields[2], r.index) || !parseValue(fields[3], r.alt) ||
        !parseValue(fields[4], r.neu))
        return false;
    r.benutzer = textField(fields[1]);
    r.quelle = textField(fields[5]);
    r.adresse = textField(fields[6]);
    row = std::move(r);
    return true;
}

// A trailing newline leaves nothing after it, so it adds no line. A blank line in the middle
// counts as malformed.
HistoryPage parseHistoryPayload(std::string_view payload) {
    HistoryPage page;
    while (!payload.empty()) {
        const std::size_t end = payload.find('\n');
        std::string_view line = payload.substr(0, end);
        // When no newline is left, the whole rest is consumed, which ends the loop.
        payload.remove_prefix(end == std::string_view::npos ? payload.size() : end + 1);
        HistoryRow row;
        if (parseHistoryLine(line, row))
            page.rows.push_back(std::move(row));
        else
            ++page.malformed;
    }
    return page;
}

namespace {

// The START of the next page from a reply's name: none after the last page,
// false when the name is neither "" nor ";NEXT" beyond `start`.
bool nextStart(const std::string& name, std::size_t start, std::optional<std::size_t>& next) {
    // next is reset first, so an empty name means the last page. For example, ";40" with start 0
    // gives 40. ";40" with start 40 fails, so a server repeating a page is not followed. ";" alone
    // and signed numbers fail.
    next.reset();
    if (name.empty()) return true;
    if (name.size() < 2 || name[0] != ';') return false;
    std::size_t value = 0;
    const char* first = name.data() + 1;
    const char* last = name.data() + name.size();
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last || value <= start) return false;
    next = value;
    return true;
}

}  // namespace

// A page's rows are appended before its name is checked, so a failed result can still hold the
// rows read so far. In that case ok stays false.
HistoryResult fetchValueHistory(ServerAccess& server, const std::string& plant, double date, int index) {
    HistoryResult result;
    std::size_t start = 0;
    for (int page = 0; page < kMaxPages; ++page) {
        const ServerReply reply = server.send({"VH", plant, date, historyRequestName(index, start), {}});
        if (reply.error) {
            // A refusal carries the server's reason in the name field.
            result.error = !reply.status.empty() && !reply.name.empty()
                               ? reply.name
                               : std::string("Der Verlauf konnte nicht gelesen werden !");
            return result;
        }
        std::string_view text(reinterpret_cast<const char*>(reply.payload.data()), reply.payload.size());
        HistoryPage rows = parseHistoryPayload(text);
        result.malformed += rows.malformed;
        for (HistoryRow& r : rows.rows) result.rows.push_back(std::move(r));
        std::optional<std::size_t> next;
        // A name that is neither empty nor a larger ";NEXT" ends the fetch with this error.
        if (!nextStart(reply.name, start, next)) {
            result.error = "Fehlerhafte Antwort des Servers auf \"VH\" !";
            return result;
        }
        if (!next) {
            result.ok = true;
            return result;
        }
        start = *next;
    }
    // Reached only after kMaxPages pages that each announced a further one.
    result.error = "Fehlerhafte Antwort des Servers auf \"VH\" !";
    return result;
}

}  // namespace orv
