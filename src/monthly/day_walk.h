#pragma once
// The rules every reader of a month's records shares: the n-th record is day n,
// a record after the end date ends the month, anything else out of order, a
// 32nd record, a missing or short file stops with a message.
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "net/dayrecord.h"
#include "monthly/eval_io.h"

namespace orv {

struct MonthWalk {
    int year = 0;
    int month = 0;
    int endDay = 0;
    std::optional<std::span<const DayRecord>> records;  // nullopt: no month file
    bool trailingBytes = false;
    std::string fileName;
    std::string who;  // "Monat_Auswerten", "Pumpe_Auswerten"
    // The message for a 32nd record; empty: "Fehler in " + who + " !\r\nMehr als 31 Monatstage.".
    std::string tooManyText;
    // A missing month file is an error; false: the message only, and no days.
    bool missingIsError = true;
};

// Calls use(day, record) for each day up to the end date. False after an error
// (its message given through io).
bool walkMonthDays(const MonthWalk& walk, EvalIO& io, const std::function<void(int, const DayRecord&)>& use);

}  // namespace orv
