#pragma once
// The figures of the annual report, one column per entry of the annual
// parameter list (months, year, previous year, difference) and the effluent
// block. Numbers only; the report pages and the CLI format them.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "annual/jahr_berechnen.h"
#include "model/catalogue_files.h"

namespace orv {

// One cell: a number with its decimals, or no value ("      n.v."), and a mark
// drawn after it ("*", "¹", "²", "³").
struct AnnualCell {
    std::optional<double> value;
    int decimals = 0;
    std::string mark;
    friend bool operator==(const AnnualCell&, const AnnualCell&) = default;
};

struct AnnualColumn {
    int nr = 0;  // 1-based position in the annual parameter list
    JparmRow row;
    std::vector<AnnualCell> months;  // 1..last evaluated month at index m−1
    AnnualCell year;
    AnnualCell previous;
    AnnualCell difference;
};

struct AnnualCellInput {
    const AnnualOutput* out = nullptr;
    const AnnualOptions* options = nullptr;
    const CatalogueView* catalogue = nullptr;
    const MonthRoles* roles = nullptr;
    int year = 0;
    // The previous year's record; nullptr: not available (zeros).
    const AnnualStatRecord* previous = nullptr;
};

std::vector<AnnualColumn> annualColumns(const std::vector<JparmRow>& rows, const AnnualCellInput& in);

// One column of the effluent block (BSB, CSB, NH4-N, NO3-N, NO2-N, N-ges, P-ges).
struct EffluentColumn {
    std::string name;
    int role = 0;   // position in MesAbl
    int index = 0;  // parameter, 0 = none
    std::optional<double> mean;
    std::optional<double> permit;
    std::optional<int> permitExceed;
    std::optional<double> declared;
    std::optional<int> declaredExceed;
    std::optional<double> level;
    std::optional<double> efficiency;
    int decimals = 2;             // of the limits and the efficiency
};

struct EffluentBlock {
    std::array<EffluentColumn, 7> columns;
    Levels levels;
    // An effluent role names a parameter the catalogue does not hold
    // ("Indizes für Ablaufwerte möglicherweise unvollständig !").
    bool incomplete = false;
};

EffluentBlock effluentBlock(const AnnualCellInput& in, const LevelTableTexts& tables, const Report& report);

}  // namespace orv
