/*
 * Checks a month period, reads the seven-line monthly text summaries, and combines the months into
 * one performance result. LeistungAggregator collects each month through add() into running
 * totals, maxima and count/mean accumulators, and finish() turns them into a LeistungResult with
 * extrapolated volumes, effluent means and treatment levels. encodeLeistungRecord writes that
 * result as a month-overview byte record with extra per-role bytes. LeistungTexts finds the
 * caption and unit of a report row by its code in "code@text@unit" lines, with
 * defaultLeistungTexts as the built-in table.
 */
#include "regulatory/leistung.h"

#include <algorithm>
#include <limits>

#include "core/bytes.h"
#include "core/numtext.h"
#include "core/text.h"

namespace orv {

// ---- Period -----------------------------------------------------------------

std::string checkLeistungPeriod(const LeistungPeriod& p) {
    // Both months must be 1..12 before the year rules are checked.
    if (p.fromMonth < 1 || p.fromMonth > 12 || p.toMonth < 1 || p.toMonth > 12)
        return "Der Zeitraum (Monat) ist falsch gewählt !";
    // The period may span at most two consecutive calendar years.
    if (p.fromYear > p.toYear || p.toYear > p.fromYear + 1) return "Der Zeitraum (Jahr) ist falsch gewählt !";
    // Across a year change the end month must come before the start month, so 10/2023–9/2024 (12
    // months) passes and 10/2023–10/2024 fails.
    if (p.fromYear != p.toYear && p.toMonth >= p.fromMonth) return "Der Zeitraum (Monat o. Jahr) sind falsch gewählt !";
    if (p.fromYear == p.toYear && p.toMonth < p.fromMonth) return "Der Zeitraum (Monat) ist falsch gewählt !";
    return {};
}

// Lists (month, year) pairs in order; 11/2023–2/2024 gives (11,2023), (12,2023), (1,2024),
// (2,2024). An invalid period gives an empty list.
std::vector<std::pair<int, int>> periodMonths(const LeistungPeriod& p) {
    std::vector<std::pair<int, int>> out;
    if (!checkLeistungPeriod(p).empty()) return out;
    int m = p.fromMonth, y = p.fromYear;
    while (y < p.toYear || (y == p.toYear && m <= p.toMonth)) {
        out.emplace_back(m, y);
        if (++m > 12) {
            m = 1;
            ++y;
        }
    }
    return out;
}

// ---- Text summary -------------------------------------------------------------

namespace {

// Keeps empty fields: "a\t\tb" gives three fields and an empty line gives one empty field.
std::vector<std::string> splitTabs(std::string_view line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        out.emplace_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    return out;
}

double numberAt(const std::vector<std::string>& f, std::size_t i) {
    // A missing field or text that is not a number counts as 0.
    if (i >= f.size()) return 0;
    const auto v = parseNumber(f[i]);
    return v ? *v : 0.0;
}

int intAt(const std::vector<std::string>& f, std::size_t i) {
    const double v = numberAt(f, i);
    // NaN fails both comparisons and values beyond ±1e9 are out of range; either way the result is
    // 0 rather than an overflowing cast.
    if (!(v > -1e9 && v < 1e9)) return 0;
    return static_cast<int>(v);
}

// Seven "index, value" entries after the title.
void roleEntries(const std::vector<std::string>& f, std::array<int, 7>& index, std::array<double, 7>* means,
                 std::array<int, 7>* counts) {
    // Field 0 holds the title; index k sits at field 1+2k and its value at 2+2k, and a count is
    // read from that same value field.
    for (std::size_t k = 0; k < 7; ++k) {
        index[k] = intAt(f, 1 + 2 * k);
        if (means) (*means)[k] = numberAt(f, 2 + 2 * k);
        if (counts) (*counts)[k] = intAt(f, 2 + 2 * k);
    }
}

}  // namespace

std::optional<MonthTextSummary> parseMonthTextSummary(std::string_view raw) {
    // The file is Windows-1252; a text that is valid UTF-8 already stays as it is.
    std::string text(raw);
    // Text without "Zulauf-Mittel" is not treated as a summary.
    if (text.find("Zulauf-Mittel") == std::string::npos) return std::nullopt;
    std::vector<std::vector<std::string>> lines;
    std::size_t start = 0;
    // Reads at most seven lines; `start <= size` lets a final empty line still be read after a
    // trailing newline.
    while (start <= text.size() && lines.size() < 7) {
        std::size_t end = text.find('\n', start);
        std::string_view line(text.data() + start, (end == std::string::npos ? text.size() : end) - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(splitTabs(line));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // Missing lines become empty field lists, so a short file yields zeros instead of out-of-range
    // access.
    lines.resize(7);
    MonthTextSummary s;
    std::array<int, 7> ignored{};
    roleEntries(lines[0], s.inflowIndex, &s.inflowMean, nullptr);
    roleEntries(lines[1], s.bioIndex, &s.bioMean, nullptr);
    roleEntries(lines[2], s.effluentIndex, &s.effluentMean, nullptr);
    roleEntries(lines[3], ignored, nullptr, &s.inflowCount);
    roleEntries(lines[4], ignored, nullptr, &s.bioCount);
    s.inflowValues = intAt(lines[5], 1);
    for (std::size_t k = 0; k < 2; ++k) {
        s.energyIndex[k] = intAt(lines[6], 1 + 2 * k);
        s.energySum[k] = numberAt(lines[6], 2 + 2 * k);
    }
    return s;
}

// ---- Aggregation --------------------------------------------------------------

bool countContributes(std::int64_t count) { return count >= 1 && count <= 31; }

// Role numbers are 1-based; add() passes k+1 for slot k.
bool isNitrogenRole(int role) { return role == 3 || role == 4 || role == 5 || role == 7; }

void LeistungAggregator::add(int month, const MonthOverviewRecord& rec, const MonthTextSummary& text) {
    // Each call adds one month; finish() uses the month count to scale the annual inflow.
    ++months_;
    lastMonth_ = month;
    // Only a day count of 1..31 is plausible for a month; other values leave the dry-weather days
    // and volume untouched.
    if (countContributes(rec.dryDays)) {
        dryDays_ += rec.dryDays;
        // Dry-weather volume as days times daily mean: 20 days at 800 gives 16000.
        dryVolume_ += rec.dryDays * rec.dryDailyMean;
    }
    dryMean_.add(rec.dryInflowCount, rec.dryDailyMean);
    if (countContributes(rec.daysEvaluated)) days_ += rec.daysEvaluated;
    // Maxima are kept over all months, whatever their counts.
    maxLs_ = std::max(maxLs_, rec.dryMaxInflowLs);
    maxDaily_ = std::max(maxDaily_, rec.dryMaxDaily);
    total_ += rec.totalInflow;
    foreign_ += rec.foreignPerDay;
    workWeek_ += rec.workWeekInflow;

    bsbLoad_.add(rec.bsbInflowLoadCount, rec.bsbInflowLoad);
    bsbBioLoad_.add(rec.bsbBioLoadCount, rec.bsbBioLoad);
    population_.add(rec.bsbInflowLoadCount, rec.populationEq);
    effBsb_.add(rec.effBsbLoadCount, rec.effBsbLoad);
    effP_.add(rec.effPLoadCount, rec.effPLoad);
    effN_.add(rec.effNLoadCount, rec.effNLoad);
    effCsb_.add(rec.effCsbLoadCount, rec.effCsbLoad);
    for (std::size_t i = 0; i < 4; ++i) removal_[i].add(rec.removalCount[i], rec.removal[i]);
    for (std::size_t i = 0; i < kPerfParams; ++i) perf_[i].add(rec.perfCounts[i], rec.perfMeans[i]);

    for (std::size_t k = 0; k < 7; ++k) {
        // A role measured only behind the primary clarifier counts those values as
        // its inflow values, with their mean (a count without its mean would pull
        // the inflow mean toward 0).
        if (text.inflowCount[k] > 0)
            inflow_[k].add(text.inflowCount[k], text.inflowMean[k]);
        else
            inflow_[k].add(text.bioCount[k], text.bioMean[k]);
        bio_[k].add(text.bioCount[k], text.bioMean[k]);
    }
    energy_[0] += text.energySum[0];
    energy_[1] += text.energySum[1];

    // Summer means May to October; with nSummerOnly the nitrogen roles take effluent values only
    // from those months.
    const bool summer = month >= 5 && month <= 10;
    for (std::size_t k = 0; k < 7; ++k) {
        if (choices_.nSummerOnly && isNitrogenRole(int(k) + 1) && !summer) continue;
        // A month whose effluent count is outside 1..31 adds nothing to that role's mean,
        // exceedances or maximum.
        if (!countContributes(rec.effCount[k])) continue;
        effluent_[k].add(rec.effCount[k], rec.effMean[k]);
        // Negative exceedance counts count as 0.
        exceed_[k] += std::max(0, rec.effExceed[k]);
        effMax_[k] = std::max(effMax_[k], rec.effMax[k]);
    }
}

namespace {

std::int32_t toInt32(std::int64_t v) {
    // Clamps into 0..INT32_MAX, so a negative total becomes 0 and an overflow becomes the maximum.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, std::numeric_limits<std::int32_t>::max()));
}

// Clamps into 0..255 and then truncates, so 2.9 becomes 2.
std::uint8_t levelByte(double v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0)); }

}  // namespace

// Read-only; it can be called again after further add() calls. The effluent means of roles 1, 2,
// 3, 6 and 7 go to SBNB_Stufen, whose messages go to `report`.
LeistungResult LeistungAggregator::finish(const std::array<double, 7>& permitLimits,
                                          const LevelTableTexts& levelTables,
                                          const std::function<void(const std::string&)>& report) const {
    LeistungResult out;
    out.months = months_;
    out.lastMonth = lastMonth_;
    out.daysEvaluated = toInt32(days_);
    MonthOverviewRecord& r = out.record;
    r.dryDays = toInt32(dryDays_);
    r.dryDailyMean = dryMean_.mean();
    r.dryMaxInflowLs = maxLs_;
    r.dryMaxDaily = maxDaily_;
    out.dryVolumeSum = dryVolume_;
    if (dryDays_ > 0) {
        // Dry-weather mean per day times at least 365 days: 16000 over 20 days with 300 days
        // evaluated gives 800 × 365 = 292000; with 366 days it uses 366.
        r.dryMonthVolume = dryVolume_ / double(dryDays_) * double(std::max<std::int64_t>(days_, 365));
    } else {
        out.noDryDays = true;
        r.dryMonthVolume = 0;
    }
    // A partial year is scaled up to 12 months: 6 months totalling 500000 give 1000000. Zero
    // months or 12 or more keep the plain total.
    r.totalInflow = months_ > 0 && months_ < 12 ? total_ * 12.0 / months_ : total_;
    r.foreignPerDay = foreign_;
    r.workWeekInflow = workWeek_;
    // With no work-week inflow the share is 0 rather than a division by zero.
    r.foreignPercent = workWeek_ != 0 ? foreign_ / workWeek_ * 100.0 : 0.0;
    r.populationEq = population_.mean();
    r.dryInflowCount = toInt32(dryMean_.count);
    r.bsbInflowLoadCount = toInt32(bsbLoad_.count);
    r.bsbInflowLoad = bsbLoad_.mean();
    r.bsbBioLoad = bsbBioLoad_.mean();
    r.bsbInflowLoadCount2 = toInt32(bsbLoad_.count);
    r.bsbBioLoadCount = toInt32(bsbBioLoad_.count);
    for (std::size_t i = 0; i < kPerfParams; ++i) {
        r.perfMeans[i] = perf_[i].mean();
        r.perfCounts[i] = toInt32(perf_[i].count);
    }
    for (std::size_t k = 0; k < 7; ++k) {
        r.effCount[k] = toInt32(effluent_[k].count);
        r.effMean[k] = effluent_[k].mean();
        r.effMax[k] = effMax_[k];
        r.effExceed[k] = toInt32(exceed_[k]);
    }
    r.effBsbLoad = effBsb_.mean();
    r.effPLoad = effP_.mean();
    r.effNLoad = effN_.mean();
    r.effCsbLoad = effCsb_.mean();
    r.effBsbLoadCount = toInt32(effBsb_.count);
    r.effPLoadCount = toInt32(effP_.count);
    r.effNLoadCount = toInt32(effN_.count);
    r.effCsbLoadCount = toInt32(effCsb_.count);
    for (std::size_t i = 0; i < 4; ++i) {
        r.removal[i] = removal_[i].mean();
        r.removalCount[i] = toInt32(removal_[i].count);
    }
    r.daysEvaluated = out.daysEvaluated;

    for (std::size_t k = 0; k < 7; ++k) {
        out.inflowMean[k] = inflow_[k].mean();
        out.inflowCount[k] = toInt32(inflow_[k].count);
        out.bioMean[k] = bio_[k].mean();
        out.bioCount[k] = toInt32(bio_[k].count);
        // Inflow mean times the dry-weather daily mean divided by 1000: 300 × 1000 / 1000 = 300.
        out.inflowLoad[k] = out.inflowMean[k] * r.dryDailyMean / 1000.0;
        out.sampling[k] = static_cast<std::uint8_t>(std::clamp(choices_.sampling[k], 0, 255));
    }
    out.energyTotal = energy_[0];
    out.energyBio = energy_[1];
    out.permitLimits = permitLimits;
    // Slots 3 and 4 of the limits are always written as 0, matching the two fixed 0 entries in
    // `levels`.
    out.permitLimits[3] = 0;
    out.permitLimits[4] = 0;

    out.levelSet = SBNB_Stufen({r.effMean[0], r.effMean[1], r.effMean[2], r.effMean[5], r.effMean[6]}, levelTables,
                               report);
    const Levels& l = out.levelSet;
    // The slots take sb[0..2] for roles 1..3, nb[1] for slot 5 and nb[0] for slot 6, in that
    // order.
    out.levels = {levelByte(l.sb[0]), levelByte(l.sb[1]), levelByte(l.sb[2]), 0, 0, levelByte(l.nb[1]),
                  levelByte(l.nb[0])};
    // Averages of the stored bytes, so they use the clamped, truncated levels.
    out.sbTotal = (out.levels[0] + out.levels[1] + out.levels[2]) / 3.0;
    out.nbTotal = (out.levels[5] + out.levels[6]) / 2.0;
    return out;
}

std::vector<std::uint8_t> encodeLeistungRecord(const LeistungResult& r) {
    // The month-overview encoding is the base, and the per-role fields are overwritten at fixed
    // offsets; the encoded record must therefore be at least 429 bytes long.
    std::vector<std::uint8_t> bytes = encodeMonthOverviewRecord(r.record);
    for (std::size_t k = 0; k < 7; ++k) {
        bytes[191 + k] = r.sampling[k];
        storeF64(bytes.data() + 338 + 8 * k, r.permitLimits[k]);
        bytes[422 + k] = r.levels[k];
    }
    return bytes;
}

// ---- Row texts ------------------------------------------------------------------

RowText LeistungTexts::row(std::string_view code, const std::string& count) const {
    // A text of only whitespace reports "Datei leer !" for every code.
    if (trim(text_).empty()) return {"Datei leer !", ""};
    std::size_t start = 0;
    while (start < text_.size()) {
        std::size_t end = text_.find('\n', start);
        std::string_view line(text_.data() + start, (end == std::string::npos ? text_.size() : end) - start);
        // The next start is set before any `continue`, so skipped lines cannot stall the loop.
        start = end == std::string::npos ? text_.size() : end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (trim(line).empty()) continue;
        const std::size_t at = line.find('@');
        // A line without '@', or one that starts with '@', stops the search with an error even
        // when a later line would match.
        if (at == std::string_view::npos || at == 0) return {"Ausdruck fehlerhaft !", ""};
        // The first line whose trimmed code equals `code` wins; later duplicates are never
        // reached.
        if (trim(line.substr(0, at)) != code) continue;
        std::string_view rest = line.substr(at + 1);
        const std::size_t at2 = rest.find('@');
        RowText out;
        out.text = trim(rest.substr(0, at2));
        // Without a second '@' the unit is empty, and a unit of "-" also counts as none.
        out.unit = at2 == std::string_view::npos ? std::string() : trim(rest.substr(at2 + 1));
        if (out.unit == "-") out.unit.clear();
        // Only the first "xxx" is replaced: code "j1a" with count "7" gives "Jahresabwassermenge
        // (hochgerechnet aus 7 Monaten)".
        if (const std::size_t x = out.text.find("xxx"); x != std::string::npos) out.text.replace(x, 3, count);
        return out;
    }
    return {"Falscher Code !", ""};
}

std::string_view defaultLeistungTexts() {
    // The built-in table in the same "code@text@unit" form, with CRLF line ends, which row()
    // strips.
    return "a@Höchster stündlicher Trockenwetterzufluss@l/s\r\n"
           "b1@Höchster Trockenwetter-Tageszufluss@m³/d\r\n"
           "b2@Mittlerer Trockenwetter-Tageszufluss@m³/d\r\n"
           "j1@Jahresabwassermenge@m³/a\r\n"
           "j2@Jahresschmutzwassermenge@m³/a\r\n"
           "j1a@Jahresabwassermenge (hochgerechnet aus xxx Monaten)@m³/a\r\n"
           "j2a@Jahresschmutzwassermenge (hochgerechnet)@m³/a\r\n"
           "c@Fremdwasseranteil@%\r\n"
           "d1@BSB5 im Zulauf@mg/l\r\n"
           "d1a@BSB5 im Ablauf der Vorklärung@mg/l\r\n"
           "d2@BSB5 im Zulauf (Ablauf Vorklärung x 1,5)@mg/l\r\n"
           "d3@xxx@-\r\n"
           "e@BSB5-Fracht im Zulauf@kg/d\r\n"
           "f@Einwohnerwerte (60 g BSB5 je Einwohner und Tag)@EW\r\n"
           "g2@CSB im Zulauf der Biologie@mg/l\r\n"
           "h@NH4-N im Zulauf der Biologie@mg/l\r\n"
           "ht@Nges im Zulauf der Biologie@mg/l\r\n"
           "i@Pges im Zulauf@mg/l\r\n"
           "i1@Pges im Ablauf der Vorklärung@mg/l\r\n"
           "i2@Pges im Zulauf (Ablauf Vorklärung x 1,125)@mg/l\r\n"
           "k@Anzahl der Messungen@-\r\n"
           "l@Mittelwert@mg/l\r\n"
           "m@Höchstwert@mg/l\r\n"
           "n@Überwachungswert@mg/l\r\n"
           "o@Überschreitungen@-\r\n"
           "p@Probenahme@h\r\n"
           "q@Stufe (SB / NB)@-\r\n"
           "sb@Bedarfsstufen nach Abwasserabgabengesetz@-\r\n"
           "zf@Mittelwert im Zulauf@mg/l\r\n"
           "zg@Anzahl der Werte im Zulauf@-\r\n"
           "zh@Fracht im Zulauf bei Trockenwetter@kg/d\r\n"
           "zi@Mittelwert im Ablauf der Vorklärung@mg/l\r\n";
}

}  // namespace orv
