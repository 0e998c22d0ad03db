/*
 * Tests saveTable and loadTable, which write a TextTable as CR LF lines of separator-joined cells
 * and read such a file back into a table. TableFileOptions choose the separator, the first row and
 * column, whether empty rows are skipped and whether the table may grow. Failures go as messages
 * to an optional prompter.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/prompter.h"
#include "core/tablefile.h"
#include "support/temp_dir.h"

namespace orv {
namespace {

using orv::testing::TempDir;

TEST(TableFile, SaveAndLoadTheVariants) {
    const TextTable table = {
        {"Standort", "Typ", "Adresse"},  // heading row, not stored
        {"Kläranlage Nord", "lokal", "localhost"},
        {"", "", ""},
        {"Süd", "extern", "10.0.0.2"},
    };
    struct Case {
        const char* name;
        TableFileOptions opt;
        std::string bytes;  // the file
        TextTable loaded;   // loading the file into a table of the same shape, prefilled with "x"
    };
    const TextTable xs(4, std::vector<std::string>(3, "x"));
    // By default the heading row 0 is not saved and loading fills from row 1, so loaded row 0
    // keeps its x cells. With skipEmptyRows the empty row is dropped on save, and loading the
    // shorter file leaves the last row at x.
    const Case cases[] = {
        {"tab", {},
         "Kl\xE4ranlage Nord\tlokal\tlocalhost\r\n\t\t\r\nS\xFC" "d\textern\t10.0.0.2\r\n",
         {{"x", "x", "x"}, table[1], table[2], table[3]}},
        {"semicolon, skip empty", {.separator = ';', .skipEmptyRows = true},
         "Kl\xE4ranlage Nord;lokal;localhost\r\nS\xFC" "d;extern;10.0.0.2\r\n",
         {{"x", "x", "x"}, table[1], table[3], {"x", "x", "x"}}},
        {"from row 0, column 1", {.firstRow = 0, .firstColumn = 1},
         "Typ\tAdresse\r\nlokal\tlocalhost\r\n\t\r\nextern\t10.0.0.2\r\n",
         {{"x", "Typ", "Adresse"}, {"x", "lokal", "localhost"}, {"x", "", ""}, {"x", "extern", "10.0.0.2"}}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        ScriptedPrompter p;
        ASSERT_TRUE(saveTable(table, dir.file("t.txt"), c.opt, &p)) << c.name;
        EXPECT_EQ(dir.read("t.txt"), c.bytes) << c.name;
        TextTable back = xs;
        ASSERT_TRUE(loadTable(back, dir.file("t.txt"), c.opt, &p)) << c.name;
        EXPECT_EQ(back, c.loaded) << c.name;
        EXPECT_TRUE(p.asked.empty());
    }
}

TEST(TableFile, RemainderGoesToTheLastColumnAndTablesCanGrow) {
    TempDir dir;
    // A line with more cells than columns puts the rest, separators included, into the last
    // column, and a short line blanks the remaining columns. Lines past the table's end are
    // dropped unless grow adds rows for them.
    dir.write("t.txt", "a\tb\tc\td\r\ne\r\nf\tg\r\n");
    TextTable fixed(3, std::vector<std::string>(2, "x"));
    ASSERT_TRUE(loadTable(fixed, dir.file("t.txt")));
    EXPECT_EQ(fixed, (TextTable{{"x", "x"}, {"a", "b\tc\td"}, {"e", ""}}));  // third line: no room

    TextTable grown(1, std::vector<std::string>(2));
    ASSERT_TRUE(loadTable(grown, dir.file("t.txt"), {.grow = true}));
    EXPECT_EQ(grown, (TextTable{{"", ""}, {"a", "b\tc\td"}, {"e", ""}, {"f", "g"}}));
}

TEST(TableFile, FailuresAreShownAndAMissingFileLoadsNothing) {
    TempDir dir;
    ScriptedPrompter p;
    TextTable t(2, std::vector<std::string>(1, "keep"));
    // A missing file counts as success and leaves the table untouched. A directory in the file's
    // place, or saving into a missing folder, fails with one message each.
    EXPECT_TRUE(loadTable(t, dir.file("fehlt.txt"), {}, &p));
    EXPECT_EQ(t[1][0], "keep");

    std::filesystem::create_directory(dir.file("ordner"));
    EXPECT_FALSE(loadTable(t, dir.file("ordner"), {}, &p));
    EXPECT_FALSE(saveTable(t, dir.file("nicht/da.txt"), {}, &p));
    EXPECT_EQ(p.messages(), (std::vector<std::string>{
                                "Kann Daten nicht aus >" + dir.file("ordner") + "< lesen !",
                                "Kann Daten nicht in >" + dir.file("nicht/da.txt") + "< speichern !"}));
}

}  // namespace
}  // namespace orv
