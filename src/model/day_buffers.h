#pragma once
// The journal's day buffers: the day received from the server ("DR"), the day
// shown and edited, and the previous day ("HR").
#include <optional>
#include <string>

#include "net/dayrecord.h"

namespace orv {

struct DayBuffers {
    DayRecord received;
    DayRecord shown;
    DayRecord previous;
    int statusNumber = 0;  // the "DR" reply's Name as a number

    // A "DR" reply: a payload of another size is refused (false, nothing changed).
    // A status number of 0 clears the previous day.
    bool takeDayReply(std::span<const std::uint8_t> payload, const std::string& replyName);
    bool takePreviousReply(std::span<const std::uint8_t> payload);

    // Copies the received day to the shown one. Returns the date text
    // "dd. mmmm yyyy", or nullopt when elements 251..253 form no valid date
    // (the caller shows "Fehlerhaftes Datumsformat in den Daten !").
    std::optional<std::string> showReceived();
    // Before "DW": the shown day becomes the received one; its date (nullopt
    // when invalid: such a day must not be written).
    std::optional<double> prepareSave();
};

inline constexpr const char* kBadDateMessage = "Fehlerhaftes Datumsformat in den Daten !";

}  // namespace orv
