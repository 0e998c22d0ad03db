#pragma once
// A blocking test client on the frame codec of src/net: sends requests and reads
// whole frames, as the desktop client would, or raw bytes to provoke the server.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/assembler.h"
#include "net/frame.h"

namespace orv::testing {

class WireClient {
public:
    WireClient(const std::string& host, std::uint16_t port);
    ~WireClient();
    WireClient(const WireClient&) = delete;
    WireClient& operator=(const WireClient&) = delete;

    void sendRaw(std::span<const std::uint8_t> bytes);
    // The next frame; nullopt when the server closed the connection. Gives up
    // (throws) after a generous safety limit so a broken server cannot hang a test.
    std::optional<Frame> readFrame();
    // One request and its reply (throws when the connection closes). Frames the
    // server pushes meanwhile ("XX") are kept in `pushed`.
    Frame request(const std::string& command, const std::string& plant, const std::string& date,
                  const std::string& name = {}, std::span<const std::uint8_t> payload = {});
    // "PP" with the shifted password, optionally changing it (plant "@_ANL0").
    Frame login(const std::string& user, const std::string& password,
                const std::optional<std::string>& newPassword = std::nullopt);
    // True once the server has closed the connection (reads until EOF).
    bool closedByServer();

    std::vector<Frame> pushed;

private:
    int fd_ = -1;
    FrameAssembler assembler_{kMaxReplyPayload};
    std::vector<Frame> pending_;
};

}  // namespace orv::testing
