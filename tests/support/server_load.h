#pragma once
// Peers that load a server beside the client a test checks or a benchmark
// times: connections that send many month requests and never read a reply,
// and a flood of pipelined reads and wrong logins.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/wire_client.h"

namespace orv::testing {

// `peers` connections (from 127.0.0.2 and .3 in turn), each having sent
// `requests` month requests ("RX", the last 24 months) that it never reads.
std::vector<std::unique_ptr<WireClient>> unreadingPeers(const std::string& host, std::uint16_t port,
                                                        const std::string& plant, int peers, int requests);

// One peer pipelining day reads in batches of 64 as fast as it reads them,
// and four guessing passwords of new names (each a deliberately slow hash),
// each on its own thread until stop() or the end of the object.
class Flood {
public:
    Flood(std::string host, std::uint16_t port, std::string plant);
    ~Flood();
    Flood(const Flood&) = delete;
    Flood& operator=(const Flood&) = delete;
    void stop();
    // Replies the pipelining peer has read, refusals the guessers have had.
    long pipelined() const { return pipelined_; }
    long refused() const { return refused_; }

private:
    void pipeline();
    void guess(int guesser);
    std::string host_, plant_;
    std::uint16_t port_;
    std::atomic<bool> stop_{false};
    std::atomic<long> pipelined_{0}, refused_{0};
    std::vector<std::thread> threads_;
};

}  // namespace orv::testing
