// Report templates: refused files with their reason, the round trip, and the
// shipped templates of the five jobs rendered with their samples.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/log.h"
#include "core/prompter.h"
#include "reportdesigner/job_schemas.h"
#include "reportdesigner/report_job.h"

namespace orv::rd {
namespace {

namespace fs = std::filesystem;

// Wraps the given table objects in a valid version 1 template.
std::string minimal(const std::string& tables) {
    return R"({"format": "orventix-vorlage", "version": 1, "tabellen": [)" + tables + "]}";
}

// One table "T" with one column of the given width. It is used twice to produce a duplicate table.
std::string column(double width) {
    return R"({"name": "T", "spalten": [{"titel": "A", "feld": "F", "breite": )" + std::to_string(width) + "}]}";
}

TEST(ReportTemplate, BrokenTemplatesAreRefusedWithTheirReason) {
    std::string deep = minimal("");
    // 40 nested arrays go in before the final brace, deeper than the 16 allowed levels.
    deep.insert(deep.size() - 1, ", \"x\": " + std::string(40, '[') + std::string(40, ']'));
    std::string big = minimal(column(100));
    // 2 MiB of text exceeds the 1 MB limit.
    big.insert(big.size() - 1, ", \"rest\": \"" + std::string(2 * 1024 * 1024, 'a') + "\"");
    std::string manyElements = R"({"format": "orventix-vorlage", "version": 1, "baender": {"seitenkopf": {"elemente": [)";
    // 201 elements, one over the 200 allowed per band.
    for (int i = 0; i < 201; ++i) manyElements += std::string(i ? "," : "") + R"({"typ": "linie"})";
    manyElements += "]}}}";
    std::string manyColumns = R"({"name": "T", "spalten": [)";
    // 51 columns, one over the 50 allowed per table.
    for (int i = 0; i < 51; ++i) manyColumns += std::string(i ? "," : "") + R"({"feld": "F"})";
    manyColumns += "]}";
    struct Case {
        std::string text;
        std::string reason;
    };
    const std::vector<Case> cases{
        {"kein json {", "kein gültiges JSON"},
        {R"({"format": "orventix-vorlage", "version": 2})", "Version 2 wird nicht unterstützt"},
        {R"({"format": "anderes", "version": 1})", "kein Format \"orventix-vorlage\""},
        {minimal(column(-5)), "tabellen[0].spalten[0].breite ist negativ"},
        {minimal(column(20000)), "tabellen[0].spalten[0].breite liegt außerhalb von ±10000"},
        {big, "größer als 1 MB"},
        {deep, "tiefer als 16 Ebenen verschachtelt"},
        {manyElements, "seitenkopf hat mehr als 200 Elemente"},
        {minimal(manyColumns), "tabellen[0] hat mehr als 50 Spalten"},
        {minimal(R"({"name": "T", "spalten": [{"feld": 5}]})"), "tabellen[0].spalten[0].feld ist kein Text"},
        {minimal(column(100) + "," + column(100)), "Tabelle T ist doppelt"},
        {R"({"format": "orventix-vorlage", "version": 1, "baender": {"mitte": {}}})", "Band \"mitte\" ist unbekannt"},
    };
    // A refusal yields no template and an exact reason. Reasons name the JSON path, such as
    // tabellen[0].spalten[0].breite.
    for (const Case& c : cases) {
        const TemplateRead r = parseTemplate(c.text);
        EXPECT_FALSE(r.tpl.has_value()) << c.reason;
        EXPECT_EQ(r.reason, c.reason);
    }
    // Control case: the same skeleton with a valid width parses.
    EXPECT_TRUE(parseTemplate(minimal(column(100))).tpl.has_value());
}

TEST(ReportTemplate, ABrokenFileEndsTheJobWithBothMessages) {
    const fs::path dir = fs::temp_directory_path() / ("orv-rd-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "Monatsbericht_2015.lst";
    std::ofstream(file) << R"({"format": "orventix-vorlage", "version": 1, "seite": {"ausrichtung": "schraeg"}})";
    // A file with a bad value and a file that doesn't exist give the same two messages, which
    // differ only in the reason.
    for (const fs::path& p : {file, dir / "fehlt.lst"}) {
        ScriptedPrompter prompter;
        MessageLog log;
        ReportJob job(p.string(), "Monatsbericht einrichten", {&prompter, &log, nullptr});
        EXPECT_FALSE(job.ok());
        const std::string reason = p == file ? "seite.ausrichtung muss hoch oder quer sein" : "Datei nicht gefunden";
        EXPECT_EQ(prompter.messages(), (std::vector<std::string>{"Vorlage " + p.filename().string() +
                                                                     " ist fehlerhaft : " + reason,
                                                                 "Job kann nicht erzeugt werden !"}));
        job.print();  // a failed job ignores its calls
        // A failed job answers Printed, so a caller's PageFull loop ends at once.
        EXPECT_EQ(job.printFields(), PrintResult::Printed);
        job.end();
        EXPECT_EQ(job.pageCount(), 0);
    }
    fs::remove_all(dir);
}

class ShippedTemplate : public ::testing::TestWithParam<std::string> {};

TEST_P(ShippedTemplate, RendersItsSamplesWithNoUnknownNameAndSurvivesARoundTrip) {
    const JobSchema* schema = findJobSchema(GetParam());
    ASSERT_NE(schema, nullptr);
    // Each shipped template must parse, use only names of its schema and contain every table the
    // schema lists.
    const TemplateRead r = parseTemplate(defaultTemplateText(*schema));
    ASSERT_TRUE(r.tpl.has_value()) << r.reason;
    EXPECT_TRUE(namesNotInSchema(*r.tpl, *schema).empty());
    for (const std::string& t : schema->tables) EXPECT_NE(r.tpl->table(t), nullptr) << t;

    // Writing and parsing again must give an equal template.
    const TemplateRead again = parseTemplate(writeTemplate(*r.tpl));
    ASSERT_TRUE(again.tpl.has_value()) << again.reason;
    EXPECT_EQ(*again.tpl, *r.tpl);

    MessageLog log;
    ReportJob job(*r.tpl, schema->defaultFile, schema->title, {nullptr, &log, nullptr});
    printSamples(job, *schema);
    // gtest evaluates the streamed message only on failure, so begin() is read only when the set
    // isn't empty.
    EXPECT_TRUE(job.unknownNames().empty()) << *job.unknownNames().begin();
    EXPECT_GE(job.pageCount(), 1);
    for (const std::string& t : schema->tables) EXPECT_EQ(job.rowCount(t), std::size_t(schema->sampleRows)) << t;
    // Every variable's sample shows somewhere (booleans only through conditions).
    std::string all;
    for (std::size_t p = 0; p < job.pages().pageCount(); ++p)
        for (const auto& s : job.pages().textStrings(p)) all += s + "\n";
    for (const SchemaName& v : schema->variables) {
        // Booleans print only through conditions, and samples containing '{' aren't printed as
        // written, so neither is searched for.
        if (v.type == ValueType::Boolean || v.sample.find('{') != std::string::npos) continue;
        EXPECT_NE(all.find(v.sample), std::string::npos) << v.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Jobs, ShippedTemplate,
                         ::testing::Values("monatsbericht", "leistungsvergleich", "jahresbericht", "summenhaeufigkeit",
                                           "vordruck"));

TEST(ReportTemplate, AMissingTemplateIsWrittenAndAnExistingOneKept) {
    const fs::path dir = fs::temp_directory_path() / ("orv-rd-ensure-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const JobSchema& schema = *findJobSchema("jahresbericht");
    MessageLog log;
    // The directory is passed with a trailing slash and the file name appended. The missing file
    // is written with the default text and logged once as "fehlte".
    const std::string path = ensureTemplate(dir.string() + "/", "Jahresbericht_2015.lst", schema, log);
    EXPECT_EQ(path, (dir / "Jahresbericht_2015.lst").string());
    std::stringstream written;
    written << std::ifstream(path).rdbuf();
    EXPECT_EQ(written.str(), defaultTemplateText(schema));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("Jahresbericht_2015.lst fehlte"), std::string::npos);

    std::ofstream(path) << "eigene Vorlage";
    // A second call finds the file present and leaves its content untouched.
    ensureTemplate(dir.string() + "/", "Jahresbericht_2015.lst", schema, log);
    std::stringstream kept;
    kept << std::ifstream(path).rdbuf();
    EXPECT_EQ(kept.str(), "eigene Vorlage");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace orv::rd
