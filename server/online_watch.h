#pragma once
// The online-data importer of a serving process: one thread with its own store
// connection watches the source directories (inotify, and a scan every few
// seconds for network mounts where inotify sees nothing) and imports new or
// changed export files; "DE" / "DK" hand it a fetch from a date. It never runs
// on the network thread nor on the storage threads that answer requests.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "store.h"

namespace orv::server {

class OnlineImporter {
public:
    using Log = std::function<void(const std::string&)>;
    // `log` is called on the importer's thread.
    OnlineImporter(const StoreLocation& where, Log log,
                   std::chrono::milliseconds scanInterval = std::chrono::seconds(3));
    ~OnlineImporter();
    OnlineImporter(const OnlineImporter&) = delete;
    OnlineImporter& operator=(const OnlineImporter&) = delete;

    void start();
    // Ends the thread after the file under way; fetches still waiting are given up.
    void stop();
    // The sources changed: read them again and look at their directories now.
    void wake();
    // Imports the files of the source again from `fromDay` on and waits for
    // the end, at most `wait`; true when it ended within it (else it goes on).
    bool fetchAgain(const std::string& plant, const std::string& kind, std::int64_t fromDay,
                    std::chrono::milliseconds wait);

    // What one pass over a source did (for the log and the tests).
    struct Pass {
        bool leased = false;  // another process imports the source now: nothing done
        int files = 0;
        std::int64_t changed = 0;
    };

private:
    struct Fetch {
        std::string plant, kind;
        std::int64_t fromDay = 0;
        std::promise<void> done;
    };
    // The size and modification time of a file when it was last looked at.
    using Seen = std::map<std::string, std::pair<std::int64_t, std::int64_t>>;

    void run();
    // `again`: every file from `fromDay` on, imported or not ("DE", "DK");
    // `settledOnly`: files written within the last second wait (the timed scan).
    Pass importSource(Store& s, const OnlineSource& src, std::int64_t fromDay, bool again, bool settledOnly);

    StoreLocation where_;
    Log log_;
    std::chrono::milliseconds scanInterval_;
    std::string owner_;
    int wakeFd_ = -1;
    std::mutex mutex_;
    bool stop_ = false;
    bool reload_ = true;
    std::deque<std::unique_ptr<Fetch>> fetches_;
    std::map<std::string, Seen> seen_;  // by plant + "/" + kind
    std::thread thread_;
};

}  // namespace orv::server
