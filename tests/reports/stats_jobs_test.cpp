// The statistics' report generator jobs on the shipped templates (recording
// canvas): the cumulative frequency report's two tables and the template forms,
// one form after the other, group rows marked "*******".
#include <gtest/gtest.h>

#include "core/dates.h"
#include "core/log.h"
#include "reportdesigner/job_schemas.h"
#include "reportdesigner/report_job.h"
#include "reports/stats_jobs.h"
#include "stats/day_protocol.h"
#include "stats/sum_hauf_report.h"

namespace orv::rd {
namespace {

// Parses the schema's default template for job. If parsing fails, it records a non-fatal failure
// with the reason and returns an empty template, so the test goes on and fails at its own checks.
ReportTemplate shipped(const char* job) {
    TemplateRead r = parseTemplate(defaultTemplateText(*findJobSchema(job)));
    EXPECT_TRUE(r.tpl) << r.reason;
    return r.tpl ? *r.tpl : ReportTemplate{};
}

// True when text is found on the page with the given zero-based index of the job's pages.
bool onPage(const ReportJob& job, std::size_t page, const std::string& text) {
    return job.pages().findText(text, page, true) != nullptr;
}

TEST(SumHaufJob, OverviewOfEverySeriesThenTheChosenSeriesClasses) {
    // Series a holds 1..20 and b holds 0.1..2.0. The third series, "Leer", has no values at all.
    SumHaufSeries a{"CSB Ablauf", "mg/l", {}}, b{"NH4-N Ablauf", "mg/l", {}};
    for (int i = 1; i <= 20; ++i) {
        a.values.push_back(i);
        b.values.push_back(i / 10.0);
    }
    // The 16 reappears as T2's row count and its last T2_Stufe, and the 95 in "95 % - Wert" on
    // page 0.
    const SumHaufReport report = makeSumHaufReport({a, b, {"Leer", "-", {}}}, 16, 95, "Mai 2012");
    MessageLog log;
    ReportJob job(shipped("summenhaeufigkeit"), "Summenhäufigkeit_2018.lst", "Summenhäufigkeit", {nullptr, &log});
    // Index 1 chooses the second series, so AktParam is "NH4-N Ablauf" and T2 holds its classes.
    printSumHaufJob(job, report, 1, "Musterstadt / Musterland");
    ASSERT_TRUE(job.ended());
    // The overview has one row per series, the empty one included.
    EXPECT_EQ(job.rowCount("T_Uebersicht"), 3u);
    EXPECT_EQ(job.rowCount("T2"), 16u);
    EXPECT_TRUE(job.unknownNames().empty());
    const std::string data = job.dataJson();
    EXPECT_NE(data.find("\"AktParam\":\"NH4-N Ablauf\""), std::string::npos) << data;
    EXPECT_NE(data.find("\"Zeitraum\":\"Mai 2012\""), std::string::npos);
    // The median of 1..20 is (10 + 11) / 2 = 10.5, printed with two decimals and a comma.
    EXPECT_NE(data.find("\"Percentil\":\"10,50\""), std::string::npos);  // the window's median of 1..20
    EXPECT_NE(data.find("\"ParamName\":\"Leer\",\"MinWert\":\"----\""), std::string::npos);
    EXPECT_NE(data.find("\"T2_Stufe\":\"16\""), std::string::npos);
    EXPECT_NE(data.find("\"T2_Prozent\":\"100,0\""), std::string::npos);
    EXPECT_TRUE(onPage(job, 0, "Musterstadt / Musterland"));
    EXPECT_TRUE(onPage(job, 0, "95 % - Wert"));
}

TEST(TemplateForms, EachFormOnItsOwnPagesWithMarkedGroups) {
    std::vector<ProtocolEntry> entries;
    const char* groups[] = {"Zulauf", "Biologie", "Ablauf"};
    // There are 90 parameters, 30 in each group (i / 30 picks 0, 1 or 2). The first field runs
    // from 2 to 91.
    for (int i = 0; i < 90; ++i) entries.push_back({i + 2, groups[i / 30], "Parameter " + std::to_string(i), "mg/l", 1});
    MessageLog log;
    ReportJob job(shipped("vordruck"), "Vordruck_2-spaltig.lst", "Vordruck einrichten", {nullptr, &log});
    // Five forms, for consecutive days from 30.1.2012. The result holds each form's page count.
    const auto pages = printTemplateForms(job, entries, encodeDate(2012, 1, 30), 5);
    ASSERT_TRUE(pages);
    ASSERT_EQ(pages->size(), 5u);
    const int per = (*pages)[0];
    EXPECT_GE(per, 2);  // 93 rows do not fit two columns of one page
    for (int p : *pages) EXPECT_EQ(p, per);
    EXPECT_EQ(job.pageCount(), 5 * per);
    // 93 rows per form are 90 parameters plus one marked row for each of the 3 groups, so 5 × 93 =
    // 465.
    EXPECT_EQ(job.rowCount("TT_Parameter"), 5u * 93u);
    EXPECT_EQ(job.rowCount("T_Dummy"), 0u);
    // The first page of each form names its day; the day after 31.1. is 1.2.
    const char* days[] = {"Montag, 30. Januar 2012", "Dienstag, 31. Januar 2012", "Mittwoch, 1. Februar 2012",
                          "Donnerstag, 2. Februar 2012", "Freitag, 3. Februar 2012"};
    for (int f = 0; f < 5; ++f) {
        SCOPED_TRACE(f);
        // Form f starts at page f × per. Its day must appear on both the first and the last page
        // of the form.
        const std::size_t first = static_cast<std::size_t>(f * per);
        EXPECT_TRUE(onPage(job, first, std::string("Tagesformular für ") + days[f]));
        EXPECT_TRUE(onPage(job, first + per - 1, std::string("Tagesformular für ") + days[f]));
    }
    const std::string data = job.dataJson();
    for (const char* g : groups)
        EXPECT_NE(data.find(std::string("{\"Param_Name\":\"") + g + "\",\"Param_Einheit\":\"*******\"}"),
                  std::string::npos)
            << g;
    // Ordinary parameter rows keep their own unit instead of the marker.
    EXPECT_NE(data.find("{\"Param_Name\":\"Parameter 0\",\"Param_Einheit\":\"mg/l\"}"), std::string::npos);
}

}  // namespace
}  // namespace orv::rd
