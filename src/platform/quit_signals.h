#pragma once
// SIGTERM (log-out, shut-down), SIGHUP (the terminal went away) and SIGINT
// (Ctrl+C) end the programs in order instead of killing them outright.
#include <functional>
#include <memory>
#include <string>

namespace orv::platform {

// The desktop client: each of the three signals becomes a call of `onSignal`
// on the creating thread's event loop, at whatever depth it runs (a modal
// dialog or a reply wait as well). The handler itself only writes the signal's
// number into a pipe. A second signal while the first one has not been taken
// (the event loop is stuck) ends the program the default way. One instance at
// a time; destroying it restores the previous actions.
class QuitSignalNotifier {
public:
    explicit QuitSignalNotifier(std::function<void(int signal)> onSignal);
    ~QuitSignalNotifier();
    QuitSignalNotifier(const QuitSignalNotifier&) = delete;
    QuitSignalNotifier& operator=(const QuitSignalNotifier&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Programs without an event loop (orventix-cli): the three signals are blocked
// in this and every later thread, and a watcher thread takes them: it calls
// `onSignal` and ends the process with 128 + the signal's number. Call before
// any other thread is started.
void exitOnQuitSignals(std::function<void(int signal)> onSignal);

// "SIGTERM", "SIGHUP", "SIGINT", else "Signal N".
std::string signalName(int signal);

// Set by a program that is closing after a signal: reply waits return at once
// (QtEventPump::terminating), nothing more goes to the server.
bool quitRequested();
void setQuitRequested();

}  // namespace orv::platform
