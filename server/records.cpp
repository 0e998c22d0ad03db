/*
 * Validates day values before they are stored, and strips control characters from wire text before
 * it is echoed.
 */
#include "records.h"

#include <cmath>

namespace orv::server {

std::optional<std::string> dayValueFault(std::span<const double> values) {
    for (double v : values) {
        if (!std::isfinite(v)) return std::string(kValueInvalid);
        if (std::fabs(v) > kMaxValueMagnitude) return std::string(kValueOutOfRange);
    }
    // The sum is tested as well, with the same summation a reply's value checksum uses.
    if (!readableDay(values)) return std::string(kValueOutOfRange);
    return std::nullopt;
}

bool readableDay(std::span<const double> values) {
    double sum = 0;  // summed as the value checksum of a reply
    for (double v : values) sum += v;
    return std::isfinite(sum);
}

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text)
        if (c >= 32 && c != 127) out += static_cast<char>(c);
    return out;
}

}  // namespace orv::server
