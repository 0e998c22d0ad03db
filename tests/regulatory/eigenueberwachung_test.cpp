// The online self-monitoring table: the assignment file, the insertion of a
// month's values, opening files, and the whole round against a real server
// (template, binding, the take-back of a stored March, saving and its refusals).
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/dates.h"
#include "core/files.h"
#include "core/numtext.h"
#include "core/text.h"
#include "journal/rights.h"
#include "model/intvar_record.h"
#include "model/intvars.h"
#include "core/recording_canvas.h"
#include "regulatory/eigenueberwachung.h"
#include "regulatory/eigenueberwachung_print.h"
#include "support/cli_run.h"
#include "support/demo_window_fixture.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// ---- the assignment file ------------------------------------------------------

TEST(EigenBindings, LinesFillRowsAndWriteBackInFiveFields) {
    // Four CRLF lines with the fields text, two row numbers, variable and name. A field that does
    // not parse falls back: a bad first number becomes the row, variable 150 becomes 0, and an
    // unbound variable also loses its name.
    const EigenBindings b = parseEigenBindings(
        "Zulauf\t1\t1\t5\tVar fünf\r\n"
        "Ohne Nummer\r\n"
        "Kaputt\tx\t7\t150\tZu groß\r\n"
        "Text\t4\t4\tabc\tN\r\n");
    // Each case pairs a 1-based row of the parsed result with the binding expected there.
    struct Case {
        int row;
        EigenBinding expected;
    };
    const Case cases[] = {
        {1, {"Zulauf", 1, 1, 5, "Var fünf"}},
        {2, {"Ohne Nummer", 2, 2, 0, ""}},   // a line without a number field stays unbound
        {3, {"Kaputt", 3, 7, 0, ""}},        // no variable 150
        {4, {"Text", 4, 4, 0, ""}},
        {5, {"", 5, 5, 0, ""}},              // beyond the file: defaults
    };
    // Row 5 lies past the last line, so it keeps the defaults: empty text, both numbers equal to
    // the row, variable 0 and no name.
    for (const Case& c : cases) EXPECT_EQ(b[static_cast<std::size_t>(c.row)], c.expected) << c.row;

    // The encoding is checked on a changed copy, so the parsed `b` stays as the reference for the
    // cases above.
    EigenBindings w = b;
    // A tab inside the text would split the field on reading. The expected output shows the
    // encoder writing it as a space.
    w[2].text = "Mit\tTab";
    const std::string text = encodeEigenBindings(w);
    // Row 2 is unbound, yet it is still written with all five fields: variable 0 and an empty
    // trailing name after the last tab.
    const std::string start = "Zulauf\t1\t1\t5\tVar fünf\r\nMit Tab\t2\t2\t0\t\r\n";
    EXPECT_EQ(text.substr(0, start.size()), start);
    // Rows up to 100 are written even when empty. Such a row starts with an empty text field and
    // repeats its number twice.
    EXPECT_NE(text.find("\r\n\t100\t100\t0\t\r\n"), std::string::npos);
    std::size_t lines = 0;
    // Counts CR LF pairs by stepping past each one found. 100 pairs means rows 1..100 are written,
    // one line each, and no line for row 0.
    for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
    EXPECT_EQ(lines, 100u);
    // Round trip: parsing the encoded text gives back the same binding for row 1.
    EXPECT_EQ(parseEigenBindings(text)[1], w[1]);
}

// ---- inserting a month ------------------------------------------------------

IntVarTable variables() {
    // Value-initialised, so unset variables start at the type's defaults. The `set` helper takes
    // 1-based variable numbers and stores them at index n-1.
    IntVarTable t{};
    auto set = [&](int n, double v, int decimals) {
        t[static_cast<std::size_t>(n - 1)].value = v;
        t[static_cast<std::size_t>(n - 1)].decimals = static_cast<std::uint8_t>(decimals);
    };
    set(1, 16, 0);
    set(2, 6198.456, 1);
    set(3, 12.345, 2);
    set(4, kMissing, 1);  // no value this month
    set(5, 0.5, 3);
    set(6, 7, 0);
    return t;
}

// Month 3 goes into column 2 (columns are month-1). Values are formatted with the variable's
// decimals and a decimal comma, e.g. 6198.456 with 1 decimal gives "6198,5" and 0.5 with 3 gives
// "0,500".
TEST(EigenInsert, MonthColumnFromTheBoundVariables) {
    struct Case {
        const char* what;
        bool overwrite;
        std::string row5;  // March of row 5 before
        bool ok;
        int written;
        int stoppedAt;
        std::vector<std::string> march;  // rows 1..7 afterwards
    };
    // With Überschreiben off, the non-empty row 5 stops the insert. Rows 1..4 count as written
    // (row 4 empty), and rows from 5 on stay as they were.
    const Case cases[] = {
        {"empty column", false, "", true, 6, 0, {"16", "6198,5", "12,35", "", "0,500", "7", "alt"}},
        {"old value, Überschreiben off", false, "99", false, 4, 5, {"16", "6198,5", "12,35", "", "99", "", "alt"}},
        {"old value, Überschreiben on", true, "99", true, 6, 0, {"16", "6198,5", "12,35", "", "0,500", "7", "alt"}},
    };
    for (const Case& c : cases) {
        // A fresh table for each case, so no case sees what an earlier insert wrote.
        TextTable t = emptyEigenTable();
        t[5][2] = c.row5;
        t[7][2] = "alt";  // not bound: never touched
        // The "x" is set only when overwriting. With overwriting off, row 4 must be empty, or it
        // would stop the insert before row 5.
        t[4][2] = c.overwrite ? "x" : "";  // bound to a variable without value: emptied when overwriting
        EigenBindings b = defaultEigenBindings();
        // Rows 1..6 are bound to variables 1..6. Row 7 keeps its default, and row 8 is set to 0
        // explicitly.
        for (int r = 1; r <= 6; ++r) b[static_cast<std::size_t>(r)].variable = r;
        b[8].variable = 0;
        // Insert March (3) using the values of `variables()` and the case's overwrite flag.
        const EigenInsertResult res = insertEigenValues(t, b, 3, variables(), c.overwrite);
        EXPECT_EQ(res.ok, c.ok) << c.what;
        EXPECT_EQ(res.written, c.written) << c.what;
        EXPECT_EQ(res.stoppedAtRow, c.stoppedAt) << c.what;
        // The refusal message is set only when the insert stops. A successful insert leaves it
        // empty.
        EXPECT_EQ(res.message, c.ok ? "" : "Alte Werte vorhanden ! (Überschreiben=AUS)") << c.what;
        for (int r = 1; r <= 7; ++r)
            EXPECT_EQ(t[static_cast<std::size_t>(r)][2], c.march[static_cast<std::size_t>(r - 1)]) << c.what << " row " << r;
        // Only the chosen month's column may change. Column 1 (February) stays empty in every
        // case.
        for (int r = 1; r <= 7; ++r) EXPECT_EQ(t[static_cast<std::size_t>(r)][1], "") << "February untouched";
    }
}

// ---- opening a file --------------------------------------------------------

TEST(EigenOpenFile, SeparatorByExtensionOrAskedCode) {
    // Each case opens files from this directory through a model whose program directory and
    // prompter are the test's own.
    testing::TempDir dir;
    ModelEnv env;
    ScriptedPrompter prompter;
    env.prompter = &prompter;
    env.programDir = dir.path();
    PlantModel model(env);
    EigenUeberwachung e(model, prompter);
    // The separator also appears inside a cell of each file, so the split result shows which
    // separator was used.
    writeFileAtomic(dir.file("tab.txt"), "A\tB;C\r\n1\t2\r\n");
    writeFileAtomic(dir.file("semi.CSV"), "A;B\tC\r\n1;2\r\n");
    writeFileAtomic(dir.file("other.DAT"), "A;B;C\r\n1;2;3\r\n");

    struct Case {
        const char* file;
        // An empty optional is queued as a cancelled input prompt.
        std::optional<std::string> code;  // the answer to "Trennzeichen (9=TAB) ?"
        bool opened;
        std::string a0, b0, b1;
    };
    const Case cases[] = {
        {"tab.txt", std::nullopt, true, "A", "B;C", "2"},
        {"semi.CSV", std::nullopt, true, "A", "B\tC", "2"},
        {"other.DAT", std::string("59"), true, "A", "B", "2"},
        {"other.DAT", std::nullopt, false, "A", "B", "2"},        // cancelled: the table stays
        {"other.DAT", std::string("Semikolon"), false, "A", "B", "2"},
    };
    for (const Case& c : cases) {
        prompter.asked.clear();
        prompter.inputAnswers.clear();
        // An answer is queued only for extensions that have no fixed separator. Here that is .DAT,
        // while .txt and upper-case .CSV are known.
        const bool asks = !eigenSeparatorFor(c.file);
        if (asks) prompter.inputAnswers.push_back(c.code);
        EXPECT_EQ(e.openFile(dir.file(c.file)), c.opened) << c.file;
        // The prompt must show up exactly when the extension needs it.
        EXPECT_EQ(!prompter.asked.empty() && prompter.asked[0].text == "Trennzeichen (9=TAB) ?", asks) << c.file;
        // A failed open leaves the table from the previous successful open. That is why the two
        // refused .DAT cases expect the values of the "59" case.
        EXPECT_EQ(e.table()[0][0], c.a0) << c.file;
        EXPECT_EQ(e.table()[0][1], c.b0) << c.file;
        EXPECT_EQ(e.table()[1][1], c.b1) << c.file;
        // Whatever the file's width, each row is padded or cut to `kEigenColumns`.
        EXPECT_EQ(e.table()[0].size(), static_cast<std::size_t>(kEigenColumns));
    }
    // The last successful open used ';' (code 59, as with the prompt's "9=TAB"), so "C" stands in
    // a cell of its own.
    EXPECT_EQ(e.table()[0][2], "C");
    EXPECT_TRUE(e.changed());
}

// ---- the control print ------------------------------------------------------

TEST(EigenControlPrint, RowsInUseOnLandscapePages) {
    TextTable t = emptyEigenTable();
    t[0][0] = "Januar";
    EigenBindings b = defaultEigenBindings();
    // Sixty rows with text are enough for the print to need a second landscape page.
    for (int r = 1; r <= 60; ++r) t[static_cast<std::size_t>(r)][kEigenTextColumn] = "Posten " + std::to_string(r);
    t[1][2] = "6198,5";
    b[1].variable = 2;
    b[1].name = "TW-Tagesmittel";
    // Row 75 has no text but is bound, so it still counts as a row in use and appears as "9  ".
    b[75].variable = 9;  // bound, otherwise empty: in use
    RecordingCanvas c;
    // Draws on the recording canvas and returns the number of pages drawn, which the next asserts
    // check against the canvas.
    const int pages = drawEigenControlPrint(c, t, b, 2011, "Musterstadt / Landkreis Musterland");
    ASSERT_EQ(pages, 2);
    ASSERT_EQ(c.pageCount(), 2u);
    const auto first = c.textStrings(0);
    const auto second = c.textStrings(1);
    auto has = [](const std::vector<std::string>& texts, const std::string& s) {
        return std::find(texts.begin(), texts.end(), s) != texts.end();
    };
    EXPECT_EQ(first[0], "Eigenüberwachung Online - Rheinland Pfalz : Kontrollausdruck 2011");
    EXPECT_TRUE(has(first, "Seite 1 von 2"));
    EXPECT_TRUE(has(second, "Seite 2 von 2"));
    EXPECT_TRUE(has(first, "Januar"));
    // Column 1 has no heading text, so its heading is printed as its 1-based number.
    EXPECT_TRUE(has(first, "2")) << "heading of an unnamed month column: its number";
    // A bound row is labelled with the variable number, two spaces and the binding's name.
    EXPECT_TRUE(has(first, "2  TW-Tagesmittel"));
    EXPECT_TRUE(has(second, "9  "));
    EXPECT_FALSE(has(first, "76")) << "rows without text or binding are left out";
    // Values right-aligned in their month column.
    for (const CanvasOp* op : c.texts(0))
        if (op->text == "6198,5") {
            EXPECT_EQ(op->align, Align::BottomRight);
        }
    // Every row of the table on one of the pages, none twice.
    int rows = 0;
    // " Posten " with a leading space matches only the row texts as printed. Sixty hits over both
    // pages means each row appears once.
    for (std::size_t p = 0; p < 2; ++p)
        for (const CanvasOp* op : c.texts(p))
            if (op->text.starts_with(" Posten ")) ++rows;
    EXPECT_EQ(rows, 60);
}

// ---- against a real server ----------------------------------------------------

// A month's value of variable n as the table shows it: the value of the
// evaluation's value file, the decimals of the definitions in `dir`.
std::string shownValue(const IntVarTable& values, const std::string& dir, int n) {
    // Loads the variable definitions from `dir` only to get each variable's decimals. The value
    // itself comes from the decoded value file.
    ModelEnv env;
    env.programDir = dir;
    TextTable grid;
    IntVarTable defs{};
    EXPECT_TRUE(loadIntVarDefinitions(env, grid, defs));
    const double v = values[static_cast<std::size_t>(n - 1)].value;
    // A missing value shows as an empty cell. Any other value is formatted exactly as the insert
    // would format it.
    return v == kMissing ? "" : formatFigure(v, defs[static_cast<std::size_t>(n - 1)].decimals);
}

// Template: headings, three bindable rows (column 14 "X", description in 15).
std::string templateText(int rows) {
    // Sixteen columns: twelve months, then unit, number, binding marker and description.
    std::string t = "Januar\tFebruar\tMärz\tApril\tMai\tJuni\tJuli\tAugust\tSeptember\tOktober\tNovember\tDezember";
    t += "\tEinheit\tNr\tBindung\tBezeichnung\r\n";
    for (int r = 1; r <= rows; ++r)
        t += "\t\t\t\t\t\t\t\t\t\t\t\tEH\t" + std::to_string(r) + "\tX\tPosten " + std::to_string(r) + "\r\n";
    // Converted to Windows-1252, so "März" is stored in the byte form the server files use.
    return utf8ToCp1252(t);
}

class EigenServer : public testing::DemoWindowTest {
protected:
    // The months these tests read they store themselves.
    static void SetUpTestSuite() { startDemoServer(false); }
    void SetUp() override {
        // Journal date 1 June 2011, so the months the tests store lie in the past.
        connectDemo(encodeDate(2011, 6, 1));
        openPlant1();
        // The template of the authority, stored by the administrator.
        seed("0", std::string(kEigenTemplateFile), templateText(8));
    }
    // Copies the bytes to a file named `name` under "seed" and hands it to the server's "datei"
    // admin command for scope `plant`. An ASSERT failure only leaves this helper, so the caller
    // goes on.
    void seed(const std::string& plant, const std::string& name, const std::string& bytes) {
        const std::string path = dir_.file("seed_" + name);
        ASSERT_TRUE(writeFileAtomic(path, bytes));
        fs::path named = fs::path(dir_.path()) / "seed" / name;
        fs::create_directories(named.parent_path());
        fs::copy_file(path, named, fs::copy_options::overwrite_existing);
        std::string out;
        ASSERT_EQ(server_->admin("datei", {plant, named.string()}, &out), 0) << out;
    }
    // Rows 1..n bound to the variables given.
    void seedBinding(const std::vector<int>& vars) {
        std::string text;
        // Row i+1 gets both row numbers i+1, the variable and a name "V" followed by the variable
        // number.
        for (std::size_t i = 0; i < vars.size(); ++i)
            text += "Posten " + std::to_string(i + 1) + "\t" + std::to_string(i + 1) + "\t" + std::to_string(i + 1) +
                    "\t" + std::to_string(vars[i]) + "\tV" + std::to_string(vars[i]) + "\r\n";
        seed("1", "EIGENUEB_BINDUNG.BDV", text);
    }
    void login() {
        const auto& o = server_->options();
        const ServerReply r =
            link_->send({"PP", "@_ANL0", link_->journalDate(), o.adminName, *encodePassword(o.adminPassword)});
        ASSERT_TRUE(r.ok());
    }
    bool shown(const std::string& text) const {
        for (const auto& m : prompter_.messages())
            if (m == text) return true;
        return false;
    }
    // Creates the program directory first and runs the command-line program in it against this
    // server.
    testing::CliRun cli(const std::string& progDir, std::vector<std::string> args) {
        fs::create_directories(progDir);
        return testing::runCliOn(*server_, progDir, std::move(args));
    }
    void storeMonth(int month, int year, const std::string& progDir) {
        const std::string pw = progDir + "/pw.txt";
        fs::create_directories(progDir);
        // The password reaches the CLI only through a file given with --passwort-datei.
        std::ofstream(pw) << server_->options().adminPassword << "\n";
        const auto r = cli(progDir, {"monatsbericht", std::to_string(month), std::to_string(year), "--speichern",
                                     "--benutzer", server_->options().adminName, "--passwort-datei", pw});
        ASSERT_EQ(r.status, 0) << r.err;
    }
};

TEST_F(EigenServer, StoredMarchLandsInColumnTwoWithItsInternalVariables) {
    const std::string other = dir_.file("monthly");
    storeMonth(3, 2011, other);
    // The evaluation's own value file of March: the figures the table must show.
    const FileContents f = readWholeFile(other + "/IntVarDat_@_ANL1_3_2011.BDS");
    const auto stored = decodeIntVarFile(std::span(reinterpret_cast<const std::uint8_t*>(f.bytes.data()), f.bytes.size()));
    ASSERT_TRUE(stored);
    // Row 6 (variable 0) is left unbound, and row 7 follows it, so insertion has to go past an
    // unbound row.
    const std::vector<int> vars = {1, 2, 10, 92, 87, 0, 14};
    seedBinding(vars);

    EigenUeberwachung e(*model_, prompter_);
    // With no table for 2011, a file choice is offered. The scripted prompter has no answer
    // queued, so it is cancelled.
    e.open(2011);  // no table yet: "Datei öffnen" is offered and cancelled
    ASSERT_EQ(prompter_.asked.back().kind, PromptRecord::FileChoice);
    ASSERT_TRUE(e.createNew());
    EXPECT_TRUE(shown("Neue Datei für 2011 erzeugt."));
    EXPECT_TRUE(e.newlyCreated());
    // Row texts come from the template's description column into `kEigenTextColumn`.
    EXPECT_EQ(e.table()[3][kEigenTextColumn], "Posten 3");

    const EigenInsertResult r = e.insertReportValues(3, false);
    ASSERT_TRUE(r.ok) << r.message;
    for (std::size_t i = 0; i < vars.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        const std::string cell = e.table()[static_cast<std::size_t>(row)][2];
        if (vars[i] == 0) {
            EXPECT_EQ(cell, "") << "row " << row << " is not bound";
            continue;
        }
        EXPECT_EQ(cell, shownValue(*stored, dir_.path(), vars[i])) << "variable " << vars[i];
        // Only the first four variables are required to have a March value. Later ones may be
        // missing and show as empty.
        if (row <= 4) {
            EXPECT_FALSE(cell.empty()) << "variable " << vars[i];
        }
    }
    EXPECT_EQ(e.table()[1][1], "");

    // Überschreiben off with a value in row 5: rows 1..4 get April, then the stop.
    e.table()[5][3] = "alt";
    // April has not been stored yet, so the insert fails on the missing report before any row is
    // checked.
    const EigenInsertResult april = e.insertReportValues(4, false);
    EXPECT_TRUE(shown("Monatsbericht für 4/2011 nicht gefunden !"));  // April was never stored
    EXPECT_FALSE(april.ok);
    storeMonth(4, 2011, other);
    const EigenInsertResult stop = e.insertReportValues(4, false);
    EXPECT_FALSE(stop.ok);
    EXPECT_EQ(stop.stoppedAtRow, 5);
    EXPECT_TRUE(shown("Alte Werte vorhanden ! (Überschreiben=AUS)"));
    for (int row = 1; row <= 4; ++row) EXPECT_FALSE(e.table()[static_cast<std::size_t>(row)][3].empty()) << row;
    // The stop keeps the old cell, and row 7, after it, is not reached.
    EXPECT_EQ(e.table()[5][3], "alt");
    EXPECT_EQ(e.table()[7][3], "");
}

TEST_F(EigenServer, SavingNeedsALoginAndARefusedTransferKeepsTheMark) {
    seedBinding({1});
    EigenUeberwachung e(*model_, prompter_);
    e.open(2012);
    ASSERT_TRUE(e.createNew());
    e.bind(2, 5, "TW-Zufluss");
    e.table()[2][0] = "123,4";
    // Saving without a login is refused, and the table keeps its changed mark.
    EXPECT_FALSE(e.save());
    EXPECT_TRUE(e.changed());
    EXPECT_TRUE(shown("Tabelle und Bindung werden nur für angemeldete Benutzer gespeichert !\r\n"
                      "Bitte melden Sie sich zuerst an."));
    // The new table is saved before another year is shown; that failing, the year stays.
    EXPECT_FALSE(e.changeYear(2013));
    EXPECT_EQ(e.year(), 2012);
    EXPECT_TRUE(e.newlyCreated());
    EXPECT_EQ(e.table()[2][0], "123,4");
    login();
    ASSERT_TRUE(e.save());
    EXPECT_FALSE(e.changed());
    EXPECT_FALSE(e.newlyCreated());
    // The assignment file as written: the row texts from column 15.
    const std::string binding = readWholeFile(dir_.file("EIGENUEB_BINDUNG.BDV")).bytes;
    const std::string start = "Posten 1\t1\t1\t1\tV1\r\nPosten 2\t2\t2\t5\tTW-Zufluss\r\n";
    EXPECT_EQ(binding.substr(0, start.size()), start);

    // A fresh program directory reads both back from the server.
    for (const auto& entry : fs::directory_iterator(dir_.path()))
        if (entry.path().filename().string().starts_with("EIG")) fs::remove(entry.path());
    EigenUeberwachung again(*model_, prompter_);
    again.open(2012);
    EXPECT_EQ(again.table()[2][0], "123,4");
    EXPECT_EQ(again.bindings()[2].variable, 5);
    EXPECT_EQ(again.bindings()[2].name, "TW-Zufluss");
    EXPECT_FALSE(again.loadFailed());

    // The server refuses a table name SERVER.INI does not configure.
    again.bind(3, 7, "V7");
    // A table name the server does not configure. The server refuses the transfer, and the mark
    // stays set.
    model_->env().eigenUeberwachung = "Fremd";
    prompter_.asked.clear();
    EXPECT_FALSE(again.save());
    EXPECT_TRUE(shown("Tabelle konnte nicht zum Server übertragen werden !"));
    EXPECT_TRUE(again.changed());
}

TEST_F(EigenServer, YearChangeStaysWhenTheYearIsNotThereOrDoesNotArrive) {
    seedBinding({1});
    login();
    EigenUeberwachung e(*model_, prompter_);
    e.open(2013);
    ASSERT_TRUE(e.createNew());
    e.table()[1][0] = "1";
    ASSERT_TRUE(e.save());

    // No table for 2014 and "Datei neu erzeugen ?" answered No.
    prompter_.yesNoAnswers = {false};
    EXPECT_FALSE(e.changeYear(2014));
    EXPECT_TRUE(shown("Datei für 2014 ist noch nicht vorhanden !"));
    EXPECT_EQ(e.year(), 2013);
    EXPECT_EQ(e.table()[1][0], "1");

    // The server does not answer: the transfer message, still 2013, saving stays possible.
    link_->settings().timeOut = 1;
    ::kill(server_->pid(), SIGSTOP);
    const bool changed = e.changeYear(2015);
    ::kill(server_->pid(), SIGCONT);
    EXPECT_FALSE(changed);
    EXPECT_TRUE(shown("Tabelle für 2015 konnte nicht vom Server übertragen werden !"));
    EXPECT_EQ(e.year(), 2013);
    EXPECT_EQ(e.table()[1][0], "1");
    EXPECT_FALSE(e.loadFailed());
}

TEST_F(EigenServer, CommandLineInsertsSavesAndWritesTheUploadFile) {
    const std::string prog = dir_.file("cli");
    // March 2016 is stored from the same program directory, so its value file lands where the
    // later decode reads it.
    storeMonth(3, 2016, prog);
    seedBinding({1, 0, 10});
    const std::string pw = prog + "/pw.txt";
    const std::string csv = prog + "/EIGENUEBER_2016.CSV";
    // Without --neu, a missing year ends with status 1 and a hint to --neu.
    const auto none = cli(prog, {"eigenueberwachung", "2016"});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("Datei für 2016 ist noch nicht vorhanden ! (--neu erzeugt sie)"), std::string::npos);

    // One run creates 2016, inserts March, saves with the admin's credentials and writes the
    // upload file.
    const auto r = cli(prog, {"--json", "eigenueberwachung", "2016", "--neu", "--einfuegen", "3", "--speichern",
                              "--benutzer", server_->options().adminName, "--passwort-datei", pw, "--csv", csv});
    ASSERT_EQ(r.status, 0) << r.err;
    const FileContents f = readWholeFile(prog + "/IntVarDat_@_ANL1_3_2016.BDS");
    const auto stored = decodeIntVarFile(std::span(reinterpret_cast<const std::uint8_t*>(f.bytes.data()), f.bytes.size()));
    ASSERT_TRUE(stored);
    const std::string d1 = shownValue(*stored, prog, 1);
    const std::string d10 = shownValue(*stored, prog, 10);
    // The JSON starts with plant, year and file name, up to the "zeilen" array.
    EXPECT_EQ(r.out.substr(0, r.out.find("\"zeilen\"")),
              "{\"anlage\": 1, \"jahr\": 2016, \"datei\": \"EigUebOnline2016.TXT\", ");
    // "werte" lists months from January, so the March value is the third entry.
    EXPECT_NE(r.out.find("{\"zeile\": 1, \"text\": \"Posten 1\", \"variable\": 1, \"name\": \"V1\", \"werte\": [\"\", "
                         "\"\", \"" + d1 + "\", \"\""),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("{\"zeile\": 3, \"text\": \"Posten 3\", \"variable\": 10, \"name\": \"V10\", \"werte\": [\"\", "
                         "\"\", \"" + d10 + "\""),
              std::string::npos);

    // The upload file: every row from 0, every column from 0, ";", Windows-1252, CR LF.
    const std::string bytes = readWholeFile(csv).bytes;
    // The head row is padded with empty fields up to the table width. Row 1 has its March value in
    // the third field.
    const std::string head = utf8ToCp1252(
        "Januar;Februar;März;April;Mai;Juni;Juli;August;September;Oktober;November;Dezember;Einheit;Nr;Bindung;"
        "Bezeichnung;;;;;;;;;;;\r\n;;" + d1 + ";;;;;;;;;;EH;1;X;Posten 1;;;;;;;;;;;\r\n");
    EXPECT_EQ(bytes.substr(0, head.size()), head);
    // One LF per table row, row 0 included, so each row ends with CR LF.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), kEigenRows);

    // Saved: a second run finds the year with its values.
    const auto back = cli(dir_.file("cli2"), {"--json", "eigenueberwachung", "2016"});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_NE(back.out.find("\"werte\": [\"\", \"\", \"" + d1 + "\""), std::string::npos) << back.out;

    // The control print of the saved year.
    const std::string pdf = dir_.file("kontrolle.pdf");
    const auto print = cli(dir_.file("cli3"), {"eigenueberwachung", "2016", "--pdf", pdf});
    ASSERT_EQ(print.status, 0) << print.err;
    // The PDF is turned into text to check the title, a value and a row text.
    const std::string text = testing::shellOutput("pdftotext -layout '" + pdf + "' -");
    EXPECT_NE(text.find("Kontrollausdruck 2016"), std::string::npos) << text;
    EXPECT_NE(text.find(d10), std::string::npos) << text;
    EXPECT_NE(text.find("Posten 3"), std::string::npos);
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// `init --demo` gives the server scope the authority's template and plant 1 an assignment.
TEST(EigenDemo, TemplateAndAssignmentOfTheDemoPlant) {
    testing::TestServer server({.demo = true});
    testing::TempDir prog;
    // A demo server with no program files yet. --neu creates 2010 from the demo template and the
    // plant's assignment.
    const auto r = testing::runCliOn(server, prog.path(), {"--json", "eigenueberwachung", "2010", "--neu"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("{\"zeile\": 1, \"text\": \"Trockenwettertage\", \"variable\": 1, \"name\": \"TW-Tage\""),
              std::string::npos)
        << r.out;
    // Row 12 has text but no variable, so it is listed with variable 0 and an empty name.
    EXPECT_NE(r.out.find("{\"zeile\": 12, \"text\": \"Besondere Vorkommnisse\", \"variable\": 0, \"name\": \"\""),
              std::string::npos);
    // The only thing the run writes to stderr is the creation message.
    EXPECT_EQ(r.err, "Neue Datei für 2010 erzeugt.\n");
}

}  // namespace
}  // namespace orv
