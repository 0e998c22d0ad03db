// Stand-in until the change history is in: the day is written as it is.
#include "day_history.h"

namespace orv::server {

void writeDayRecorded(Store& s, std::string_view plant, std::int64_t day, std::span<const std::uint8_t> record,
                      const ChangeOrigin&) {
    s.putDay(plant, day, record);
}

}  // namespace orv::server
