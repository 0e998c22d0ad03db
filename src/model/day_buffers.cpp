/*
 * Keeps the journal's three day records and moves data between them: takeDayReply and
 * takePreviousReply store decoded server replies, showReceived copies the received day into the
 * edited one, and prepareSave copies the edited day back before writing. Payloads of the wrong
 * size are refused without any change.
 */
#include "model/day_buffers.h"

#include <charconv>

#include "core/dates.h"
#include "core/text.h"

namespace orv {

bool DayBuffers::takeDayReply(std::span<const std::uint8_t> payload, const std::string& replyName) {
    if (payload.size() != kDayRecordSize) return false;
    received = DayRecord::decode(payload);
    const std::string t = trim(replyName);
    int n = 0;
    const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    // The trimmed name must be all digits: "12" gives 12, while "12x" or an empty name give 0,
    // which also clears the previous day below.
    statusNumber = (ec == std::errc{} && p == t.data() + t.size()) ? n : 0;
    if (statusNumber == 0) previous.clear();
    return true;
}

bool DayBuffers::takePreviousReply(std::span<const std::uint8_t> payload) {
    if (payload.size() != kDayRecordSize) return false;
    previous = DayRecord::decode(payload);
    return true;
}

std::optional<std::string> DayBuffers::showReceived() {
    // The copy happens even when the date is invalid, so the shown day holds the received data
    // either way.
    shown = received;
    const auto d = shown.dateValue();
    if (!d) return std::nullopt;
    return formatDateLong(*d);
}

std::optional<double> DayBuffers::prepareSave() {
    received = shown;
    // The copy is unconditional; the caller must test the returned date before writing.
    return shown.dateValue();
}

}  // namespace orv
