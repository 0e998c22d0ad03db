#pragma once
// Every change of a stored day goes through here, so the change history knows
// who changed which value, from where and by which request.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "store.h"

namespace orv::server {

struct ChangeOrigin {
    std::string user;
    std::string address;
    std::string request;
};

// Inside an open Transaction: reads the old day itself, records the values that
// changed and writes the day.
void writeDayRecorded(Store& s, std::string_view plant, std::int64_t day,
                      std::span<const std::uint8_t> record, const ChangeOrigin& origin);

}  // namespace orv::server
