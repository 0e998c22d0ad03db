#pragma once
// Handshakes per address and second. A TLS handshake costs the one network
// thread about 0.1-0.2 ms; a token bucket per address lets a plant network
// behind one address start all its workplaces at once (the burst) but holds a
// flood from one address to the rate, a few per cent of the thread at most.
#include <algorithm>
#include <chrono>
#include <iterator>
#include <string>
#include <unordered_map>

namespace orv::server {

// The server's figures: this many handshakes a second from one address, and
// this many at once after a quiet while.
inline constexpr double kHandshakesPerSecond = 50;
inline constexpr double kHandshakeBurst = 100;

class HandshakeRate {
public:
    using Clock = std::chrono::steady_clock;

    HandshakeRate(double perSecond, double burst) : perSecond_(perSecond), burst_(burst) {}

    // True, and one token spent, when `address` may begin a handshake at `now`.
    bool take(const std::string& address, Clock::time_point now) {
        auto [it, fresh] = buckets_.try_emplace(address, Bucket{burst_, now});
        Bucket& b = it->second;
        if (!fresh) refill(b, now);
        if (b.tokens < 1.0) return false;
        b.tokens -= 1.0;
        return true;
    }
    // Buckets full again hold nothing worth keeping (many addresses must not grow the table).
    void forgetFull(Clock::time_point now) {
        for (auto it = buckets_.begin(); it != buckets_.end();) {
            refill(it->second, now);
            it = it->second.tokens >= burst_ ? buckets_.erase(it) : std::next(it);
        }
    }
    std::size_t addresses() const { return buckets_.size(); }
    double perSecond() const { return perSecond_; }

private:
    struct Bucket {
        double tokens;
        Clock::time_point last;
    };
    void refill(Bucket& b, Clock::time_point now) const {
        const double seconds = std::chrono::duration<double>(now - b.last).count();
        b.tokens = std::min(burst_, b.tokens + std::max(0.0, seconds) * perSecond_);
        b.last = now;
    }

    double perSecond_;
    double burst_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace orv::server
