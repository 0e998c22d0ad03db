// The daily protocol and the blank daily forms on the recording canvas.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/clock.h"
#include "core/dates.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/recording_canvas.h"
#include "monthly/demo_month.h"
#include "server/demo/demo_plants.h"
#include "stats/day_protocol.h"

namespace orv {
namespace {

// n entries in `groups` groups of equal size, parameter i + 2, one decimal.
std::vector<ProtocolEntry> entries(int n, int groups) {
    std::vector<ProtocolEntry> out;
    const int per = (n + groups - 1) / groups;
    for (int i = 0; i < n; ++i)
        out.push_back({i + 2, "Gruppe " + std::to_string(i / per + 1), "Parameter " + std::to_string(i + 1), "mg/l", 1});
    return out;
}

const ProtocolHead kHead{"Musterstadt", "Musterland", ""};

std::vector<std::string> entryNames(const RecordingCanvas& c, std::size_t page = 0) {
    std::vector<std::string> out;
    for (const auto* op : c.texts(page))
        if (op->text.rfind("Parameter ", 0) == 0) out.push_back(op->text);
    return out;
}

TEST(DayProtocol, ValuesAsTheCatalogueWantsThem) {
    struct Case {
        double value;
        int decimals;
        std::string text;
    };
    for (const Case& k : {Case{12.345, 1, "12,3"}, Case{12.345, 0, "12,3"}, Case{0.04, 2, "0,04"},
                          Case{0.04, 1, "0,0"}, Case{kMissing, 2, "    ----  "}, Case{1234567.5, 3, "1234567,500"}}) {
        SCOPED_TRACE(k.value);
        EXPECT_EQ(protocolValueText(k.value, k.decimals), k.text);
    }
    EXPECT_EQ(protocolTitle(encodeDate(2012, 7, 3)), "Tagesprotokoll für den  3. Juli 2012");
    EXPECT_EQ(formTitle(encodeDate(2012, 7, 3)), "Tagesformular für Dienstag, 3. Juli 2012");
}

TEST(DayProtocol, SheetLayoutAndScale) {
    auto list = entries(6, 2);
    DayRecord day;
    day[2] = 12.345;
    DayProtocolLayout layout;
    layout.skalierung = 2.0;
    const SheetStyle screen = protocolScreenStyle(layout);
    EXPECT_EQ(screen.fontSize, 4);  // half of Schriftgroesse 7, rounded
    RecordingCanvas c;
    const SheetResult r = drawProtocolSheet(c, list, day, encodeDate(2012, 7, 3), kHead, 0, screen, 1, 0);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.next, 6u);
    const CanvasOp* name = c.findText("Parameter 1");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->x, 275);  // the name column ends at 550 / 2
    EXPECT_EQ(name->align, Align::BottomRight);
    const CanvasOp* value = c.findText("12,3");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->x, 375);
    const auto texts = c.textStrings();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "    ----  "), 5);
    // Both groups are headed, the first one too; the screen has no page label.
    EXPECT_TRUE(c.findText("Gruppe 1"));
    EXPECT_TRUE(c.findText("Gruppe 2"));
    EXPECT_FALSE(c.findText("Seite", 0, true));

    RecordingCanvas none;
    EXPECT_EQ(drawProtocolSheet(none, {}, day, 0, kHead, 0, screen, 1, 0).message,
              "Sie haben keine Parameter ausgewählt !");
    EXPECT_EQ(drawProtocolSheet(none, list, day, 0, kHead, 6, screen, 1, 0).message,
              "Tagesprotokoll : Keine weiteren Werte vorhanden !");
}

// The demo plant's largest value of every parameter (meter readings in the
// millions, the largest on the last day) on every screen sheet and printed
// page: no text touches another. The screen's larger font used to run the
// value into the name ("Stromzähler Gesamt19008417,0").
TEST(DayProtocol, DemoMaximaKeepApartOnScreenAndPaper) {
    const server::DemoServer plants = server::buildDemo(clock().now());
    const testing::DemoPlantInMemory demo(plants.plants.at(0));
    ParameterSelection sel{};
    for (int p = 1; p <= kMaxJournalIndex; ++p) sel[static_cast<std::size_t>(p)] = demo.catalogue.exists(p);
    const auto list = protocolList(demo.catalogue, sel);
    DayRecord largest;
    for (const DayRecord& d : demo.days)
        for (const auto& e : list)
            if (!isMissing(d[e.index]) && (isMissing(largest[e.index]) || d[e.index] > largest[e.index]))
                largest[e.index] = d[e.index];
    std::size_t tenDigits = 0;
    for (const auto& e : list) tenDigits += protocolValueText(largest[e.index], e.decimals).size() >= 10;
    ASSERT_GT(tenDigits, 0u) << "the demo has no value of ten characters any more";

    const DayProtocolLayout layout;
    struct Case {
        const char* what;
        SheetStyle style;
    };
    for (const Case& k : {Case{"Bildschirm", protocolScreenStyle(layout)}, Case{"Papier", protocolPrintStyle(layout, 2840)}}) {
        std::size_t first = 0;
        for (int sheet = 1; first < list.size(); ++sheet) {
            SCOPED_TRACE(std::string(k.what) + " Blatt " + std::to_string(sheet));
            RecordingCanvas c({2840, 1990});
            const SheetResult r = drawProtocolSheet(c, list, largest, encodeDate(2012, 7, 3), kHead, first, k.style,
                                                    sheet, 0);
            ASSERT_EQ(r.status, 0);
            ASSERT_GT(r.next, first);
            for (const auto& [a, b] : c.touchingTexts(0, 5))
                ADD_FAILURE() << "\"" << a->text << "\" / \"" << b->text << "\"";
            for (std::size_t i = first; i < r.next; ++i) EXPECT_TRUE(c.findText(list[i].name)) << list[i].name;
            first = r.next;
        }
    }
}

TEST(DayProtocol, SheetsFollowEachOtherAndGoBack) {
    // 40 entries in 2 groups on screen sheets of 2 columns × (20 − 3) lines.
    const auto list = entries(40, 2);
    const SheetStyle s = protocolScreenStyle(DayProtocolLayout{});
    std::vector<std::size_t> starts{0};
    std::vector<std::string> seen;
    while (starts.back() < list.size()) {
        RecordingCanvas c;
        const SheetResult r = drawProtocolSheet(c, list, DayRecord{}, 0, kHead, starts.back(), s, 1, 0);
        ASSERT_EQ(r.status, 0);
        ASSERT_GT(r.next, starts.back());
        const auto names = entryNames(c);
        seen.insert(seen.end(), names.begin(), names.end());
        starts.push_back(r.next);
    }
    // Every entry exactly once, in order.
    ASSERT_EQ(seen.size(), 40u);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], "Parameter " + std::to_string(i + 1));
    // ">" then "<": the window keeps the starts, so going back draws the same sheet.
    RecordingCanvas a, b;
    drawProtocolSheet(a, list, DayRecord{}, 0, kHead, starts[1], s, 2, 0);
    drawProtocolSheet(b, list, DayRecord{}, 0, kHead, starts[1], s, 2, 0);
    EXPECT_EQ(entryNames(a), entryNames(b));
    // A continued group is named again at the top of its sheet.
    EXPECT_TRUE(a.findText(list[starts[1]].group));
}

TEST(DayProtocol, PrintedPages) {
    struct Case {
        int entries, groups, lines, columns, pages;
    };
    // 120 entries in 4 groups at 50 lines × 3 columns: ⌈124 / 141⌉ = 1 page;
    // forms: 60 entries in 3 groups, 2 columns of 30 − 4 lines: ⌈63 / 52⌉ = 2.
    for (const Case& k : {Case{120, 4, 50, 3, 1}, Case{200, 4, 50, 3, 2}, Case{60, 3, 30, 2, 2}}) {
        SCOPED_TRACE(k.entries);
        const auto list = entries(k.entries, k.groups);
        SheetStyle s;
        s.lines = k.lines;
        s.columns = k.columns;
        s.headerLines = k.lines == 30 ? 4 : 3;
        EXPECT_EQ(protocolPages(k.entries, protocolGroups(list), s), k.pages);
        RecordingCanvas c({2840, 1990});
        std::vector<std::string> progress;
        EXPECT_EQ(printDayProtocol(c, list, DayRecord{}, encodeDate(2012, 7, 3), kHead, s,
                                   [&](const std::string& t) { progress.push_back(t); }),
                  k.pages);
        std::size_t names = 0;
        for (std::size_t p = 0; p < c.pageCount(); ++p) names += entryNames(c, p).size();
        EXPECT_EQ(names, static_cast<std::size_t>(k.entries));  // every first parameter of a group too
        EXPECT_TRUE(c.findText(k.pages > 1 ? "Seite 1 von " + std::to_string(k.pages) : "Seite 1"));
        EXPECT_EQ(progress.size(), static_cast<std::size_t>(k.pages));
    }
}

TEST(DayProtocol, BlankFormsOnePerDay) {
    const auto list = entries(10, 2);
    const SheetStyle s = formStyle(DayFormLayout{}, 2840, 1990);
    RecordingCanvas c({2840, 1990});
    EXPECT_EQ(printDayForms(c, list, encodeDate(2012, 1, 30), 5, kHead, s), 5);
    const char* days[] = {"Montag, 30. Januar 2012", "Dienstag, 31. Januar 2012", "Mittwoch, 1. Februar 2012",
                          "Donnerstag, 2. Februar 2012", "Freitag, 3. Februar 2012"};
    for (std::size_t p = 0; p < 5; ++p) {
        EXPECT_TRUE(c.findText(std::string("Tagesformular für ") + days[p], p)) << p;
        EXPECT_TRUE(c.findText("Klärwerk  Musterstadt / Musterland", p));
    }
    // A field to write in beside every entry, and no value.
    std::size_t boxes = 0;
    for (const auto& op : c.ops(0)) boxes += op.kind == CanvasOp::Rect;
    EXPECT_EQ(boxes, 10u);
    EXPECT_FALSE(c.findText("    ----  "));
}

TEST(DayProtocol, SettingsThatBreakTheLayout) {
    const auto before = messageLog().lines().size();
    const DayProtocolLayout l = readDayProtocolLayout(IniFile::fromText(
        "[Tagesprotokoll]\r\nDruckzeilen=3\r\nBildzeilen=0\r\nDruckspalten=0\r\nSkalierung=0\r\n"));
    EXPECT_EQ(l.druckzeilen, 50);
    EXPECT_EQ(l.bildzeilen, 20);
    EXPECT_EQ(l.druckspalten, 3);
    EXPECT_EQ(l.skalierung, 1.0);
    EXPECT_GE(messageLog().lines().size(), before + 4);
    EXPECT_EQ(readDayProtocolLayout(IniFile::fromText("[Tagesprotokoll]\r\nSkalierung=abc\r\n")).scaleMessage,
              "Skalierung falsch !");
    // Five columns do not fit the paper: cut down and logged.
    DayProtocolLayout wide;
    wide.druckspalten = 5;
    EXPECT_EQ(protocolPrintStyle(wide, 2840).columns, 3);
    // Forms: 0 columns and a font too tall for thirty lines.
    const DayFormLayout f =
        readDayFormLayout(IniFile::fromText("[Tagesvordruck]\r\nDruckspalten=0\r\nDruckgroesse=9\r\n"));
    EXPECT_EQ(f.druckspalten, 3);
    const SheetStyle fs = formStyle(f, 2840, 1990);
    EXPECT_LT(fs.fontSize, 9);
    EXPECT_LE(40 + 30 * fs.lineHeight(), 1990);
}

}  // namespace
}  // namespace orv
