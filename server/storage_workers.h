#pragma once
// Storage work off the network thread: a few threads, each with its own
// connection to the store and its own Protocol over it. The network thread
// hands a job over and gets its result posted back; a connection has at most
// one job under way, so its replies keep their order. A libpq round trip or a
// SQLite busy wait holds up a storage thread, never the network.
//
// The thread that went idle last takes the next job. With a few clients one
// connection does most of the work, and its page cache stays warm: SQLite
// drops a connection's cache whenever another connection wrote.
#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "protocol.h"
#include "store.h"

namespace orv::server {

class StorageWorkers {
public:
    // What a job works with: this thread's own connection and protocol.
    struct Worker {
        std::unique_ptr<Store> store;
        std::unique_ptr<Protocol> protocol;
        // SQLite: the data version of this connection when it last read the
        // events (the version is counted per connection).
        std::optional<std::int64_t> eventsVersion;
    };

    // Opens `threads` more connections to the store at `where` (it is open
    // already, so failures show at start). The protocols share `limiter`.
    StorageWorkers(asio::io_context& io, const StoreLocation& where, std::size_t threads,
                   const StorageLimits& limits, std::shared_ptr<LoginLimiter> limiter);
    ~StorageWorkers();
    StorageWorkers(const StorageWorkers&) = delete;
    StorageWorkers& operator=(const StorageWorkers&) = delete;

    // Before the first job: what "DE" / "DK" call on every protocol.
    void setOnlineFetch(const Protocol::OnlineFetch& fetch) {
        for (auto& w : workers_) w->protocol->setOnlineFetch(fetch);
    }

    // Runs `work(worker)` on a storage thread, then `done(result)` on the
    // network thread. `work` answers storage trouble itself; it must not throw.
    template <class Work, class Done>
    void run(Work work, Done done) {
        submit([io = &io_, work = std::move(work), done = std::move(done)](Worker& w) mutable {
            auto result = std::make_shared<decltype(work(w))>(work(w));
            asio::post(*io, [done = std::move(done), result]() mutable { done(std::move(*result)); });
        });
    }

private:
    using Job = std::function<void(Worker&)>;
    // A thread waiting for work, and the job handed to it.
    struct Idle {
        std::condition_variable wake;
        Job job;
    };

    void submit(Job job);
    void loop(Worker& w);

    asio::io_context& io_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::mutex mutex_;
    std::vector<Idle*> idle_;  // the last one went idle last
    std::deque<Job> jobs_;     // waiting for a thread while all are busy
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace orv::server
