#include "online_file.h"

namespace orv::server {

const char* aggregationName(Aggregation a) {
    switch (a) {
    case Aggregation::Sum: return "Summe";
    case Aggregation::Mean: return "Mittel";
    case Aggregation::Minimum: return "Minimum";
    case Aggregation::Maximum: return "Maximum";
    case Aggregation::Last: return "Letzter";
    }
    return "Mittel";
}

OnlineMapping parseMapping(std::span<const std::uint8_t>) {
    throw MappingError("Die Zuordnung kann noch nicht gelesen werden.");
}

std::string writeMapping(const OnlineMapping&) { return {}; }

OnlineFileResult readOnlineFile(std::span<const std::uint8_t>, const OnlineMapping&, int) { return {}; }

}  // namespace orv::server
