/*
 * Keeps the additional overview parameter list as lines "index=name[;type]". load reads the file
 * as cp1252, drops blank lines and marks the list saved; add, remove and setType edit it and mark
 * it unsaved. save refuses any entry without ";" and writes the lines back with CRLF in cp1252.
 * Also holds the session's run options, the run dialog's month list, the parsing of its three
 * estimates and their writing to the limits ini file.
 */
#include "monthly/report_options.h"

#include <algorithm>
#include <charconv>

#include "core/dates.h"
#include "core/files.h"
#include "core/ini.h"
#include "core/numtext.h"
#include "core/text.h"

namespace orv {

void ExtraParamList::load(const std::string& path) {
    entries_.clear();
    const FileContents f = readWholeFile(path);
    if (f.status == FileStatus::Ok) {
        const std::string text = cp1252ToUtf8(f.bytes);
        std::size_t start = 0;
        while (start < text.size()) {
            const auto end = text.find('\n', start);
            std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            // Files written by save end lines with CRLF; the carriage return is dropped so it
            // never becomes part of a name or type.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!trim(line).empty()) entries_.push_back(line);
            start = end == std::string::npos ? text.size() : end + 1;
        }
    }
    // A missing or unreadable file still leaves an empty, saved list.
    saved_ = true;
}

void ExtraParamList::add(int index, const std::string& name) {
    entries_.push_back(std::to_string(index) + "=" + name);
    saved_ = false;
}

void ExtraParamList::remove(std::size_t i) {
    if (i >= entries_.size()) return;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    saved_ = false;
}

std::optional<int> ExtraParamList::type(std::size_t i) const {
    if (i >= entries_.size()) return std::nullopt;
    const std::string& e = entries_[i];
    const auto semi = e.find(';');
    if (semi == std::string::npos) return std::nullopt;
    // At most three characters after the first ";" are read, e.g. "3=Name;2" gives "2".
    const std::string t = trim(e.substr(semi + 1, 3));
    int v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // Anything but a whole number 0..4, such as "2x" or "5", counts as no type.
    if (ec != std::errc() || p != t.data() + t.size() || v < 0 || v > 4) return std::nullopt;
    return v;
}

void ExtraParamList::setType(std::size_t i, int type) {
    if (i >= entries_.size() || type < 0 || type > 4) return;
    std::string& e = entries_[i];
    // Erases ";" and up to four following characters before appending, e.g. "3=Name;1" becomes
    // "3=Name;4".
    if (const auto semi = e.find(';'); semi != std::string::npos) e.erase(semi, 5);
    e += ";" + std::to_string(type);
    saved_ = false;
}

std::optional<std::string> ExtraParamList::save(const std::string& path) {
    std::string text;
    for (const auto& e : entries_) {
        // The first entry without a type stops the save before anything is written, and the list
        // stays unsaved.
        if (e.find(';') == std::string::npos) return "Einer der Parameter hat keinen Typ (min/max/mit/sum/anz) !";
        text += e + "\r\n";
    }
    if (!writeFileAtomic(path, utf8ToCp1252(text))) return "Monat_Opt_1.bdv konnte nicht geschrieben werden !";
    saved_ = true;
    return std::nullopt;
}

MonthRunOptions& currentRunOptions() {
    // A function-local static, created on the first call and shared by all later callers.
    static MonthRunOptions options;
    return options;
}

std::vector<std::string> runDialogMonths(int year, int lastYear, int lastMonth) {
    // For the last data year lastMonth is clamped to 0..12, so 0 gives an empty list and 15 gives
    // all twelve months.
    const int upTo = year == lastYear ? std::clamp(lastMonth, 0, 12) : 12;
    std::vector<std::string> months;
    for (int m = 1; m <= upTo; ++m) months.push_back(Monatsname(m));
    return months;
}

RunEstimateCheck checkRunEstimates(const std::string& night, const std::string& minDry, const std::string& daily) {
    RunEstimateCheck r;
    // Texts are parsed in order; on the first bad one, earlier values are already stored and later
    // ones keep their defaults.
    double* targets[] = {&r.values.nightInflow, &r.values.minDryInflow, &r.values.dailyDryInflow};
    const std::string* texts[] = {&night, &minDry, &daily};
    for (int i = 0; i < 3; ++i) {
        const auto v = parseNumber(*texts[i]);
        if (!v) {
            r.error = "Fehlerhafte geschätzte Werte ! Dezimaltrenner ? > " + *texts[i] + " <";
            return r;
        }
        *targets[i] = *v;
    }
    return r;
}

void writeRunDialogSettings(IniFile& limits, const std::string& night, const std::string& minDry,
                            const std::string& daily, bool foreignAutomatic) {
    IniFile::Batch batch(limits);
    limits.writeString("Monatsbericht", "Geschätzte_Werte_1_1", night);
    limits.writeString("Monatsbericht", "Geschätzte_Werte_1_2", minDry);
    limits.writeString("Monatsbericht", "Geschätzte_Werte_1_3", daily);
    limits.writeBool("Monatsbericht", "Fremdwasserberechnung_1", foreignAutomatic);
    // The night inflow text is stored twice, under "Geschätzte_Werte_1_1" and under
    // "Nachtzufluss".
    limits.writeString("Monatsbericht", "Nachtzufluss", night);
}

}  // namespace orv
