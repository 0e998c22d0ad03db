#pragma once
// Pumpe_Auswerten: a pumping station's month, plain statistics of every
// parameter; no weather classes, overview slots, extraneous water, loads,
// levels, and nothing to store.
#include <optional>
#include <span>
#include <string>

#include "net/dayrecord.h"
#include "monthly/eval_io.h"
#include "monthly/month_eval.h"

namespace orv {

struct PumpEvalInput {
    int year = 0;
    int month = 0;
    int endDay = 0;  // 0 = the month's length
    const CatalogueView* catalogue = nullptr;
    std::optional<std::span<const DayRecord>> records;  // nullopt: no month file
    bool trailingBytes = false;
    std::string monthFileName;
};

struct PumpEvalOutput {
    bool errorFlag = false;
    DayTable days;
    StatTable stats;
    int daysRead = 0;
};

PumpEvalOutput Pumpe_Auswerten(const PumpEvalInput& in, EvalIO& io);

}  // namespace orv
