// What one journal rebuild costs: every formula of a plant evaluated four times
// (three passes in display order, then once more while the lines are built).
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "journal/formula.h"

namespace orv {
namespace {

struct Computed {
    int index;
    std::string stored;
    bool withMissing;
};

// A plant's computed parameters as its catalogue stores them: loads, differences
// of meter readings, running sums, comparisons and presence flags.
std::vector<Computed> plantFormulas() {
    std::vector<std::pair<int, const char*>> f = {
        {4, "V2*-999,0|0,5:1/0"}, {3, "S2*1"},         {62, "S61*2"},        {64, "V63*-999,0|0,5:1/0"},
        {96, "N34"},              {95, "J36"},          {100, "W34*W61/1000"}, {101, "W35*W61/1000"},
        {102, "W36*W61/1000"},    {103, "W37*W61/1000"}, {104, "W38*W61/1000"}, {105, "W39*W61/1000"},
        {106, "W152*W61/1000"},   {107, "W153*W61/1000"}, {108, "W154*W61/1000"}, {109, "W49*W61/1000"},
        {110, "W50*W61/1000"},    {111, "W51*W61/1000"}, {155, "W138*1000/60"}, {156, "W155/300"},
        {71, "D70*1"},            {73, "D72*1"},        {74, "W71/W61"},      {83, "W82/W81"},
        {21, "S20*1"},            {11, "D10*1"},        {13, "D12*1"},        {31, "D30*1"},
        {32, "W31/W20"},          {41, "V40*-999,0|0,5:1/0"}, {45, "J44"},    {112, "(W34-W36)/W34*100"},
        {113, "(W35-W37)*W61/1000+W62"},
    };
    std::vector<Computed> out;
    for (auto [i, text] : f) out.push_back({i, storedFormulaText(text), i == 113});
    return out;
}

void BM_RebuildDay(benchmark::State& state) {
    const auto formulas = plantFormulas();
    DayRecord day, previous;
    for (int i = 1; i <= 249; ++i) {
        day[i] = 100.0 + i * 1.25;
        previous[i] = 90.0 + i;
    }
    day.setDate(2024, 6, 15);
    FormulaFaults faults;
    for (auto _ : state) {
        faults.reset();
        for (int pass = 0; pass < 4; ++pass)
            for (const auto& c : formulas)
                evaluateFormula(c.index, c.stored, c.withMissing, day, previous, faults);
        benchmark::DoNotOptimize(day);
    }
    state.counters["formulas"] = static_cast<double>(formulas.size());
}
BENCHMARK(BM_RebuildDay)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orv

BENCHMARK_MAIN();
