#pragma once
// Journal values typed and not saved when the program had to end without
// asking (SIGTERM at log-out or shut-down): kept in ORVENTIX_UNGESPEICHERT.INI
// in the program directory and offered at the next start. Nothing of it is
// sent to the server unless the user takes the values back and saves the day.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orv {

inline constexpr const char* kUnsavedDayFile = "ORVENTIX_UNGESPEICHERT.INI";

struct UnsavedDay {
    int plant = 1;            // 1-based plant number
    std::string plantName;    // as the plant chooser showed it
    double date = 0;          // the journal day
    std::string writtenAt;    // "dd.mm.yyyy, hh:mm:ss"
    std::vector<std::pair<int, double>> values;  // parameter index, value
};

// Written whole (writeFileAtomic); false when the file could not be written.
bool writeUnsavedDay(const std::string& path, const UnsavedDay& day);
// nullopt for a missing file or one without a day or values.
std::optional<UnsavedDay> readUnsavedDay(const std::string& path);

}  // namespace orv
