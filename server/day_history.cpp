/*
 * Keeps a per-plant history of day-record changes as a hash chain. writeDayRecorded compares the
 * record being written with the one stored, turns each differing index into a row, and append
 * links those rows onto the plant's chain head (next seq, previous hash, SHA-256 of the row's
 * canonical text) before storing the rows and the new head, then the record. checkChain walks the
 * stored rows and checks sequence, links and hashes against the head. historyFileText writes the
 * same rows as a tab-separated file and parseHistoryFile reads one back, checking links and hashes
 * as it goes. A process-wide flag turns recording off, and records are then stored without history
 * rows.
 */
#include "day_history.h"

#include <openssl/evp.h>

#include <atomic>
#include <chrono>
#include <charconv>
#include <cmath>
#include <ctime>

#include "core/dates.h"
#include "core/numtext.h"
#include "net/dayrecord.h"

namespace orv::server {

namespace {

// Atomic so that setHistoryRecording and the writers may use it from different threads without a
// data race.
std::atomic<bool> recording{true};

// Text fields stay on one line of the canonical text and of the files.
std::string oneLine(std::string_view in) {
    // Tab separates fields and line breaks end rows, both in the hashed text and in the file, so
    // each is replaced by a space.
    std::string out(in);
    for (char& c : out)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return out;
}

// Zero-padded, e.g. year 2020, month 3, day 1 gives "2020-03-01", the form parseIsoDay reads back.
std::string isoDay(std::int64_t day) {
    const CivilDate d = decodeDate(static_cast<double>(day));
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

// Length and dash positions are checked first, each part must consist of digits only, and
// calendar-invalid dates such as month 13 are refused.
std::optional<std::int64_t> parseIsoDay(std::string_view t) {
    int y = 0, m = 0, d = 0;
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
    const auto num = [&](std::size_t at, std::size_t n, int& v) {
        const auto r = std::from_chars(t.data() + at, t.data() + at + n, v);
        return r.ec == std::errc() && r.ptr == t.data() + at + n;
    };
    if (!num(0, 4, y) || !num(5, 2, m) || !num(8, 2, d) || !isValidDate(y, m, d)) return std::nullopt;
    return static_cast<std::int64_t>(encodeDate(y, m, d));
}

std::optional<std::int64_t> parseIsoTime(std::string_view t) {
    // "2026-03-14T09:12:03Z"
    if (t.size() != 20 || t[10] != 'T' || t[13] != ':' || t[16] != ':' || t[19] != 'Z') return std::nullopt;
    const auto day = parseIsoDay(t.substr(0, 10));
    int h = 0, mi = 0, s = 0;
    const auto num = [&](std::size_t at, int& v) {
        const auto r = std::from_chars(t.data() + at, t.data() + at + 2, v);
        return r.ec == std::errc() && r.ptr == t.data() + at + 2;
    };
    // The fields are read as UTC through timegm, so isoTime of the result gives back the same
    // text; a second of 60 is accepted.
    if (!day || !num(11, h) || !num(14, mi) || !num(17, s) || h > 23 || mi > 59 || s > 60) return std::nullopt;
    const CivilDate d = decodeDate(static_cast<double>(*day));
    std::tm tm{};
    tm.tm_year = d.year - 1900;
    tm.tm_mon = d.month - 1;
    tm.tm_mday = d.day;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return static_cast<std::int64_t>(::timegm(&tm));
}

std::int64_t nowUtc() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// NaN is unequal to itself, so without this a NaN stored again would yield a change row on every
// write.
bool sameValue(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Chains the rows (their content set) onto the plant's head and stores them.
void append(Store& s, std::string_view plant, std::vector<HistoryRow>& rows) {
    if (rows.empty()) return;
    ChainHead head = s.lockChain(plant);
    for (HistoryRow& r : rows) {
        r.user = oneLine(r.user);
        r.address = oneLine(r.address);
        r.request = oneLine(r.request);
        r.seq = head.seq + 1;
        r.prev = head.hash;
        r.hash = rowHash(r);
        head.seq = r.seq;
        head.hash = r.hash;
    }
    s.putHistory(plant, rows);
    s.putChainHead(plant, head);
}

// n tabs give n + 1 fields, so a history line needs exactly ten tabs for its 11 fields.
std::vector<std::string_view> splitTabs(std::string_view line) {
    std::vector<std::string_view> out;
    while (true) {
        const auto tab = line.find('\t');
        out.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) return out;
        line.remove_prefix(tab + 1);
    }
}

// parseHistoryFile requires the first line to equal this text exactly.
constexpr std::string_view kFileHeader =
    "Nr\tTag\tIndex\tAlt\tNeu\tBenutzer\tAdresse\tZeit\tQuelle\tVorgaenger\tHash";

}  // namespace

void setHistoryRecording(bool on) { recording = on; }

// formatExact's decimal comma becomes a dot, e.g. "12,5" becomes "12.5", so values never clash
// with CSV separators.
std::string historyValue(double v) {
    std::string t = formatExact(v);
    for (char& c : t)
        if (c == ',') c = '.';
    return t;
}

namespace {
std::string timeText(std::int64_t utcSeconds, bool local, const char* format) {
    const std::time_t t = static_cast<std::time_t>(utcSeconds);
    std::tm tm{};
    if (local)
        ::localtime_r(&t, &tm);
    else
        ::gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, format, &tm);
    return buf;
}
}  // namespace

std::string isoTime(std::int64_t utcSeconds) { return timeText(utcSeconds, false, "%Y-%m-%dT%H:%M:%SZ"); }
std::string localTime(std::int64_t utcSeconds) { return timeText(utcSeconds, true, "%d.%m.%Y %H:%M:%S"); }

// The canonical text joins the row's fields with tabs and ends in a newline; its own hash is left
// out, and prev ties it to the row before. Time is given to the second, as in the file, so a
// parsed row hashes the same. The 32-byte SHA-256 digest becomes 64 lowercase hex digits.
std::string rowHash(const HistoryRow& r) {
    const std::string text = std::to_string(r.seq) + '\t' + isoDay(r.day) + '\t' + std::to_string(r.index) + '\t' +
                             r.oldValue + '\t' + r.newValue + '\t' + r.user + '\t' + r.address + '\t' +
                             isoTime(r.time) + '\t' + r.request + '\t' + r.prev + '\n';
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw DbError("SHA-256 nicht verfügbar");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

void writeDayRecorded(Store& s, std::string_view plant, std::int64_t day, std::span<const std::uint8_t> record,
                      const ChangeOrigin& origin) {
    // With recording off the stored record is not even looked up.
    writeDayRecorded(s, plant, day, record, origin, recording ? s.day(plant, day) : std::nullopt);
}

void writeDayRecorded(Store& s, std::string_view plant, std::int64_t day, std::span<const std::uint8_t> record,
                      const ChangeOrigin& origin, const std::optional<Bytes>& stored) {
    if (record.size() != kDayRecordSize) throw DbError("Ein Tagesdatensatz hat " + std::to_string(kDayRecordSize) + " Bytes.");
    if (recording) {
        DayRecord before;
        // A missing or wrongly sized stored record is compared as a default DayRecord, so the
        // first write of a day yields a row for every index it sets.
        if (stored && stored->size() == kDayRecordSize) before = DayRecord::decode(*stored);
        const DayRecord after = DayRecord::decode(record);
        // All rows of one write share a single timestamp.
        const std::int64_t now = nowUtc();
        std::vector<HistoryRow> rows;
        const auto change = [&](int index, double from, double to) {
            HistoryRow r;
            r.day = day;
            r.index = index;
            r.oldValue = historyValue(from);
            r.newValue = historyValue(to);
            r.user = origin.user;
            r.address = origin.address;
            r.time = now;
            r.request = origin.request;
            rows.push_back(std::move(r));
        };
        // The lock concerns the whole day: index 0 with the marker's values.
        if (!sameValue(before[kLockIndex], after[kLockIndex])) change(0, before[kLockIndex], after[kLockIndex]);
        for (int i = 1; i <= kMaxJournalIndex; ++i)
            if (!sameValue(before[i], after[i])) change(i, before[i], after[i]);
        // History is chained before the record is stored.
        append(s, plant, rows);
    }
    s.putDay(plant, day, record);
}

// A single row carrying the caller's text as old and new value, unchecked; importCsv uses it to
// mark the end of foreign history.
void recordChainEvent(Store& s, std::string_view plant, std::int64_t day, std::string_view oldValue,
                      std::string_view newValue, const ChangeOrigin& origin) {
    std::vector<HistoryRow> rows(1);
    HistoryRow& r = rows[0];
    r.day = day;
    r.oldValue = oldValue;
    r.newValue = newValue;
    r.user = origin.user;
    r.address = origin.address;
    r.time = nowUtc();
    r.request = origin.request;
    append(s, plant, rows);
}

void appendForeignHistory(Store& s, std::string_view plant, std::span<const HistoryRow> rows) {
    // Copied because append rewrites seq, prev, hash and the text fields.
    std::vector<HistoryRow> copy(rows.begin(), rows.end());
    append(s, plant, copy);
}

ChainCheck checkChain(Store& s, std::string_view plant, std::string_view anchor) {
    ChainCheck c;
    const auto stored = s.chainHead(plant);
    // With no stored head the walk expects seq 1 linked to kNoHash; otherwise it starts after the
    // head's base sequence and hash.
    c.head = stored.value_or(ChainHead{0, kNoHash, 0, kNoHash});
    std::int64_t seq = c.head.baseSeq + 1;
    std::string prev = c.head.baseHash;
    const auto bad = [&](const HistoryRow& r, std::string why) {
        c.firstBad = r;
        c.fault = "Eintrag Nr. " + std::to_string(r.seq) + " (Tag " + isoDay(r.day) + ", Index " +
                  std::to_string(r.index) + ", " + isoTime(r.time) + ", " + r.user + "): " + why;
    };
    s.forEachHistory(plant, [&](const HistoryRow& r) {
        // After the first bad row the remaining rows are passed over, though the callback still
        // runs for each of them.
        if (c.firstBad) return;
        // Counted before the checks, so rows includes the bad row.
        ++c.rows;
        if (r.seq != seq)
            bad(r, "davor fehlt Nr. " + std::to_string(seq) + ".");
        else if (r.prev != prev)
            bad(r, "der Verweis auf den vorigen Eintrag stimmt nicht.");
        else if (rowHash(r) != r.hash)
            bad(r, "der Inhalt passt nicht zu seinem Hash (nachträglich geändert).");
        if (c.firstBad) return;
        if (!anchor.empty() && r.hash == anchor) c.anchorRow = r;
        c.last = r;
        ++seq;
        prev = r.hash;
    });
    if (c.firstBad) return c;
    // Rows present with no stored head is a fault; otherwise the walk's end must equal the head,
    // e.g. a last seq of 40 against a head at 42 reports missing rows.
    if (c.rows > 0 && !stored)
        c.fault = "Der Kopf der Kette fehlt.";
    else if (seq - 1 != c.head.seq || prev != c.head.hash)
        c.fault = "Die Kette endet bei Nr. " + std::to_string(seq - 1) + ", ihr Kopf steht bei Nr. " +
                  std::to_string(c.head.seq) + ": Einträge fehlen.";
    return c;
}

// The extension is cut only if its dot follows the last slash: "data/j.csv" gives
// "data/j_verlauf.txt", but "a.b/j" gives "a.b/j_verlauf.txt".
std::string historyFileBeside(const std::string& journalCsv) {
    std::string stem = journalCsv;
    const auto slash = stem.find_last_of('/');
    const auto dot = stem.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) stem.resize(dot);
    return stem + "_verlauf.txt";
}

std::string historyFileText(Store& s, std::string_view plant) {
    std::string out(kFileHeader);
    out += '\n';
    s.forEachHistory(plant, [&](const HistoryRow& r) {
        out += std::to_string(r.seq) + '\t' + isoDay(r.day) + '\t' + std::to_string(r.index) + '\t' + r.oldValue +
               '\t' + r.newValue + '\t' + r.user + '\t' + r.address + '\t' + isoTime(r.time) + '\t' + r.request +
               '\t' + r.prev + '\t' + r.hash + '\n';
    });
    return out;
}

ParsedHistory parseHistoryFile(std::string_view text) {
    ParsedHistory p;
    std::size_t lineNo = 0;
    // Clears the rows so a caller never receives part of a file together with a fault.
    const auto fail = [&](const std::string& why) {
        p.rows.clear();
        p.fault = "Zeile " + std::to_string(lineNo) + ": " + why;
        return p;
    };
    while (!text.empty()) {
        const auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // A last line without a newline is still read, and the text is consumed whole.
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        ++lineNo;
        if (lineNo == 1) {
            if (line != kFileHeader) return fail("keine Verlaufsdatei (Überschrift fehlt).");
            continue;
        }
        if (line.empty()) continue;
        const auto f = splitTabs(line);
        if (f.size() != 11) return fail(std::to_string(f.size()) + " Felder statt 11.");
        HistoryRow r;
        const auto integer = [](std::string_view t, auto& v) {
            const auto res = std::from_chars(t.data(), t.data() + t.size(), v);
            return res.ec == std::errc() && res.ptr == t.data() + t.size();
        };
        const auto day = parseIsoDay(f[1]);
        const auto time = parseIsoTime(f[7]);
        // The values are only checked for readability and are kept as their text, which is what
        // the hash covers.
        if (!integer(f[0], r.seq) || !day || !integer(f[2], r.index) || !time || r.index < 0 ||
            r.index > kMaxJournalIndex || !parseExact(f[3]) || !parseExact(f[4]))
            return fail("Feld nicht lesbar.");
        r.day = *day;
        r.oldValue = f[3];
        r.newValue = f[4];
        r.user = f[5];
        r.address = f[6];
        r.time = *time;
        r.request = f[8];
        r.prev = f[9];
        r.hash = f[10];
        // Only the links between rows of this file are checked here, so the first row may carry
        // any seq and prev.
        if (!p.rows.empty() && (r.seq != p.rows.back().seq + 1 || r.prev != p.rows.back().hash))
            return fail("Eintrag Nr. " + std::to_string(r.seq) + " schließt nicht an den vorigen an.");
        if (rowHash(r) != r.hash)
            return fail("Eintrag Nr. " + std::to_string(r.seq) + " passt nicht zu seinem Hash (geändert).");
        p.rows.push_back(std::move(r));
    }
    // Empty text is refused; a file holding only the header yields zero rows and no fault.
    if (lineNo == 0) return fail("die Datei ist leer.");
    return p;
}

}  // namespace orv::server
