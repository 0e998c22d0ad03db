#pragma once
// One thread for the deliberately slow password hashing, so that a flood of
// logins never holds up the network thread. Results are posted back to it.
#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "protocol.h"

namespace orv::server {

class HashWorker {
public:
    explicit HashWorker(asio::io_context& io) : io_(io), thread_([this] { loop(); }) {}
    ~HashWorker() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    HashWorker(const HashWorker&) = delete;
    HashWorker& operator=(const HashWorker&) = delete;

    // `done` runs on the network thread with the finished check.
    void submit(LoginCheck check, std::function<void(LoginCheck&)> done) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back({std::move(check), std::move(done)});
        }
        wake_.notify_one();
    }

private:
    struct Job {
        LoginCheck check;
        std::function<void(LoginCheck&)> done;
    };
    void loop() {
        for (;;) {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            if (stop_) return;
            auto job = std::make_shared<Job>(std::move(jobs_.front()));
            jobs_.pop_front();
            lock.unlock();
            try {
                job->check.run();
            } catch (const std::exception&) {
                job->check.good = false;  // no memory for the hash: a refusal
            }
            asio::post(io_, [job] { job->done(job->check); });
        }
    }
    asio::io_context& io_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace orv::server
