#include "support/pingpong.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <thread>

namespace orv::testing {

namespace {

// Turns off Nagle's algorithm so each small request or reply leaves at once instead of waiting to
// coalesce; the setsockopt result is ignored.
void noDelay(int fd) {
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Runs only in the forked child. An accept failure other than EINTR ends the child with _exit,
// which skips the exit handlers and destructors it inherited from the parent.
[[noreturn]] void serve(int listenFd, std::size_t requestSize, const std::vector<std::uint8_t>& reply) {
    for (;;) {
        const int fd = ::accept(listenFd, nullptr, nullptr);
        if (fd < 0) {
            if (errno == EINTR) continue;
            ::_exit(0);
        }
        noDelay(fd);
        // Capturing reply by reference holds because it lives in the child's constructor frame,
        // which never unwinds while serve runs.
        std::thread([fd, requestSize, &reply] {
            std::vector<std::uint8_t> in(requestSize);
            // The loop ends when the client closes (recv returns 0) or when either call fails.
            while (recvAll(fd, in.data(), in.size()) && sendAll(fd, reply.data(), reply.size())) {
            }
            ::close(fd);
        }).detach();
    }
}

}  // namespace

PingPongPeer::PingPongPeer(std::size_t requestSize, std::vector<std::uint8_t> reply) {
    const int l = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The zeroed sin_port asks the kernel for a free port; getsockname below fills it in.
    socklen_t len = sizeof a;
    if (l < 0 || ::bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(l, 64) != 0 ||
        ::getsockname(l, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        throw std::runtime_error("ping-pong peer: no listening socket");
    port_ = ntohs(a.sin_port);
    // Taken before fork so the child can tell whether the parent died before the death signal was
    // armed.
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("ping-pong peer: fork failed");
    if (pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(0);
        serve(l, requestSize, reply);
    }
    ::close(l);
}

PingPongPeer::~PingPongPeer() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

int connectLoopback(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    noDelay(fd);
    return fd;
}

bool sendAll(int fd, const std::uint8_t* p, std::size_t n) {
    while (n > 0) {
        // MSG_NOSIGNAL turns a send to a closed peer into an error return instead of SIGPIPE.
        const ssize_t r = ::send(fd, p, n, MSG_NOSIGNAL);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

bool recvAll(int fd, std::uint8_t* p, std::size_t n) {
    while (n > 0) {
        const ssize_t r = ::recv(fd, p, n, 0);
        if (r < 0 && errno == EINTR) continue;
        // A return of 0 is an orderly close; a partial message counts as failure.
        if (r <= 0) return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

}  // namespace orv::testing
