/*
 * Turns an online data file of measured values into day values per journal index, using a tag
 * mapping, and reads and writes that mapping. readOnlineFile settles the encoding; FileReader
 * takes the separator and layout from the first non-blank line, parses each row's stamp and
 * numbers, applies the tag's factor and offset and feeds DayCollector, whose finish aggregates per
 * day and tag. Faults in the data become problems with their line number and reading goes on,
 * while parseMapping throws at the first faulty line. The reader keeps views into the file bytes
 * and the mapping, so both must live until it is done.
 */
#include "online_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>

#include "core/dates.h"
#include "core/numtext.h"
#include "core/text.h"
#include "net/dayrecord.h"
#include "records.h"

namespace orv::server {

namespace {

// Milliseconds per day: this joins a day and its time into one count, and is also the time
// returned for 24:00.
constexpr std::int64_t kMsPerDay = 86'400'000;
constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kMappingHeader = "Kennung;Index;Faktor;Versatz;Verdichtung;Ueberschreiben";
constexpr std::size_t kMappingFields = 6;

std::string_view asView(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// A byte of 0x80 or above makes the text non-ASCII; slotOf then converts such a name from CP1252
// before the lookup.
bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// One line after the other, without its CR LF or LF; the number counts from 1.
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}
    // A last line without LF is still returned; a text ending in LF yields no empty line after it.
    bool next(std::string_view& line) {
        if (pos_ >= text_.size()) return false;
        const std::size_t end = text_.find('\n', pos_);
        const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
        line = text_.substr(pos_, stop - pos_);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        pos_ = end == std::string_view::npos ? text_.size() : end + 1;
        ++number_;
        return true;
    }
    int number() const { return number_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    int number_ = 0;
};

// The raw fields of one line; a field in double quotes may hold the separator.
// `out` is reused from line to line.
void splitFields(std::string_view line, char sep, std::vector<std::string_view>& out) {
    // Raw fields keep their blanks and quotes for fieldText; a trailing separator gives a last
    // empty field, and an empty line gives one empty field.
    out.clear();
    std::size_t start = 0;
    while (true) {
        std::size_t at = start;
        while (at < line.size() && isBlank(line[at]) && line[at] != sep) ++at;
        // Inside quotes a doubled quote is skipped, so the search for the separator begins after
        // the closing quote: a;"x;y";b gives a, "x;y" and b.
        if (at < line.size() && line[at] == '"') {
            for (++at; at < line.size(); ++at) {
                if (line[at] != '"') continue;
                if (at + 1 < line.size() && line[at + 1] == '"') {
                    ++at;
                    continue;
                }
                break;
            }
        }
        const std::size_t end = line.find(sep, std::min(at, line.size()));
        if (end == std::string_view::npos) {
            out.push_back(line.substr(start));
            return;
        }
        out.push_back(line.substr(start, end - start));
        start = end + 1;
    }
}

// The text of a raw field: blanks around and the quotes removed; a doubled quote
// inside becomes one (in `scratch`, the only case that copies).
std::string_view fieldText(std::string_view raw, std::string& scratch) {
    // Only a field quoted at both ends is unquoted; a quote elsewhere stays as it is.
    std::string_view t = trimmed(raw);
    if (t.size() < 2 || t.front() != '"' || t.back() != '"') return t;
    t = t.substr(1, t.size() - 2);
    // Without a doubled quote no copy is made, and the text inside is trimmed too.
    if (t.find("\"\"") == std::string_view::npos) return trimmed(t);
    // From here the result lives in scratch and the next call with that buffer overwrites it, so a
    // caller that keeps it copies it; "x""y" becomes x"y.
    scratch.clear();
    for (std::size_t i = 0; i < t.size(); ++i) {
        scratch += t[i];
        if (t[i] == '"' && i + 1 < t.size() && t[i + 1] == '"') ++i;
    }
    return trimmed(scratch);
}

bool sameName(std::string_view field, std::string_view name) { return equalsIgnoreCase(field, name); }

// ---------------------------------------------------------------- time stamps

struct Stamp {
    // The day as written; DayCollector may move a stamp with a time to another day, but never a
    // date alone.
    std::int64_t day = 0;   // the calendar day written in the field
    std::int64_t ms = 0;    // milliseconds into that day
    bool hasTime = false;
};

// `digits` decimal digits exactly.
std::optional<int> fixedNumber(std::string_view s, std::size_t digits) {
    if (s.size() != digits) return std::nullopt;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

// "hh:mm", "hh:mm:ss", "hh:mm:ss.fff" (or ",fff"); "24:00" is the end of the day.
std::optional<std::int64_t> parseTimeOfDay(std::string_view t) {
    // The hour has one or two digits, minutes and seconds exactly two, so 7:05 passes and 7:5
    // fails.
    const std::size_t c1 = t.find(':');
    if (c1 == std::string_view::npos || c1 == 0 || c1 > 2) return std::nullopt;
    const auto hour = fixedNumber(t.substr(0, c1), c1);
    std::string_view rest = t.substr(c1 + 1);
    const auto minute = fixedNumber(rest.substr(0, 2), 2);
    if (!hour || !minute || *minute > 59) return std::nullopt;
    rest.remove_prefix(std::min<std::size_t>(2, rest.size()));
    int second = 0;
    std::int64_t fraction = 0;
    if (!rest.empty()) {
        if (rest.front() != ':') return std::nullopt;
        const auto s = fixedNumber(rest.substr(1, 2), 2);
        if (!s || *s > 59) return std::nullopt;
        second = *s;
        rest.remove_prefix(std::min<std::size_t>(3, rest.size()));
        if (!rest.empty()) {
            // One to nine fraction digits after a point or comma; the first counts hundreds of
            // milliseconds, and once scale reaches zero further digits add nothing.
            if ((rest.front() != '.' && rest.front() != ',') || rest.size() < 2 || rest.size() > 10) return std::nullopt;
            std::int64_t scale = 100;
            for (char c : rest.substr(1)) {
                if (c < '0' || c > '9') return std::nullopt;
                fraction += (c - '0') * scale;
                scale /= 10;
            }
        }
    }
    // 24:00 with nothing after it is accepted as the day's end; 24:01 or 25:00 fails below.
    if (*hour == 24 && *minute == 0 && second == 0 && fraction == 0) return kMsPerDay;
    if (*hour > 23) return std::nullopt;
    // Example: 07:05:30,25 gives (25200 + 300 + 30) * 1000 + 250 = 25530250 ms.
    return (*hour * 3600 + *minute * 60 + second) * std::int64_t{1000} + fraction;
}

// German "d.m.yyyy[ hh:mm[:ss]]" or ISO "yyyy-mm-dd[Thh:mm[:ss]]" (or a blank for the T).
std::optional<Stamp> parseStamp(std::string_view text) {
    text = trimmed(text);
    Stamp out;
    std::string_view datePart = text, timePart;
    // A text of ten or more characters with a dash at the fifth is ISO and must have two-digit
    // month and day; everything else goes to parseDate.
    const bool iso = text.size() >= 10 && text[4] == '-';
    if (iso) {
        datePart = text.substr(0, 10);
        const auto y = fixedNumber(datePart.substr(0, 4), 4);
        const auto m = fixedNumber(datePart.substr(5, 2), 2);
        const auto d = fixedNumber(datePart.substr(8, 2), 2);
        if (datePart[7] != '-' || !y || !m || !d || !isValidDate(*y, *m, *d)) return std::nullopt;
        out.day = static_cast<std::int64_t>(encodeDate(*y, *m, *d));
        if (text.size() > 10) {
            // A T or a blank separates the time; a T with nothing after it leaves a date without
            // time.
            if (text[10] != 'T' && !isBlank(text[10])) return std::nullopt;
            timePart = trimmed(text.substr(11));
        }
    } else {
        // German form: the first blank or tab ends the date, and the rest is the time.
        const std::size_t blank = text.find_first_of(" \t");
        if (blank != std::string_view::npos) {
            datePart = text.substr(0, blank);
            timePart = trimmed(text.substr(blank));
        }
        const auto d = parseDate(datePart);
        if (!d) return std::nullopt;
        out.day = static_cast<std::int64_t>(*d);
    }
    if (!timePart.empty()) {
        const auto ms = parseTimeOfDay(timePart);
        if (!ms) return std::nullopt;
        out.ms = *ms;
        out.hasTime = true;
    }
    return out;
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    // Rounds toward minus infinity where / truncates toward zero: floorDiv(-1, 86400000) is -1,
    // not 0.
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// ---------------------------------------------------------------- problems

// A field's text for a message: short, printable, UTF-8.
std::string shown(std::string_view raw, bool utf8) {
    constexpr std::size_t kMax = 60;
    std::string_view t = raw;
    bool cut = false;
    if (t.size() > kMax) {
        std::size_t n = kMax;
        // The text is cut at 60 bytes, for UTF-8 moved back over continuation bytes so no
        // character is split, then shown as UTF-8 when valid and otherwise converted from CP1252.
        if (utf8)
            while (n > 0 && (static_cast<unsigned char>(t[n]) & 0xC0) == 0x80) --n;
        t = t.substr(0, n);
        cut = true;
    }
    std::string out = printable(utf8 && isValidUtf8(t) ? std::string(t) : cp1252ToUtf8(t));
    if (cut) out += "…";
    return out;
}

std::string quoted(std::string_view raw, bool utf8) { return "\"" + shown(raw, utf8) + "\""; }

// ---------------------------------------------------------------- aggregation

struct Accumulator {
    double value = 0;
    std::int64_t count = 0;
    // Set by every first value but compared only for Letzter.
    std::int64_t latest = 0;  // time stamp of the value "Letzter" keeps
};

// The tags of the mapping, sorted for lookup by the file's (UTF-8) tag text.
class TagTable {
public:
    // Entries view the mapping's trimmed tag strings, so the mapping must outlive the table; the
    // stable sort keeps mapping order among equal names.
    explicit TagTable(const OnlineMapping& m) : mapping_(m) {
        for (std::size_t i = 0; i < m.tags.size(); ++i) entries_.push_back({trimmed(m.tags[i].tag), static_cast<int>(i)});
        std::stable_sort(entries_.begin(), entries_.end(),
                         [](const Entry& a, const Entry& b) { return a.name < b.name; });
    }
    // The slot of a tag, or -1.
    int find(std::string_view utf8Name) const {
        // Exact byte comparison; of equal names lower_bound finds the first, the earliest in the
        // mapping.
        const auto it = std::lower_bound(entries_.begin(), entries_.end(), utf8Name,
                                         [](const Entry& e, std::string_view n) { return e.name < n; });
        return it != entries_.end() && it->name == utf8Name ? it->slot : -1;
    }
    std::size_t size() const { return mapping_.tags.size(); }
    const TagMapping& operator[](int slot) const { return mapping_.tags[static_cast<std::size_t>(slot)]; }

private:
    struct Entry {
        std::string_view name;
        int slot;
    };
    const OnlineMapping& mapping_;
    std::vector<Entry> entries_;
};

class DayCollector {
public:
    // The day-end hour, clamped to 0..23, as milliseconds that move the day boundary forward.
    DayCollector(const TagTable& tags, int dayEndsAtHour)
        : tags_(tags), shiftMs_(std::int64_t{std::clamp(dayEndsAtHour, 0, 23)} * 3'600'000) {}

    // One value of a tag (factor and offset applied) at a stamp.
    void add(int slot, const Stamp& at, double v) {
        // A stamp ends its measuring interval: the interval ending at the day's end
        // belongs to that day, hence the millisecond before the stamp decides.
        const std::int64_t absolute = at.day * kMsPerDay + at.ms;
        // With hour 0 a stamp at 24:00 of day d or 00:00 of d + 1 counts for d, and 00:00:00.001
        // for d + 1; with hour 7, 07:00 of d + 1 still counts for d. A date alone stays on its
        // day.
        const std::int64_t day = at.hasTime ? floorDiv(absolute - shiftMs_ - 1, kMsPerDay) : at.day;
        // A run of values of one day skips the map lookup; map pointers stay valid as days are
        // added, and the null test covers a first value on day 0.
        if (day != currentDay_ || !current_) {
            auto [it, fresh] = days_.try_emplace(day);
            // A new day gets one empty accumulator for each mapping tag.
            if (fresh) it->second.resize(tags_.size());
            current_ = &it->second;
            currentDay_ = day;
        }
        Accumulator& a = (*current_)[static_cast<std::size_t>(slot)];
        const Aggregation how = tags_[slot].aggregation;
        // The first value starts every aggregation, so minimum and maximum need no start value.
        if (a.count == 0) {
            a.value = v;
            a.latest = absolute;
        } else {
            switch (how) {
            case Aggregation::Sum:
            // Mittel sums here and divides by the count in finish.
            case Aggregation::Mean: a.value += v; break;
            case Aggregation::Minimum: a.value = std::min(a.value, v); break;
            case Aggregation::Maximum: a.value = std::max(a.value, v); break;
            case Aggregation::Last:
                // Letzter keeps the value with the latest stamp, not the last line; on equal
                // stamps the later line wins.
                if (absolute >= a.latest) {
                    a.value = v;
                    a.latest = absolute;
                }
                break;
            }
        }
        ++a.count;
    }

    void finish(OnlineFileResult& out) const {
        out.days.reserve(days_.size());
        for (const auto& [day, slots] : days_) {
            OnlineDay d;
            d.day = day;
            for (std::size_t s = 0; s < slots.size(); ++s) {
                const Accumulator& a = slots[s];
                if (a.count == 0) continue;
                const TagMapping& t = tags_[static_cast<int>(s)];
                double v = a.value;
                if (t.aggregation == Aggregation::Mean) v /= static_cast<double>(a.count);
                if (!std::isfinite(v) || std::fabs(v) > kMaxValueMagnitude) {
                    out.problems.push_back({0, std::string(aggregationName(t.aggregation)) + " der Kennung \"" + t.tag +
                                                   "\" am " + formatDate(static_cast<double>(day)) +
                                                   " außerhalb des zulässigen Bereichs"});
                    continue;
                }
                d.values[t.index] = v;
                d.tags[t.index] = t.tag;
            }
            // A day whose values were all out of range is left out.
            if (!d.values.empty()) out.days.push_back(std::move(d));
        }
    }

private:
    const TagTable& tags_;
    std::int64_t shiftMs_;
    std::map<std::int64_t, std::vector<Accumulator>> days_;
    std::vector<Accumulator>* current_ = nullptr;
    std::int64_t currentDay_ = 0;
};

// ---------------------------------------------------------------- the reader

class FileReader {
public:
    // tags_ is declared before days_ and so built first; days_ keeps a reference to it, so the two
    // members must keep that order.
    FileReader(std::string_view text, bool utf8, const OnlineMapping& mapping, int dayEndsAtHour)
        : text_(text), utf8_(utf8), tags_(mapping), days_(tags_, dayEndsAtHour) {}

    OnlineFileResult read() {
        Lines lines(text_);
        std::string_view line;
        bool header = false;
        // The first non-blank line is the header; blank lines are skipped everywhere but still
        // counted.
        while (lines.next(line)) {
            if (trimmed(line).empty()) continue;
            header = true;
            readHeader(line, lines.number());
            break;
        }
        if (!header) {
            result_.problems.push_back({0, "Die Datei ist leer."});
        } else if (shape_ == Shape::DayRows) {
            while (lines.next(line))
                if (!trimmed(line).empty()) dayRow(line, lines.number());
        } else if (shape_ == Shape::TagRows) {
            while (lines.next(line))
                if (!trimmed(line).empty()) tagRow(line, lines.number());
        } else {
            // The shape stays Unknown only after readHeader reported the header, so the rest is
            // read just to count it for linesRead.
            while (lines.next(line)) {
            }  // counted only: without a known header no line can be read
        }
        result_.linesRead = lines.number();
        days_.finish(result_);
        return std::move(result_);
    }

private:
    enum class Shape { Unknown, DayRows, TagRows };

    void problem(int line, std::string reason) { result_.problems.push_back({line, std::move(reason)}); }

    // The slot of a tag field, or -1.
    int slotOf(std::string_view name) {
        // UTF-8 or plain ASCII names are looked up as they are; others are taken as CP1252 and
        // converted first.
        if (utf8_ || isAscii(name)) return tags_.find(name);
        // A buffer apart from scratch_, because the name may itself live in scratch_.
        tagScratch_ = cp1252ToUtf8(name);
        return tags_.find(tagScratch_);
    }

    void readHeader(std::string_view line, int number) {
        // The header sets the separator for the whole file: semicolon if present, else tab, else
        // comma, else semicolon.
        sep_ = line.find(';') != std::string_view::npos    ? ';'
               : line.find('\t') != std::string_view::npos ? '\t'
               : line.find(',') != std::string_view::npos  ? ','
                                                           : ';';
        splitFields(line, sep_, fields_);
        // Copies: a quoted name with a doubled quote lives in the scratch buffer.
        std::vector<std::string> owned;
        for (auto f : fields_) owned.emplace_back(fieldText(f, scratch_));

        int tag = -1, stamp = -1, value = -1;
        for (std::size_t i = 0; i < owned.size(); ++i) {
            // Names match in any column and in any order; the first of a repeated name counts.
            if (sameName(owned[i], "Kennung") && tag < 0) tag = static_cast<int>(i);
            if (sameName(owned[i], "Zeitpunkt") && stamp < 0) stamp = static_cast<int>(i);
            if (sameName(owned[i], "Wert") && value < 0) value = static_cast<int>(i);
        }
        // Tag rows win when all three names are present, even if the first column is Datum.
        if (tag >= 0 && stamp >= 0 && value >= 0) {
            shape_ = Shape::TagRows;
            tagField_ = static_cast<std::size_t>(tag);
            stampField_ = static_cast<std::size_t>(stamp);
            valueField_ = static_cast<std::size_t>(value);
            // Rows must reach the rightmost of the three: with the columns at 0, 2 and 1 that is 3
            // fields.
            neededFields_ = std::max({tagField_, stampField_, valueField_}) + 1;
            return;
        }
        // Day rows need Datum first; every other column names a tag.
        if (!owned.empty() && sameName(owned[0], "Datum")) {
            shape_ = Shape::DayRows;
            columnSlots_.assign(owned.size(), -1);
            std::vector<bool> taken(tags_.size(), false);
            for (std::size_t i = 1; i < owned.size(); ++i) {
                if (owned[i].empty()) continue;  // a trailing separator
                const int slot = slotOf(owned[i]);
                const std::string name = quoted(owned[i], utf8_);
                // An unknown or repeated tag leaves its column at -1, so its values are skipped;
                // of a repeated tag the first column is read.
                if (slot < 0) {
                    problem(number, "Unbekannte Kennung " + name);
                } else if (taken[static_cast<std::size_t>(slot)]) {
                    problem(number, "Kennung " + name + " steht doppelt in der Kopfzeile, die Spalte " +
                                        std::to_string(i + 1) + " wird nicht gelesen");
                } else {
                    taken[static_cast<std::size_t>(slot)] = true;
                    columnSlots_[i] = slot;
                }
            }
            return;
        }
        problem(number, "Unbekannter Aufbau der Kopfzeile " + quoted(line, utf8_) +
                            ": erwartet \"Datum;Kennung1;Kennung2;…\" oder \"Kennung;Zeitpunkt;Wert\"");
    }

    // A value field of a tag: empty is no value; anything else must be a number.
    void addValue(int slot, std::string_view raw, const Stamp& at, int number, bool nameTag) {
        const std::string_view t = fieldText(raw, scratch_);
        if (t.empty()) return;
        const TagMapping& m = tags_[slot];
        // Only day rows add the tag to the message, as there the column, not the line, shows it.
        auto named = [&] { return nameTag ? " bei Kennung \"" + m.tag + "\"" : std::string(); };
        const auto rawValue = parseNumber(t);
        if (!rawValue) {
            problem(number, "Ungültiger Wert " + quoted(t, utf8_) + named());
            return;
        }
        // Factor and offset come before the range check: raw 12.5 with factor 2 and offset -1
        // gives 24.
        const double v = *rawValue * m.factor + m.offset;
        if (!std::isfinite(v) || std::fabs(v) > kMaxValueMagnitude) {
            problem(number, "Wert " + quoted(t, utf8_) + named() + " außerhalb des zulässigen Bereichs");
            return;
        }
        days_.add(slot, at, v);
    }

    void dayRow(std::string_view line, int number) {
        splitFields(line, sep_, fields_);
        // More fields than the header are allowed only when the extra ones are blank, such as
        // trailing separators; fewer fields just give fewer values.
        if (fields_.size() > columnSlots_.size()) {
            const bool onlyEmpty = std::all_of(fields_.begin() + static_cast<std::ptrdiff_t>(columnSlots_.size()),
                                               fields_.end(), [](std::string_view f) { return trimmed(f).empty(); });
            if (!onlyEmpty) {
                problem(number, std::to_string(fields_.size()) + " Felder, die Kopfzeile hat " +
                                    std::to_string(columnSlots_.size()));
                return;
            }
        }
        const std::string_view date = fieldText(fields_[0], scratch_);
        // Day rows go through parseStamp too, so a time in the date field moves the day by the
        // day-end hour.
        const auto at = parseStamp(date);
        if (!at) {
            problem(number, "Ungültiges Datum " + quoted(date, utf8_));
            return;
        }
        const std::size_t n = std::min(fields_.size(), columnSlots_.size());
        for (std::size_t i = 1; i < n; ++i)
            if (columnSlots_[i] >= 0) addValue(columnSlots_[i], fields_[i], *at, number, true);
    }

    void tagRow(std::string_view line, int number) {
        splitFields(line, sep_, fields_);
        // Too few fields drop the row; fields beyond the three columns are ignored.
        if (fields_.size() < neededFields_) {
            problem(number, std::to_string(fields_.size()) + (fields_.size() == 1 ? " Feld" : " Felder") + " statt " +
                                std::to_string(neededFields_));
            return;
        }
        const std::string_view rawTag = fields_[tagField_];
        int slot = lastSlot_;
        // Rows repeating the raw tag text reuse the slot without unquoting or lookup; the view
        // lies in the file text, so it stays valid.
        if (rawTag != lastRawTag_ || slot < 0) {
            const std::string_view name = fieldText(rawTag, scratch_);
            slot = slotOf(name);
            if (slot < 0) {
                problem(number, name.empty() ? std::string("Keine Kennung") : "Unbekannte Kennung " + quoted(name, utf8_));
                return;
            }
            lastRawTag_ = rawTag;
            lastSlot_ = slot;
        }
        const std::string_view stampText = fieldText(fields_[stampField_], scratch_);
        const auto at = parseStamp(stampText);
        if (!at) {
            problem(number, "Ungültiges Datum " + quoted(stampText, utf8_));
            return;
        }
        addValue(slot, fields_[valueField_], *at, number, false);
    }

    std::string_view text_;
    bool utf8_;
    TagTable tags_;
    DayCollector days_;
    OnlineFileResult result_;

    Shape shape_ = Shape::Unknown;
    char sep_ = ';';
    std::vector<std::string_view> fields_;
    std::string scratch_, tagScratch_;
    std::vector<int> columnSlots_;  // day rows: the slot of each column, -1 for none
    std::size_t tagField_ = 0, stampField_ = 0, valueField_ = 0, neededFields_ = 0;
    std::string_view lastRawTag_;   // tag rows: the last tag field read and its slot
    int lastSlot_ = -1;
};

// ---------------------------------------------------------------- the mapping

[[noreturn]] void mappingFault(int line, const std::string& what) {
    throw MappingError("Zeile " + std::to_string(line) + ": " + what);
}

std::optional<Aggregation> aggregationOf(std::string_view name) {
    // Tries each aggregation's name from aggregationName with sameName; an unknown name gives
    // nullopt.
    for (Aggregation a : {Aggregation::Sum, Aggregation::Mean, Aggregation::Minimum, Aggregation::Maximum,
                          Aggregation::Last})
        if (sameName(name, aggregationName(a))) return a;
    return std::nullopt;
}

std::string csvField(const std::string& text) {
    // Quoted only when needed: for a semicolon, a quote, or blanks at either end, which fieldText
    // would otherwise trim; a quote is doubled, so x"y becomes "x""y".
    if (text.find_first_of(";\"") == std::string::npos && trimmed(text) == text) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace

const char* aggregationName(Aggregation a) {
    switch (a) {
    case Aggregation::Sum: return "Summe";
    case Aggregation::Mean: return "Mittel";
    case Aggregation::Minimum: return "Minimum";
    case Aggregation::Maximum: return "Maximum";
    case Aggregation::Last: return "Letzter";
    }
    return "Mittel";
}

OnlineMapping parseMapping(std::span<const std::uint8_t> csv) {
    const std::string text = textFileToUtf8(asView(csv));
    Lines lines(text);
    std::string_view line;
    std::vector<std::string_view> raw;
    std::string scratch;
    std::vector<std::string> fields;
    // Trailing empty fields beyond six are dropped, so extra separators at a line's end do no
    // harm.
    auto readFields = [&] {
        splitFields(line, ';', raw);
        fields.clear();
        for (auto f : raw) fields.emplace_back(fieldText(f, scratch));
        while (fields.size() > kMappingFields && fields.back().empty()) fields.pop_back();
    };

    bool header = false;
    while (!header && lines.next(line)) {
        if (trimmed(line).empty()) continue;
        header = true;
        readFields();
        static constexpr std::string_view kNames[kMappingFields] = {"Kennung", "Index", "Faktor",
                                                                   "Versatz", "Verdichtung", "Ueberschreiben"};
        bool ok = fields.size() == kMappingFields;
        for (std::size_t i = 0; ok && i < kMappingFields; ++i)
            ok = sameName(fields[i], kNames[i]) || (i == 5 && sameName(fields[i], "Überschreiben"));
        if (!ok) mappingFault(lines.number(), "die Kopfzeile muss \"" + std::string(kMappingHeader) + "\" lauten.");
    }
    if (!header) throw MappingError("Die Zuordnung ist leer: es fehlt die Kopfzeile \"" + std::string(kMappingHeader) + "\".");

    OnlineMapping out;
    std::map<std::string, int> tagLines;
    std::map<int, std::pair<std::string, int>> indexUse;
    while (lines.next(line)) {
        if (trimmed(line).empty()) continue;
        const int n = lines.number();
        readFields();
        if (fields.size() > kMappingFields)
            mappingFault(n, std::to_string(fields.size()) + " Felder statt " + std::to_string(kMappingFields) + ".");
        // Fewer than six fields are padded with empty ones, which mean the defaults below.
        fields.resize(kMappingFields);
        TagMapping t;
        t.tag = fields[0];
        if (t.tag.empty()) mappingFault(n, "die Kennung fehlt.");

        const std::string& index = fields[1];
        // One to three digits only, so stoi cannot overflow or throw; anything else becomes 0 and
        // fails the range check: 07 gives 7, while -1 and 1000 fail.
        const bool digits = !index.empty() && index.size() <= 3 &&
                            std::all_of(index.begin(), index.end(), [](char c) { return c >= '0' && c <= '9'; });
        t.index = digits ? std::stoi(index) : 0;
        if (t.index < 1 || t.index > kMaxJournalIndex)
            mappingFault(n, "\"" + printable(index) + "\" ist kein Parameterindex (1.." +
                                std::to_string(kMaxJournalIndex) + ").");

        // An empty field gives the fallback; text that is not a number throws through
        // mappingFault.
        auto number = [&](const std::string& f, const char* what, double fallback) {
            if (f.empty()) return fallback;
            const auto v = parseNumber(f);
            if (!v) mappingFault(n, std::string(what) + " \"" + printable(f) + "\" ist keine Zahl.");
            return *v;
        };
        t.factor = number(fields[2], "der Faktor", 1.0);
        t.offset = number(fields[3], "der Versatz", 0.0);

        if (!fields[4].empty()) {
            const auto a = aggregationOf(fields[4]);
            if (!a)
                mappingFault(n, "unbekannte Verdichtung \"" + printable(fields[4]) +
                                    "\" (Summe, Mittel, Minimum, Maximum oder Letzter).");
            t.aggregation = *a;
        }
        // Only Ja sets overwrite; empty or Nein leave it as it is, and anything else is a fault.
        if (sameName(fields[5], "Ja")) {
            t.overwrite = true;
        } else if (!fields[5].empty() && !sameName(fields[5], "Nein")) {
            mappingFault(n, "Überschreiben muss \"Ja\" oder \"Nein\" sein, nicht \"" + printable(fields[5]) + "\".");
        }

        // Tags are compared exactly; the message names the line of the first use.
        if (const auto [it, fresh] = tagLines.try_emplace(t.tag, n); !fresh)
            mappingFault(n, "die Kennung \"" + t.tag + "\" steht schon in Zeile " + std::to_string(it->second) + ".");
        if (const auto [it, fresh] = indexUse.try_emplace(t.index, t.tag, n); !fresh)
            mappingFault(n, "der Index " + std::to_string(t.index) + " ist schon der Kennung \"" + it->second.first +
                                "\" zugeordnet (Zeile " + std::to_string(it->second.second) + ").");
        out.tags.push_back(std::move(t));
    }
    return out;
}

std::string writeMapping(const OnlineMapping& m) {
    std::string out(kBom);
    out += kMappingHeader;
    out += kCrLf;
    for (const TagMapping& t : m.tags) {
        out += csvField(t.tag) + ";" + std::to_string(t.index) + ";" + formatExact(t.factor) + ";" +
               formatExact(t.offset) + ";" + aggregationName(t.aggregation) + ";" + (t.overwrite ? "Ja" : "Nein");
        out += kCrLf;
    }
    return out;
}

OnlineFileResult readOnlineFile(std::span<const std::uint8_t> bytes, const OnlineMapping& mapping,
                                int dayEndsAtHour) {
    std::string_view text = asView(bytes);
    bool utf8 = false;
    // A BOM means UTF-8 and is stripped so the header's first name matches.
    if (text.starts_with(kBom)) {
        text.remove_prefix(kBom.size());
        utf8 = true;
    } else {
        // Plain ASCII reads the same either way; other bytes are UTF-8 only when
        // the whole file is.
        utf8 = isValidUtf8(text);
    }
    // Numbers and stamps are read from the raw bytes either way; the encoding matters for tag
    // names and messages.
    return FileReader(text, utf8, mapping, dayEndsAtHour).read();
}

}  // namespace orv::server
