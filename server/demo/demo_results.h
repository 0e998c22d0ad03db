#pragma once
// The results a plant's server holds after years of operation: the monthly
// reports of every finished month and the annual results of every finished
// year. `init --demo` stores them for the demo plants, so that the annual
// report, the performance comparison and the EKVO report show real content
// on a fresh installation.
//
// They are computed by the client's own evaluation (the monthly run and the
// annual run of orventix and orventix-cli), talking to the server's protocol
// in this process through the client's command link: nothing here repeats
// the evaluation, and what is stored is what a client would store.
#include <cstdint>
#include <string>

namespace orv::server {

class Store;

struct DemoResults {
    int months = 0;  // monthly reports stored ("WM" and "WX")
    int years = 0;   // annual results stored ("WJ")
};

// For every plant of the store: the months before the month of `today` and the
// years before its year. `user` is a user of level 1 in the store (the one who
// stores); `workDir` an empty directory for the client's files, left behind.
DemoResults storeDemoResults(Store& store, const std::string& user, std::int64_t today, const std::string& workDir);

}  // namespace orv::server
