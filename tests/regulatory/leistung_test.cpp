// Performance comparison: the period rules, the aggregation of month records
// by hand, the period record's extra groups, the row texts; and the whole
// chain against a real orventix-server with three stored demo months.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "core/bytes.h"
#include "core/files.h"
#include "core/numtext.h"
#include "core/text.h"
#include "model/role_indices.h"
#include "regulatory/leistung.h"
#include "regulatory/leistung_run.h"
#include "support/cli_run.h"
#include "support/test_server.h"
#include "support/wire_client.h"

namespace orv::testing {
namespace {

namespace fs = std::filesystem;

// Each case pairs a from/to period with the refusal text (empty when accepted) and the month count
// periodMonths yields. 3/2011–2/2012 is twelve months and passes, while 3/2011–3/2012 would be
// thirteen and gets the combined message. A from-month after the to-month in one year gets the
// month message, and a reversed or two-year span gets the year message. Every refused period
// yields zero months.
TEST(LeistungPeriod, AcceptsOneToTwelveConsecutiveMonths) {
    struct Case {
        LeistungPeriod p;
        std::string message;
        std::size_t months;
    };
    const Case cases[] = {
        {{3, 2011, 3, 2011}, "", 1},
        {{1, 2011, 12, 2011}, "", 12},
        {{3, 2011, 2, 2012}, "", 12},
        {{11, 2011, 1, 2012}, "", 3},
        {{3, 2011, 3, 2012}, "Der Zeitraum (Monat o. Jahr) sind falsch gewählt !", 0},
        {{5, 2011, 7, 2012}, "Der Zeitraum (Monat o. Jahr) sind falsch gewählt !", 0},
        {{5, 2011, 4, 2011}, "Der Zeitraum (Monat) ist falsch gewählt !", 0},
        {{1, 2012, 12, 2011}, "Der Zeitraum (Jahr) ist falsch gewählt !", 0},
        {{1, 2011, 1, 2013}, "Der Zeitraum (Jahr) ist falsch gewählt !", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.p.fromMonth) + "/" + std::to_string(c.p.fromYear) + " - " +
                     std::to_string(c.p.toMonth) + "/" + std::to_string(c.p.toYear));
        EXPECT_EQ(checkLeistungPeriod(c.p), c.message);
        EXPECT_EQ(periodMonths(c.p).size(), c.months);
    }
    // A period crossing the year end keeps calendar order, 11/2011, 12/2011, 1/2012, so the last
    // entry is January of the next year.
    const auto months = periodMonths({11, 2011, 1, 2012});
    EXPECT_EQ(months.back(), std::make_pair(1, 2012));
}

// One month's input to the aggregator: its month number, the binary overview record and the parsed
// text summary, passed together to add.
struct Month {
    int month;
    MonthOverviewRecord rec;
    MonthTextSummary text;
};

// Adds the months in the given order, then finishes with a fixed seven-value limit array and empty
// level tables; the lambda discards any text finish hands it. The record test reads 20 and 18 from
// this array as the BSB and N-Ges limits.
LeistungResult aggregate(const std::vector<Month>& months, LeistungChoices choices = {}) {
    LeistungAggregator agg(choices);
    for (const Month& m : months) agg.add(m.month, m.rec, m.text);
    return agg.finish({20, 90, 10, 0, 0, 2, 18}, LevelTableTexts{}, [](const std::string&) {});
}

TEST(LeistungAggregation, HandCheckedFigures) {
    // Six months of 100 000 m³: 600 000 m³ in half a year are 1 200 000 per year.
    std::vector<Month> half;
    for (int m = 1; m <= 6; ++m) {
        Month x{m, {}, {}};
        x.rec.totalInflow = 100000;
        half.push_back(x);
    }
    const LeistungResult h = aggregate(half);
    EXPECT_EQ(h.months, 6);
    EXPECT_DOUBLE_EQ(h.record.totalInflow, 1200000);
    // None of these months sets dryDays, so the result marks the period as having no dry days.
    EXPECT_TRUE(h.noDryDays);

    // 10 and 20 dry-weather values at 4000 and 5000 m³/d: 4666,7; a month whose
    // count is 32 does not take part.
    Month a{3, {}, {}}, b{4, {}, {}}, bad{5, {}, {}};
    a.rec.dryInflowCount = 10;
    a.rec.dryDailyMean = 4000;
    a.rec.dryDays = 10;
    a.rec.daysEvaluated = 31;
    b.rec.dryInflowCount = 20;
    b.rec.dryDailyMean = 5000;
    b.rec.dryDays = 20;
    b.rec.daysEvaluated = 30;
    // A count of 32 exceeds any month's length; the expected counts, days and mean below contain
    // only months 3 and 4.
    bad.rec.dryInflowCount = 32;
    bad.rec.dryDailyMean = 90000;
    bad.rec.dryDays = 32;
    const LeistungResult d = aggregate({a, b, bad});
    // The mean is weighted by each month's count: (10 × 4000 + 20 × 5000) / 30 = 4666,67.
    EXPECT_EQ(formatFigure(d.record.dryDailyMean, 1), "4666,7");
    EXPECT_EQ(d.record.dryInflowCount, 30);
    EXPECT_EQ(d.record.dryDays, 30);
    // Dry volume: (10 × 4000 + 20 × 5000) / 30 days × 365.
    EXPECT_NEAR(d.record.dryMonthVolume, 140000.0 / 30 * 365, 1e-6);
    // No month here sets totalInflow, so the yearly figure stays 0 whatever the scaling.
    EXPECT_DOUBLE_EQ(d.record.totalInflow, 0);
}

TEST(LeistungAggregation, NitrogenExceedancesOnlyInSummerAndLevels) {
    Month march{3, {}, {}}, june{6, {}, {}};
    for (Month* m : {&march, &june}) {
        m->rec.effCount = {4, 4, 4, 4, 4, 4, 4};
        m->rec.effExceed = {1, 1, 1, 1, 1, 1, 1};
        // Levels 2 (BSB 7 mg/l), 3 (CSB 60), 3 (NH4-N 5); NB 1 (P 0,4), 2 (N 10).
        m->rec.effMean = {7, 60, 5, 1, 0.1, 0.4, 10};
        m->rec.effMax = {9, 80, 6, 2, 0.2, 0.5, 12};
    }
    march.rec.effMax[2] = 50;  // an NH4-N maximum outside May..October does not count

    const LeistungResult r = aggregate({march, june});
    // BSB, CSB and P-Ges always; NH4-N, NO3-N, NO2-N and N-Ges only from June.
    EXPECT_EQ(r.record.effExceed, (std::array<std::int32_t, 7>{2, 2, 1, 1, 1, 2, 1}));
    EXPECT_EQ(r.record.effCount, (std::array<std::int32_t, 7>{8, 8, 4, 4, 4, 8, 4}));
    // March's NH4-N maximum of 50 is left out under the summer rule, so only June's 6 remains.
    EXPECT_DOUBLE_EQ(r.record.effMax[2], 6);
    EXPECT_EQ(r.levels, (std::array<std::uint8_t, 7>{2, 3, 3, 0, 0, 1, 2}));
    // 2,7 equals the mean of the SB levels 2, 3, 3, and 1,5 the mean of the NB levels 1 and 2.
    EXPECT_EQ(formatFigure(r.sbTotal, 1), "2,7");
    EXPECT_EQ(formatFigure(r.nbTotal, 1), "1,5");

    LeistungChoices all;
    all.nSummerOnly = false;
    // With nSummerOnly cleared, March's NH4-N exceedance counts too, giving 2.
    EXPECT_EQ(aggregate({march, june}, all).record.effExceed[2], 2);
}

TEST(LeistungAggregation, TextSummaryMeansAreWeightedByTheirCounts) {
    const std::string motxt =
        "Zulauf-Mittel_[mg/l]\t11\t200,00\t12\t500,00\t13\t30,00\t0\t0\t0\t0\t16\t8,00\t0\t0\r\n"
        "Abl.Vorklär.Mit_[mg/l]\t21\t150,00\t22\t350,00\t0\t0\t0\t0\t0\t0\t0\t0\t27\t40,00\r\n"
        "Ablauf-Mittel_[mg/l]\t31\t5,00\t32\t30,00\t33\t1,00\t0\t0\t0\t0\t36\t0,50\t37\t8,00\r\n"
        "Zulauf-Anzahl\t11\t4\t12\t8\t13\t4\t0\t0\t0\t0\t16\t4\t0\t0\r\n"
        "Abl.Vorklär.-Anz.\t21\t4\t22\t4\t0\t0\t0\t0\t0\t0\t0\t0\t27\t5\r\n"
        "Zulauf-Messungen\t30\r\n"
        "Strom_Gesamt/Bio\t40\t12000,50\t41\t8000,00\r\n";
    // Rows are a label followed by tab-separated index/value pairs with comma decimals; the UTF-8
    // literal is converted to CP1252 first, the encoding the parser is fed.
    const auto t = parseMonthTextSummary(utf8ToCp1252(motxt));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->inflowIndex[0], 11);
    EXPECT_DOUBLE_EQ(t->inflowMean[1], 500);
    EXPECT_EQ(t->bioCount[6], 5);
    EXPECT_EQ(t->inflowValues, 30);
    EXPECT_DOUBLE_EQ(t->energySum[0], 12000.5);
    // Text without the labelled rows yields no summary at all rather than an empty one.
    EXPECT_FALSE(parseMonthTextSummary("kein Textauszug"));

    // The second month differs only in the first inflow mean and its count, so any change in the
    // result comes from the weighting.
    MonthTextSummary second = *t;
    second.inflowMean[0] = 300;
    second.inflowCount[0] = 12;
    Month one{1, {}, *t}, two{2, {}, second};
    one.rec.dryInflowCount = two.rec.dryInflowCount = 10;
    one.rec.dryDailyMean = two.rec.dryDailyMean = 2000;
    const LeistungResult r = aggregate({one, two});
    // (4 × 200 + 12 × 300) / 16 = 4400 / 16 = 275, not the plain mean 250.
    EXPECT_DOUBLE_EQ(r.inflowMean[0], (4 * 200.0 + 12 * 300.0) / 16);
    EXPECT_EQ(r.inflowCount[0], 16);
    // N-Ges measured only behind the primary clarifier: those values stand for the inflow.
    EXPECT_EQ(r.inflowCount[6], 10);
    // Index 27 carries 40,00 behind the primary clarifier in both months, with a count of 5 each,
    // hence 10 values averaging 40.
    EXPECT_DOUBLE_EQ(r.inflowMean[6], 40);
    // The load multiplies the mean by the dry daily mean of 2000 m³/d and divides by 1000: 40 ×
    // 2000 / 1000 = 80.
    EXPECT_DOUBLE_EQ(r.inflowLoad[6], 40 * 2000 / 1000.0);
    // Both months carry the same first energy sum of 12000,50, so the total is 24001.
    EXPECT_DOUBLE_EQ(r.energyTotal, 24001);
}

TEST(LeistungRecord, ExtraGroupsSitInTheMonthlyRecordsGaps) {
    Month m{6, {}, {}};
    m.rec.effCount = {4, 4, 4, 0, 0, 4, 4};
    m.rec.effMean = {7, 60, 5, 0, 0, 0.4, 10};
    m.rec.dryDays = 12;
    LeistungChoices c;
    c.sampling = {2, 24, 0, 24, 24, 2, 0};
    const LeistungResult r = aggregate({m}, c);
    // The period record has a fixed size and places its extra groups at byte offsets the monthly
    // layout leaves free, so the monthly decoder still reads it.
    const std::vector<std::uint8_t> bytes = encodeLeistungRecord(r);
    ASSERT_EQ(bytes.size(), 11881u);
    // One sampling byte per parameter at 191..197, in the same order as c.sampling.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 191, bytes.begin() + 198),
              (std::vector<std::uint8_t>{2, 24, 0, 24, 24, 2, 0}));
    // Limits are doubles eight bytes apart from 338, so +24 is the fourth parameter and +48 the
    // seventh, taken from the finish array {20, 90, 10, 0, 0, 2, 18}.
    EXPECT_DOUBLE_EQ(loadF64(bytes.data() + 338), 20);      // BSB limit
    EXPECT_DOUBLE_EQ(loadF64(bytes.data() + 338 + 24), 0);  // NO3-N: not set
    EXPECT_DOUBLE_EQ(loadF64(bytes.data() + 338 + 48), 18);  // N-Ges limit
    // The seven level bytes start at 422, matching the levels the aggregation test derived from
    // the same means.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 422, bytes.begin() + 429),
              (std::vector<std::uint8_t>{2, 3, 3, 0, 0, 1, 2}));
    // The monthly fields read back with the monthly codec.
    const auto back = decodeMonthOverviewRecord(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->dryDays, 12);
    EXPECT_EQ(back->effCount[0], 4);
}

// A texts file holds lines "code@text@unit", and row looks a code up. The count replaces "xxx", so
// "Tageszufluss xxx" with 12 becomes "Tageszufluss 12". The first matching line wins, a unit "-"
// or no unit gives an empty unit, an unknown code or an empty or blank file gives its error text,
// and a malformed line only counts when it comes before the match.
TEST(LeistungTexts, LookupRules) {
    struct Case {
        std::string file, code, count, text, unit;
    };
    const Case cases[] = {
        {"a@Zufluss@l/s\r\nb1@Tageszufluss xxx@m³/d\r\n", "b1", "12", "Tageszufluss 12", "m³/d"},
        {"a@Erster@-\r\na@Zweiter@l/s\r\n", "a", "", "Erster", ""},
        {"a@Ohne Einheit\r\n", "a", "", "Ohne Einheit", ""},
        {"a@Zufluss@l/s\r\n", "zz", "", "Falscher Code !", ""},
        {"", "a", "", "Datei leer !", ""},
        {"  \r\n", "a", "", "Datei leer !", ""},
        {"@Kein Code@-\r\na@Zufluss@l/s\r\n", "a", "", "Ausdruck fehlerhaft !", ""},
        {"kein Trenner\r\na@Zufluss@l/s\r\n", "a", "", "Ausdruck fehlerhaft !", ""},
        {"a@Zufluss@l/s\r\nkein Trenner\r\n", "a", "", "Zufluss", "l/s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " / " + c.code);
        const RowText t = LeistungTexts(c.file).row(c.code, c.count);
        EXPECT_EQ(t.text, c.text);
        EXPECT_EQ(t.unit, c.unit);
    }
    // The shipped file knows every code the form asks for.
    const LeistungTexts shipped{std::string(defaultLeistungTexts())};
    for (const char* code : {"a",  "b1", "b2", "j1", "j2", "j1a", "j2a", "c", "d1", "d1a", "d2", "d3", "e",  "f",
                             "g2", "h",  "ht", "i",  "i1", "i2",  "k",   "l", "m",  "n",   "o",  "p",  "q",  "sb",
                             "zf", "zg", "zh", "zi"}) {
        // The count "7" only fills a placeholder; the check is that each code resolves to a
        // well-formed line.
        const RowText t = shipped.row(code, "7");
        EXPECT_NE(t.text, "Falscher Code !") << code;
        EXPECT_NE(t.text, "Ausdruck fehlerhaft !") << code;
    }
}

TEST(LeistungSources, RolesForceTheRadioGroups) {
    using namespace limits;
    struct Case {
        int zulBsb, bioBsb, bioNh4, bioNges, zulP, bioP;
        int bsb, n, p;  // expected groups (start: 1, 0, 1)
        std::vector<std::string> messages;
    };
    const std::string same = "Indizes für Zulauf / Ablauf-Vorklärung sind identisch. Keine Vorklärung vorhanden ?";
    const Case cases[] = {
        {11, 21, 23, 27, 16, 26, 1, 0, 1, {}},
        {11, 0, 23, 27, 16, 0, 0, 0, 0, {}},               // no primary clarifier values: inflow
        {0, 21, 0, 27, 0, 26, 1, 1, 1, {}},                // no NH4-N: Nges
        {21, 21, 23, 0, 16, 26, 1, 0, 1, {same}},          // the same index twice: primary clarifier
        {0, 0, 0, 0, 0, 0, 1, 0, 1,
         {"Index für BSB-Zulauf fehlt!", "Index für N-Ges/NH4-Zulauf fehlt!",
          "Index für Pges/Pges-Biol. Zulauf fehlt!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.zulBsb) + "/" + std::to_string(c.bioBsb));
        // Each case sets the inlet and primary-clarifier indices for slots 1, 3, 6 and 7, the
        // slots its fields name for BSB, NH4-N, P and N-Ges; a zero stands for an unset role.
        RoleIndices roles;
        roles.set(kMesZul, 1, c.zulBsb);
        roles.set(kMesZulBio, 1, c.bioBsb);
        roles.set(kMesZulBio, 3, c.bioNh4);
        roles.set(kMesZulBio, 7, c.bioNges);
        roles.set(kMesZul, 6, c.zulP);
        roles.set(kMesZulBio, 6, c.bioP);
        LeistungChoices choices;
        // pSource keeps its default, which the cases take to start at 1.
        choices.bsbSource = 1;
        choices.nitrogen = 0;
        // forceSources returns its messages and rewrites the three choices in place, so both are
        // compared.
        EXPECT_EQ(forceSources(roles, choices), c.messages);
        EXPECT_EQ(choices.bsbSource, c.bsb);
        EXPECT_EQ(choices.nitrogen, c.n);
        EXPECT_EQ(choices.pSource, c.p);
    }
}

// ---- The chain against a real server ---------------------------------------------

class DemoLeistung : public ::testing::Test {
protected:
    // Each run gets a working directory beside the server's data directory, named by the port, and
    // a password file that storeMonth hands the CLI.
    void SetUp() override {
        dir = fs::path(server.dataDir()).parent_path() / ("leistung-" + std::to_string(server.port()));
        fs::create_directories(dir);
        std::ofstream(dir / "pw.txt") << server.options().adminPassword << "\n";
    }
    void TearDown() override { fs::remove_all(dir); }
    CliRun cli(std::vector<std::string> args) { return runCliOn(server, dir.string(), std::move(args)); }
    // Stores the month report of 2011 for the given month through the CLI as administrator, which
    // the comparison needs before it can run.
    void storeMonth(int month) {
        const CliRun r = cli({"monatsbericht", std::to_string(month), "2011", "--speichern", "--benutzer",
                              server.options().adminName, "--passwort-datei", (dir / "pw.txt").string()});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // The date text is built as "01.0" plus the month, which fits the one-digit months the tests
    // use; a record that does not decode comes back as an empty one.
    MonthOverviewRecord storedRecord(int month) {
        WireClient wire(server.host(), server.port());
        const Frame f = wire.request("RM", "@_ANL1", "01.0" + std::to_string(month) + ".2011");
        EXPECT_EQ(f.header.name, "RM");
        return decodeMonthOverviewRecord(f.payload).value_or(MonthOverviewRecord{});
    }
    // JSON starts at the first '{' in stdout; without one the substring is empty, and the
    // non-throwing parse returns a discarded value that the EXPECT reports.
    static nlohmann::json parse(const CliRun& r) {
        const auto j = nlohmann::json::parse(r.out.substr(std::min(r.out.find('{'), r.out.size())), nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << r.out << r.err;
        return j;
    }

    // The months a test needs it stores itself.
    TestServer server{{.demo = true, .demoReports = false}};
    fs::path dir;
};

TEST_F(DemoLeistung, ThreeStoredMonthsAgreeWithTheirRecords) {
    for (int m = 3; m <= 5; ++m) storeMonth(m);
    std::array<MonthOverviewRecord, 3> rec;
    for (int m = 3; m <= 5; ++m) rec[std::size_t(m - 3)] = storedRecord(m);

    const fs::path pdf = dir / "leistung.pdf", csv = dir / "leistung.csv";
    const CliRun r = cli({"--json", "leistungsvergleich", "3", "2011", "5", "2011", "--probennahme", "BSB=2",
                          "--probennahme", "CSB=SP,Nges=2", "--pdf", pdf.string(), "--csv", csv.string()});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    const nlohmann::json j = parse(r);
    EXPECT_EQ(j["monate"], 3);
    int dryDays = 0, dryCount = 0;
    double total = 0, dryWeighted = 0, maxDaily = 0, foreign = 0, work = 0;
    // The expected figures are formed from the stored records themselves: dry means weighted by
    // their counts, sums, and the largest daily dry inflow.
    for (const auto& x : rec) {
        dryDays += x.dryDays;
        dryCount += x.dryInflowCount;
        dryWeighted += x.dryInflowCount * x.dryDailyMean;
        total += x.totalInflow;
        maxDaily = std::max(maxDaily, x.dryMaxDaily);
        foreign += x.foreignPerDay;
        work += x.workWeekInflow;
    }
    ASSERT_GT(dryCount, 0);
    EXPECT_EQ(j["tw_tage"], dryDays);
    EXPECT_NEAR(j["tw_zulauf_mittel"].get<double>(), dryWeighted / dryCount, 1e-6);
    // Three months are scaled to a year by a factor of 4 (12 / 3).
    EXPECT_NEAR(j["zulauf_jahr"].get<double>(), total * 4, 1e-6);
    EXPECT_DOUBLE_EQ(j["tw_zulauf_max_tag"].get<double>(), maxDaily);
    EXPECT_NEAR(j["fremdwasser_prozent"].get<double>(), foreign / work * 100, 1e-9);
    // BSB effluent of all three months; NH4-N only of May (N rule).
    EXPECT_EQ(j["ablauf"][0]["anzahl"], rec[0].effCount[0] + rec[1].effCount[0] + rec[2].effCount[0]);
    EXPECT_EQ(j["ablauf"][2]["anzahl"], rec[2].effCount[2]);
    EXPECT_EQ(j["bericht"]["tabellen"]["T_Ablauf_1"].size(), 7u);
    // A row lists its own table's fields, not those an earlier table left behind.
    EXPECT_FALSE(j["bericht"]["tabellen"]["T_Zulauf_3"][0].contains("Zulauf_1_Text"));
    EXPECT_EQ(j["bericht"]["variablen"]["Zeitraum"], "Zeitraum : März  2011 bis Mai  2011");

    // The period record: 11881 bytes, sampling types and levels in their gaps.
    const fs::path record = dir / "ORVENTIX_EXPORT" / "LEISTUNG32.BDV";
    const FileContents bytes = readWholeFile(record.string());
    ASSERT_EQ(bytes.bytes.size(), 11881u);
    const auto u8 = [&](std::size_t at) { return int(static_cast<unsigned char>(bytes.bytes[at])); };
    // Bytes 191, 192 and 197 follow the --probennahme choices for BSB, CSB and Nges; 193 holds 24
    // for a parameter no option named.
    EXPECT_EQ((std::vector<int>{u8(191), u8(192), u8(193), u8(197)}), (std::vector<int>{2, 0, 24, 2}));
    // The SB level bytes begin at 422 and the NB ones at 427, mirroring the JSON level arrays.
    EXPECT_EQ(u8(422), j["sb_stufen"][0].get<int>());
    EXPECT_EQ(u8(424), j["sb_stufen"][2].get<int>());
    EXPECT_EQ(u8(427), j["nb_stufen"][0].get<int>());
    EXPECT_EQ(u8(428), j["nb_stufen"][1].get<int>());
    const auto back = decodeMonthOverviewRecord(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.bytes.data()), bytes.bytes.size()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->dryDays, dryDays);

    // pdftotext extracts the printout's text; an unresolved row text would appear as "Falscher
    // Code".
    const std::string text = shellOutput("pdftotext -layout '" + pdf.string() + "' -");
    EXPECT_NE(text.find("Leistungsvergleich KA-Nachbarschaften"), std::string::npos);
    EXPECT_NE(text.find("Fremdwasseranteil"), std::string::npos);
    EXPECT_EQ(text.find("Falscher Code"), std::string::npos);
    const std::string table = cp1252ToUtf8(readWholeFile(csv.string()).bytes);
    EXPECT_NE(table.find("T_Abbau"), std::string::npos);
    EXPECT_NE(table.find("Abbaugrad BSB5"), std::string::npos);

    // LEISTXT.BDV was shipped into the export directory; an edited text is printed.
    const fs::path texts = dir / "ORVENTIX_EXPORT" / "LEISTXT.BDV";
    ASSERT_TRUE(fs::exists(texts));
    std::string file = cp1252ToUtf8(readWholeFile(texts.string()).bytes);
    const std::size_t at = file.find("c@Fremdwasseranteil@");
    ASSERT_NE(at, std::string::npos);
    // The 20 replaced characters are exactly "c@Fremdwasseranteil@", so the rest of that line, the
    // unit included, stays intact.
    file.replace(at, 20, "c@Fremdwasser in Prozent@");
    // The file is written back in CP1252, the encoding it was read in, so the next run picks up
    // the edited text.
    std::ofstream(texts, std::ios::binary) << utf8ToCp1252(file);
    const CliRun again = cli({"--json", "leistungsvergleich", "3", "2011", "5", "2011", "--n-ganzjahr"});
    ASSERT_EQ(again.status, 0) << again.err;
    const nlohmann::json k = parse(again);
    EXPECT_EQ(k["bericht"]["variablen"]["c-txt"], "Fremdwasser in Prozent");
    // With --n-ganzjahr, NH4-N counts of all three months are summed instead of May's alone.
    EXPECT_EQ(k["ablauf"][2]["anzahl"], rec[0].effCount[2] + rec[1].effCount[2] + rec[2].effCount[2]);
}

TEST_F(DemoLeistung, RefusedPeriodsAndMissingMonths) {
    // Only March is stored, so a period including April must fail for its missing month report.
    storeMonth(3);
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"leistungsvergleich", "3", "2011", "3", "2012"}, "Der Zeitraum (Monat o. Jahr) sind falsch gewählt !"},
        {{"leistungsvergleich", "3", "2011", "4", "2011"},
         "Der Monatsbericht für April ist nicht vorhanden !\nBitte erstellen Sie zuerst den Monatsbericht."},
        {{"leistungsvergleich", "3", "2011", "3", "2011", "--probennahme", "BSB=12"}, "Probennahme erwartet"},
        {{"leistungsvergleich", "3", "2011", "3", "2011", "--bsb", "ablauf"}, "--bsb erwartet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const CliRun r = cli(c.args);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // No refused run may leave a period record behind.
    EXPECT_FALSE(fs::exists(dir / "ORVENTIX_EXPORT" / "LEISTUNG32.BDV"));

    // A month record without its text summary (the server's copy emptied) stops the run as well.
    std::ofstream(dir / "MOTXT_3_2011.txt", std::ios::trunc).close();
    std::string out;
    ASSERT_EQ(server.admin("datei", {"1", (dir / "MOTXT_3_2011.txt").string()}, &out), 0) << out;
    const CliRun r = cli({"leistungsvergleich", "3", "2011", "3", "2011"});
    EXPECT_NE(r.status, 0);
    // A missing text summary yields the message about the extended month report, distinct from the
    // one for a missing month record.
    EXPECT_NE(r.err.find("Der ERWEITERTE Monatsbericht für März ist nicht vorhanden !"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace orv::testing
