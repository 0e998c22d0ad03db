#include "support/wire_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/time.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>


namespace orv::testing {

namespace {
// Only a safety net against a hung server; no test waits for it to pass.
constexpr int kSafetyMillis = 60000;

// The login's character shift: position i (1-based, first 30) adds i - 18.
std::string shifted(const std::string& plain) {
    std::string out = plain;
    for (std::size_t i = 0; i < out.size() && i < 30; ++i)
        out[i] = static_cast<char>(static_cast<unsigned char>(out[i]) + static_cast<int>(i) + 1 - 18);
    return out;
}
}  // namespace

WireClient::WireClient(const std::string& host, std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    ::inet_pton(AF_INET, host.c_str(), &addr.sin_addr);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        throw std::runtime_error("connect failed");
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    timeval tv{kSafetyMillis / 1000, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

WireClient::~WireClient() {
    if (fd_ >= 0) ::close(fd_);
}

void WireClient::sendRaw(std::span<const std::uint8_t> bytes) {
    std::size_t off = 0;
    while (off < bytes.size()) {
        const ssize_t n = ::send(fd_, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("send failed");
        }
        off += static_cast<std::size_t>(n);
    }
}

std::optional<Frame> WireClient::readFrame() {
    std::uint8_t buf[8192];
    while (pending_.empty()) {
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            throw std::runtime_error("no frame from the server");
        if (n <= 0) return std::nullopt;
        if (assembler_.feed(std::span<const std::uint8_t>(buf, static_cast<std::size_t>(n)), pending_) !=
            AssemblyError::None)
            throw std::runtime_error("malformed frame from the server");
    }
    Frame f = std::move(pending_.front());
    pending_.erase(pending_.begin());
    return f;
}

Frame WireClient::request(const std::string& command, const std::string& plant, const std::string& date,
                          const std::string& name, std::span<const std::uint8_t> payload) {
    sendRaw(encodeFrame(requestHeader(command, plant, date, name, payload), payload));
    while (true) {
        auto f = readFrame();
        if (!f) throw std::runtime_error("connection closed instead of a reply to " + command);
        if (f->header.command == "XX" && command != "XX") {
            pushed.push_back(std::move(*f));
            continue;
        }
        return *f;
    }
}

Frame WireClient::login(const std::string& user, const std::string& password,
                        const std::optional<std::string>& newPassword) {
    std::string data = shifted(password);
    if (newPassword) data += '\xFF' + shifted(*newPassword);
    const std::vector<std::uint8_t> payload(data.begin(), data.end());
    return request("PP", "@_ANL0", "01.01.2024", user, payload);
}

bool WireClient::closedByServer() {
    while (true) {
        try {
            if (!readFrame()) return true;
        } catch (const std::runtime_error&) {
            return false;
        }
    }
}

}  // namespace orv::testing
