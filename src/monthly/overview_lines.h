#pragma once
// The overview page's text lines as data, with their visibility and text rules;
// the drawing routine places them (labels right-aligned at the label column,
// values 50 units to the right, second-column entries on the same line).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "monthly/month_eval.h"

namespace orv {

struct OverviewLine {
    std::string label;
    std::string value;
    bool secondColumn = false;  // on the line of the previous entry, at the second column
};

// One entry of "Monat_Opt_1.bdv": index "=" name [";" type digit].
struct ExtraParam {
    int index = 0;
    std::string name;
    int type = 1;  // 0 "Min.", 1 "Max.", 2 "Anz.", 3 "Sum.", 4 "Mit."
};

// Parses the list; a line that cannot be read ends it with the documented log line.
std::vector<ExtraParam> parseExtraParams(std::string_view text,
                                         const std::function<void(const std::string&)>& log);

struct OverviewInput {
    const MonthEvalOutput* out = nullptr;
    const MonthEvalInput* in = nullptr;
    std::vector<ExtraParam> extras;
};

std::vector<OverviewLine> overviewLines(const OverviewInput& ov);

}  // namespace orv
