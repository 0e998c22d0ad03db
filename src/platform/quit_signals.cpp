/*
 * Turns SIGTERM, SIGHUP and SIGINT into orderly shutdowns. For an event-loop program, onQuitSignal
 * writes the signal number as one byte into a self-pipe, and a QSocketNotifier on the read end
 * runs the callback on the loop. signalPending links the handler and the notifier. For programs
 * without a loop, the signals are blocked and a detached thread takes them with sigwait and exits.
 * The quit flag is a separate atomic that any thread may set or read.
 */
#include "platform/quit_signals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <thread>

namespace orv::platform {

namespace {

constexpr std::array<int, 3> kQuitSignals{SIGTERM, SIGHUP, SIGINT};

int pipeFds[2] = {-1, -1};
volatile sig_atomic_t signalPending = 0;
std::atomic<bool> quitFlag{false};

// Async-signal-safe only: write(), signal(), raise().
void onQuitSignal(int sig) {
    if (signalPending) {
        // The first one was never taken: the event loop does not run any more.
        ::signal(sig, SIG_DFL);
        ::raise(sig);
        return;
    }
    signalPending = 1;
    // write() may change errno, and the interrupted code may be about to read it.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(sig);
    // The pipe is non-blocking, so a full pipe makes this write fail instead of hanging inside the
    // handler.
    [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &byte, 1);
    errno = saved;
}

}  // namespace

struct QuitSignalNotifier::Impl {
    std::function<void(int)> onSignal;
    std::unique_ptr<QSocketNotifier> notifier;
    std::array<struct sigaction, kQuitSignals.size()> previous{};
};

QuitSignalNotifier::QuitSignalNotifier(std::function<void(int)> onSignal) : impl_(std::make_unique<Impl>()) {
    impl_->onSignal = std::move(onSignal);
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return;  // then the signals keep their default action
    signalPending = 0;
    impl_->notifier = std::make_unique<QSocketNotifier>(pipeFds[0], QSocketNotifier::Read);
    QObject::connect(impl_->notifier.get(), &QSocketNotifier::activated, [this] {
        unsigned char byte = 0;
        while (::read(pipeFds[0], &byte, 1) == 1) {
            // Cleared before the callback, so a signal that comes while onSignal runs (a dialog, a
            // wait) is queued and not taken for a stuck loop.
            signalPending = 0;
            if (impl_->onSignal) impl_->onSignal(byte);
        }
    });
    struct sigaction sa{};
    sa.sa_handler = onQuitSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART resumes system calls the signal interrupts instead of failing them with EINTR.
    sa.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kQuitSignals.size(); ++i) ::sigaction(kQuitSignals[i], &sa, &impl_->previous[i]);
}

QuitSignalNotifier::~QuitSignalNotifier() {
    if (!impl_->notifier) return;
    for (std::size_t i = 0; i < kQuitSignals.size(); ++i) ::sigaction(kQuitSignals[i], &impl_->previous[i], nullptr);
    impl_->notifier.reset();
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    pipeFds[0] = pipeFds[1] = -1;
}

void exitOnQuitSignals(std::function<void(int)> onSignal) {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kQuitSignals) sigaddset(&set, s);
    // Threads started later inherit this mask, so only the watcher's sigwait receives these
    // signals.
    if (::pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return;
    std::thread([set, onSignal = std::move(onSignal)] {
        int sig = 0;
        while (::sigwait(&set, &sig) != 0) {
        }
        if (onSignal) onSignal(sig);
        // _Exit skips static destructors and atexit handlers; SIGINT (2) gives exit status 130.
        std::_Exit(128 + sig);
    }).detach();
}

std::string signalName(int signal) {
    switch (signal) {
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        case SIGINT: return "SIGINT";
        default: return "Signal " + std::to_string(signal);
    }
}

bool quitRequested() { return quitFlag.load(); }
void setQuitRequested() { quitFlag.store(true); }

}  // namespace orv::platform
