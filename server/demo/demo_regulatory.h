#pragma once
// The demo treatment plant's AQS comparison measurements of one year
// ("AQS_<year>.BDS"): four quarterly entries whose laboratory values are the
// journal's effluent analyses of that day and whose own measurements lie a
// few percent beside them.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "server/demo/demo_journal.h"

namespace orv::server::demo {

// Empty when the journal holds no analysed day of `year`.
std::map<std::string, std::vector<std::uint8_t>> demoAqsFiles(const DemoJournal& journal, int year);

}  // namespace orv::server::demo
