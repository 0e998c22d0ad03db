/*
 * Tests loading a plant's catalogue through Init_Names_und_Groups and Anlage_wechseln on a
 * PlantFixture, and the helpers that read a plant's side files. A load reads the parameter
 * records, the group names and LIMITS.INI, then builds slots, groups and the display order. Every
 * failing case must return its status, show its message and leave the catalogue empty. The
 * remaining tests cover cutting names to maxName, text aliases from an INI section, the selective
 * display list, report and graph selection files, the annual-report file and the number-to-text
 * form.
 */
#include <gtest/gtest.h>

#include "model/annual_rows.h"
#include "model/catalogue_builder.h"
#include "model/value_text.h"
#include "plant_fixture.h"

namespace orv::testing {
namespace {

using namespace catalogue_status;

// A good load of the fixture's plant gives 7 slots plus one annual-report entry. One slot is in
// group 0 and is not shown, which leaves 6 in the display order.
TEST(CatalogueLoad, BuildsTablesGroupsAndDisplayOrder) {
    PlantFixture f;
    ASSERT_EQ(f.model.Init_Names_und_Groups(), kOk);
    const Catalogue& c = f.model.catalogue();
    EXPECT_TRUE(f.model.canEdit());
    EXPECT_EQ(c.slotCount(), 7);
    EXPECT_EQ(c.annualEntries(), 1);
    EXPECT_FALSE(c.exists(185));
    EXPECT_EQ(c.groupZeroCount(), 1);
    EXPECT_EQ(c.shownValues(), 6);
    // Groups 1..3 in order, members in file order; group 0 not shown.
    EXPECT_EQ(c.displayOrder(), (std::vector<int>{1, 5, 7, 34, 12, 9}));
    // Group 3 has no name line, group 4 is above the highest group used.
    ASSERT_EQ(c.groupList().size(), 2u);
    // Group names keep their trailing blanks. Group 3 gets -1 from Such_LGrInd.
    EXPECT_EQ(c.groupList()[0].name, "Allgemein        ");
    EXPECT_EQ(c.groupList()[1].name, "Zulauf und Ablauf");
    EXPECT_EQ(c.Such_LGrInd(2), 1);
    EXPECT_EQ(c.Such_Linx(2), 2);
    EXPECT_EQ(c.Such_LGrInd(3), -1);

    // Names come back padded to 30 characters and units to 4; formulas come back with their $
    // marks as stored.
    const struct { int index; const char* name; const char* unit; const char* formula; } cases[] = {
        {1, "Wetter                        ", "    ", ""},
        {5, "Temperatur Zulauf             ", "°C  ", ""},
        {7, "Zulauf Differenz              ", "m³  ", "$FD7-X*12,5$"},
        {34, "BSB Zulauf                    ", "mg/l", "$FV34*-999,0|0,5:1/0$"},
        {9, "Ein sehr langer Parametername ", "mg/l", ""},
        {12, "Schlamm                       ", "t   ", "$FS12$"},
    };
    for (const auto& e : cases) {
        EXPECT_EQ(c.name(e.index), e.name) << e.index;
        EXPECT_EQ(c.unit(e.index), e.unit) << e.index;
        EXPECT_EQ(c.formula(e.index), e.formula) << e.index;
    }
    // Index 1 is marked as an alias and index 5 as an automatic value; rawFormula of 7 is expected
    // as d7-x, which differs from its formula text.
    EXPECT_TRUE(c.index(1).alias);
    EXPECT_FALSE(c.index(5).alias);
    EXPECT_TRUE(c.index(5).autoValue);
    EXPECT_EQ(c.index(34).warnHigh, 500);
    EXPECT_EQ(c.slotOf(7).rawFormula, "d7-x");
    // Settings are read in the same load as the catalogue.
    EXPECT_EQ(f.model.settings().betreiber.gemeinde, "Musterstadt");
    // Too few annual entries, and the role keys are all missing.
    EXPECT_TRUE(f.shown("Gruppe JAHRESBERICHT besteht nur\r\naus 1 von 6 Parametern !"));
    EXPECT_TRUE(f.shown("Sie haben Ihre Konfiguration geändert [511].\r\nBitte überprüfen Sie Ihre Parameter-Indizes !"));
}

// Of 249 records, index 185 becomes the empty entry, which leaves 248 stored; taking away the 8
// annual-report entries leaves 240 slots.
TEST(CatalogueLoad, OnlyTheFirst249RecordsAreRead) {
    PlantFixture f;
    std::vector<XnamRecord> recs;
    // (i - 1) / 50 + 1 puts 1..50 in group 1 and 51..100 in group 2, up to 201..249 in group 5.
    for (int i = 1; i <= 249; ++i) recs.push_back(param(i, (i - 1) / 50 + 1, "P" + std::to_string(i)));
    // An empty entry in the middle is counted, not stored.
    recs[184] = param(0, 0, "");
    recs.push_back(param(250, 1, "zu viel"));  // the 250th record is never looked at
    f.writePlant("@_ANL1", recs);
    ASSERT_EQ(f.model.Init_Names_und_Groups(), kOk);
    // 181..189 are annual-report entries (185 became the empty entry).
    EXPECT_EQ(f.model.catalogue().slotCount(), 240);
    EXPECT_EQ(f.model.catalogue().annualEntries(), 8);
    EXPECT_TRUE(f.model.catalogue().exists(249));
    // The load still returns kOk, but it shows the count message.
    EXPECT_TRUE(f.shown("Anzahl der Werte inkonsistent !\r\nBenachrichtigen Sie Brandovere Systems."));
}

// Each broken plant must fail the load with a status above 0, show its message
// and leave no catalogue behind (not even the one loaded before).
TEST(CatalogueLoad, BrokenPlantsFailAndClearTheCatalogue) {
    // what names the case in the trace; breakIt spoils the fixture's files or server after a good
    // load.
    struct Case {
        const char* what;
        std::function<void(PlantFixture&)> breakIt;
        int status;
        std::vector<std::string> messages;
    };
    // Appends records to the sample plant; the expected messages count the first appended record
    // as Satz 9.
    auto withRecords = [](std::vector<XnamRecord> extra) {
        return [extra](PlantFixture& f) {
            auto recs = samplePlant();
            recs.insert(recs.end(), extra.begin(), extra.end());
            f.writePlant("@_ANL1", recs);
        };
    };
    std::vector<XnamRecord> crowded;
    // Indices 100 to 150 make 51 records, all in group 4, one more than the message allows.
    for (int i = 100; i < 151; ++i) crowded.push_back(param(i, 4, "voll"));
    const Case cases[] = {
        {"duplicate index", withRecords({param(34, 1, "BSB doppelt")}), kDuplicateIndex,
         {"Fehlerhafte Daten in XNAM32.BDV", "Index ist doppelt vorhanden."}},
        {"index 251", withRecords({param(251, 1, "Tag")}), kBadField,
         {"Fehlerhafte Daten in XNAM32.BDV", "Satz 9: Index 251 ist unzulässig (1..249 erlaubt)."}},
        {"group 51", withRecords({param(40, 51, "Gruppe")}), kBadField,
         {"Fehlerhafte Daten in XNAM32.BDV", "Satz 9: Gruppe 51 ist unzulässig (0..50 erlaubt)."}},
        {"51 members", withRecords(crowded), kGroupOverflow,
         {"Fehlerhafte Daten in XNAM32.BDV", "Gruppe 4 enthält mehr als 50 Parameter."}},
        {"# formula", withRecords({param(41, 1, "Alt", "mg/l", "A#1")}), kOldFormula,
         {"Veraltetes Formelformat in XNAM32.BDV"}},
        {"length byte", [](PlantFixture& f) {
             auto bytes = encodeXnamFile(samplePlant());
             // The same length byte refused by the record decode test, met here during a load.
             bytes[4] = 31;
             f.put("@_ANL1", "XNAM32.BDV", std::string(bytes.begin(), bytes.end()));
         }, kBadField, {"Fehlerhafte Daten in XNAM32.BDV"}},
        {"outdated size", [](PlantFixture& f) { f.put("@_ANL1", "XNAM32.BDV", std::string(177, '\0')); },
         kXnamOutdated, {"Veraltetes Format von  XNAM32.BDV  !"}},
        {"no XNAM32.BDV", [](PlantFixture& f) { f.put("@_ANL1", "XNAM32.BDV", ""); }, kXnamMissing,
         {"Kann die Datei XNAM32.BDV  nicht finden !"}},
        {"XNAM32.BDV times out", [](PlantFixture& f) { f.server.failing.insert("CN"); }, kNetworkError,
         {"Netzwerkfehler beim Lesen von XNAM32.BDV !"}},
        {"no XGRUP.BDV", [](PlantFixture& f) { f.put("@_ANL1", "XGRUP.BDV", ""); }, kXgrupMissing,
         {"Fehler beim Öffnen von XGRUP.BDV"}},
        {"LIMITS.INI times out", [](PlantFixture& f) { f.server.failing.insert("LIMITS.INI"); }, kNetworkError,
         {"Netzwerkfehler beim Lesen von LIMITS.INI !"}},
        {"no LIMITS.INI", [](PlantFixture& f) { f.put("@_ANL1", "LIMITS.INI", ""); }, kLimitsMissing, {}},
        {"unknown plant", [](PlantFixture& f) { f.model.setPlant(7); }, kPlantUnknown,
         {"Die Anlage @_ANL7 existiert nicht.\r\nÜberprüfen Sie die Server-Konfiguration !"}},
    };
    // Each case starts from a fresh fixture and first loads the good plant, so the failing load
    // must also throw away a catalogue that was really there.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlantFixture f;
        ASSERT_EQ(f.model.Init_Names_und_Groups(), kOk);
        f.prompter.asked.clear();
        c.breakIt(f);
        EXPECT_EQ(f.model.Init_Names_und_Groups(), c.status);
        for (const auto& m : c.messages) EXPECT_TRUE(f.shown(m)) << m;
        // After any failure editing is off, and no slot, index or display order remains.
        EXPECT_FALSE(f.model.canEdit());
        EXPECT_EQ(f.model.catalogue().slotCount(), 0);
        EXPECT_FALSE(f.model.catalogue().exists(34));
        EXPECT_TRUE(f.model.catalogue().displayOrder().empty());
    }
}

TEST(CatalogueLoad, NameCuttingFollowsMaxName) {
    // maxName sets the name width: a longer name is cut and a shorter one padded with blanks.
    // Width is counted in characters, so ö counts once in Zwölf Zeic.
    const struct { int maxName; const char* name; const char* shown; } cases[] = {
        {30, "Zwölf Zeichen", "Zwölf Zeichen                 "},
        {10, "Zwölf Zeichen", "Zwölf Zeic"},
        {12, "kurz", "kurz        "},
    };
    for (const auto& c : cases) {
        PlantFixture f;
        f.model.env().maxName = c.maxName;
        f.writePlant("@_ANL1", {param(1, 1, c.name)});
        ASSERT_EQ(f.model.Init_Names_und_Groups(), kOk);
        EXPECT_EQ(f.model.catalogue().name(1), c.shown) << c.maxName;
    }
}

// A failed switch still moves the model to the new plant name, but with nothing loaded. A later
// switch with the server working loads plant 2 in full.
TEST(CatalogueLoad, PlantSwitchToABrokenPlantKeepsNothingOfTheOldOne) {
    PlantFixture f;
    ASSERT_EQ(f.model.Anlage_wechseln(1), kOk);
    auto recs = samplePlant();
    // recs[3] is the record later read as index 34; it is renamed so plant 2's catalogue can be
    // told apart from plant 1's.
    recs[3].name = "BSB Anlage 2";
    f.writePlant("@_ANL2", recs);
    f.server.failing.insert("CN");
    EXPECT_EQ(f.model.Anlage_wechseln(2), kNetworkError);
    EXPECT_TRUE(f.shown("Fehler bei Initialisierung !  Status=12"));
    EXPECT_EQ(f.model.plant(), "@_ANL2");
    EXPECT_FALSE(f.model.canEdit());
    EXPECT_FALSE(f.model.catalogue().exists(34));
    // The first plant's catalogue file is gone, not waiting to be read as plant 2's.
    EXPECT_FALSE(std::filesystem::exists(f.programDir / "XNAM32.BDV"));

    f.server.failing.clear();
    EXPECT_EQ(f.model.Anlage_wechseln(2), kOk);
    // Only the first 12 characters are compared because names are padded to their width.
    EXPECT_EQ(f.model.catalogue().name(34).substr(0, 12), "BSB Anlage 2");
}

TEST(CatalogueLoad, TextAlias) {
    // Each Alias_N line lists that index's texts by value, separated by |.
    IniFile ini = IniFile::fromText("[Textausgabe]\r\nAlias_1=trocken|nass\r\nAlias_2=a|b|c\r\n");
    // Values past the last text give the last one (5, 7, 1e300). A negative value, or an index
    // without an Alias line, gives an empty text.
    const struct { int index; double value; const char* text; } cases[] = {
        {1, 0, "trocken"}, {1, 1.9, "nass"}, {1, 5, "nass"}, {1, -1, ""}, {3, 1, ""},
        {2, 1, "b"}, {2, 7, "c"}, {2, 1e300, "c"},
    };
    for (const auto& c : cases) EXPECT_EQ(aliasText(ini, c.index, c.value), c.text) << c.index << " " << c.value;
}

TEST(CatalogueLoad, SelectiveDisplay) {
    PlantFixture f;
    // The file lists indices one per line. With 5, 7, 0, 9 the order is 1, 5, 7, so nothing after
    // the 0 is taken.
    f.put("@_ANL1", "SELEKTION@_ANL1.BDV", "5\r\n7\r\n0\r\n9\r\n");
    bool available = false;
    // The hook receives whether a selection is available after the load.
    f.model.hooks().selectiveDisplayAvailable = [&](bool a) { available = a; };
    ASSERT_EQ(f.model.Init_Names_und_Groups(), kOk);
    EXPECT_TRUE(available);
    const auto full = f.model.catalogue().displayOrder();
    // Switching selection on narrows both the display order and parameterCount; switching it off
    // brings back the full order.
    f.model.setSelectiveDisplay(true);
    EXPECT_EQ(f.model.catalogue().displayOrder(), (std::vector<int>{1, 5, 7}));
    EXPECT_EQ(f.model.catalogue().parameterCount(), 3);
    f.model.setSelectiveDisplay(false);
    EXPECT_EQ(f.model.catalogue().displayOrder(), full);

    // Every result starts with 1. A line that is not a number ends the list at once. 99 is left
    // out and logged because it does not exist, the repeated 34 appears once, nothing from 250 on
    // is taken, and an empty file gives only 1.
    const struct { const char* file; std::vector<int> order; } cases[] = {
        {"abc\r\n5\r\n", {1}},
        {"34\r\n99\r\n34\r\n5\r\n250\r\n7\r\n", {1, 34, 5}},
        {"", {1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(selectiveDisplayOrder(c.file, f.model.catalogue()), c.order) << c.file;
    EXPECT_TRUE(f.logged("Selektive Eingabe: Index 99 ist nicht vorhanden."));
}

TEST(CatalogueLoad, ReportAndGraphSelections) {
    PlantFixture f;
    ASSERT_EQ(f.model.Init_Names_und_Groups(), kOk);
    // One byte per index, with index i at position i - 1, for 253 bytes in all; the 252-byte Kurz
    // file is refused.
    std::string sel(253, '\0');
    sel[4] = 1;   // index 5
    sel[33] = 1;  // index 34
    f.put("@_ANL1", "Zwei.CxP", sel);
    f.put("@_ANL1", "Kurz.CxP", std::string(252, '\1'));
    ReportFlags flags{};
    flags.fill(1);
    // A refused file leaves the flags as they were, so 7 is still 1.
    EXPECT_FALSE(applyReportSelection(f.model.env(), "@_ANL1", "Kurz", flags));
    EXPECT_EQ(flags[7], 1);
    // A good file sets every flag from its byte, which clears 7.
    EXPECT_TRUE(applyReportSelection(f.model.env(), "@_ANL1", "Zwei", flags));
    EXPECT_EQ(flags[5], 1);
    EXPECT_EQ(flags[34], 1);
    EXPECT_EQ(flags[7], 0);
    // Keine returns true and clears the flags, although no file of that name was put.
    EXPECT_TRUE(applyReportSelection(f.model.env(), "@_ANL1", "Keine", flags));
    EXPECT_EQ(flags[5], 0);
    EXPECT_FALSE(applyReportSelection(f.model.env(), "@_ANL1", "Fehlt", flags));
    EXPECT_TRUE(f.shown("Auswahl existiert nicht !"));
    f.prompter.asked.clear();
    // A name from the server must not reach outside the program directory.
    EXPECT_FALSE(applyReportSelection(f.model.env(), "@_ANL1", "../../etc/passwd", flags));
    EXPECT_TRUE(f.shown("Auswahl existiert nicht !"));

    GraphRecords graph{};
    // Records are 28 bytes long, and index i starts at (i - 1) * 28. The four zero bytes at
    // 112..115 therefore select index 5.
    std::vector<std::uint8_t> g(kGraphSelectionSize, 0xFF);  // every record -1
    g[5 * 28 - 28] = 0;
    g[5 * 28 - 27] = 0;
    g[5 * 28 - 26] = 0;
    g[5 * 28 - 25] = 0;  // index 5 selected
    f.put("@_ANL1", "Kurve.CxG", std::string(g.begin(), g.end()));
    EXPECT_TRUE(applyGraphSelection(f.model.env(), "@_ANL1", "Kurve", graph));
    EXPECT_TRUE(graph[5].selected());
    EXPECT_FALSE(graph[7].selected());
    // Encoding the parsed records gives back the same bytes.
    EXPECT_EQ(encodeGraphSelection(graph), g);
    // Variabel has no file here and is refused; Keine clears the selection.
    EXPECT_FALSE(applyGraphSelection(f.model.env(), "@_ANL1", "Variabel", graph));
    EXPECT_TRUE(applyGraphSelection(f.model.env(), "@_ANL1", "Keine", graph));
    EXPECT_FALSE(graph[5].selected());
}

TEST(CatalogueLoad, AnnualRows) {
    PlantFixture f;
    // With 201 rows only the first 200 are read, and a message names the limit.
    std::vector<JparmRow> rows(201, JparmRow{{"A", "B", "C"}, "mg/l", 34, "Sum"});
    auto bytes = encodeJparmFile(rows);
    f.put("@_ANL1", "JPARM32.BDV", std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(CheckJPARM(f.model.env(), "@_ANL1").rows.size(), 200u);
    EXPECT_TRUE(f.shown("Fehler : JPARM32.BDV enthält mehr als 200 Parameter !"));

    // Three rows remain. Zeroing bytes 42 and 43 of the second row gives it index 0, which makes
    // the whole read an error.
    bytes.resize(3 * kJparmRowSize);
    bytes[kJparmRowSize + 42] = 0;  // row 2 names index 0
    bytes[kJparmRowSize + 43] = 0;
    f.put("@_ANL1", "JPARM32.BDV", std::string(bytes.begin(), bytes.end()));
    const AnnualRows r = CheckJPARM(f.model.env(), "@_ANL1");
    EXPECT_TRUE(r.error);
    EXPECT_TRUE(f.shown("Kann Datei  JPARM32.BDV  nicht lesen !"));
    // 54 bytes of text are taken as an outdated format.
    f.put("@_ANL1", "JPARM32.BDV", std::string(54, 'x'));
    EXPECT_TRUE(CheckJPARM(f.model.env(), "@_ANL1").error);
    EXPECT_TRUE(f.shown("Veraltetes Format von  JPARM32.BDV  !"));
}

TEST(CatalogueLoad, ValueText) {
    // The decimal mark is a comma, and a missing value gives an empty text. 1234.5678 at precision
    // 6 becomes 1234.57 and is then padded to 4 decimals as 1234,5700; precision 0 still writes 7.
    const struct { double v; int precision, decimals; const char* text; } cases[] = {
        {kMissing, 6, 2, ""}, {12.345, 6, 2, "12,35"}, {1234.5678, 6, 4, "1234,5700"},
        {0.5, 20, 1, "0,5"}, {7, 0, 0, "7"},
    };
    for (const auto& c : cases) EXPECT_EQ(valueText(c.v, c.precision, c.decimals), c.text) << c.v;
}

}  // namespace
}  // namespace orv::testing
