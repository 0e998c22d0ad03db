/*
 * Computes the annual report from the year file, the month files and the stored monthly records.
 * Jahr_berechnen builds a Run, which decides the exceedance rules once. Except for a pumping
 * station, it then computes the annual wastewater from the year file and the extraneous-water
 * table from the monthly records. Each month's days go into a fresh statistics table, to which the
 * monthly wastewater figures are added. aggregate folds the month tables into the annual one, with
 * the overview slots under rules of their own per slot. Any exception becomes a logged abort.
 */
#include "annual/jahr_berechnen.h"

#include <algorithm>
#include <cmath>

#include "core/dates.h"
#include "monthly/day_walk.h"

namespace orv {

namespace {

// The overview slots carry figures of the stored monthly records instead of day values, so the day
// scans and the aggregation treat them apart.
constexpr bool overviewSlot(int p) { return p >= kFirstReservedIndex && p <= kLastReservedIndex; }

// A usable parameter of the catalogue, 0 otherwise.
int usable(int p, const CatalogueView& cat) { return roleSet(p) && cat[p].exists ? p : 0; }

// The fields of a stored monthly record the computation reads as numbers, with
// their names for the log.
template <class Record, class Use>
void overviewNumbers(Record& r, Use&& use) {
    use(r.dryMaxDaily, "TW-Zulauf max.");
    use(r.workWeekMin, "Q min TW");
    use(r.dryMonthVolume, "Schmutzwasser");
    use(r.foreignPercent, "Fremdwasseranteil");
    use(r.nightInflow, "Q Nacht");
    use(r.foreignPerDay, "Fremdwasser/Tag");
    use(r.workWeekInflow, "Tageszulauf");
    // Only the overview slots' statistics are checked here; no other statistics position of the
    // record is read as a number by the run.
    for (int p = kFirstReservedIndex; p <= kLastReservedIndex; ++p) {
        auto& s = r.stats[p];
        for (auto* v : {&s.Min, &s.Max, &s.Sum, &s.Mean}) use(*v, "Statistik");
    }
}

// A stored monthly record is read from a file another client wrote: fields that
// are no finite number count as 0, a day outside 0..31 as none. Returns the
// record itself when it is sound (the usual case: no copy of its ~12 KB), else
// the repaired copy made in `fixed`.
const MonthOverviewRecord& saneOverview(const MonthOverviewRecord& in, int month, int year, EvalIO& io,
                                        std::optional<MonthOverviewRecord>& fixed) {
    // Day 0 counts as sound; it is also what an out-of-range day is reset to.
    bool sound = in.workWeekMinDay >= 0 && in.workWeekMinDay <= 31;
    // This first pass only checks, so a sound record is returned by reference without a copy. The
    // template takes both const and non-const records for this pass and the repair pass.
    overviewNumbers(in, [&](double v, const char*) { sound = sound && std::isfinite(v); });
    if (sound) return in;
    // The returned reference points into the caller's optional, so callers keep `fixed` alive
    // while they use the result.
    MonthOverviewRecord& r = fixed.emplace(in);
    const std::string where = "Monatsbericht " + std::to_string(month) + "/" + std::to_string(year) + " : ";
    overviewNumbers(r, [&](double& v, const char* what) {
        if (std::isfinite(v)) return;
        io.logLine(where + "ungültiger Wert (" + what + ") wird als 0 gezählt");
        v = 0;
    });
    if (r.workWeekMinDay < 0 || r.workWeekMinDay > 31) {
        io.logLine(where + "ungültiger Tag des Minimums " + std::to_string(r.workWeekMinDay) + " wird nicht verwendet");
        r.workWeekMinDay = 0;
    }
    return r;
}

// Only the extremes are widened; counts and sums are added by the caller.
void widen(ParamStat& a, const ParamStat& m) {
    a.Max = std::max(a.Max, m.Max);
    a.Min = std::min(a.Min, m.Min);
}

// Per-month tallies filled during the day walk. Dry means weather key 1 or 2, rain means key 3 or
// above, and noKey is key 0. The dryInflow fields cover only dry days with a usable inflow value.
struct MonthCounters {
    int dry = 0, rain = 0, noKey = 0;
    int dryWithInflow = 0;
    double dryInflowSum = 0;
    double dryInflowMax = 0;
    int processed = 0;
};

class Run {
public:
    // Role positions resolve to 0 when unset or not in the catalogue, and 0 switches off what
    // depends on them: the inflow, a monthly limit or the temperature rule.
    Run(const AnnualInput& in, EvalIO& io, AnnualOutput& out)
        : in_(in), s_(*in.settings), cat_(*in.catalogue), io_(io), out_(out) {
        inflow_ = usable(s_.roles.Zulauf[3], cat_);
        const auto role = [&](int pos) { return usable(s_.roles.MesAbl[static_cast<std::size_t>(pos)], cat_); };
        bsb_ = role(1);
        csb_ = role(2);
        nh4_ = role(3);
        pges_ = role(6);
        nges_ = role(7);
        tempIndex_ = s_.exceed.ueberZeit ? 0 : usable(s_.exceed.tempIndex, cat_);
        buildRules();
    }

    void run();

private:
    void yearPass();
    void monthTablePass();
    bool leseMonat(int m, int endDay, MonthCounters& c);
    bool einfacheStatistik(int m, int endDay);
    void monthWastewater(int m, const MonthCounters& c, AnnualMonth& am);
    void aggregate();
    bool inSeason(int month, const DayRecord& rec) const {
        // For example, uebStart 5 and uebEnde 10 put May to October in season whatever the
        // temperature.
        if (tempIndex_ == 0) return s_.exceed.uebStart <= month && month <= s_.exceed.uebEnde;
        return rec[tempIndex_] >= s_.exceed.ueberTemp;
    }
    void buildRules();

    // The exceedance rules of one parameter as bounds, decided once per run
    // rather than per value (the month loop's inner loop runs for ~250 values
    // on each of ~365 days). A value exceeds when it lies outside [low, high]:
    // BSB, CSB, P-ges, NH4-N, N-ges above the monthly settings' limit, any other
    // catalogue parameter outside its warning range. Permit and declared limit
    // count values above them (999 in the settings: none, +∞ here).
    struct ExceedRule {
        double low = -HUGE_VAL;
        double high = HUGE_VAL;
        double permit = HUGE_VAL;
        double declared = HUGE_VAL;
        bool seasonal = false;  // NH4-N, N-ges: out of season nothing counts
    };
    // Indexed by parameter position like LimitCounts; position 0 keeps the defaults and is never
    // scanned.
    std::array<ExceedRule, 254> rules_{};
    // The positions with a permit or declared limit (a handful): counted
    // apart, so the loop over every position does not touch their counters.
    std::vector<int> limited_;

    const AnnualInput& in_;
    const AnnualSettings& s_;
    const CatalogueView& cat_;
    EvalIO& io_;
    AnnualOutput& out_;
    // Reset for each month, then copied into that month's proto.stats when the month is finished.
    StatTable stats_;
    int inflow_ = 0, bsb_ = 0, csb_ = 0, nh4_ = 0, pges_ = 0, nges_ = 0, tempIndex_ = 0;
};

void Run::run() {
    const int y = in_.year;
    io_.logLine("Jahr_berechnen");
    out_.pumpingStation = s_.month.Pumpstation;
    out_.limits = s_.limits;
    // The last day to evaluate: 31 December, or the last day of the data when that is earlier.
    double end = encodeDate(y, 12, 31);
    // floor drops the time part of the last data date.
    if (in_.rangeKnown) end = std::min(end, std::floor(in_.lastDate));
    // A year wholly outside the data has nothing to evaluate.
    const bool beforeData = in_.rangeKnown && encodeDate(y, 12, 31) < std::floor(in_.firstDate);
    // For example, data ending 10 March of the year give endMonth 3 and endDay 10. Data ending in
    // the previous year put end before 1 January and abort.
    if (end < encodeDate(y, 1, 1) || beforeData) {
        io_.box("Kein Jahresbericht möglich !");
        out_.noReportSaid = true;
        out_.abort = true;
        return;
    }
    const CivilDate e = decodeDate(end);
    out_.endMonth = e.month;
    out_.endDay = e.day;
    io_.box("Jahresbericht für " + std::to_string(y) + " wird jetzt erstellt.\r\n  Bitte haben Sie dabei etwas Geduld.");

    // A pumping station skips the annual wastewater and the extraneous-water table; its months use
    // the simple statistics only.
    if (!out_.pumpingStation) {
        yearPass();
        // An abort in yearPass stops the run before the table pass and the months.
        if (out_.abort) return;
        monthTablePass();
    }
    out_.months.reserve(static_cast<std::size_t>(out_.endMonth));
    for (int m = 1; m <= out_.endMonth; ++m) {
        stats_.reset();
        // Only the last month is cut at endDay. With endMonth 3 and endDay 10, January and
        // February run to their last days and March to the 10th.
        const int endDay = m == out_.endMonth ? out_.endDay : Tage_im_Monat(m, y);
        MonthCounters c;
        const bool ok = out_.pumpingStation ? einfacheStatistik(m, endDay) : leseMonat(m, endDay, c);
        // The first failing month ends the loop. Earlier months stay in out_.months, and lastMonth
        // stays at the last good one.
        if (!ok) {
            out_.monthError = true;
            break;
        }
        AnnualMonth& am = out_.months.emplace_back();
        am.endDay = endDay;
        if (!out_.pumpingStation) monthWastewater(m, c, am);
        am.proto.stats = stats_;
        out_.lastMonth = m;
    }
    // lastMonth 0 means that already the first month failed.
    if (out_.lastMonth == 0) {
        io_.box("Kein Jahresbericht möglich !");
        out_.noReportSaid = true;
        out_.abort = true;
        return;
    }
    if (out_.lastMonth != 12)
        io_.box("Temporärer Jahresbericht erzeugt. Letzter Monat=" + std::to_string(out_.lastMonth));
    aggregate();
}

void Run::yearPass() {
    const int y = in_.year;
    // jsw stays 0 whenever no method can run; method is then not set here.
    out_.jsw = 0;
    if (inflow_ == 0) {
        io_.logLine("Jahr_berechnen : kein Index für den Gesamtzulauf, Jahresschmutzwasser wird nicht berechnet");
        return;
    }
    const double jan1 = encodeDate(y, 1, 1);
    const double dec31 = encodeDate(y, 12, 31);
    // The annual wastewater needs the whole year in the data. A partial year only shows a message
    // and does not abort.
    if (in_.rangeKnown && (dec31 > std::floor(in_.lastDate) || jan1 < std::floor(in_.firstDate))) {
        io_.box("Jahresdaten sind nicht komplett.\r\nJahresschmutzwasserberechnung wird nicht durchgeführt !");
        return;
    }
    if (!in_.yearDays) {
        io_.box("Jahr_berechnen : Jahresdatei " + in_.yearFileName + " nicht gefunden !");
        out_.abort = true;
        return;
    }
    const auto& days = *in_.yearDays;
    // D is 365 or 366, and record d of the file must carry the date of 1 January plus d.
    const int D = static_cast<int>(dec31 - jan1) + 1;
    std::vector<double> q(static_cast<std::size_t>(D), kMissing);
    int dryDays = 0;
    double drySum = 0;
    for (int d = 0; d < D; ++d) {
        // A file shorter than D days aborts; records after day D are not read.
        if (static_cast<std::size_t>(d) >= days.size()) {
            io_.box("Jahr_berechnen : Jahresdatei ist nicht vollständig !");
            out_.abort = true;
            return;
        }
        const DayRecord& rec = days[static_cast<std::size_t>(d)];
        const auto date = rec.date();
        if (!date || !(*date == decodeDate(jan1 + d))) {
            io_.box("Jahr_berechnen : Jahresdatei ist nicht kontinuierlich !");
            out_.abort = true;
            return;
        }
        const double v = rec[inflow_];
        // A missing value leaves q[d] at kMissing, so movingMinimum skips that day but still
        // counts it in D.
        if (v == kMissing || !std::isfinite(v)) continue;
        q[static_cast<std::size_t>(d)] = v;
        const int key = weatherKey(rec[1]);
        if (key == 1 || key == 2) {
            ++dryDays;
            drySum += v;
        }
    }
    if (dryDays > 0) {
        // For example, 200 dry days summing 600000 in a 365-day year give 3000 a day times 365,
        // which is 1095000.
        out_.jsw = drySum / dryDays * D;
        out_.method = JswMethod::DryWeather;
    }
    if (in_.options.movingMinimum) {
        // When set, this replaces the dry-weather result. The threshold is 80% of Qs per day: Qs
        // 1095000 over 365 days gives 2400.
        out_.jsw = movingMinimum(q, s_.qs / D * 0.8).jsw;
        out_.method = JswMethod::MovingMinimum;
    }
}

void Run::monthTablePass() {
    const int y = in_.year;
    double foreign = 0, inflow = 0;
    for (int m = 1; m <= out_.endMonth; ++m) {
        const AnnualMonthInput& mi = in_.months[static_cast<std::size_t>(m)];
        const std::string name = leistFileName(m, y);
        io_.logLine(name + " lesen...Fremdwasser");
        MonthTableRow& row = out_.table[static_cast<std::size_t>(m)];
        // A missing record adds the month to missingMonths (e.g. "3,7,"). The row stays missing,
        // and the month enters neither sum.
        if (!mi.overview) {
            if (mi.overviewUnreadable) io_.box(name + " konnte nicht gelesen werden !");
            out_.missingMonths += std::to_string(m) + ",";
            continue;
        }
        std::optional<MonthOverviewRecord> fixed;
        const MonthOverviewRecord& o = saneOverview(*mi.overview, m, y, io_, fixed);
        row.missing = false;
        row.day = o.workWeekMinDay;
        row.qMinTw = o.workWeekMin;
        row.qNight = o.nightInflow;
        row.qForeign = o.workWeekMin - o.nightInflow;
        row.foreignPerDay = o.foreignPerDay;
        row.dailyInflow = o.workWeekInflow;
        row.share = o.foreignPercent;
        foreign += o.foreignPerDay;
        inflow += o.workWeekInflow;
    }
    if (!in_.options.ignoreMissing && !out_.missingMonths.empty())
        io_.box("Fremdwasserwerte : Monatsdatei für Monat(e) " + out_.missingMonths + " fehlt!");
    // A zero inflow sum makes the share NaN or infinite, which fails the range test below, as does
    // a negative result or one above 100. The share is then 0 with a message.
    const double share = foreign / inflow * 100.0;
    if (!(share >= 0 && share <= 100)) {
        io_.box("Das Jahresfremdwasser aus der Summe der \r\nEinzelzuläufe konnte nicht berechnet werden !\r\n"
                "Sie müssen die Monatsberichte neu erstellen.");
        out_.foreignShare = 0;
    } else {
        out_.foreignShare = share;
    }
}

void Run::buildRules() {
    const MonthSettings& ms = s_.month;
    // The order of the tests matters. A role position takes its monthly limit with no lower bound
    // and ignores its warning range. Other catalogue parameters get both warning bounds, and
    // anything else keeps ±infinity and never counts.
    for (int p = 1; p <= kMaxJournalIndex; ++p) {
        ExceedRule& r = rules_[static_cast<std::size_t>(p)];
        if (p == bsb_) {
            r.high = ms.bsbLimit;
        } else if (p == csb_) {
            r.high = ms.csbLimit;
        } else if (p == pges_) {
            r.high = ms.pLimit;
        } else if (p == nh4_ || p == nges_) {
            r.high = p == nh4_ ? ms.nh4Limit : ms.ngesLimit;
        } else if (cat_[p].exists) {
            r.low = cat_[p].warnLow;
            r.high = cat_[p].warnHigh;
        }
        r.seasonal = p == nh4_ || p == nges_;
        const LimitCount& l = s_.limits[static_cast<std::size_t>(p)];
        // 999 means no limit, so the bound stays +infinity and v > permit is never true.
        if (l.permit != 999) r.permit = l.permit;
        if (l.declared != 999) r.declared = l.declared;
        // Overview slots are left out because the day scans never read them.
        if (!overviewSlot(p) && (r.permit != HUGE_VAL || r.declared != HUGE_VAL)) limited_.push_back(p);
    }
}

bool Run::leseMonat(int m, int endDay, MonthCounters& c) {
    const AnnualMonthInput& mi = in_.months[static_cast<std::size_t>(m)];
    MonthTableRow& row = out_.table[static_cast<std::size_t>(m)];
    io_.logLine("Jahresbericht : Lese Monat " + mi.fileName + " ...");
    const MonthWalk walk{in_.year, m, endDay, mi.records, mi.trailingBytes, mi.fileName, "Lese_Monat",
                         "Fehler bei Jahresauswertung !\r\nMehr als 31 Monatstage.", false};
    const bool ok = walkMonthDays(walk, io_, [&](int n, const DayRecord& rec) {
        // processed counts every walked day, with or without values.
        ++c.processed;
        const int key = weatherKey(rec[1]);
        const bool dry = key == 1 || key == 2;
        if (dry)
            ++c.dry;
        else if (key >= 3)
            ++c.rain;
        else
            ++c.noKey;
        // The auxiliary values come from the day of the month's workweek minimum that
        // monthTablePass stored in the row. For example, row.day 14 copies the 14th's aux
        // parameters.
        if (!row.missing && row.day == n)
            for (std::size_t i = 1; i <= 2; ++i)
                if (s_.aux[i] >= 1) row.aux[i - 1] = rec[s_.aux[i]];
        const bool season = inSeason(m, rec);
        auto counts = [&](int p, double& v) {
            v = rec[p];
            return v != kMissing && std::isfinite(v);
        };
        double v = 0;
        // Every position but the overview slots, which hold the monthly records' figures.
        auto scan = [&](int from, int to) {
            for (int p = from; p <= to; ++p) {
                if (!counts(p, v)) continue;
                ParamStat& st = stats_[p];
                st.add(v, n, m);
                const ExceedRule& r = rules_[static_cast<std::size_t>(p)];
                // Out of season, NH4-N and N-ges still enter min, max and sum; only the exceedance
                // is skipped.
                if (r.seasonal && !season) continue;
                // Counted without branches: whether a value lies beyond a bound
                // is data, and mispredicted jumps cost more than the additions.
                st.Exceed += (v < r.low) | (v > r.high);
            }
        };
        // Two ranges skip the overview slots, which monthWastewater then fills from the monthly
        // record.
        scan(1, kFirstReservedIndex - 1);
        scan(kLastReservedIndex + 1, kMaxJournalIndex);
        // Dry-day inflow feeds the monthly wastewater. An inflow position outside the journal
        // range or on an overview slot is not used.
        if (dry && inflow_ >= 1 && inflow_ <= kMaxJournalIndex && !overviewSlot(inflow_) && counts(inflow_, v)) {
            c.dryInflowSum += v;
            ++c.dryWithInflow;
            c.dryInflowMax = std::max(c.dryInflowMax, v);
        }
        for (const int p : limited_) {
            const ExceedRule& r = rules_[static_cast<std::size_t>(p)];
            if (!counts(p, v) || (r.seasonal && !season)) continue;
            LimitCount& l = out_.limits[static_cast<std::size_t>(p)];
            // Each comparison adds 0 or 1.
            l.permitExceed += v > r.permit;
            l.declaredExceed += v > r.declared;
        }
    });
    if (!ok) return false;
    // Without a month file the walk has no days; the month still counts as evaluated, with empty
    // statistics.
    if (!mi.records) return true;  // no month file: nothing evaluated, no error
    // The mean starts at position 2, so position 1, read as the weather key, gets none here.
    for (int p = 2; p <= kMaxJournalIndex; ++p)
        if (!overviewSlot(p) && stats_[p].Count >= 1) stats_[p].Mean = stats_[p].Sum / stats_[p].Count;
    const int total = c.dry + c.rain + c.noKey;
    // For example, March cut at endDay 10 walks 10 days. The message shows, but total equals
    // endDay, so the month passes; a gap inside the month fails it.
    if (total != Tage_im_Monat(m, in_.year)) {
        io_.box("Achtung bei Jahresauswertung !\r\nMonatsdaten " + std::to_string(m) + "/" +
                std::to_string(in_.year) + " nicht vollständig.");
        if (total != endDay) return false;
    }
    return true;
}

bool Run::einfacheStatistik(int m, int endDay) {
    const AnnualMonthInput& mi = in_.months[static_cast<std::size_t>(m)];
    io_.logLine("Einfache_Statistik-Pumpstation");
    const MonthWalk walk{in_.year, m, endDay, mi.records, mi.trailingBytes, mi.fileName, "Einfache_Statistik",
                         "Fehler bei Jahresauswertung !\r\nMehr als 31 Monatstage.", false};
    const bool ok = walkMonthDays(walk, io_, [&](int n, const DayRecord& rec) {
        for (int p = 1; p <= kMaxJournalIndex; ++p) {
            const double v = rec[p];
            if (v == kMissing || !std::isfinite(v)) continue;
            ParamStat& st = stats_[p];
            st.add(v, n, m);
            // No roles, season or permit limits here: only the catalogue warning ranges count.
            if (cat_[p].exists && (v < cat_[p].warnLow || v > cat_[p].warnHigh)) ++st.Exceed;
        }
    });
    if (!ok) return false;
    // Unlike leseMonat, this includes position 1.
    for (int p = 1; p <= kMaxJournalIndex; ++p)
        if (stats_[p].Count >= 1) stats_[p].Mean = stats_[p].Sum / stats_[p].Count;
    return true;
}

void Run::monthWastewater(int m, const MonthCounters& c, AnnualMonth& am) {
    const AnnualMonthInput& mi = in_.months[static_cast<std::size_t>(m)];
    std::optional<MonthOverviewRecord> fixed;
    // When the record needed repair, the pointer refers into `fixed`, which is why `fixed` is
    // declared before it.
    const MonthOverviewRecord* o = mi.overview ? &saneOverview(*mi.overview, m, in_.year, io_, fixed) : nullptr;
    if (o) {
        // The overview slots take the monthly record's own statistics, replacing whatever stats_
        // held there.
        for (int p = kFirstReservedIndex; p <= kLastReservedIndex; ++p) {
            const ParamStat& src = o->stats[p];
            ParamStat& st = stats_[p];
            st.Min = src.Min;
            st.Max = src.Max;
            st.Sum = src.Sum;
            st.Mean = src.Mean;
            st.Count = src.Count;
            st.Exceed = src.Exceed;
        }
        // sum182 collects the slot 182 sums of the months with a record; aggregate uses it when
        // estimateMissingDryDays is set.
        out_.sum182 += o->stats[182].Sum;
    } else {
        io_.logLine("Schmutzwasserberechnung : Monatsbericht konnte nicht gelesen werden !");
    }
    am.overviewStored = o != nullptr;
    JahrProto& p = am.proto;
    // The month's own dry days are used when some have inflow and not every day was rain. For
    // example, 20 dry days summing 50000 over 30 processed days give 2500 times 30, which is
    // 75000. Otherwise the stored record's figures are taken and the month is marked estimated.
    if (c.processed != c.rain && c.dryWithInflow > 0) {
        p.MonthWastewater = c.dryInflowSum / c.dryWithInflow * c.processed;
        p.MaxDryInflow = c.dryInflowMax;
    } else {
        p.MonthWastewater = o ? o->dryMonthVolume : 0;
        p.MaxDryInflow = o ? o->dryMaxDaily : 0;
        am.estimated = true;
    }
    ParamStat& s187 = stats_[187];
    // Slot 187 is rebuilt from this month's dry-day inflow, replacing the record's copy; with dry
    // days, Min keeps ParamStat's default.
    s187 = ParamStat{};
    if (c.dryWithInflow > 0) {
        s187.Sum = c.dryInflowSum;
        s187.Count = c.dryWithInflow;
        s187.Max = c.dryInflowMax;
        s187.Mean = c.dryInflowSum / c.dryWithInflow;
    } else {
        s187.Min = s187.Max = 0;
    }
    // Capped at 255 so the count fits the byte field.
    p.DryDaysWithInflow = static_cast<std::uint8_t>(std::min(c.dryWithInflow, 255));
    p.MonthInflowSum = inflow_ ? stats_[inflow_].Sum : 0;
}

void Run::aggregate() {
    StatTable& a = out_.annual;
    a.reset();
    const bool compat = in_.options.compatibility;
    const bool pump = out_.pumpingStation;
    double sum182Compat = 0;
    for (std::size_t i = 0; i < out_.months.size(); ++i) {
        const int m = static_cast<int>(i) + 1;
        const JahrProto& mp = out_.months[i].proto;
        for (int p = 1; p <= kMaxJournalIndex; ++p) {
            const ParamStat& ms = mp.stats[p];
            ParamStat& as = a[p];
            // Non-overview positions, and every position of a pumping station, add counts,
            // exceedances and sums and widen the extremes.
            if (pump || !overviewSlot(p)) {
                // Months without values take no part in the extremes; the first with values sets them.
                if (ms.Count > 0) {
                    if (as.Count == 0) {
                        as.Min = ms.Min;
                        as.Max = ms.Max;
                    } else {
                        widen(as, ms);
                    }
                }
                as.Count += ms.Count;
                as.Exceed += ms.Exceed;
                as.Sum += ms.Sum;
                continue;
            }
            switch (p) {
                case 181:
                    // In compatibility mode, a month without a 181 count adds its dry days with
                    // inflow as count and adds no sum.
                    if (ms.Count < 1 && compat) {
                        as.Count += mp.DryDaysWithInflow;
                    } else {
                        as.Count += ms.Count;
                        as.Sum += ms.Sum;
                    }
                    break;
                case 182:
                    as.Sum += mp.MonthInflowSum;
                    // The compatibility total prefers the record's own 182 sum when it is at least
                    // 1, else the month's inflow sum.
                    sum182Compat += ms.Sum >= 1 ? ms.Sum : mp.MonthInflowSum;
                    break;
                case 183:
                    // Only positive monthly wastewater is added; the annual 183 sum is replaced by
                    // jsw at the end.
                    if (mp.MonthWastewater > 0) as.Sum += mp.MonthWastewater;
                    break;
                case 184:
                    // In compatibility mode, a month whose 184 maximum is below 1 gives only its
                    // MaxDryInflow to the annual maximum.
                    if (ms.Max >= 1 || !compat) {
                        as.Count += ms.Count;
                        as.Exceed += ms.Exceed;
                        as.Sum += ms.Sum;
                        as.Mean += ms.Mean;
                        widen(as, ms);
                    } else {
                        as.Max = std::max(as.Max, mp.MaxDryInflow);
                    }
                    break;
                case 185:
                    // Overwritten by foreignShare at the end unless this is a pumping station.
                    as.Mean += out_.table[static_cast<std::size_t>(m)].share;
                    break;
                case 186:
                    as.Count += ms.Count;
                    as.Exceed += ms.Exceed;
                    as.Max = std::max(as.Max, ms.Max);
                    // Months with MaxDryInflow of 1 or less count as zero months and stay out of
                    // the daily average. Otherwise, for example, 62000 in a 31-day month adds
                    // 2000.
                    if (mp.MaxDryInflow > 1)
                        as.Mean += mp.MonthWastewater / Tage_im_Monat(m, in_.year);
                    else
                        ++out_.zeroMonths186;
                    break;
                case 188:
                    as.Count += ms.Count;
                    as.Exceed += ms.Exceed;
                    as.Sum += ms.Sum;
                    as.Mean += ms.Mean;
                    widen(as, ms);
                    break;
                default:  // 187 and 189 are not aggregated
                    break;
            }
        }
    }
    // n is the number of evaluated months, by which the overview-slot means are divided.
    const int n = static_cast<int>(out_.months.size());
    for (int p = 1; p <= kMaxJournalIndex; ++p) {
        ParamStat& as = a[p];
        if (pump || !overviewSlot(p)) {
            as.Mean = as.Count > 0 ? as.Sum / as.Count : 0;
            continue;
        }
        if (p == 184 && as.Count >= 1)
            as.Mean = as.Sum / as.Count;
        else if (p == 186) {
            const double acc = as.Mean;
            // For example, 12 months with 2 zero months and an accumulated 24000 give a mean of
            // 2400, and Sum keeps 24000.
            as.Mean = n - out_.zeroMonths186 > 0 ? acc / (n - out_.zeroMonths186) : 0;
            as.Sum = acc;
        } else
            as.Mean = n > 0 ? as.Mean / n : 0;
    }
    if (pump) return;
    if (in_.options.estimateMissingDryDays) a[182].Sum = compat ? sum182Compat : out_.sum182;
    a[183].Sum = out_.jsw;
    a[185].Mean = out_.foreignShare;
}

}  // namespace

// The integer part of a value from 1 up to but not including 8; NaN, values below 1 and values of
// 8 or above give 0. For example, 2.7 gives 2.
int weatherKey(double v) {
    if (!std::isfinite(v) || v < 1 || v >= 8) return 0;
    return static_cast<int>(v);
}

MovingMinimumResult movingMinimum(std::span<const double> q, double threshold) {
    MovingMinimumResult r;
    const int D = static_cast<int>(q.size());
    r.days.resize(q.size());
    for (int d = 0; d < D; ++d) {
        auto& day = r.days[static_cast<std::size_t>(d)];
        day.q = q[static_cast<std::size_t>(d)];
        // qa -1 marks a day that is not eligible: missing or below the threshold.
        day.qa = day.q != kMissing && day.q >= threshold ? day.q : -1;
    }
    double sum = 0;
    for (int d = 1; d <= D; ++d) {
        // The window is 21 days around day d (1-based). The first 11 days use days 1..21 and the
        // last 10 use D-20..D, clamped when D is below 21.
        int lo = d - 10, hi = d + 10;
        if (d <= 11) {
            lo = 1;
            hi = 21;
        } else if (d > D - 10) {
            lo = D - 20;
            hi = D;
        }
        lo = std::max(lo, 1);
        hi = std::min(hi, D);
        // 9999999 serves as no eligible day in the window, which makes windowMin -1.
        double min = 9999999;
        for (int i = lo; i <= hi; ++i) {
            const double qa = r.days[static_cast<std::size_t>(i - 1)].qa;
            if (qa > 0 && qa < min) min = qa;
        }
        auto& day = r.days[static_cast<std::size_t>(d - 1)];
        day.windowMin = min > 9999998 ? -1 : min;
        // A day is accepted when it is at most 20% above its window minimum. For example, a
        // minimum of 2000 gives 2400, so 2300 counts and 2500 does not.
        if (day.qa > 0 && day.windowMin > 0) day.upper = 1.2 * day.windowMin;
        if (day.qa > 0 && day.qa <= day.upper) {
            day.accepted = day.qa;
            sum += day.qa;
            ++r.acceptedDays;
        }
    }
    // The mean of the accepted days is scaled to all D days, as in the dry-weather method.
    r.jsw = r.acceptedDays > 0 ? sum / r.acceptedDays * D : 0;
    return r;
}

AnnualOutput Jahr_berechnen(const AnnualInput& in, EvalIO& io) {
    AnnualOutput out;
    try {
        // Missing settings or catalogue throw and are caught just below, so they become an aborted
        // output with a log line.
        if (in.settings == nullptr || in.catalogue == nullptr) throw std::invalid_argument("no settings");
        Run(in, io, out).run();
    } catch (const std::exception& e) {
        io.logLine(std::string("Fehler ! Jahr_berechnen: ") + e.what());
        out.abort = true;
    }
    return out;
}

Levels SBNB_Jahr(const StatTable& annual, const MonthRoles& roles, const LevelTableTexts& tables,
                 const Report& report) {
    std::array<double, 5> means{};
    // MesAbl positions in the order of the means passed to SBNB_Stufen; an unset role gives a mean
    // of 0.
    const std::array<int, 5> positions = {1, 2, 3, 6, 7};  // BSB, CSB, NH4-N, P-Ges, N-Ges
    for (std::size_t i = 0; i < 5; ++i) {
        const int p = roles.MesAbl[static_cast<std::size_t>(positions[i])];
        means[i] = roleSet(p) ? annual[p].Mean : 0;
    }
    return SBNB_Stufen(means, tables, report, "Fehler in SBNB_Jahr");
}

}  // namespace orv
