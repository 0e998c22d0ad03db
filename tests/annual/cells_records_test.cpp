/*
 * Tests the annual report's building blocks without a server. It covers the value cells of report
 * columns, the effluent block, reading limits and settings from INI text, the moving-minimum
 * check, the byte layouts of the yearly records, and the rules for preparing a year and for when
 * it may be stored. The Columns helper builds an AnnualFixture, computes the year with
 * Jahr_berechnen, and hands the output to annualColumns. FakeServer stands in for the server: it
 * gives fixed answers, counts stores and records each call, so the tests can check which requests
 * were made and how the run closes after a failed store or upload.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include <unistd.h>

#include "annual/annual_cells.h"
#include "annual/annual_run.h"
#include "annual_fixture.h"
#include "core/ini.h"
#include "model/plant_model.h"
#include "model/role_indices.h"

namespace orv::testing {
namespace {

// Builds a report column definition with fixed titles and unit. Only the parameter index and the
// statistic kind (such as "Max", "Mit", "Anz", "Sum") vary between rows.
JparmRow row(int index, const char* kind) {
    JparmRow r;
    r.titles = {"A", "B", "C"};
    r.unit = "-";
    r.index = static_cast<std::uint16_t>(index);
    r.statistic = kind;
    return r;
}

// The members are declared in this order so that f exists before out is computed from it, and out
// exists before cols point into it.
struct Columns {
    AnnualFixture f;
    AnnualOutput out;
    std::vector<AnnualColumn> cols;
    explicit Columns(const std::vector<JparmRow>& rows, const AnnualStatRecord* previous = nullptr,
                     bool compat = false) {
        // The compatibility option has to be set before Jahr_berechnen runs, because the output is
        // computed only once.
        f.input.options.compatibility = compat;
        EvalIO io(EvalMode::BatchSingle, nullptr, nullptr, nullptr);
        out = Jahr_berechnen(f.input, io);
        cols = annualColumns(rows, {&out, &f.input.options, &f.catalogue, &f.settings.roles, kYear, previous});
    }
};

TEST(AnnualCells, ParameterWithoutValuesHasNoValueCells) {
    Columns c({row(kEmpty, "Max"), row(kEmpty, "Mit"), row(kEmpty, "Anz"), row(kEmpty, "Min")});
    // Positions 0, 1 and 3 are the Max, Mit and Min columns. The count column at position 2 is
    // checked separately, because it shows 0 for the year instead of no value.
    for (int i : {0, 1, 3}) {
        const AnnualColumn& col = c.cols[static_cast<std::size_t>(i)];
        ASSERT_EQ(col.months.size(), 12u);
        for (const AnnualCell& m : col.months) EXPECT_FALSE(m.value) << i;
        EXPECT_FALSE(col.year.value) << i;
        ASSERT_TRUE(col.previous.value) << i;  // the previous-year row shows 0, never "n.v."
        EXPECT_DOUBLE_EQ(*col.previous.value, 0);
        EXPECT_FALSE(col.difference.value) << i;
    }
    EXPECT_EQ(c.cols[2].year.value, 0.0);
    // A mean column on a parameter without values still carries two decimals for the year cell.
    EXPECT_EQ(c.cols[1].year.decimals, 2);
}

TEST(AnnualCells, YearMarksAndOverviewSlots) {
    // The meter rows check the first month's minimum and the last month's maximum, so the year row
    // takes the meter readings from the ends of the year.
    Columns c({row(kMeter, "Min"), row(kMeter, "Max"), row(183, "Sum"), row(184, "Mit"), row(185, "Mit"),
               row(kEff4, "Mit"), row(kQday, "Sum")});
    EXPECT_EQ(c.cols[0].year.value, 1200000.0);
    EXPECT_EQ(c.cols[1].year.value, 1236400.0);
    EXPECT_EQ(c.cols[0].months[0].value, 1200000.0);
    EXPECT_EQ(c.cols[1].months[11].value, 1236400.0);
    const AnnualColumn& ww = c.cols[2];
    EXPECT_EQ(ww.year.value, 365000.0);
    // In the wastewater sum column, the year cell carries "²" and each month cell carries "¹". The
    // mean of 184 carries "³" on its year.
    EXPECT_EQ(ww.year.mark, "²");
    EXPECT_EQ(ww.months[0].mark, "¹");
    EXPECT_EQ(c.cols[3].year.mark, "³");
    EXPECT_EQ(c.cols[4].months[2].decimals, 1);
    EXPECT_NEAR(*c.cols[4].months[2].value, 43.2, 1e-9);
    EXPECT_NEAR(*c.cols[4].year.value, 43.2, 1e-9);
    EXPECT_EQ(c.cols[5].year.value, 0.0);  // the negative efficiency mean shows 0
    // With no previous-year record, the difference in the kQday sum column equals the year value
    // itself.
    EXPECT_EQ(c.cols[6].year.value, 485000.0);
    EXPECT_EQ(c.cols[6].difference.value, 485000.0);
}

TEST(AnnualCells, PreviousYearAndDifference) {
    AnnualStatRecord prev;
    prev[kQday].Sum = 400000;
    prev[kQday].Count = 365;
    prev[kMeter].Count = 365;
    prev[kMeter].Max = 1200000;
    prev[183].Sum = 300000;
    Columns c({row(kQday, "Sum"), row(kMeter, "Max"), row(183, "Sum"), row(kEmpty, "Min")}, &prev);
    EXPECT_EQ(c.cols[0].previous.value, 400000.0);
    // Worked example: the 485000 year sum minus the previous 400000 gives 85000. Likewise, the
    // meter Max gives 1236400 − 1200000 = 36400, and the wastewater sum gives 365000 − 300000 =
    // 65000.
    EXPECT_EQ(c.cols[0].difference.value, 85000.0);
    EXPECT_EQ(c.cols[1].difference.value, 36400.0);
    EXPECT_EQ(c.cols[2].difference.value, 65000.0);
    EXPECT_EQ(c.cols[3].previous.value, 0.0);  // an empty previous Min (99999) shows 0
}

TEST(AnnualCells, AllRainMonthIsMarkedEstimated) {
    Columns c({row(183, "Sum")});
    AnnualFixture& f = c.f;
    // Sets kKey to 3 on all 31 days of July and rebuilds the input before computing the year
    // again. The July cell (months[6]) is then marked "*", while June keeps its usual "¹".
    for (int d = 1; d <= 31; ++d) f.set(7, d, kKey, 3);
    f.rebuild();
    EvalIO io(EvalMode::BatchSingle, nullptr, nullptr, nullptr);
    const AnnualOutput out = Jahr_berechnen(f.input, io);
    const auto cols = annualColumns({row(183, "Sum")}, {&out, &f.input.options, &f.catalogue, &f.settings.roles, kYear, nullptr});
    EXPECT_EQ(cols[0].months[6].mark, "*");
    EXPECT_EQ(cols[0].months[5].mark, "¹");
}

TEST(AnnualCells, EffluentBlock) {
    // No report rows are needed here; the Columns object only provides the computed year output
    // and the fixture.
    Columns c({});
    const EffluentBlock b = effluentBlock({&c.out, &c.f.input.options, &c.f.catalogue, &c.f.settings.roles, kYear, nullptr},
                                          {}, [](const std::string&) {});
    const EffluentColumn& bsb = b.columns[0];
    EXPECT_EQ(bsb.name, "BSB");
    EXPECT_EQ(bsb.mean, 19.0);
    EXPECT_EQ(bsb.permit, 20.0);
    EXPECT_EQ(bsb.permitExceed, 1);
    EXPECT_EQ(bsb.declared, 15.0);
    EXPECT_EQ(bsb.declaredExceed, 3);
    EXPECT_EQ(bsb.level, 3.0);
    EXPECT_FALSE(bsb.efficiency);  // no efficiency role 1
    const EffluentColumn& no3 = b.columns[3];
    EXPECT_FALSE(no3.permit);
    EXPECT_FALSE(no3.level);
    const EffluentColumn& nges = b.columns[5];
    // The column at position 5 has index 0, so it shows no mean.
    EXPECT_EQ(nges.index, 0);
    EXPECT_FALSE(nges.mean);
    EXPECT_EQ(nges.efficiency, 0.0);  // role 4's negative mean shows 0
    EXPECT_EQ(b.columns[2].permit, 4.0);  // NH4-N
    EXPECT_FALSE(b.incomplete);

    // An effluent role whose parameter the catalogue does not hold: the block says it may be incomplete.
    CatalogueView missing = c.f.catalogue;
    missing[c.f.settings.roles.MesAbl[1]].exists = false;
    EXPECT_TRUE(effluentBlock({&c.out, &c.f.input.options, &missing, &c.f.settings.roles, kYear, nullptr}, {},
                              [](const std::string&) {})
                    .incomplete);
}

// ---- Settings ----------------------------------------------------------------

TEST(AnnualLimits, ABadValueOnlyLosesItsOwnLimit) {
    // Only the unreadable "abc" is reported. "n.v." and an empty value leave the limit at 999
    // without a message, and both a decimal comma ("4,5") and a decimal point ("1.5") are read.
    const IniFile ini = IniFile::fromText(
        "[Jahresbericht]\r\nBescheidsgrenzwerte_1=abc\r\nBescheidsgrenzwerte_2=n.v.\r\nBescheidsgrenzwerte_3=\r\n"
        "Bescheidsgrenzwerte_4=4,5\r\nBescheidsgrenzwerte_5=1.5\r\nErklärte_Grenzwerte_1=15\r\n");
    MonthRoles roles;
    // Each of these role positions maps to one parameter index (36, 39, 42, 51, 154), so the
    // results below are checked per parameter.
    roles.MesAbl = {0, 36, 39, 42, 0, 0, 51, 154};
    LimitCounts l{};
    std::vector<std::string> said;
    readAnnualLimits(ini, roles, l, [&](const std::string& s) { said.push_back(s); });
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "Jahresbericht : Kann Bescheids/Erklärte Grenzwerte nicht lesen !\r\nBescheidsgrenzwerte_1 = abc");
    EXPECT_DOUBLE_EQ(l[36].permit, 999);
    EXPECT_DOUBLE_EQ(l[39].permit, 999);
    EXPECT_DOUBLE_EQ(l[154].permit, 999);
    EXPECT_DOUBLE_EQ(l[42].permit, 4.5);
    EXPECT_DOUBLE_EQ(l[51].permit, 1.5);
    EXPECT_DOUBLE_EQ(l[36].declared, 15);
    EXPECT_DOUBLE_EQ(l[39].declared, 999);
}

TEST(AnnualSettingsRead, UnusableIndicesCountAsNotSet) {
    const IniFile ini = IniFile::fromText(
        "[Jahresbericht]\r\nUeberZeit=0\r\nTempIndex=185\r\n[Fremdwassertabelle]\r\nZusatzindex_1=300\r\nZusatzindex_2=5\r\n");
    AnnualFixture f;
    RoleIndices roles;
    std::vector<std::string> logged;
    const AnnualSettings s = readAnnualSettings(ini, PlantSettings{}, roles, f.catalogue, [](const std::string&) {},
                                                [&](const std::string& t) { logged.push_back(t); });
    // The test expects ueberZeit to be set even though the INI gives UeberZeit=0.
    EXPECT_TRUE(s.exceed.ueberZeit);
    // Zusatzindex_1=300 is unusable: it ends up as -1 and produces exactly one log line.
    // Zusatzindex_2 resolves to kTemp.
    EXPECT_EQ(s.aux[1], -1);
    EXPECT_EQ(s.aux[2], kTemp);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], "Fremdwasserberechnung: Zusatzindex >1< nicht in Benutzung!");
}

TEST(AnnualOptionsCheck, MovingMinimumNeedsAnEstimatedQs) {
    ScriptedPrompter prompter;
    AnnualOptions o;
    o.movingMinimum = true;
    // With a nonzero estimated Qs, the moving minimum stays on. With 0 it is switched off and the
    // prompter receives exactly one message.
    EXPECT_TRUE(checkMovingMinimum(o, 365000, prompter));
    EXPECT_TRUE(o.movingMinimum);
    EXPECT_FALSE(checkMovingMinimum(o, 0, prompter));
    EXPECT_FALSE(o.movingMinimum);
    EXPECT_EQ(prompter.messages(),
              std::vector<std::string>{"Geschätzte Jahresschmutzwassermenge Qs muss noch eingestellt werden !\r\n"
                                       "Methode nach gleit. Minimum kann nicht durchgeführt werden."});
}

// ---- Records -----------------------------------------------------------------

TEST(AnnualRecords, JahrProtoLayout) {
    // Each of the 253 parameter statistics takes 44 bytes, so the statistics fill 11132 bytes.
    // After them come one byte for DryDaysWithInflow at 11132 and three doubles at 11133, 11141
    // and 11149, for 11157 bytes in all. Parameter n starts at 44·(n−1), with Min at offset 0, Max
    // at +10, Sum at +20 and Exceed as an int32 at +40. For example, the Max of parameter 5 sits
    // at 44·4+10 = 186.
    JahrProto p;
    p.stats[1].Min = 1.5;
    p.stats[5].Max = 7;
    p.stats[253].Exceed = 9;
    p.DryDaysWithInflow = 26;
    p.MonthInflowSum = 1234.5;
    p.MonthWastewater = 31000;
    p.MaxDryInflow = 1000;
    const auto bytes = encodeJahrProto(p);
    ASSERT_EQ(bytes.size(), 11157u);
    // The fields are packed without alignment, so each value is read with memcpy instead of
    // through a cast pointer.
    auto f64 = [&](std::size_t off) {
        double v;
        std::memcpy(&v, bytes.data() + off, 8);
        return v;
    };
    EXPECT_DOUBLE_EQ(f64(0), 1.5);
    EXPECT_DOUBLE_EQ(f64(44 * 4 + 10), 7);  // Max of parameter 5
    std::int32_t ex;
    std::memcpy(&ex, bytes.data() + 44 * 252 + 40, 4);
    EXPECT_EQ(ex, 9);
    EXPECT_EQ(bytes[11132], 26);
    EXPECT_DOUBLE_EQ(f64(11133), 1234.5);
    EXPECT_DOUBLE_EQ(f64(11141), 31000);
    EXPECT_DOUBLE_EQ(f64(11149), 1000);
    EXPECT_EQ(decodeJahrProto(bytes), p);
    // Decoding an input that is one byte short of the full record fails.
    EXPECT_FALSE(decodeJahrProto(std::span(bytes).first(11156)));
}

TEST(AnnualRecords, AnnualStatRecordRoundTrip) {
    AnnualStatRecord r;
    r[183].Sum = 365000;
    r[42].Count = 12;
    const auto bytes = encodeAnnualStatRecord(r);
    // The annual statistic record is just the 253 statistics, with no trailing fields. The Sum of
    // parameter 183 is at 44·182+20.
    ASSERT_EQ(bytes.size(), 11132u);
    double v;
    std::memcpy(&v, bytes.data() + 44 * 182 + 20, 8);
    EXPECT_DOUBLE_EQ(v, 365000);
    EXPECT_EQ(decodeAnnualStatRecord(bytes), r);
    EXPECT_FALSE(decodeAnnualStatRecord(std::span(bytes).first(100)));
    EXPECT_EQ(dabayAllStatName("@_ANL1", 2013), "DABAY_ALLSTAT_@_ANL1_2013.BDS");
}

// ---- Preparation and the store rule ----------------------------------------------

struct FakeServer : AnnualServer {
    bool storeOk = true;
    bool uploadOk = true;
    std::vector<std::string> uploaded;
    int stores = 0;
    std::map<int, std::vector<std::uint8_t>> years;
    std::array<OverviewFetch, 13> months{};
    int leseMonate = 0;
    std::vector<std::string> calls;
    AnnualFetch fetchAnnualStat(int year) override {
        calls.push_back("RJ " + std::to_string(year));
        AnnualFetch f;
        // A year without an entry in years returns an AnnualFetch whose record is left empty.
        if (years.count(year)) f.record = years[year];
        return f;
    }
    int collectYear(int, const std::string&, PeriodRecords&) override { calls.push_back("Lese_Monate"); return leseMonate; }
    OverviewFetch fetchMonthOverview(int m, int) override {
        calls.push_back("RM " + std::to_string(m));
        // months has 13 entries so it can be indexed by month number 1–12 directly; entry 0 is not
        // used.
        return months[static_cast<std::size_t>(m)];
    }
    bool storeAnnualStat(int, const std::vector<std::uint8_t>& r) override {
        ++stores;
        // A store succeeds only when storeOk is set and the record has exactly kAnnualStatSize
        // bytes.
        return storeOk && r.size() == kAnnualStatSize;
    }
    bool uploadFile(const std::string& name) override {
        uploaded.push_back(name);
        return uploadOk;
    }
};

TEST(Preparation, ExistingYearNeedsUpdateAndRights) {
    FakeServer server;
    server.years[2013] = encodeAnnualStatRecord(AnnualStatRecord{});
    for (auto& m : server.months) m.stored = true;
    struct Case {
        bool update;
        bool rights;
        bool allowed;
    };
    // Storing an existing year is allowed only when updateExisting is set and the rights callback
    // returns true. The rights callback is consulted only when an update is requested.
    for (const Case c : {Case{false, true, false}, Case{true, false, false}, Case{true, true, true}}) {
        EvalIO io(EvalMode::BatchSingle, nullptr, nullptr, nullptr);
        AnnualOptions o;
        o.updateExisting = c.update;
        int asked = 0;
        const AnnualPreparation p =
            Jahresbericht_vorbereiten(server, 2013, true, o, [&] { ++asked; return c.rights; }, "/tmp", io);
        EXPECT_TRUE(p.existing);
        // Only 2013 is present in years, so the previous-year record is never available.
        EXPECT_FALSE(p.previousAvailable);
        EXPECT_EQ(p.storeAllowed, c.allowed);
        EXPECT_EQ(asked, c.update ? 1 : 0);
        // The rights check shows its own refusal: the preparation does not repeat it.
        const auto& log = io.batchLog();
        EXPECT_EQ(std::count(log.begin(), log.end(), "Sie haben keine ausreichenden Rechte !"), 0);
        EXPECT_EQ(log.front(), "Vorjahres-Statistik ist noch nicht vorhanden !");
    }
    // Each of the three cases makes the same 15 recorded server calls, whether or not storing is
    // allowed.
    EXPECT_EQ(server.calls.size(), 3u * 15u);
}

TEST(Preparation, OnlyACompleteYearIsStored) {
    AnnualFixture f;
    EvalIO io(EvalMode::BatchSingle, nullptr, nullptr, nullptr);
    const AnnualOutput full = Jahr_berechnen(f.input, io);
    AnnualPreparation prep;
    for (auto& m : prep.months) m.stored = true;
    AnnualOptions o;
    EXPECT_EQ(notStorableReason(full, prep, o, kYear), "");
    prep.months[3].stored = false;
    // Month 3 is reported as missing. ignoreMissing then clears that reason, but a month marked
    // with an error still blocks storing.
    EXPECT_EQ(notStorableReason(full, prep, o, kYear), "Monatsbericht(e) 3, fehlt/fehlen.");
    o.ignoreMissing = true;
    EXPECT_EQ(notStorableReason(full, prep, o, kYear), "");
    prep.months[4].error = true;
    EXPECT_NE(notStorableReason(full, prep, o, kYear), "");
    prep.months[4].error = false;
    prep.leseMonate = -1;
    EXPECT_EQ(notStorableReason(full, prep, o, kYear), "die Berechnung wurde abgebrochen.");
    prep.leseMonate = 0;
    // A year evaluated only up to 15 May cannot be stored, and the reason names that date.
    f.input.lastDate = encodeDate(kYear, 5, 15);
    const AnnualOutput part = Jahr_berechnen(f.input, io);
    EXPECT_EQ(notStorableReason(part, prep, o, kYear), "das Jahr ist nur bis 15.5.2013 ausgewertet.");
    AnnualOutput failed = full;
    failed.monthError = true;
    failed.lastMonth = 3;
    // With lastMonth 3 and a month error, the reason names month 4, the month after the last one
    // that was evaluated.
    EXPECT_EQ(notStorableReason(failed, prep, o, kYear), "Monat 4 konnte nicht ausgewertet werden.");
}

// The closing of a run on a plant without files: a failed "WJ" and "WX" are
// reported, an aborted run leaves no DaBay file.
TEST(AnnualClosing, FailedStoreAndUploadAreReportedAndAnAbortWritesNothing) {
    // The directory name includes the process id, so parallel test processes do not share DaBay
    // files.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("orv-annual-close-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ScriptedPrompter prompter;
    ModelEnv env;
    env.prompter = &prompter;
    env.programDir = dir.string();
    PlantModel model(env);
    // With daBayAllStat enabled, the run writes the DaBay file and uploads it even when the server
    // store fails.
    model.settings().daBayAllStat = true;
    FakeServer server;
    for (auto& m : server.months) m.stored = true;
    server.storeOk = false;
    server.uploadOk = false;
    AnnualRunRequest req;
    req.year = 2013;
    req.printed = true;
    const AnnualRunOutcome r = runAnnualReport(model, server, req);
    auto said = [&](const AnnualRunOutcome& o, const std::string& t) {
        return std::find(o.log.begin(), o.log.end(), t) != o.log.end();
    };
    EXPECT_FALSE(r.out.abort);
    EXPECT_EQ(server.stores, 1);
    EXPECT_FALSE(r.stored);
    EXPECT_TRUE(said(r, "Jahresbericht 2013 konnte nicht gespeichert werden !"));
    const std::string dabay = "DABAY_ALLSTAT_@_ANL1_2013.BDS";
    EXPECT_TRUE(std::filesystem::exists(dir / dabay));
    // The DaBay file holds one JahrProto record for each of the 12 months.
    EXPECT_EQ(std::filesystem::file_size(dir / dabay), 12 * kJahrProtoSize);
    EXPECT_EQ(server.uploaded, std::vector<std::string>{dabay});
    EXPECT_TRUE(said(r, "DABAY_ALLSTAT_ konnte nicht zum Server übertragen werden !"));

    // A failed Lese_Monate aborts: nothing stored, the DaBay file of before stays.
    std::filesystem::resize_file(dir / dabay, 7);
    server.leseMonate = -1;
    const AnnualRunOutcome aborted = runAnnualReport(model, server, req);
    EXPECT_TRUE(aborted.out.abort);
    // The aborted run never reaches the store, so the count stays at the first run's single
    // attempt.
    EXPECT_EQ(server.stores, 1);
    EXPECT_TRUE(said(aborted, "Lese_Monate : Fehler = -1"));
    // Said once by the run, whichever step gave up; the windows do not repeat it.
    EXPECT_EQ(std::count(aborted.log.begin(), aborted.log.end(), "Kein Jahresbericht möglich !"), 1);
    EXPECT_TRUE(aborted.out.noReportSaid);
    EXPECT_TRUE(said(aborted, "Jahresbericht 2013 wird nicht gespeichert: die Berechnung wurde abgebrochen."));
    EXPECT_EQ(std::filesystem::file_size(dir / dabay), 7u);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace orv::testing
