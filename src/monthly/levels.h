#pragma once
// SB/NB levels of the effluent: oxygen demand (BSB, CSB, NH4-N) and nutrient
// load (N-Ges, P-Ges). Shared with the annual evaluation.
#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace orv {

// Positions 1..5 (element 0 unused), like the stored tables.
using LevelTable = std::array<double, 6>;

// Parses "t1|t2|t3|t4|t5" with the decimal comma. Errors go to report (the
// documented message texts); an empty text leaves the table unchanged.
void InitStufen(std::string_view text, LevelTable& table,
                const std::function<void(const std::string&)>& report);

// The five level tables as text (defaults when a key is missing).
struct LevelTableTexts {
    std::string bsb = "5|10|20|30|31";
    std::string csb = "30|50|90|120|121";
    std::string nh4 = "1|3|10|20|21";
    std::string pges = "0,5|1,0|2,0|5,0|5,1";
    std::string nges = "8|13|18|35|36";
};

struct Levels {
    std::array<double, 4> sb{1, 1, 1, 1};  // BSB, CSB, NH4-N, total
    std::array<double, 3> nb{1, 1, 1};     // N-Ges, P-Ges, total
};

// The level of one mean against the limits t1..t4 (the fifth is not used).
int levelOf(double mean, const LevelTable& t);

// Means in the order BSB, CSB, NH4-N, P-Ges, N-Ges.
// `failure` is the text shown when the computation fails (the annual report names its own).
Levels SBNB_Stufen(const std::array<double, 5>& means, const LevelTableTexts& tables,
                   const std::function<void(const std::string&)>& report,
                   const std::string& failure = "Fehler in SBNB_Stufen");

// Round half to even (2.5 -> 2, 3.5 -> 4).
double roundHalfEven(double v);

}  // namespace orv
