// Period statistics over small statistics files built in memory.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/dates.h"
#include "core/log.h"
#include "stats/period_stats.h"

namespace orv {
namespace {

// One empty record per day from `first`.
std::vector<DayRecord> days(double first, int count) {
    std::vector<DayRecord> out;
    for (int i = 0; i < count; ++i) {
        DayRecord r;
        r.setDate(decodeDate(first + i));
        out.push_back(r);
    }
    return out;
}

ParameterSelection select(std::initializer_list<int> ps) {
    ParameterSelection s{};
    for (int p : ps) s[static_cast<std::size_t>(p)] = true;
    return s;
}

TEST(PeriodStats, WeatherDaysAndDayCountLine) {
    const double from = encodeDate(2012, 3, 1);
    auto recs = days(from, 5);
    const double keys[] = {1, 1, 2, 5, 9};
    for (int i = 0; i < 5; ++i) recs[i][1] = keys[i];
    // Counted also when parameter 1 is not among the selected ones.
    for (const auto& sel : {select({1, 13}), select({13})}) {
        MessageLog log;
        const auto s = Statistik_berechnen(recs, from, from + 4, sel, log);
        EXPECT_TRUE(s.complete());
        EXPECT_EQ(s.dryDays, 3);
        EXPECT_EQ(s.wetDays, 1);
        EXPECT_EQ(s.daysRead, 5);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find("Statistik über 5 Tage. 3 TW-Tage."), std::string::npos);
    }
}

TEST(PeriodStats, FiguresAndFullDatesOfTheExtremes) {
    // 30.12.2011 .. 2.1.2012: the extremes fall in different years.
    const double from = encodeDate(2011, 12, 30);
    auto recs = days(from - 3, 7);  // the file starts three days before the period
    const double v13[] = {500, 500, 500, 4.5, kMissing, 2.0, 4.5, 9.0};
    for (int i = 0; i < 7; ++i) recs[i][13] = v13[i];
    recs[3][42] = 150000;  // values above 99999
    recs[4][42] = 120000;
    MessageLog log;
    const auto s = Statistik_berechnen(recs, from, from + 3, select({13, 42}), log);
    EXPECT_TRUE(s.complete());
    EXPECT_EQ(s.days, 4);
    const auto& p13 = s.params[13];
    EXPECT_EQ(p13.stat.Count, 3);
    EXPECT_DOUBLE_EQ(p13.stat.Sum, 11.0);
    EXPECT_NEAR(p13.stat.Mean, 11.0 / 3, 1e-12);
    EXPECT_DOUBLE_EQ(p13.stat.Min, 2.0);
    EXPECT_EQ(p13.minDate, encodeDate(2012, 1, 1));
    EXPECT_DOUBLE_EQ(p13.stat.Max, 4.5);
    EXPECT_EQ(p13.maxDate, encodeDate(2011, 12, 30));  // ties keep the earlier day
    const auto& p42 = s.params[42];
    EXPECT_DOUBLE_EQ(p42.stat.Min, 120000);
    EXPECT_DOUBLE_EQ(p42.stat.Max, 150000);
    EXPECT_EQ(s.series[13], (std::vector<double>{4.5, kMissing, 2.0, 4.5}));
    EXPECT_TRUE(s.series[14].empty());
}

TEST(PeriodStats, FileBeginningOnTheStartDate) {
    const double from = encodeDate(2012, 1, 1);
    auto recs = days(from, 3);
    for (int i = 0; i < 3; ++i) recs[i][13] = i + 1;
    MessageLog log;
    const auto s = Statistik_berechnen(recs, from, from + 2, select({13}), log);
    EXPECT_TRUE(s.complete()) << s.stopMessage;
    EXPECT_EQ(s.params[13].stat.Count, 3);
    EXPECT_EQ(s.readUntil, from + 2);
}

TEST(PeriodStats, EarlyStops) {
    const double from = encodeDate(2012, 5, 10);
    MessageLog log;
    {
        // Nothing on or after the start date.
        const auto s = Statistik_berechnen(days(from - 9, 9), from, from + 5, select({13}), log);
        EXPECT_EQ(s.stopMessage, "Statistik_berechnen : Startdatum wurde nicht gefunden !");
        EXPECT_EQ(s.daysRead, 0);
    }
    {
        // A date gap: stop on the day before it; unread days stay missing.
        auto recs = days(from, 3);
        auto later = days(from + 4, 3);
        recs.insert(recs.end(), later.begin(), later.end());
        for (auto& r : recs) r[13] = 10;
        auto s = Statistik_berechnen(recs, from, from + 6, select({13}), log);
        EXPECT_EQ(s.stopMessage, "Falsches Datum in Statistikdatei !");
        EXPECT_EQ(s.readUntil, from + 2);
        EXPECT_EQ(s.params[13].stat.Count, 3);
        EXPECT_EQ(s.series[13][5], kMissing);
        computePercentiles(s, select({13}), 30, 90);
        EXPECT_EQ(s.params[13].p50, 10.0);  // no zeros for the unread days
        EXPECT_EQ(s.params[13].pUpper, 10.0);
    }
    {
        // The file ends before the period does.
        const auto s = Statistik_berechnen(days(from, 2), from, from + 3, select({13}), log);
        EXPECT_EQ(s.stopMessage, "Monatsdaten sind nicht vollständig !");
        EXPECT_EQ(s.daysRead, 2);
    }
}

TEST(PeriodStats, PercentilesOfOneToHundred) {
    const double from = encodeDate(2012, 1, 1);
    auto recs = days(from, 100);
    for (int i = 0; i < 100; ++i) recs[i][13] = i + 1;
    MessageLog log;
    auto s = Statistik_berechnen(recs, from, from + 99, select({13, 14}), log);
    computePercentiles(s, select({13, 14}), 30, 90);
    EXPECT_NEAR(*s.params[13].p50, 50.5, 1e-9);
    EXPECT_NEAR(*s.params[13].pUpper, 90.1, 1e-9);
    EXPECT_EQ(s.params[14].stat.Count, 0);  // all missing: no percentile
    EXPECT_FALSE(s.params[14].p50);
}

// Neighbouring parameters are taken together (one load for several); each must
// still get exactly the figures and series it gets when selected alone: ties
// of extremes (the earlier day, also between -0 and +0, whose sign shows),
// missing and non-finite values, blocks of days and a remainder, a stop on a
// wrongly dated record.
TEST(PeriodStats, NeighboursGiveTheFiguresTheyGiveAlone) {
    const double from = encodeDate(2012, 1, 20);
    auto recs = days(from, 41);
    const double inf = std::numeric_limits<double>::infinity();
    for (int d = 0; d < 41; ++d)
        for (int p = 20; p <= 27; ++p) {
            const int r = (d * 7 + p * 13) % 23;
            recs[d][p] = r == 0   ? kMissing
                         : r == 1 ? inf
                         : r == 2 ? -inf
                         : r == 3 ? std::nan("")
                         : r == 4 ? -0.0
                         : r == 5 ? 0.0
                                  : (r % 5) * 1.5 - (p < 24 ? 2 : 0);
        }
    recs[38].setDate(2012, 3, 1);  // 27.2. expected: the period stops there
    MessageLog log;
    const double to = from + 40;
    for (const auto& together : {select({20, 21, 22, 23, 24, 25, 26, 27}), select({20, 21, 22}), select({21, 22, 23, 24, 26})}) {
        const auto all = Statistik_berechnen(recs, from, to, together, log);
        EXPECT_EQ(all.stopMessage, "Falsches Datum in Statistikdatei !");
        for (int p = 20; p <= 27; ++p) {
            if (!together[static_cast<std::size_t>(p)]) continue;
            const auto alone = Statistik_berechnen(recs, from, to, select({p}), log);
            const auto& a = all.params[static_cast<std::size_t>(p)];
            const auto& b = alone.params[static_cast<std::size_t>(p)];
            EXPECT_EQ(a.stat.Count, b.stat.Count) << p;
            EXPECT_EQ(a.stat.Sum, b.stat.Sum) << p;
            EXPECT_EQ(a.stat.Min, b.stat.Min) << p;
            EXPECT_EQ(a.stat.Max, b.stat.Max) << p;
            EXPECT_EQ(std::signbit(a.stat.Min), std::signbit(b.stat.Min)) << p;
            EXPECT_EQ(std::signbit(a.stat.Max), std::signbit(b.stat.Max)) << p;
            EXPECT_EQ(a.minDate, b.minDate) << p;
            EXPECT_EQ(a.maxDate, b.maxDate) << p;
            const auto& sa = all.series[static_cast<std::size_t>(p)];
            const auto& sb = alone.series[static_cast<std::size_t>(p)];
            ASSERT_EQ(sa.size(), sb.size());
            for (std::size_t d = 0; d < sa.size(); ++d)
                EXPECT_TRUE(sa[d] == sb[d] || (std::isnan(sa[d]) && std::isnan(sb[d]))) << p << " day " << d;
        }
    }
}

// Asked for with the figures, the percentiles are counted band by band while
// the series are fresh; they must be exactly those counted afterwards, also
// when the series are not kept (counted from a scratch band): bands of
// neighbouring and scattered parameters, ties on class bounds, equal values,
// missing and non-finite values, a parameter without values, an early stop.
TEST(PeriodStats, PercentilesWithTheFiguresEqualThoseCountedAfter) {
    const double from = encodeDate(2012, 1, 20);
    const double inf = std::numeric_limits<double>::infinity();
    auto recs = days(from, 61);
    for (int d = 0; d < 61; ++d)
        for (int p = 2; p <= 70; ++p) {
            const int r = (d * 11 + p * 7) % 29;
            recs[d][p] = p == 9 ? 4.25                                  // all equal
                         : p == 10 ? kMissing                           // no values
                         : r == 0 ? kMissing : r == 1 ? inf : r == 2 ? -inf : r == 3 ? std::nan("")
                                                                          : (r % (p % 6 + 2)) * 0.5 * p;  // ties
        }
    auto stopped = recs;
    stopped[45].setDate(2012, 4, 1);
    ParameterSelection all{};
    for (int p = 1; p <= 70; ++p) all[static_cast<std::size_t>(p)] = true;
    const struct {
        ParameterSelection selection;
        int classes;
        double upper;
    } cases[] = {
        {all, 30, 90},
        {all, 16, 85},
        {select({2, 5, 9, 10, 40, 41, 42, 43, 44, 69}), 7, 100},
        {select({3, 4}), 1, 50},
    };
    for (const auto* file : {&recs, &stopped})
        for (const auto& c : cases) {
            MessageLog log;
            const auto with = Statistik_berechnen(*file, from, from + 60, c.selection, log, PercentileRequest{c.classes, c.upper});
            const auto dropped = Statistik_berechnen(*file, from, from + 60, c.selection, log,
                                                     PercentileRequest{c.classes, c.upper}, DaySeries::drop);
            auto after = Statistik_berechnen(*file, from, from + 60, c.selection, log);
            EXPECT_FALSE(after.percentiles);
            computePercentiles(after, c.selection, c.classes, c.upper);
            EXPECT_EQ(with.stopMessage, after.stopMessage);
            EXPECT_EQ(with.percentiles, after.percentiles);
            for (int p = 1; p <= 70; ++p) {
                const auto& a = with.params[static_cast<std::size_t>(p)];
                const auto& b = after.params[static_cast<std::size_t>(p)];
                EXPECT_EQ(a.p50, b.p50) << p << " K " << c.classes;
                EXPECT_EQ(a.pUpper, b.pUpper) << p << " K " << c.classes;
                EXPECT_EQ(a.stat.Count, b.stat.Count) << p;
                EXPECT_EQ(a.stat.Sum, b.stat.Sum) << p;
                EXPECT_EQ(with.series[static_cast<std::size_t>(p)].size(), after.series[static_cast<std::size_t>(p)].size());
                const auto& d = dropped.params[static_cast<std::size_t>(p)];
                EXPECT_EQ(d.p50, b.p50) << p << " K " << c.classes;
                EXPECT_EQ(d.pUpper, b.pUpper) << p << " K " << c.classes;
                EXPECT_EQ(d.stat.Count, b.stat.Count) << p;
                EXPECT_EQ(d.stat.Sum, b.stat.Sum) << p;
                EXPECT_EQ(d.stat.Min, b.stat.Min) << p;
                EXPECT_EQ(d.stat.Max, b.stat.Max) << p;
                EXPECT_EQ(d.minDate, b.minDate) << p;
                EXPECT_EQ(d.maxDate, b.maxDate) << p;
                EXPECT_TRUE(dropped.series[static_cast<std::size_t>(p)].empty()) << p;
            }
            EXPECT_EQ(dropped.stopMessage, after.stopMessage);
            EXPECT_EQ(dropped.daysRead, after.daysRead);
            EXPECT_EQ(with.params[2].p50.has_value(), c.selection[2]);
            EXPECT_EQ(with.params[9].p50, c.selection[9] ? std::optional<double>(4.25) : std::nullopt);
            EXPECT_FALSE(with.params[10].p50);
        }
}

}  // namespace
}  // namespace orv
