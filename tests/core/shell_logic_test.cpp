// Window placement, report format sections and the printer choice without windows.
#include <gtest/gtest.h>

#include "core/ini.h"
#include "core/prompter.h"
#include "core/report_formats.h"
#include "core/screen_fit.h"

namespace orv {
namespace {

// The factor is 1 when the screen is at least 1024 by 768 and width/1024 otherwise. So 800x600
// gives 0.78125, while 1280x700, too low despite its width, gives 1.25.
TEST(ScreenFit, SmallScreensScaleAndPlaceAt5And5) {
    EXPECT_DOUBLE_EQ(screenScaleFactor(1280, 800), 1.0);
    EXPECT_DOUBLE_EQ(screenScaleFactor(1024, 768), 1.0);
    EXPECT_DOUBLE_EQ(screenScaleFactor(800, 600), 800.0 / 1024);
    EXPECT_DOUBLE_EQ(screenScaleFactor(1280, 700), 1280.0 / 1024);  // too low counts, too
    // On a screen smaller than the 1024 by 740 window, the window takes the screen width and 22
    // pixels less than its height, placed at top 5 and left 5. A large screen keeps the window's
    // own size at 0,0.
    WindowGeometry g = mainWindowStartPlacement(800, 600, 1024, 740);
    EXPECT_EQ((std::vector<int>{g.width, g.height, g.top, g.left}), (std::vector<int>{800, 578, 5, 5}));
    g = mainWindowStartPlacement(1920, 1080, 1024, 740);
    EXPECT_EQ((std::vector<int>{g.width, g.height, g.top, g.left}), (std::vector<int>{1024, 740, 0, 0}));
}

// A window whose place is on one of the screens stays put; otherwise it moves onto the primary.
// Too far right puts its right edge at the primary's (1280 - 600 = 680), too far up or left goes
// to 0, and a top of 790 becomes 800 - 400 = 400. A window larger than the primary is cut to its
// size at 0,0.
TEST(ScreenFit, PositionsNoScreenShowsMoveOntoThePrimary) {
    const ScreenRect primary{0, 0, 1280, 800};
    const std::vector<ScreenRect> screens{primary, {1280, 0, 1920, 1080}};
    struct Case {
        WindowGeometry saved, expected;
    } cases[] = {
        {{600, 400, 100, 200}, {600, 400, 100, 200}},        // on the primary: stays
        {{600, 400, 500, 2000}, {600, 400, 500, 2000}},      // on the second screen: stays
        {{600, 400, 100, 4000}, {600, 400, 100, 680}},       // right of all screens
        {{600, 400, -3000, -3000}, {600, 400, 0, 0}},        // above and left
        {{600, 400, 790, 100}, {600, 400, 400, 100}},        // title bar below the primary's bottom
        {{2000, 1500, -50, 3500}, {1280, 800, 0, 0}},        // too large as well: shrunk
    };
    for (const auto& c : cases) {
        WindowGeometry g = keepOnScreen(c.saved, screens, primary);
        EXPECT_EQ((std::vector<int>{g.width, g.height, g.top, g.left}),
                  (std::vector<int>{c.expected.width, c.expected.height, c.expected.top, c.expected.left}))
            << c.saved.left << "," << c.saved.top;
    }
}

// Keys missing from a section take the dialog's defaults, and schriftgroesse2 follows
// schriftgroesse when only that key is set. Writing back stores all eight keys, with the scaling
// kept as the text 1,0.
TEST(ReportFormats, MissingSectionGivesDialogDefaultsAndWritesAllEightKeys) {
    IniFile ini;
    ini.writeInteger("Monatsbericht", "Schriftgroesse", 9);
    ReportFormat f = readReportFormat(ini, "Monatsbericht");
    EXPECT_EQ(f.schriftgroesse2, 9);  // follows Schriftgroesse
    f = readReportFormat(ini, "Statistik");
    EXPECT_EQ((std::vector<int>{f.schriftgroesse, f.schriftgroesse2, f.bildspalten, f.bildzeilen, f.druckgroesse,
                                f.druckspalten, f.druckzeilen}),
              (std::vector<int>{7, 7, 8, 1, 5, 1, 1}));
    EXPECT_EQ(f.skalierung, "1,0");
    writeReportFormat(ini, "Statistik", f);
    EXPECT_EQ(ini.keys("Statistik").size(), 8u);
    EXPECT_EQ(ini.readString("Statistik", "Skalierung", ""), "1,0");
}

// Scaling is read with point or comma; text with anything after the number, an empty text, or a
// value at or below zero gives no value.
TEST(ReportFormats, ScalingMustBeANumberAboveZero) {
    for (const char* bad : {"0", "0,0", "-1", "", "abc", "1,0x"}) {
        EXPECT_FALSE(parseSkalierung(bad)) << bad;
    }
    EXPECT_DOUBLE_EQ(*parseSkalierung("1,5"), 1.5);
    EXPECT_DOUBLE_EQ(*parseSkalierung("0.8"), 0.8);
}

// A stored name is looked up among the installed printers, and its position there wins over the
// stored index. Only an empty name uses the index, where -1 stays the system default and an index
// past the list fails just as an unknown name does.
TEST(PrinterChoice, ByNameFirstTheIndexOnlyWithoutAName) {
    const std::vector<std::string> now{"Canon_iP", "HP_LaserJet", "Kyocera"};
    struct Case {
        int index;
        std::string name;
        std::optional<int> expected;
    } cases[] = {
        {0, "HP_LaserJet", 1},   // the printers changed: the name decides
        {2, "", 2},              // stored without a name
        {-1, "", -1},            // the system's default
        {1, "Brother", std::nullopt},  // gone
        {5, "", std::nullopt},   // index beyond the list
    };
    for (const auto& c : cases) {
        auto r = resolvePrinter(now, c.index, c.name);
        ASSERT_EQ(r.has_value(), c.expected.has_value()) << c.index << c.name;
        if (r) {
            EXPECT_EQ(r->index, *c.expected);
        }
    }
    // When resolving fails, applyPrinter falls back to -1 and shows one message. A success also
    // sets currentPrinter, which is shared state, so the last line clears it for later tests.
    ScriptedPrompter p;
    EXPECT_EQ(applyPrinter(now, 3, "Brother", p).index, -1);
    EXPECT_EQ(p.messages(),
              std::vector<std::string>{"Fehler ! Sektion \"[Programm] Drucker\" in ORVENTIX.INI überprüfen."});
    EXPECT_EQ(applyPrinter(now, 0, "Kyocera", p).name, "Kyocera");
    EXPECT_EQ(currentPrinter().name, "Kyocera");
    currentPrinter() = {};
}

// Fax and FAX count anywhere in the name; the lower-case fax does not.
TEST(PrinterChoice, FaxTestIsCaseSensitive) {
    EXPECT_TRUE(isFaxPrinter("Büro-Fax"));
    EXPECT_TRUE(isFaxPrinter("FAX_2"));
    EXPECT_FALSE(isFaxPrinter("telefax-drucker"));
    EXPECT_FALSE(isFaxPrinter("HP_LaserJet"));
}

}  // namespace
}  // namespace orv
