// The process-control system's export files and the tag mapping, without a server.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/dates.h"
#include "server/online_file.h"

namespace orv::server {
namespace {

// A view over the string's bytes without copying; the string must outlive the span, which holds
// here because each call uses it within the same statement.
std::span<const std::uint8_t> bytesOf(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Day numbers as `std::int64_t`, the type `OnlineDay::day` is compared with.
std::int64_t day(int y, int m, int d) { return static_cast<std::int64_t>(encodeDate(y, m, d)); }

// l/s to m³/d, a counter summed, levels, a meter reading and a temperature with offset.
OnlineMapping plantMapping() {
    // Indices 1 to 7; only L2 overwrites. FT101's factor 86.4 turns l/s into m³/d, e.g. 10,5 ×
    // 86.4 = 907.2; T1 applies factor 2 and offset 1 to each value.
    OnlineMapping m;
    m.tags = {
        {"FT101", 1, 86.4, 0.0, Aggregation::Mean, false},
        {"E1", 2, 1.0, 0.0, Aggregation::Sum, false},
        {"L1", 3, 1.0, 0.0, Aggregation::Minimum, false},
        {"L2", 4, 1.0, 0.0, Aggregation::Maximum, true},
        {"Z1", 5, 1.0, 0.0, Aggregation::Last, false},
        {"T1", 6, 2.0, 1.0, Aggregation::Sum, false},
        {"Zulauf Ü", 7, 1.0, 0.0, Aggregation::Mean, false},
    };
    return m;
}

struct ExpectedDay {
    std::int64_t day;
    std::map<int, double> values;
};

// Exactly these days with exactly these values, each named by its tag.
void expectDays(const OnlineFileResult& r, const std::vector<ExpectedDay>& expected, const OnlineMapping& m) {
    // Size is asserted first so `r.days[i]` stays in range; days must come in exactly the expected
    // order.
    ASSERT_EQ(r.days.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const OnlineDay& got = r.days[i];
        SCOPED_TRACE(formatDate(static_cast<double>(expected[i].day)));
        EXPECT_EQ(got.day, expected[i].day);
        ASSERT_EQ(got.values.size(), expected[i].values.size());
        for (const auto& [index, value] : expected[i].values) {
            ASSERT_TRUE(got.values.count(index)) << "index " << index;
            // Relative tolerance of 1e-9, with an absolute floor of 1e-9 for values below 1.
            EXPECT_NEAR(got.values.at(index), value, 1e-9 * std::max(1.0, std::fabs(value))) << "index " << index;
            // The tag name is checked only for indices that occur in the mapping; `at` makes a
            // missing name fail the test.
            for (const TagMapping& t : m.tags) {
                if (t.index == index) {
                    EXPECT_EQ(got.tags.at(index), t.tag);
                }
            }
        }
    }
}

struct ShapeCase {
    const char* name;
    std::string file;
    int dayEndsAtHour;
    std::vector<ExpectedDay> days;
};

TEST(OnlineFile, ShapesGiveExactlyTheExpectedDays) {
    // Worked numbers for the aggregation case: FT101 on 01.03 averages 2 and 4 to 3 × 86.4 =
    // 259.2; E1 sums to 1.5 + 2.5 = 4; T1 gives (1·2+1) + (2·2+1) = 8. In the 06:00 case a stamp
    // at exactly 06:00 closes the previous day, so 01.03 sums 2 + 4 + 8 = 14 and 06:15 opens
    // 02.03.
    const std::vector<ShapeCase> cases = {
        {"day rows, German dates, decimal comma",
         "Datum;FT101;E1\r\n01.03.2026;10,5;100\r\n2.3.2026;;200,25\r\n", 0,
         {{day(2026, 3, 1), {{1, 907.2}, {2, 100}}}, {day(2026, 3, 2), {{2, 200.25}}}}},
        {"day rows, ISO dates, point, ',' separator, quotes, not shifted at 06:00",
         "Datum,\"FT101\",E1\n2026-03-01,1.5,\"7\"\n", 6,
         {{day(2026, 3, 1), {{1, 129.6}, {2, 7}}}}},
        {"day rows, TAB, Windows-1252 tag", "Datum\tZulauf \xDC\n01.03.2026\t3\n", 0,
         {{day(2026, 3, 1), {{7, 3}}}}},
        {"day rows, UTF-8 with BOM", "\xEF\xBB\xBF" "Datum;Zulauf Ü\n01.03.2026;4\n", 0,
         {{day(2026, 3, 1), {{7, 4}}}}},
        {"tag rows, every aggregation, day ends at midnight",
         "Kennung;Zeitpunkt;Wert\n"
         "FT101;01.03.2026 00:00;1\n"      // the interval ending at midnight: 28.02.
         "FT101;01.03.2026 12:00;2\n"
         "FT101;02.03.2026 00:00;4\n"      // still 01.03.
         "FT101;02.03.2026 00:00:01;8\n"
         "E1;01.03.2026 08:00;1,5\n"
         "E1;01.03.2026 09:00;2,5\n"
         "L1;01.03.2026 08:00;5\nL1;01.03.2026 10:00;3\n"
         "L2;01.03.2026 08:00;5\nL2;01.03.2026 10:00;3\n"
         "Z1;01.03.2026 23:00;7\nZ1;01.03.2026 22:00;9\n"  // the latest time stamp, not the last line
         "T1;01.03.2026 01:00;1\nT1;01.03.2026 02:00;2\n",  // factor and offset on every value
         0,
         {{day(2026, 2, 28), {{1, 86.4}}},
          {day(2026, 3, 1), {{1, 259.2}, {2, 4}, {3, 3}, {4, 5}, {5, 7}, {6, 8}}},
          {day(2026, 3, 2), {{1, 691.2}}}}},
        {"tag rows, plant day ending at 06:00, ISO stamps",
         "Kennung;Zeitpunkt;Wert\n"
         "E1;2026-03-01T06:00;1\n"
         "E1;2026-03-01T06:00:01;2\n"
         "E1;2026-03-01 23:45;4\n"
         "E1;2026-03-02T06:00:00;8\n"
         "E1;2026-03-02T06:15;16\n"
         "E1;2026-03-03;32\n",  // a date alone names the day itself
         6,
         {{day(2026, 2, 28), {{2, 1}}},
          {day(2026, 3, 1), {{2, 14}}},
          {day(2026, 3, 2), {{2, 16}}},
          {day(2026, 3, 3), {{2, 32}}}}},
        {"tag rows, columns in another order, 24:00, a tie goes to the later line",
         "Zeitpunkt,Wert,Kennung,Einheit\n01.03.2026 24:00,1.5,Z1,m\n02.03.2026 00:00,2.5,Z1,m\n", 0,
         {{day(2026, 3, 1), {{5, 2.5}}}}},
        {"day rows with time stamps follow the plant day",
         "Datum;E1\n01.03.2026 06:00;1\n01.03.2026 07:00;2\n", 6,
         {{day(2026, 2, 28), {{2, 1}}}, {day(2026, 3, 1), {{2, 2}}}}},
    };
    const OnlineMapping m = plantMapping();
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases without an hour argument in the tests below rely on the reader's default day end,
        // under which midnight closes the previous day.
        const OnlineFileResult r = readOnlineFile(bytesOf(c.file), m, c.dayEndsAtHour);
        // The streamed message is only evaluated when the expectation fails, so `front()` is never
        // called on an empty list.
        EXPECT_TRUE(r.problems.empty()) << r.problems.front().line << ": " << r.problems.front().reason;
        expectDays(r, c.days, m);
    }
}

// Flattened to (line, reason) pairs so the whole list, order included, compares in one EXPECT_EQ.
std::vector<std::pair<int, std::string>> problemsOf(const OnlineFileResult& r) {
    std::vector<std::pair<int, std::string>> out;
    for (const FileProblem& p : r.problems) out.emplace_back(p.line, p.reason);
    return out;
}

TEST(OnlineFile, BrokenTagRowsAreSkippedWithTheirLineAndTheRestIsRead) {
    const std::string file =
        "Kennung;Zeitpunkt;Wert\n"
        "FT101;01.03.2026 12:00;1\n"
        "XX9;01.03.2026 12:00;1\n"
        "FT101;31.02.2026 12:00;1\n"
        "FT101;01.03.2026 25:00;1\n"
        "FT101;01.03.2026 13:00;abc\n"
        "FT101;01.03.2026 14:00\n"
        "\n"
        ";01.03.2026 14:00;1\n"
        "FT101;01.03.2026 15:00;\n"
        "FT101;01.03.2026 16:00;1e300\n"
        "FT101;01.03.2026 17:00;2\n";
    const OnlineMapping m = plantMapping();
    const OnlineFileResult r = readOnlineFile(bytesOf(file), m);
    const std::vector<std::pair<int, std::string>> expected = {
        {3, "Unbekannte Kennung \"XX9\""},
        {4, "Ungültiges Datum \"31.02.2026 12:00\""},
        {5, "Ungültiges Datum \"01.03.2026 25:00\""},
        {6, "Ungültiger Wert \"abc\""},
        {7, "2 Felder statt 3"},
        {9, "Keine Kennung"},
        {11, "Wert \"1e300\" außerhalb des zulässigen Bereichs"},
    };
    EXPECT_EQ(problemsOf(r), expected);
    // Every physical line is counted, including the header and the blank line.
    EXPECT_EQ(r.linesRead, 12);
    // Only the 12:00 and 17:00 FT101 rows survive: mean (1 + 2) / 2 × 86.4 = 129.6.
    expectDays(r, {{day(2026, 3, 1), {{1, 129.6}}}}, m);
}

TEST(OnlineFile, BrokenDayRowsLoseOnlyWhatCannotBeRead) {
    const std::string file =
        "Datum;FT101;NEU;FT101;E1\n"
        "01.03.2026;1;5;6;2\n"
        "32.03.2026;1;;;\n"
        "02.03.2026;x;;;3\n"
        "03.03.2026;1;;;;;9\n"
        "04.03.2026;1;;;;;\n";
    const OnlineMapping m = plantMapping();
    const OnlineFileResult r = readOnlineFile(bytesOf(file), m);
    const std::vector<std::pair<int, std::string>> expected = {
        {1, "Unbekannte Kennung \"NEU\""},
        {1, "Kennung \"FT101\" steht doppelt in der Kopfzeile, die Spalte 4 wird nicht gelesen"},
        {3, "Ungültiges Datum \"32.03.2026\""},
        {4, "Ungültiger Wert \"x\" bei Kennung \"FT101\""},
        {5, "7 Felder, die Kopfzeile hat 5"},
    };
    EXPECT_EQ(problemsOf(r), expected);
    expectDays(r,
               {{day(2026, 3, 1), {{1, 86.4}, {2, 2}}},
                {day(2026, 3, 2), {{2, 3}}},
                {day(2026, 3, 4), {{1, 86.4}}}},
               m);
}

TEST(OnlineFile, AFileWithoutAReadableHeaderIsOneProblem) {
    const OnlineMapping m = plantMapping();
    for (const std::string file : {"", "\r\n  \r\n"}) {
        const OnlineFileResult r = readOnlineFile(bytesOf(file), m);
        EXPECT_EQ(problemsOf(r), (std::vector<std::pair<int, std::string>>{{0, "Die Datei ist leer."}}));
        EXPECT_TRUE(r.days.empty());
    }
    const OnlineFileResult r = readOnlineFile(bytesOf("\nZeit;Wert\n01.03.2026;2\n"), m);
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_EQ(r.problems[0].line, 2);
    EXPECT_EQ(r.problems[0].reason,
              "Unbekannter Aufbau der Kopfzeile \"Zeit;Wert\": erwartet \"Datum;Kennung1;Kennung2;…\" oder "
              "\"Kennung;Zeitpunkt;Wert\"");
    EXPECT_TRUE(r.days.empty());
    EXPECT_EQ(r.linesRead, 3);
}

// 10 000 lines, five minutes apart, one of them broken: every other value arrives.
TEST(OnlineFile, TenThousandLinesWithOneBrokenLine) {
    std::string file = "Kennung;Zeitpunkt;Wert\r\n";
    for (int line = 2; line <= 10'000; ++line) {
        if (line == 5'000) {
            file += "E1;01.03.2026 99:00;1\r\n";
            continue;
        }
        const int minutes = (line - 1) * 5;
        // Whole days are added to the encoded day number, so the stamps run on past the end of
        // March without month arithmetic.
        const CivilDate d = decodeDate(encodeDate(2026, 3, 1) + minutes / 1440);
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d", d.year, d.month, d.day, minutes % 1440 / 60,
                      minutes % 60);
        file += std::string("E1;") + stamp + ";1\r\n";
    }
    const OnlineMapping m = plantMapping();
    const OnlineFileResult r = readOnlineFile(bytesOf(file), m);
    EXPECT_EQ(problemsOf(r),
              (std::vector<std::pair<int, std::string>>{{5'000, "Ungültiges Datum \"01.03.2026 99:00\""}}));
    EXPECT_EQ(r.linesRead, 10'000);
    double total = 0;
    for (const OnlineDay& d : r.days) total += d.values.at(2);
    // Exact comparison is sound, since sums of 1.0 are exact: 9999 data lines minus the broken
    // one.
    EXPECT_EQ(total, 9'998);
    // 288 stamps a day; the first day's midnight belongs to it.
    ASSERT_FALSE(r.days.empty());
    EXPECT_EQ(r.days.front().day, day(2026, 3, 1));
    EXPECT_EQ(r.days.front().values.at(2), 288);
}

const char* const kHeader = "Kennung;Index;Faktor;Versatz;Verdichtung;Ueberschreiben\r\n";

TEST(OnlineMapping, ReadsBothEncodingsDefaultsAndQuotedTags) {
    // Covers a Windows-1252 header and tag, the lowercase words "summe" and "ja", a blank line, a
    // quoted tag containing the separator, trimmed spaces, an exponent and trailing empty fields.
    const std::string csv = std::string("Kennung;Index;Faktor;Versatz;Verdichtung;\xDC" "berschreiben\r\n") +
                            "Zulauf \xDC;12;86,4;-0,5;summe;ja\r\n"
                            "\r\n"
                            "\"A;B\";13;;;;\r\n"
                            " FT1 ;14;1e-3;2;Letzter;Nein;;\r\n";
    const OnlineMapping m = parseMapping(bytesOf(csv));
    // Empty fields take the defaults: factor 1, offset 0, Mean and no overwrite.
    const std::vector<TagMapping> expected = {
        {"Zulauf Ü", 12, 86.4, -0.5, Aggregation::Sum, true},
        {"A;B", 13, 1.0, 0.0, Aggregation::Mean, false},
        {"FT1", 14, 0.001, 2.0, Aggregation::Last, false},
    };
    EXPECT_EQ(m.tags, expected);
    // A header with no rows is a valid, empty mapping.
    EXPECT_EQ(parseMapping(bytesOf(std::string(kHeader))).tags.size(), 0u);
}

TEST(OnlineMapping, RefusesWithTheLine) {
    const std::string h = kHeader;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "Die Zuordnung ist leer: es fehlt die Kopfzeile "
             "\"Kennung;Index;Faktor;Versatz;Verdichtung;Ueberschreiben\"."},
        {"\r\nKennung;Index;Faktor\r\nFT;1;1\r\n",
         "Zeile 2: die Kopfzeile muss \"Kennung;Index;Faktor;Versatz;Verdichtung;Ueberschreiben\" lauten."},
        {h + "FT;0;1;0;Mittel;Nein\r\n", "Zeile 2: \"0\" ist kein Parameterindex (1..249)."},
        {h + "FT;250;1;0;Mittel;Nein\r\n", "Zeile 2: \"250\" ist kein Parameterindex (1..249)."},
        {h + "FT;x;1;0;Mittel;Nein\r\n", "Zeile 2: \"x\" ist kein Parameterindex (1..249)."},
        {h + "FT;1;1;0;Mittel;Nein\r\nE;2;1;0;Median;Nein\r\n",
         "Zeile 3: unbekannte Verdichtung \"Median\" (Summe, Mittel, Minimum, Maximum oder Letzter)."},
        {h + "FT;1;1;0;Mittel;Nein\r\n\r\nFT;2;1;0;Mittel;Nein\r\n",
         "Zeile 4: die Kennung \"FT\" steht schon in Zeile 2."},
        {h + "FT;1;1;0;Mittel;Nein\r\nE;1;1;0;Mittel;Nein\r\n",
         "Zeile 3: der Index 1 ist schon der Kennung \"FT\" zugeordnet (Zeile 2)."},
        {h + "FT;1;1,2,3;0;Mittel;Nein\r\n", "Zeile 2: der Faktor \"1,2,3\" ist keine Zahl."},
        {h + "FT;1;1;0;Mittel;Vielleicht\r\n",
         "Zeile 2: Überschreiben muss \"Ja\" oder \"Nein\" sein, nicht \"Vielleicht\"."},
        {h + "FT;1;1;0;Mittel;Nein;x\r\n", "Zeile 2: 7 Felder statt 6."},
        {h + " ;1;1;0;Mittel;Nein\r\n", "Zeile 2: die Kennung fehlt."},
    };
    for (const auto& [csv, message] : cases) {
        SCOPED_TRACE(csv);
        try {
            (void)parseMapping(bytesOf(csv));
            // Reached only when `parseMapping` accepts the input instead of throwing
            // `MappingError`.
            ADD_FAILURE() << "accepted";
        } catch (const MappingError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

TEST(OnlineMapping, WrittenMappingReadsBackEqual) {
    OnlineMapping m;
    m.tags = {
        {"Zulauf Ü", 1, 0.1, -273.15, Aggregation::Sum, true},
        {"Say \"hi\"; ok", 2, 1.0 / 3.0, 1e-7, Aggregation::Mean, false},
        {"L1", 3, 86.4, 0.0, Aggregation::Minimum, false},
        {"L2", 249, -2.5e12, 0.0, Aggregation::Maximum, true},
        {"Z1", 5, 1.0, 0.0, Aggregation::Last, false},
    };
    const std::string csv = writeMapping(m);
    // Written mappings start with a UTF-8 BOM followed by the plain ASCII header.
    EXPECT_TRUE(csv.starts_with(std::string("\xEF\xBB\xBF") + kHeader));
    EXPECT_EQ(parseMapping(bytesOf(csv)), m);
    // And the written tags are found in an export file.
    const OnlineFileResult r =
        readOnlineFile(bytesOf("Kennung;Zeitpunkt;Wert\n\"Say \"\"hi\"\"; ok\";01.03.2026;3\n"), parseMapping(bytesOf(csv)));
    EXPECT_TRUE(r.problems.empty());
    // One value of 3 gives 3 × (1/3) + 1e-7 on the day named by the bare date.
    expectDays(r, {{day(2026, 3, 1), {{2, 1.0 + 1e-7}}}}, m);
}

}  // namespace
}  // namespace orv::server
