/*
 * Runs a fixed pool of storage threads, each looping over its own Worker. submit hands a job
 * straight to the thread that went idle last, or queues it while every thread is busy. loop takes
 * queued jobs first; otherwise it registers itself as idle and waits on its own condition
 * variable. The destructor sets stop_ under the mutex, wakes the idle threads and joins them all.
 */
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
    // Threads start only after every connection has opened, so a throwing connectStore leaves no
    // joinable thread behind to terminate the program.
    for (auto& w : workers_) threads_.emplace_back([this, &w = *w] { loop(w); });
}

StorageWorkers::~StorageWorkers() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        for (Idle* t : idle_) t->wake.notify_one();
    }
    for (auto& t : threads_) t.join();
}

void StorageWorkers::submit(Job job) {
    std::lock_guard lock(mutex_);
    // After shutdown begins, a submitted job is dropped and never runs.
    if (stop_) return;
    if (idle_.empty()) {
        jobs_.push_back(std::move(job));
        return;
    }
    Idle* t = idle_.back();
    idle_.pop_back();
    t->job = std::move(job);
    t->wake.notify_one();
}

void StorageWorkers::loop(Worker& w) {
    Idle me;
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            if (!jobs_.empty()) {
                job = std::move(jobs_.front());
                jobs_.pop_front();
            } else {
                idle_.push_back(&me);
                me.wake.wait(lock, [&] { return stop_ || me.job; });
                // Woken without a job means stop_ was set; the Idle entry left in idle_ is never
                // used again.
                if (!me.job) return;  // stopped while idle
                job = std::move(me.job);
                me.job = nullptr;
            }
            // A job taken after stop_ was set is dropped, not run.
            if (stop_) return;
        }
        job(w);
    }
}

}  // namespace orv::server
