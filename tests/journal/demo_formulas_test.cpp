// The demo plant's formulas on one fixed day, evaluated as the journal does
// (three passes over every computed parameter), with literal results.
#include <gtest/gtest.h>

#include "journal/formula.h"
#include "server/demo/demo_catalogue.h"

namespace orv {
namespace {

namespace demo = server::demo;

TEST(DemoPlantFormulas, FixedDay) {
    DayRecord day, yesterday;
    day.setDate(2023, 5, 1);
    day[demo::idx::Rain] = 3.4;
    day[demo::idx::BsbIn] = 250;
    day[demo::idx::BsbOut] = 5;
    day[demo::idx::Inflow] = 4321.5;
    day[demo::idx::PowerMeter] = 123456;
    yesterday[demo::idx::PowerMeter] = 122000;
    yesterday[demo::idx::RainMonth] = 20.5;
    yesterday[demo::idx::RainYear] = 512.6;

    FormulaFaults faults;
    for (int pass = 0; pass < 3; ++pass)
        for (const demo::ParamDef& p : demo::plantParams())
            evaluateFormula(p.index, demo::storedFormula(p), p.missingAsZero, day, yesterday, faults);

    struct Expect {
        int index;
        double value;
    };
    const Expect expected[] = {
        {demo::idx::RainDay, 1},             // at least 0,5 mm
        {demo::idx::RainMonth, 3.4},         // first of the month: the sum starts again
        {demo::idx::RainYear, 516},          // not the first of January: it goes on
        {demo::idx::BsbLoadIn, 1080.375},
        {demo::idx::BsbLoadOut, 21.6075},
        {demo::idx::BsbRemoval, 98},         // 97,99999... rounded on the way
        {demo::idx::PopEquivalents, 18006.25},
        {demo::idx::Utilisation, 60.02083},
        {demo::idx::Power, 1456},
        {demo::idx::PowerSpecific, 0.33692},
        {demo::idx::NoInflowSample, 0},
        {demo::idx::SampleTaken, 1},
        {demo::idx::OverflowEvent, kMissing},  // no overflow value
        {demo::idx::CsbLoadIn, kMissing},       // no CSB value
    };
    for (const Expect& e : expected) EXPECT_DOUBLE_EQ(day[e.index], e.value) << "index " << e.index;
    EXPECT_TRUE(faults.faults().empty());
}

}  // namespace
}  // namespace orv
