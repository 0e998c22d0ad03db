#include "scripted_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "core/bytes.h"

namespace orv::testing {

ScriptedPeer::ScriptedPeer(std::vector<Script> scripts) : scripts_(std::move(scripts)) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 8) != 0)
        throw std::runtime_error("scripted peer: cannot listen");
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { run(); });
}

ScriptedPeer::~ScriptedPeer() {
    stop_ = true;
    ::shutdown(listenFd_, SHUT_RDWR);
    {
        std::lock_guard lock(mutex_);
        for (int fd : fds_) ::shutdown(fd, SHUT_RDWR);
    }
    gate_.release(512);
    thread_.join();
    ::close(listenFd_);
    for (int fd : fds_) ::close(fd);
}

void ScriptedPeer::run() {
    for (auto& script : scripts_) {
        int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd < 0 || stop_) {
            if (fd >= 0) ::close(fd);
            return;
        }
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        {
            std::lock_guard lock(mutex_);
            fds_.push_back(fd);
        }
        ++accepted_;
        PeerConn conn(*this, fd);
        script(conn);
    }
}

std::vector<Frame> ScriptedPeer::requests() {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::optional<Frame> PeerConn::readFrame() {
    std::uint8_t buf[4096];
    while (pending_.empty()) {
        ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) return std::nullopt;
        if (assembler_.feed(std::span<const std::uint8_t>(buf, static_cast<std::size_t>(n)), pending_) !=
            AssemblyError::None)
            return std::nullopt;
    }
    Frame f = std::move(pending_.front());
    pending_.erase(pending_.begin());
    std::lock_guard lock(peer_.mutex_);
    peer_.requests_.push_back(f);
    return f;
}

bool PeerConn::clientClosed() {
    std::uint8_t b;
    return ::recv(fd_, &b, 1, 0) <= 0;
}

void PeerConn::send(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

void PeerConn::sendInPieces(std::span<const std::uint8_t> bytes, std::vector<std::size_t> cuts) {
    std::size_t from = 0;
    cuts.push_back(bytes.size());
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        if (i > 0) waitGate();
        send(bytes.subspan(from, cuts[i] - from));
        from = cuts[i];
    }
}

void PeerConn::close() { ::shutdown(fd_, SHUT_RDWR); }

void PeerConn::waitGate() { peer_.gate_.acquire(); }

std::vector<std::uint8_t> replyTo(const FrameHeader& request, std::string status, std::string name,
                                  std::span<const std::uint8_t> payload, double checksumOffset) {
    FrameHeader h;
    h.command = request.command;
    h.plant = request.plant;
    h.date = request.date;
    h.status = std::move(status);
    h.name = std::move(name);
    const bool values = request.command == "DR" || request.command == "HR";
    h.checksum = (values ? valueChecksum(payload) : byteChecksum(payload)) + checksumOffset;
    return encodeFrame(h, payload);
}

std::vector<std::uint8_t> dayRecord(int year, int month, int day, double v61) {
    ByteWriter w;
    for (int i = 1; i <= 253; ++i) {
        double v = -999.0;
        if (i == 61) v = v61;
        if (i == 251) v = day;
        if (i == 252) v = month;
        if (i == 253) v = year;
        w.f64(v);
    }
    return w.take();
}

std::uint16_t closedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

}  // namespace orv::testing
