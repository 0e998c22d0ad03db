// Intraday files: names, the editing rules (interval across midnight, date
// format), the curve read back with unreadable rows counted, and a long file
// that round-trips byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>
#include <fstream>

#include "core/dates.h"
#include "core/files.h"
#include "core/recording_canvas.h"
#include "graphics/ganglinie.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

TEST(Ganglinie, FileNamesAndEditingRules) {
    // A slash becomes an underscore, so "../etc" gives a name with no directory part. Dots stay as
    // they are.
    EXPECT_EQ(ganglinieFileName("NH4-N/Ablauf", 2012, 7), "Ganglinie_NH4_N_Ablauf_201207.txt");
    EXPECT_EQ(ganglinieFileName("Zulauf Überlauf (m³)  ", 2013, 12), "Ganglinie_Zulauf Überlauf _m___201312.txt");
    EXPECT_EQ(ganglinieFileName("../etc", 2012, 1), "Ganglinie_.._etc_201201.txt");

    struct Step {
        const char* time;
        int minutes;
        const char* next;
        int days;
    };
    // Passing midnight sets daysPassed to 1. For example, 22:30 plus 180 minutes gives 01:30. A
    // full 1440 minutes from "0:00" gives 00:00 the next day. The output always has two-digit
    // hours.
    for (const Step& s : {Step{"23:00", 60, "00:00", 1}, Step{"08:15", 5, "08:20", 0}, Step{"0:00", 1440, "00:00", 1},
                          Step{"22:30", 180, "01:30", 1}}) {
        const auto r = addInterval(s.time, s.minutes);
        ASSERT_TRUE(r) << s.time;
        EXPECT_EQ(r->time, s.next);
        EXPECT_EQ(r->daysPassed, s.days);
    }
    EXPECT_FALSE(addInterval("24:00", 60));
    EXPECT_FALSE(addInterval("abc", 60));

    EXPECT_EQ(convertIsoDate("2012-07-03").value_or(""), "03.07.2012");
    EXPECT_FALSE(convertIsoDate("2012-02-30"));
    GangTable t = newGangTable("NH4-N Ablauf", "mg/l");
    // Only the ISO date is converted, so the count is 1. "04.07.2012" is already in the target
    // format, and "Mist" stays as it is.
    t[3] = {"2012-07-03", "10:00", "1,5"};
    t.push_back({"04.07.2012", "11:00", "2"});
    t.push_back({"Mist", "12:00", "3"});
    EXPECT_EQ(convertDateColumn(t), 1);
    EXPECT_EQ(t[3][0], "03.07.2012");
    EXPECT_EQ(t[5][0], "Mist");
}

TEST(Ganglinie, CurveSkipsUnreadableRows) {
    GangTable t = newGangTable("O2 Belebung", "mg/l");
    t.pop_back();
    t.push_back({"03.07.2012", "23:00", "1,5"});
    t.push_back({"04.07.2012", "00:00", "2.25"});
    t.push_back({"04.07.2012", "25:00", "2"});   // no time
    t.push_back({"31.02.2012", "01:00", "2"});   // no date
    t.push_back({"04.07.2012", "02:00", "n.v."});  // no number
    t.push_back({"", "", ""});                   // blank: not counted
    // The three bad rows are counted as skipped, but the blank row is not. "2.25" is read as a
    // value.
    const GangCurve c = gangCurve(t, "Ganglinie_O2_Belebung_201207.txt");
    EXPECT_EQ(c.name, "O2 Belebung");
    EXPECT_EQ(c.unit, "mg/l");
    ASSERT_EQ(c.points.size(), 2u);
    EXPECT_EQ(c.skipped, 3);
    // The 00:00 point lies exactly at the start of 4 July.
    EXPECT_DOUBLE_EQ(c.points[1].when, encodeDate(2012, 7, 4));
    EXPECT_DOUBLE_EQ(c.points[1].value, 2.25);

    RecordingCanvas canvas;
    drawGanglinie(canvas, {c}, "Musterstadt");
    EXPECT_NE(canvas.findText("3 Zeilen übersprungen", 0, true), nullptr);
}

TEST(Ganglinie, LongFileRoundTripsByteForByte) {
    const fs::path dir = fs::temp_directory_path() / ("orv-gang-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // 5-minute values of a month: far more than the 750 rows the old editor kept.
    std::string bytes = "Sauerstoff \xC4nderung\t-\t-\r\nDatum\tZeit\tWert\r\nd\th\tmg/l\r\n";
    for (int i = 0; i < 9000; ++i) {
        const double t = encodeDate(2012, 7, 1) + i * 5.0 / 1440;
        // The small offset keeps a time that rounds to just below a whole minute from being
        // decoded as the minute before.
        const CivilDate d = decodeDate(t + 1e-7);
        const CivilTime tm = decodeTime(t + 1e-7);
        char row[64];
        std::snprintf(row, sizeof row, "%02d.%02d.%04d\t%02d:%02d\t%d,%d\r\n", d.day, d.month, d.year, tm.hour,
                      tm.minute, i % 9, i % 10);
        bytes += row;
    }
    const std::string in = (dir / "Ganglinie_in.txt").string(), out = (dir / "Ganglinie_out.txt").string();
    std::ofstream(in, std::ios::binary) << bytes;
    const auto table = readGangFile(in);
    ASSERT_TRUE(table);
    // 3 heading rows plus 9000 value rows give 9003.
    EXPECT_EQ(table->size(), 9003u);
    // The Windows-1252 heading is read back as UTF-8 text.
    EXPECT_EQ((*table)[0][0], "Sauerstoff Änderung");
    // writeGangFile returns true when writing failed, so false here means success, and the missing
    // folder below gives true.
    EXPECT_FALSE(writeGangFile(out, *table));
    EXPECT_EQ(readWholeFile(out).bytes, bytes);
    EXPECT_EQ(gangCurve(*table, "x").points.size(), 9000u);
    // A target that cannot be written leaves a message and no file.
    EXPECT_TRUE(writeGangFile((dir / "nope" / "x.txt").string(), *table));
    EXPECT_FALSE(readGangFile((dir / "missing.txt").string()));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace orv
