/*
 * Tests the plant settings and role index code. It covers what readSettingsAtLoad takes from
 * LIMITS.INI and writes back, the annual wastewater volume from computeQs, and dialog checks that
 * must refuse bad input before anything is written. It also checks that LIMITS.INI is uploaded
 * only after a change and only with login, and how role indices are read, checked and stored. The
 * model cases run on PlantFixture and load the plant first, through Init_Names_und_Groups or
 * Anlage_wechseln.
 */
#include <gtest/gtest.h>

#include "model/plant_settings.h"
#include "model/role_indices.h"
#include "plant_fixture.h"

namespace orv::testing {
namespace {

TEST(PlantSettings, ReadAtLoad) {
    // A missing or negative capacity becomes 30000 with one message, and Pumpstation=1 suppresses
    // that message. P-Limit is read with a decimal comma and copied to Bescheidsgrenzwerte_5. A
    // P-Limit*10 key is divided by ten instead and leaves the permit value at 999.
    const struct {
        const char* limits;
        bool capacityMessage;
        double capacity, limitP;
        const char* permitP;
    } cases[] = {
        {"[Anlage]\r\n", true, 30000, 999.9, "999"},
        {"[Anlage]\r\nPumpstation=1\r\n", false, 30000, 999.9, "999"},
        {"[Anlage]\r\nAusbaugroesse=-5\r\n", true, 30000, 999.9, "999"},
        {"[Anlage]\r\nAusbaugroesse=8000\r\n[Jahresbericht]\r\nP-Limit=1,5\r\n", false, 8000, 1.5, "1,5"},
        {"[Anlage]\r\nAusbaugroesse=8000\r\n[Jahresbericht]\r\nP-Limit*10=20\r\n", false, 8000, 2.0, "999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limits);
        TempDir dir;
        writeBytes(dir.root() / "LIMITS.INI", c.limits);
        IniFile ini((dir.root() / "LIMITS.INI").string());
        ScriptedPrompter p;
        const PlantSettings s = readSettingsAtLoad(ini, p, true);
        const auto shown = p.messages();
        EXPECT_EQ(std::count(shown.begin(), shown.end(),
                             "Ausbaugröße wurde nicht angegeben ! Wird auf 30000 gesetzt.") == 1,
                  c.capacityMessage);
        EXPECT_EQ(s.ausbaugroesse, c.capacity);
        EXPECT_DOUBLE_EQ(s.limitP, c.limitP);
        // Reading the file again from disk shows that readSettingsAtLoad writes the permit value
        // back into it.
        EXPECT_EQ(IniFile((dir.root() / "LIMITS.INI").string()).readString("Jahresbericht", "Bescheidsgrenzwerte_5", ""),
                  c.permitP);
        // The municipality and the population come out the same in every case, and no case sets
        // either of them.
        EXPECT_EQ(s.betreiber.gemeinde, "Brandovere Systems");
        EXPECT_EQ(s.einwohner, 19999);
    }
}

TEST(PlantSettings, AnnualWastewaterVolume) {
    // In the first row, 100000 less 10 percent is 90000, and 500 and 2000 more make 92500. The row
    // of 30 billion checks that the arithmetic stays in 64 bits, since 32 bits would overflow
    // there.
    const struct { QsInputs in; std::int64_t qs; } cases[] = {
        {{100000, 10, 0, 0, 500, 2000}, 92500},
        {{100000, 150, 0, 0, 500, 2000}, 102500},
        {{100000, -3, 999, 50, 0, 0}, 100499},
        // Volumes of a large plant: far beyond 32 bits along the way.
        {{30000000000LL, 10, 0, 0, 0, 0}, 27000000000LL},
    };
    for (const auto& c : cases) EXPECT_EQ(computeQs(c.in), c.qs);
    // The non-number "x" and the empty field give the same 92500 as the first row, where those two
    // fields are 0.
    EXPECT_EQ(computeQs(qsInputsFromTexts({"100000", "10", "x", "", "500", "2000"})), 92500);
}

// Input that passes every check. Each dialog case changes one field in a fresh copy of it.
SettingsDialogInput validInput() {
    SettingsDialogInput in;
    in.nachtzufluss = "16";
    in.ueberTemp = "12";
    in.einwohner = "12000";
    in.ausbaugroesse = "15000";
    in.bescheid = {"15", "75", "13", "5", "1"};
    in.erklaert = {"999", "999", "999", "999", "0.8"};
    in.zulaufgrenzen = {"999", "999", "999"};
    in.schmutzwasser = {"100000", "10", "0", "0", "500", "2000"};
    return in;
}

TEST(PlantSettings, DialogChecksEverythingBeforeWriting) {
    PlantFixture f;
    ASSERT_EQ(f.model.Init_Names_und_Groups(), 0);
    const struct {
        const char* what;
        std::function<void(SettingsDialogInput&)> change;
        const char* message;
    } cases[] = {
        {"night inflow", [](auto& in) { in.nachtzufluss = "viel"; },
         "Fehlerhafter Wert für Nachtzufluß o. Zulauf-Temperatur  !"},
        {"period", [](auto& in) { in.uebStart = 9; in.uebEnde = 5; }, "Falscher Zeitraum für Ablaufwerte !"},
        {"temperature index", [](auto& in) { in.ueberZeit = false; in.tempIndex = 6; },
         "Fehlerhafter Index für <Temperatur Zulauf Biologie> !"},
        {"population", [](auto& in) { in.einwohner = "0"; }, "Einwohnerzahl fehlerhaft !"},
        {"capacity", [](auto& in) { in.ausbaugroesse = "groß"; }, "Ausbaugrösse fehlerhaft !"},
        {"permit limit", [](auto& in) { in.bescheid[2] = "n.v."; }, "Fehlerhafte Grenzwerte (BSB/CSB/N/P) !"},
        {"declared limit", [](auto& in) { in.erklaert[1] = "1.000,5"; },
         "Fehlerhafte erklärte Grenzwerte ! Dezimaltrenner ?"},
        {"inflow limit", [](auto& in) { in.zulaufgrenzen[0] = "x"; },
         "Fehlerhafte Zulaufgrenzwerte ! Dezimaltrenner ?"},
        {"wastewater", [](auto& in) { in.schmutzwasser[5] = "2000m3"; }, "Fehlerhafte Schmutzwassermengen !"},
    };
    // The file's bytes before the cases. Each refused save must leave them unchanged, which shows
    // that all checks run before any write.
    const std::string before = readBytes(f.programDir / "LIMITS.INI");
    for (const auto& c : cases) {
        SettingsDialogInput in = validInput();
        c.change(in);
        const SettingsCheck r = saveSettingsDialog(in, f.model.catalogue(), f.model.limits());
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(readBytes(f.programDir / "LIMITS.INI"), before) << c.what;
    }
    // The valid input saves. 0.8 is stored with a decimal comma, Schmutzwassermenge is the 92500
    // worked out above, and P-Limit matches bescheid[4], which is 1.
    ASSERT_TRUE(saveSettingsDialog(validInput(), f.model.catalogue(), f.model.limits()).ok);
    const IniFile saved((f.programDir / "LIMITS.INI").string());
    EXPECT_EQ(saved.readString("Jahresbericht", "Erklärte_Grenzwerte_5", ""), "0,8");
    EXPECT_EQ(saved.readString("Jahresbericht", "Schmutzwassermenge", ""), "92500");
    EXPECT_EQ(saved.readString("Jahresbericht", "P-Limit", ""), "1");
    EXPECT_EQ(saved.readInteger("Anlage", "Ausbaugroesse", 0), 15000);
    // The temperature option with an index the plant has.
    SettingsDialogInput temp = validInput();
    // Temperature index 5 exists in samplePlant, so the check passes. Index 6 does not exist, and
    // readExceedanceOptions then keeps ueberZeit on despite UeberZeit=0.
    temp.ueberZeit = false;
    temp.tempIndex = 5;
    EXPECT_TRUE(checkSettingsDialog(temp, f.model.catalogue()).ok);
    EXPECT_TRUE(readExceedanceOptions(IniFile::fromText("[Jahresbericht]\r\nUeberZeit=0\r\nTempIndex=6\r\n"),
                                      &f.model.catalogue())
                    .ueberZeit);
}

TEST(PlantSettings, UploadOnlyChangedBytesAndOnlyWithLogin) {
    PlantFixture f;
    ASSERT_EQ(f.model.Init_Names_und_Groups(), 0);
    // Nothing changed since the fetch: nothing is sent.
    EXPECT_TRUE(f.model.saveLimitsToServer());
    EXPECT_EQ(f.server.count("WX"), 0);

    f.model.limits().writeString("Anlage", "Teilanlage", "Nord");
    // A change made without login is refused before any WX is sent, and the failure is both shown
    // and logged.
    f.server.login = false;
    EXPECT_FALSE(f.model.saveLimitsToServer());
    EXPECT_TRUE(f.shown("Fehler ! LIMITS.INI wurde nicht gesichert."));
    EXPECT_TRUE(f.logged("Fehler ! LIMITS.INI wurde nicht gesichert."));
    EXPECT_EQ(f.server.count("WX"), 0);

    f.server.login = true;
    // A failing WX also makes the save return false. Once a save succeeds, the server copy equals
    // the local bytes, and a further save sends no more WX.
    f.server.failing.insert("WX");
    EXPECT_FALSE(f.model.saveLimitsToServer());
    f.server.failing.clear();
    EXPECT_TRUE(f.model.saveLimitsToServer());
    EXPECT_EQ(readBytes(f.server.plantDir("@_ANL1") / "LIMITS.INI"), readBytes(f.programDir / "LIMITS.INI"));
    const int sent = f.server.count("WX");
    EXPECT_TRUE(f.model.saveLimitsToServer());
    EXPECT_EQ(f.server.count("WX"), sent);
}

TEST(PlantSettings, SwitchNeverUploadsTheOldPlantsFileToTheNewPlant) {
    PlantFixture f;
    ASSERT_EQ(f.model.Anlage_wechseln(1), 0);
    f.writePlant("@_ANL2", samplePlant(), kSampleGroups, "[Anlage]\r\nGemeinde=Zwei\r\n");
    // Making the LIMITS.INI transfer fail leaves the switch to plant 2 reporting a result above
    // zero.
    f.server.failing.insert("LIMITS.INI");
    EXPECT_GT(f.model.Anlage_wechseln(2), 0);
    f.server.failing.clear();
    // The plant-1 file must not be written to plant 2 at the next save point.
    writeBytes(f.programDir / "LIMITS.INI", "[Anlage]\r\nGemeinde=Eins\r\n");
    f.model.saveLimitsToServer();
    // Plant 2's server copy still holds its own text after the save.
    EXPECT_EQ(readBytes(f.server.plantDir("@_ANL2") / "LIMITS.INI"), "[Anlage]\r\nGemeinde=Zwei\r\n");
}

TEST(RoleIndices, ReadCheckAndShortcuts) {
    PlantFixture f;
    ASSERT_EQ(f.model.Init_Names_und_Groups(), 0);
    EXPECT_EQ(f.model.roles().changeCode, 0x1FFu);

    // MesAbl1=185 lies in the reserved 181..189 range and MesAbl2=300 lies past 249. get gives -1
    // for both, while index gives 0 for MesAbl1.
    IniFile ini = IniFile::fromText(
        "[Messungen]\r\nMesZul1=-1\r\nMesZulBio1=35\r\nMesZul3=0\r\nMesZulBio3=0\r\nMesZul7=152\r\nMesZulBio7=0\r\n"
        "MesAbl1=185\r\nMesAbl2=300\r\nMesAbl3=-7\r\n"
        "[Zulaufmengen]\r\nZulauf1=5\r\nZulauf2=7\r\nZulauf3=62\r\n"
        "[Monatsbericht]\r\nRGM3=1\r\n");
    RoleIndices r;
    const unsigned code = Indizes_lesen(ini, r);
    EXPECT_EQ(code & 0x040u, 0u);  // all Zulauf keys present
    EXPECT_NE(code & 0x004u, 0u);
    EXPECT_EQ(r.get(limits::kMesAbl, 1), -1);  // reserved: not configured
    EXPECT_EQ(r.get(limits::kMesAbl, 2), -1);  // beyond 249
    EXPECT_EQ(r.index(limits::kMesAbl, 1), 0);
    EXPECT_TRUE(f.logged("Index MesAbl1 = 185 ist unzulässig und gilt als nicht konfiguriert."));
    EXPECT_TRUE(f.logged("Index N Ablauf-Vorklärung nicht vorhanden!"));

    Catalogue none;
    // An empty catalogue sets bit 0x800. After the bit is cleared, the sample catalogue sets it
    // again, because it lacks 62, the value of Zulauf3, which missingRoleList then lists.
    checkRolesAgainstCatalogue(r, none);
    EXPECT_NE(r.changeCode & 0x800u, 0u);
    r.changeCode = 0;
    checkRolesAgainstCatalogue(r, f.model.catalogue());  // has 5 and 7, not 62
    EXPECT_NE(r.changeCode & 0x800u, 0u);
    const auto missing = missingRoleList(r, 2, f.model.catalogue());
    EXPECT_NE(std::find(missing.begin(), missing.end(), "Zulaufmenge Gesamt : 62"), missing.end());

    // The expected 35 and 152 are the values of MesZulBio1 and MesZul7 above, and 152 appears for
    // both n and nh4.
    deriveShortcuts(r);
    EXPECT_EQ(r.shortcuts.bsbZulauf, 35);
    EXPECT_EQ(r.shortcuts.n, 152);
    EXPECT_EQ(r.shortcuts.nh4, 152);
    EXPECT_EQ(r.shortcuts.csb, 0);
}

TEST(RoleIndices, DialogInputs) {
    Catalogue c;
    // All 36 fields start as "0" and only field 5 varies, so every message refers to that one
    // field of role group 1.
    std::vector<std::string> fields(36, "0");
    // Empty or blank text means -1, 181..189 are refused as reserved, and anything outside -1..249
    // is refused with the allowed range in the message.
    const struct { const char* text; bool ok; const char* message; int value; } cases[] = {
        {"34", true, "", 34},
        {"-1", true, "", -1},
        {"", true, "", -1},
        {" ", true, "", -1},
        {"abc", false, "Ungültiger Index bei Mess. Zulauf P-Ges !", 0},
        {"3.5", false, "Ungültiger Index bei Mess. Zulauf P-Ges !", 0},
        {"185", false, "Indizes 181..189 sind reserviert !", 0},
        {"250", false, "Unzulässiger Index 250 (erlaubt: -1, 0, 1..249) !", 0},
        {"-2", false, "Unzulässiger Index -2 (erlaubt: -1, 0, 1..249) !", 0},
    };
    for (const auto& cs : cases) {
        fields[5] = cs.text;
        const RoleInputCheck r = checkRoleInputs(1, fields, c, false);
        EXPECT_EQ(r.ok, cs.ok) << cs.text;
        EXPECT_EQ(r.message, cs.message);
        if (r.ok) {
            EXPECT_EQ(r.values[5], cs.value);
        }
    }
    fields[5] = "34";
    // With the last argument true, the values come back zeroed even for valid text, so 34 becomes
    // 0.
    const RoleInputCheck zeroed = checkRoleInputs(1, fields, c, true);
    ASSERT_TRUE(zeroed.ok);
    EXPECT_EQ(zeroed.values[5], 0);

    RoleIndices roles;
    // All 36 fields are set to 7 and stored for group 1, so saving group 1 writes MesAbl12 = 7.
    // Saving group 3 is refused with exactly one message.
    storeRoleInputs(roles, 1, checkRoleInputs(1, std::vector<std::string>(36, "7"), c, false).values);
    IniFile ini;
    ScriptedPrompter p;
    EXPECT_TRUE(Indizes_speichern(ini, roles, 1, p));
    EXPECT_EQ(ini.readInteger("Messungen", "MesAbl12", 0), 7);
    EXPECT_FALSE(Indizes_speichern(ini, roles, 3, p));
    EXPECT_EQ(p.messages(), std::vector<std::string>{"Falscher Parameter in Indizes_speichern !"});
    // A default RoleIndices still shows 138 as the first entry for group 2.
    EXPECT_EQ(shownRoleIndices(RoleIndices{}, 2)[0], 138);
}

}  // namespace
}  // namespace orv::testing
