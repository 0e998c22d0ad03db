#pragma once
// The month cache: month files fetched with "RX" into the program directory and
// reused while younger than the refresh age; the concatenation of several months
// into one period file; the server's data range ("DI").
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/model_env.h"
#include "net/dayrecord.h"
#include "net/server_access.h"

namespace orv {

// The records Lese_Monate wrote into its period file, kept for a caller that
// evaluates them at once instead of reading the file and the month files back.
struct PeriodRecords {
    struct Month {
        int month = 0;
        int year = 0;
        bool present = false;   // the month file existed: its records lie at [first, first + count)
        std::size_t first = 0;
        std::size_t count = 0;
    };
    bool complete = false;          // Lese_Monate succeeded; nothing else in here counts without it
    std::vector<DayRecord> records;  // the period file's records, in file order
    std::vector<Month> months;       // each month of the period, in order
};

class MonthCache {
public:
    MonthCache(const ModelEnv& env, std::string plant) : env_(env), plant_(std::move(plant)) {}

    // 0: present and fresh, or fetched; -1: network failure (logged).
    int Hole_Monatsdatei(int month, int year);
    // The month file name of the last Hole_Monatsdatei (the requested file name).
    const std::string& requestedName() const { return requested_; }

    // Writes the records of every month from start's month to end's month into
    // `target` (a path). 0 done, -1 a month failed or the target could not be
    // deleted, -2 exception. A month still missing after the fetch fails the
    // call when it overlaps `range`; months outside a known range are skipped.
    // With `keep`, the records written are also handed back there.
    int Lese_Monate(const std::string& target, double endDate, double startDate, const DataRange& range,
                    PeriodRecords* keep = nullptr);

    // The "RX" requests Lese_Monate would send now for this period, in order
    // (the months whose copy is missing or too old): for sending them ahead.
    std::vector<ServerRequest> periodRequests(double endDate, double startDate) const;

private:
    // The "RX" for a month whose copy (`name`) is missing or older than the refresh age.
    std::optional<ServerRequest> requestFor(int month, int year, std::string name) const;
    // Hole_Monatsdatei in two steps: the "RX" when the copy is missing or older
    // than the refresh age (none when it is fresh), then its reply taken.
    std::optional<ServerRequest> monthRequest(int month, int year);
    int takeMonthReply(ServerReply reply);

    const ModelEnv& env_;
    std::string plant_;
    std::string requested_;
    // The bytes of the last "RX" reply that stored the month file (the file now
    // holds exactly these); empty when the month was not fetched or came back empty.
    std::vector<std::uint8_t> fetched_;
};

// "DI" for the plant; on success sets `range` (and shows "Satzzahl passt nicht
// zum Datum !" when the count does not match). On an error keeps the old range.
// Returns true when the range was read and consistent.
bool Aktualisiere_DATA(const ModelEnv& env, const std::string& plant, DataRange& range);

}  // namespace orv
