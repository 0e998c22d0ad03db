#include "storage_workers.h"

#include "core/clock.h"

namespace orv::server {

StorageWorkers::StorageWorkers(asio::io_context& io, const StoreLocation& where, std::size_t threads,
                               const StorageLimits& limits, std::shared_ptr<LoginLimiter> limiter)
    : io_(io) {
    for (std::size_t i = 0; i < threads; ++i) {
        auto w = std::make_unique<Worker>();
        w->store = connectStore(where);
        w->protocol = std::make_unique<Protocol>(*w->store, clock(), limiter);
        w->protocol->setStorageLimits(limits);
        workers_.push_back(std::move(w));
    }
    for (auto& w : workers_) threads_.emplace_back([this, &w = *w] { loop(w); });
}

StorageWorkers::~StorageWorkers() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

void StorageWorkers::submit(std::function<void(Worker&)> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void StorageWorkers::loop(Worker& w) {
    for (;;) {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
        if (stop_) return;
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job(w);
    }
}

}  // namespace orv::server
