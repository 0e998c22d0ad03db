/*
 * Tests the month cache, the data-range query, the day reply buffers and the internal-variable
 * table against the fixture server of PlantFixture. Month files are put in the server's plant
 * directory and fetched with "RX" into the program directory under a server- and plant-qualified
 * name. A fetched file is fetched again only once it is older than refreshMinutes, as measured by
 * an injected FakeClock. Lese_Monate joins the months into one period file. Failures are judged by
 * what is logged or shown and by what the target file holds afterwards.
 */
#include <gtest/gtest.h>

#include "core/bytes.h"
#include "core/clock.h"
#include "model/day_buffers.h"
#include "model/intvars.h"
#include "model/month_cache.h"
#include "model/monthfile.h"
#include "plant_fixture.h"

namespace orv::testing {
namespace {

// Puts a month of day records for `plant` on the fixture server.
void putMonth(PlantFixture& f, int month, int year, int days = -1) {
    std::vector<DayRecord> recs;
    // A negative days means the real length of the month; other values let a test write a short or
    // overlong month, as the 32-day case below does.
    const int n = days < 0 ? Tage_im_Monat(month, year) : days;
    for (int d = 1; d <= n; ++d) {
        DayRecord r;
        // Days past the 28th are clamped to 28 so even an overlong month gets valid dates; element
        // 1 carries the month number, marking each record's source.
        r.setDate(year, month, std::min(d, 28));
        r[1] = month;
        recs.push_back(r);
    }
    writeDayRecordFile(f.server.plantDir("@_ANL1") / ("DATA_" + std::to_string(month) + "_" + std::to_string(year) + ".zzz"), recs);
}

// Installs the fake clock for the lifetime of the guard and unsets it with nullptr on destruction,
// so no later test reads this clock.
struct ClockGuard {
    FakeClock clock;
    ClockGuard() { setClock(&clock); }
    ~ClockGuard() { setClock(nullptr); }
};

TEST(MonthCache, RefreshAge) {
    PlantFixture f;
    ClockGuard cg;
    putMonth(f, 3, 2015);
    // With refreshMinutes 0 any age leads to a fetch; with 5 minutes a file 60 seconds old is
    // reused, but one 301 seconds old, past the 300-second limit, is fetched again.
    const struct { int minutes; double ageSeconds; bool fetched; } cases[] = {
        {0, 1, true}, {5, 60, false}, {5, 301, true},
    };
    for (const auto& c : cases) {
        MonthCache cache(f.model.env(), "@_ANL1");
        f.model.env().refreshMinutes = c.minutes;
        ASSERT_EQ(cache.Hole_Monatsdatei(3, 2015), 0);
        const auto modified = fileModifiedDate(f.model.env().path(cache.requestedName()));
        ASSERT_TRUE(modified);
        // The clock is placed at the fetched file's modification time plus the case's age, so the
        // second call decides on that age alone.
        cg.clock.set(*modified);
        cg.clock.advanceSeconds(c.ageSeconds);
        // Comparing the RX count before and after the second call tells whether it fetched.
        const int before = f.server.count("RX");
        EXPECT_EQ(cache.Hole_Monatsdatei(3, 2015), 0);
        EXPECT_EQ(f.server.count("RX") > before, c.fetched) << c.minutes << " " << c.ageSeconds;
    }
    // A cache that has fetched nothing has an empty requested name.
    EXPECT_EQ(MonthCache(f.model.env(), "@_ANL1").requestedName(), "");
    f.server.failing.insert("RX");
    MonthCache cache(f.model.env(), "@_ANL1");
    // With RX timing out the fetch returns -1, and the log names the local file as server, plant,
    // then month and year.
    EXPECT_EQ(cache.Hole_Monatsdatei(3, 2015), -1);
    EXPECT_TRUE(f.logged("Netzwerkfehler beim Lesen der Monatsdaten : localhost_@_ANL1_DATA_3_2015.zzz"));
}

TEST(MonthCache, LeseMonateConcatenatesMonthsInOrder) {
    // The end date may be the first day of the last wanted month or any later day of it:
    // the month that holds the end date is the last one fetched, never the one after it.
    for (const double end : {encodeDate(2015, 2, 1), encodeDate(2015, 2, 28)}) {
        SCOPED_TRACE(formatDate(end));
        PlantFixture f;
        for (auto [m, y] : {std::pair{11, 2014}, {12, 2014}, {1, 2015}, {2, 2015}, {3, 2015}}) putMonth(f, m, y);
        MonthCache cache(f.model.env(), "@_ANL1");
        const std::string target = f.model.env().path("STATDAT.ZZZ");
        // A longer copy of an earlier period is written over: nothing of it may remain.
        ASSERT_TRUE(writeDayRecordFile(target, std::vector<DayRecord>(400)));
        // A known range spanning the whole period, so no month is skipped as lying outside the
        // data.
        DataRange range{encodeDate(2010, 1, 1), encodeDate(2015, 12, 31), 0, true};
        const auto fetches = f.server.count("RX");
        ASSERT_EQ(cache.Lese_Monate(target, end, encodeDate(2014, 11, 15), range), 0);
        // Start 15 November 2014 and end in February 2015 span four months, November through
        // February; March is on the server but never fetched.
        EXPECT_EQ(f.server.count("RX") - fetches, 4);
        const RecordFile all = readDayRecordFile(target);
        // Whole months, 30 + 31 + 31 + 28: the start day inside November does not trim it, and
        // none of the 400 earlier records remain.
        ASSERT_EQ(all.records.size(), 30u + 31 + 31 + 28);
        // Index 30 is the first December record and index 61 the first of January 2015.
        EXPECT_EQ(all.records.front().date()->month, 11);
        EXPECT_EQ(all.records[30].date()->month, 12);
        EXPECT_EQ(all.records[61].date()->year, 2015);
        EXPECT_EQ(all.records.back().date()->month, 2);
    }
}

// The records handed back are the period file's, each month's piece its month
// file: for a month just fetched (taken from the reply) as for one still fresh
// in the cache (read from the file). A month before the data has no piece.
TEST(MonthCache, LeseMonateHandsBackWhatItWrote) {
    // Refresh 0 fetches every month again on each round, 60 lets the second round read the months
    // from the cache files, so both sources of the handed-back pieces are covered.
    for (const int refreshMinutes : {0, 60}) {
        SCOPED_TRACE(refreshMinutes);
        PlantFixture f;
        for (auto [m, y] : {std::pair{1, 2015}, {2, 2015}}) putMonth(f, m, y);
        f.model.env().refreshMinutes = refreshMinutes;
        MonthCache cache(f.model.env(), "@_ANL1");
        const std::string target = f.model.env().path("STATDAT.ZZZ");
        const DataRange range{encodeDate(2015, 1, 1), encodeDate(2015, 12, 31), 0, true};
        PeriodRecords kept;
        for (int round = 0; round < 2; ++round)  // the second round finds the months in the cache
            ASSERT_EQ(cache.Lese_Monate(target, encodeDate(2015, 2, 1), encodeDate(2014, 12, 1), range, &kept), 0);
        ASSERT_TRUE(kept.complete);
        EXPECT_EQ(kept.records, readDayRecordFile(target).records);
        // December 2014 to February 2015 gives three months; December lies before the range's
        // first date, so it is listed but not present.
        ASSERT_EQ(kept.months.size(), 3u);
        EXPECT_FALSE(kept.months[0].present);
        for (std::size_t i = 1; i < 3; ++i) {
            const PeriodRecords::Month& m = kept.months[i];
            ASSERT_TRUE(m.present);
            const RecordFile file = readMonthFile(f.model.env().path(monthFileName("localhost", "@_ANL1", m.month, m.year)));
            // Each present month's slice first..first+count of the kept records must equal its
            // cached month file exactly.
            const std::vector<DayRecord> piece(kept.records.begin() + static_cast<std::ptrdiff_t>(m.first),
                                              kept.records.begin() + static_cast<std::ptrdiff_t>(m.first + m.count));
            EXPECT_EQ(piece, file.records) << m.month;
        }
        // A failed run hands back nothing that counts.
        f.server.failing.insert("RX");
        // kept still holds the previous successful result, so complete turning false shows that a
        // failed run resets it.
        EXPECT_EQ(cache.Lese_Monate(target, encodeDate(2015, 2, 1), encodeDate(2014, 12, 1), range, &kept), -1);
        EXPECT_FALSE(kept.complete);
    }
}

TEST(MonthCache, LeseMonateFailsOnAHoleInsideTheDataRange) {
    const DataRange inside{encodeDate(2010, 1, 1), encodeDate(2015, 12, 31), 0, true};
    const DataRange fromJanuary{encodeDate(2015, 1, 1), encodeDate(2015, 12, 31), 0, true};
    // Each case breaks December 2014 on the server in its own way. A records value of 30 means
    // only November reached the target before the failure; 59 means January and February (31 +
    // 28).
    const struct {
        const char* what;
        std::function<void(PlantFixture&)> breakIt;
        DataRange range;
        int result;
        std::size_t records;  // in the target afterwards
    } cases[] = {
        {"fetch fails", [](PlantFixture& f) { f.server.failing.insert("localhost_@_ANL1_DATA_12_2014.zzz"); },
         inside, -1, 30},
        {"month missing", [](PlantFixture& f) { std::filesystem::remove(f.server.plantDir("@_ANL1") / "DATA_12_2014.zzz"); },
         inside, -1, 30},
        {"missing before the data", [](PlantFixture& f) {
             // With both November and December gone, the hole lies entirely before January 2015,
             // the first date of fromJanuary, so it counts as no error.
             std::filesystem::remove(f.server.plantDir("@_ANL1") / "DATA_11_2014.zzz");
             std::filesystem::remove(f.server.plantDir("@_ANL1") / "DATA_12_2014.zzz");
         }, fromJanuary, 0, 59},
        {"half a record", [](PlantFixture& f) { f.put("@_ANL1", "DATA_12_2014.zzz", std::string(3000, '\0')); },
         inside, -1, 30},
        {"32 days", [](PlantFixture& f) { putMonth(f, 12, 2014, 32); }, inside, -1, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlantFixture f;
        for (auto [m, y] : {std::pair{11, 2014}, {12, 2014}, {1, 2015}, {2, 2015}}) putMonth(f, m, y);
        c.breakIt(f);
        MonthCache cache(f.model.env(), "@_ANL1");
        const std::string target = f.model.env().path("STATDAT.ZZZ");
        ASSERT_TRUE(writeDayRecordFile(target, std::vector<DayRecord>(400)));  // an earlier, longer period
        EXPECT_EQ(cache.Lese_Monate(target, encodeDate(2015, 2, 1), encodeDate(2014, 11, 15), c.range), c.result);
        // Even on failure the earlier 400-record file is overwritten: the target holds only what
        // was written before the broken month.
        EXPECT_EQ(readDayRecordFile(target).records.size(), c.records);
        if (c.result != 0) {
            // Each failing case names the broken month, December 2014, in the message shown to the
            // user.
            EXPECT_TRUE(f.shown("Fehler beim Lesen der Monatsdaten von Dezember 2014"));
        }
    }
}

TEST(MonthCache, DataRange) {
    PlantFixture f;
    DataRange range;
    // The DI payload is two f64 dates, a byte and an i32 record count. 2010 has 365 days, so 364
    // does not match last − first + 1 and is reported, yet the dates are still taken.
    const struct { double first, last; int count; bool consistent; } cases[] = {
        {encodeDate(2010, 1, 1), encodeDate(2010, 12, 31), 365, true},
        {encodeDate(2010, 1, 1), encodeDate(2010, 12, 31), 364, false},
    };
    for (const auto& c : cases) {
        ByteWriter w;
        w.f64(c.first);
        w.f64(c.last);
        w.u8(0);
        w.i32(c.count);
        f.server.dataInfo["@_ANL1"] = w.take();
        f.prompter.asked.clear();
        EXPECT_EQ(Aktualisiere_DATA(f.model.env(), "@_ANL1", range), c.consistent);
        EXPECT_EQ(f.shown("Satzzahl passt nicht zum Datum !"), !c.consistent);
        EXPECT_EQ(range.lastDate, c.last);
    }
    f.server.failing.insert("DI");
    // When DI fails the call returns false and range keeps its previous values, here the count 364
    // from the last case.
    EXPECT_FALSE(Aktualisiere_DATA(f.model.env(), "@_ANL1", range));
    EXPECT_TRUE(f.shown("Netzwerkfehler !"));
    EXPECT_EQ(range.recordCount, 364);  // the old range stays
}

TEST(DayBuffers, RepliesAndDates) {
    DayBuffers b;
    DayRecord day;
    day.setDate(2012, 7, 3);
    day[5] = 12.5;
    b.previous[5] = 11;
    ASSERT_TRUE(b.takeDayReply(day.encode(), "0"));
    // Status "0" resets the previous-day buffer to missing, overwriting the 11 set above.
    EXPECT_TRUE(isMissing(b.previous[5]));  // status 0: no previous day
    EXPECT_EQ(b.showReceived(), "03. Juli 2012");
    EXPECT_TRUE(b.takePreviousReply(day.encode()));
    ASSERT_TRUE(b.takeDayReply(day.encode(), "3"));
    // After takePreviousReply, status "3" keeps the previous day that reply delivered.
    EXPECT_EQ(b.previous[5], 12.5);
    // A reply of the wrong size is refused.
    EXPECT_FALSE(b.takeDayReply(std::vector<std::uint8_t>(2023), "1"));
    b.received.setDate(2015, 2, 30);
    // 30 February is no date, so there is nothing to show and prepareSave refuses.
    EXPECT_FALSE(b.showReceived());
    EXPECT_FALSE(b.prepareSave());
}

TEST(InternalVariables, GridIsValidatedBeforeAnythingIsWritten) {
    // Row 0 is unused; each row holds name, unit, index and decimals, and the index column is
    // 1-based, so index 2 lands in table[1].
    TextTable grid(kIntVarRows + 1, std::vector<std::string>(kIntVarColumns));
    grid[1] = {"Anzahl BSB", "Stk", "2", "0"};
    grid[2] = {std::string(35, 'N'), "Kubikmeter", "1", "2"};
    grid[3] = {"Später", "m³", "1", "3"};  // same index: the later row wins
    IntVarTable table;
    table[40].name = "bleibt";

    auto bad = grid;
    bad[50] = {"Falsch", "", "150", "1"};
    IntVarTable untouched = table;
    // Index 150 lies outside 1..100, so the whole grid is refused, the bad row is reported and no
    // table entry changes.
    const IntVarGridResult refused = storeIntVarGrid(bad, true, untouched);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.message, "Die Indexnummern sind fehlerhaft (1..100 erlaubt) !");
    EXPECT_EQ(refused.invalidRows, std::vector<int>{50});
    EXPECT_EQ(untouched, table);

    // With "Initialisieren" empty index cells take their row number and 1 decimal.
    const IntVarGridResult ok = storeIntVarGrid(grid, true, table);
    ASSERT_TRUE(ok.ok);
    EXPECT_EQ(table[1].name, "Anzahl BSB");
    EXPECT_EQ(table[0].name, "Später");
    EXPECT_EQ(table[0].decimals, 3);
    // Initialising also fills the grid itself: row 4 gets index 4 and 1 decimal.
    EXPECT_EQ(grid[4][kIntVarIndex], "4");
    EXPECT_EQ(grid[4][kIntVarDecimals], "1");
    EXPECT_EQ(table[40].name, "");  // row 41 initialised it
    grid[3][kIntVarIndex] = "3";
    // Without initialising, and with row 3 moved to index 3, row 2 alone fills table[0]. Its
    // 35-character name is cut to 30 and its unit "Kubikmeter" to 5 characters.
    ASSERT_TRUE(storeIntVarGrid(grid, false, table).ok);
    EXPECT_EQ(table[0].name, std::string(30, 'N'));
    EXPECT_EQ(table[0].unit, "Kubik");
}

TEST(InternalVariables, DefinitionsAreSavedSentAndValuesWritten) {
    PlantFixture f;
    // The program plant's directory must exist, or the fixture server answers "NO" to the
    // definitions upload.
    std::filesystem::create_directories(f.server.plantDir("@_ANL0"));
    TextTable grid(kIntVarRows + 1, std::vector<std::string>(kIntVarColumns));
    grid[1] = {"Zulauf", "m³", "1", "0"};
    IntVarTable table;
    ASSERT_TRUE(saveIntVarDefinitions(f.model.env(), grid, true, table));
    // Saving keeps the definitions file in the program directory and sends it to the server; both
    // copies must match byte for byte.
    EXPECT_EQ(readBytes(f.server.plantDir("@_ANL0") / "ORVENTIX_VARIABLE.BDV"),
              readBytes(f.programDir / "ORVENTIX_VARIABLE.BDV"));
    TextTable loaded;
    IntVarTable loadedTable;
    ASSERT_TRUE(loadIntVarDefinitions(f.model.env(), loaded, loadedTable));
    EXPECT_EQ(loadedTable[0].name, "Zulauf");
    // Rows filled only by initialisation load back with 1 decimal.
    EXPECT_EQ(loadedTable[99].decimals, 1);
    table[0].value = 1234.5;
    ASSERT_TRUE(writeIntVarValues(f.model.env(), "@_ANL1", 3, 2015, table));
    EXPECT_EQ(std::filesystem::file_size(f.programDir / "IntVarDat_@_ANL1_3_2015.BDS"), 4600u);

    // Index 0 is below the allowed 1..100, so saving fails and the index message is shown.
    grid[9][kIntVarIndex] = "0";
    EXPECT_FALSE(saveIntVarDefinitions(f.model.env(), grid, false, table));
    EXPECT_TRUE(f.shown("Die Indexnummern sind fehlerhaft (1..100 erlaubt) !"));
}

}  // namespace
}  // namespace orv::testing
