#pragma once
// The settings of the cumulative frequency view ("Multigrafik" in
// ORVENTIX.INI: "SummenIntervalle" 5..30, default 16, and "SummenGrenze"
// 1..100 %, default 90) with the input boxes and checks that the multi-graph
// and the main window share, and the multi-graph's scale inputs.
#include <optional>
#include <string>

namespace orv {

class IniFile;
class Prompter;

struct SumSettings {
    int classes = 16;   // "SummenIntervalle"
    int upper = 90;     // "SummenGrenze"
};

SumSettings readSumSettings(const IniFile& ini);
// Both keys are written whenever either changes.
void writeSumSettings(IniFile& ini, const SumSettings& s);

// "Summenhäufigkeit" / "Anzahl der Intervalle ?": a non-number counts as 16;
// outside 5..30 the message and 16. nullopt when cancelled.
std::optional<int> askSumClasses(Prompter& prompter, int current);
// "Summenhäufigkeit" / "Obere Grenze [%] ?": a non-number counts as 90;
// outside 1..100 the message and 90. nullopt when cancelled.
std::optional<int> askSumUpper(Prompter& prompter, int current);

// "Skala ändern" > "Untere Grenze": lower limit then step. An invalid lower
// limit switches the user scale off (nullopt lower); an invalid step gives 1
// (the band scale then replaces a step that would not do).
struct UserScale {
    std::optional<double> lower;
    std::optional<double> step;
};
std::optional<UserScale> askUserScale(Prompter& prompter, double currentLower);

// "y-Skala Abstand [mm]": an invalid entry gives 50.
std::optional<int> askBandSpacing(Prompter& prompter, int current);

}  // namespace orv
