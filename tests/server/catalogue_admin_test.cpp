// The catalogue in its readable form: export and import through the real
// orventix-server binary. Import checks everything before it stores anything.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "core/numtext.h"
#include "core/text.h"
#include "model/dayrecord.h"
#include "server/server_fixture.h"
#include "support/cli_run.h"
#include "support/test_server.h"
#include "support/wire_client.h"

namespace orv::testing {
namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary mode, so the CRLF line ends and the Windows-1252 bytes arrive
// unchanged for the byte-level checks below.
std::string readText(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}
// Binary mode writes CRLF and every byte as given and truncates any existing file, so a test can
// swap an exported file's encoding without changing anything else.
void writeText(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// The three catalogue payloads exactly as the server hands them out. The defaulted equality
// compares all three byte vectors, so any change to the stored catalogue, however small, fails the
// comparison.
struct CatalogueBytes {
    std::vector<std::uint8_t> xnam, xgrup, jparm;
    friend bool operator==(const CatalogueBytes&, const CatalogueBytes&) = default;
};

// Opens a fresh connection without a login and asks for CN, CG and CJ with today's date. A braced
// initializer evaluates left to right, so the requests go in that order and fill xnam, xgrup and
// jparm in turn.
CatalogueBytes storedCatalogue(const TestServer& server, const std::string& plant) {
    WireClient c(server.host(), server.port());
    const std::string date = todayText();
    return {c.request("CN", plant, date).payload, c.request("CG", plant, date).payload,
            c.request("CJ", plant, date).payload};
}

TEST(CatalogueAdministration, ExportThenImportGivesTheStoredBytesOnBothDemoPlants) {
    TestServer server({.demo = true});
    for (const char* plant : {"1", "2"}) {
        SCOPED_TRACE(plant);
        const std::string id = std::string("@_ANL") + plant;
        const CatalogueBytes before = storedCatalogue(server, id);
        // An empty catalogue would make the equality checks below pass without proving anything.
        ASSERT_FALSE(before.xnam.empty());
        // Each plant gets its own export directory beside the data directory, so the second
        // plant's files never overwrite the first's.
        const std::string dir = server.dataDir() + "/../katalog" + plant;
        std::string out;
        ASSERT_EQ(server.admin("katalog", {plant, "export", dir}, &out), 0) << out;
        // Windows-1252 with the decimal comma, as a spreadsheet reads it.
        const std::string params = readText(fs::path(dir) / "parameter.csv");
        // The header row names the sixteen columns that withField in the next test addresses by
        // position: 0 index, 1 gruppe, 2 name, 3 einheit, 9 warngrenze_unten, 15 formel.
        EXPECT_TRUE(params.starts_with("index;gruppe;name;einheit;titel1;titel2;titel3;harte_grenze_unten;"
                                       "harte_grenze_oben;warngrenze_unten;warngrenze_oben;fehlwerte_als_0;"
                                       "stellen;nachkommastellen;berichtsflags;formel\r\n"));
        // The first data row (index 1, group 1) is searched for in its Windows-1252 form, so the
        // umlaut must be the single byte that utf8ToCp1252 produces.
        EXPECT_NE(params.find(utf8ToCp1252("\r\n1;1;Wetterschlüssel;")), std::string::npos);
        ASSERT_EQ(server.admin("katalog", {plant, "import", dir}, &out), 0) << out;
        // Importing the untouched export must give back exactly the bytes that were stored before
        // the export.
        EXPECT_TRUE(storedCatalogue(server, id) == before);
        // The same files written as UTF-8 read alike.
        for (const char* f : {"parameter.csv", "gruppen.csv", "jahreszeilen.csv"})
            writeText(fs::path(dir) / f, cp1252ToUtf8(readText(fs::path(dir) / f)));
        // The files now hold UTF-8, and the import must still store the same bytes.
        ASSERT_EQ(server.admin("katalog", {plant, "import", dir}, &out), 0) << out;
        EXPECT_TRUE(storedCatalogue(server, id) == before);
    }
}

// Each case changes one line of the exported starting catalogue (UTF-8 text)
// and names the refusal it must give; nothing is stored.
TEST(CatalogueAdministration, ImportRefusesWhatAClientCouldNotLoad) {
    TestServer server;
    const fs::path base = fs::path(server.dataDir()).parent_path() / "katalog";
    std::string out;
    // The export of plant 1 is the starting catalogue that every case copies and changes once.
    ASSERT_EQ(server.admin("katalog", {"1", "export", base.string()}, &out), 0) << out;
    const CatalogueBytes before = storedCatalogue(server, "@_ANL1");
    // Finds the first line that begins with start right after a CRLF, so the header line can never
    // match, and returns it without its CRLF. For example, in "h\r\n2;x\r\n", the start "2;" gives
    // at=1 and end=6, and substr(3, 3) is "2;x". The trailing ';' in a start such as "61;" limits
    // the match to that exact index.
    const auto line = [](const std::string& text, const std::string& start) {
        const std::size_t at = text.find("\r\n" + start);
        const std::size_t end = text.find("\r\n", at + 2);
        return text.substr(at + 2, end - at - 2);
    };
    // Replaces the first occurrence of the found line's text with the given line. The rest of the
    // file is left as it was.
    const auto replaceLine = [&](std::string& text, const std::string& start, const std::string& with) {
        const std::string old = line(text, start);
        text.replace(text.find(old), old.size(), with);
    };
    // Splits on ';', sets the zero-based cell, and joins the cells again. Empty cells are kept,
    // because the final substr is pushed even when it is empty. For example, "61;2;Zulauf" with
    // field 0 set to "250" gives "250;2;Zulauf".
    const auto withField = [](std::string l, int field, const std::string& value) {
        std::vector<std::string> cells;
        std::size_t from = 0;
        for (std::size_t at; (at = l.find(';', from)) != std::string::npos; from = at + 1)
            cells.push_back(l.substr(from, at - from));
        cells.push_back(l.substr(from));
        cells[static_cast<std::size_t>(field)] = value;
        std::string joined;
        for (std::size_t i = 0; i < cells.size(); ++i) joined += (i ? ";" : "") + cells[i];
        return joined;
    };
    // what labels the trace, file is the file to change, change edits its UTF-8 text in place, and
    // message is a substring the refusal must contain.
    struct Case {
        const char* what;
        const char* file;
        std::function<void(std::string&)> change;
        const char* message;
    };
    const Case cases[] = {
        {"doppelter Index", "parameter.csv",
         [&](std::string& t) { t += line(t, "2;") + "\r\n"; },
         "parameter.csv, Zeile 18, Feld index: Index 2 ist doppelt (auch Zeile 3)"},
        {"Index 250", "parameter.csv",
         [&](std::string& t) { replaceLine(t, "61;", withField(line(t, "61;"), 0, "250")); },
         "parameter.csv, Zeile 4, Feld index: \"250\" ist keine ganze Zahl von 1 bis 249"},
        {"Gruppe 51", "parameter.csv",
         [&](std::string& t) { replaceLine(t, "61;", withField(line(t, "61;"), 1, "51")); },
         "parameter.csv, Zeile 4, Feld gruppe: \"51\" ist keine ganze Zahl von 0 bis 50"},
        {"51 Mitglieder", "parameter.csv",
         [&](std::string& t) {
             for (int i = 100; i < 150; ++i)
                 t += withField(withField(line(t, "2;"), 0, std::to_string(i)), 1, "2") + "\r\n";
         },
         "parameter.csv, Zeile 67, Feld gruppe: Gruppe 2 hätte mehr als 50 Parameter"},
        {"Name mit 31 Zeichen", "parameter.csv",
         [&](std::string& t) { replaceLine(t, "61;", withField(line(t, "61;"), 2, std::string(31, 'Z'))); },
         "parameter.csv, Zeile 4, Feld name: \"ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ\" ist 31 Zeichen lang, erlaubt sind 30"},
        {"Zeichen außerhalb Windows-1252", "parameter.csv",
         [&](std::string& t) { replaceLine(t, "61;", withField(line(t, "61;"), 3, "m³→")); },
         "parameter.csv, Zeile 4, Feld einheit: \"m³→\" enthält ein Zeichen außerhalb von Windows-1252"},
        {"untere Grenze über der oberen", "parameter.csv",
         [&](std::string& t) { replaceLine(t, "61;", withField(line(t, "61;"), 9, "20000")); },
         "parameter.csv, Zeile 4, Feld warngrenze_unten: die untere Warngrenze liegt über der oberen"},
        {"Formel, die nicht rechnet", "parameter.csv",
         [&](std::string& t) { replaceLine(t, "61;", withField(line(t, "61;"), 15, "W2*")); },
         "parameter.csv, Zeile 4, Feld formel: \"W2*\" wird nicht berechnet"},
        {"Formel mit fremdem Index", "parameter.csv",
         [&](std::string& t) { replaceLine(t, "61;", withField(line(t, "61;"), 15, "W2+W3")); },
         "parameter.csv, Zeile 4, Feld formel: \"W2+W3\" nennt den Index 3, den der Katalog nicht enthält"},
        {"Jahreszeile ohne Index", "jahreszeilen.csv",
         [&](std::string& t) { t += "Luft-;temp.;;°C;3;Min\r\n"; },
         "jahreszeilen.csv, Zeile 19, Feld index: den Index 3 enthält der Katalog nicht"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case directory is deleted and copied fresh from the export each time, so every case
        // carries exactly one change and no leftover from the case before.
        const fs::path dir = base.string() + "-fall";
        fs::remove_all(dir);
        fs::copy(base, dir);
        // The export is Windows-1252; converting it to UTF-8 lets the lambdas insert characters
        // such as "m³→" that Windows-1252 cannot hold.
        std::string text = cp1252ToUtf8(readText(dir / c.file));
        c.change(text);
        writeText(dir / c.file, text);  // as UTF-8: a character outside Windows-1252 must arrive
        // An exit code of 1 is a refusal; out holds the message that the next check searches.
        EXPECT_EQ(server.admin("katalog", {"1", "import", dir.string()}, &out), 1) << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        // A refused import must leave all three stored payloads byte for byte as before.
        EXPECT_TRUE(storedCatalogue(server, "@_ANL1") == before);
    }
}

// A new formula over a month of stored days: with --neu-berechnen every unlocked
// day holds what the formula engine gives for its values (orventix-cli formel);
// a parameter that goes takes its values only with --werte-verwerfen.
TEST(CatalogueAdministration, ChangedFormulaRecomputesTheGivenDays) {
    TestServer server;
    std::string out;
    // The new plant becomes plant 2, addressed below as "2" by the admin commands and as "@_ANL2"
    // on the wire.
    ASSERT_EQ(server.admin("anlage", {"anlegen", "Kläranlage Ost", "--ab", "1.3.2024", "--ausbaugroesse", "5000"}, &out),
              0) << out;
    const fs::path dir = fs::path(server.dataDir()).parent_path() / "ost";
    ASSERT_EQ(server.admin("katalog", {"2", "export", dir.string()}, &out), 0) << out;
    WireClient c(server.host(), server.port());
    // Writing days with DW needs a login.
    ASSERT_EQ(c.login("ADMIN", "GEHEIM12").header.status, "OK");
    // Waits until the running server answers for the newly created plant before any day is written
    // to it.
    ASSERT_TRUE(waitForPlant(c, "@_ANL2", "OK"));
    for (int d = 1; d <= 31; ++d) {
        DayRecord r;
        r.setDate(2024, 3, d);
        // Days 4, 8, 12, 16, 20, 24 and 28 have no precipitation; every other day d has 0.5·d.
        r[2] = d % 4 == 0 ? kMissing : 0.5 * d;  // precipitation, some days without
        r[61] = 1000 + 10 * d;                    // inflow
        ASSERT_EQ(c.request("DW", "@_ANL2", formatDate(encodeDate(2024, 3, d)), {}, r.encode()).header.status, "OK");
    }
    // Only 10 March is locked, so the recompute below must leave that day alone.
    ASSERT_EQ(server.admin("sperren", {"2", "10.3.2024", "10.3.2024"}, &out), 0) << out;

    // Index 62: inflow plus the precipitation, missing precipitation counting as 0.
    std::string params = cp1252ToUtf8(readText(dir / "parameter.csv"));
    // The new row has index 62 in group 2, fehlwerte_als_0 set to 1, and the formula W61+W2.
    params += "62;2;Zulauf bereinigt;m³/d;Zulauf;ber.;;0;100000;0;100000;1;6;1;0;W61+W2\r\n";
    // Written back as Windows-1252, the export's own encoding; the other test shows that UTF-8 is
    // accepted too.
    writeText(dir / "parameter.csv", utf8ToCp1252(params));
    ASSERT_EQ(server.admin("katalog", {"2", "import", dir.string(), "--neu-berechnen", "1.3.2024", "31.3.2024"}, &out), 0)
        << out;
    // 31 days minus the one locked day gives the 30 recomputed days.
    EXPECT_NE(out.find("30 Tage neu berechnet gespeichert, 1 gesperrte Tage unverändert"), std::string::npos) << out;

    // The running server drops its cached days within its poll interval.
    const auto dayAfterPoll = [&](const std::string& date, const std::function<bool(const DayRecord&)>& done) {
        DayRecord r;
        for (int i = 0; i < 200; ++i) {
            r = DayRecord::decode(c.request("DR", "@_ANL2", date).payload);
            if (done(r)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return r;
    };
    // Used only as a wait: once day 1 shows index 62, the server has dropped its cached days.
    dayAfterPoll("01.03.2024", [](const DayRecord& r) { return !isMissing(r[62]); });
    const fs::path cliDir = fs::path(server.dataDir()).parent_path() / "cli";
    fs::create_directories(cliDir);
    for (int d = 1; d <= 31; ++d) {
        SCOPED_TRACE(d);
        const DayRecord r = DayRecord::decode(c.request("DR", "@_ANL2", formatDate(encodeDate(2024, 3, d))).payload);
        // The locked day was never recomputed, so index 62 has no value there.
        if (d == 10) {
            EXPECT_TRUE(isMissing(r[62]));
            continue;
        }
        // The CLI run is the reference. Index 61 is passed exactly, and index 2 is passed only on
        // days that have it, so the CLI sees the same inputs as the stored day.
        std::vector<std::string> args = {"formel", "W61+W2", "--ziel", "62", "--mit-fehlwerten", "--wert",
                                         "61=" + formatExact(r[61])};
        if (!isMissing(r[2])) args.insert(args.end(), {"--wert", "2=" + formatExact(r[2])});
        const CliRun want = runCliOn(server, cliDir.string(), args);
        // The stored value, printed in its shortest form, must equal the CLI's output line.
        EXPECT_EQ(formatShortest(r[62]) + "\n", want.out);
    }

    // Removing index 2 again: its values are dropped only when asked.
    params.erase(params.find("\r\n2;") + 2, params.find("\r\n", params.find("\r\n2;") + 2) - params.find("\r\n2;"));
    // No formula may still name index 2; otherwise the import would be refused the way the "Formel
    // mit fremdem Index" case is.
    for (std::size_t at; (at = params.find("W61+W2")) != std::string::npos;) params.replace(at, 6, "W61*1");
    writeText(dir / "parameter.csv", utf8ToCp1252(params));
    std::string rows = cp1252ToUtf8(readText(dir / "jahreszeilen.csv"));
    std::string kept;
    // Keeps, with their CRLF, only the lines in which no field is 2, since a year row naming a
    // missing index is refused as in the "Jahreszeile ohne Index" case.
    for (std::size_t from = 0, at; (at = rows.find("\r\n", from)) != std::string::npos; from = at + 2)
        if (rows.substr(from, at - from).find(";2;") == std::string::npos) kept += rows.substr(from, at - from + 2);
    writeText(dir / "jahreszeilen.csv", utf8ToCp1252(kept));
    EXPECT_EQ(server.admin("katalog", {"2", "import", dir.string()}, &out), 1);
    // Index 2 has a value on 31 − 7 = 24 days, and the locked 10 March is one of them.
    EXPECT_NE(out.find("Index 2 an 24 Tagen"), std::string::npos) << out;
    ASSERT_EQ(server.admin("katalog", {"2", "import", dir.string(), "--werte-verwerfen"}, &out), 0) << out;
    // Waits until day 2 shows index 2 as missing, then checks the result.
    EXPECT_TRUE(isMissing(dayAfterPoll("02.03.2024", [](const DayRecord& r) { return isMissing(r[2]); })[2]));
    // The locked day keeps its value.
    EXPECT_FALSE(isMissing(DayRecord::decode(c.request("DR", "@_ANL2", "10.03.2024").payload)[2]));
}

}  // namespace
}  // namespace orv::testing
