#pragma once
// The message log: every part reports through it. Lines are kept in memory and
// appended to "ORVENTIX_LOG.TXT" in the program directory (Windows-1252, CR LF).
#include <cstddef>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

class Clock;

class MessageLog {
public:
    // "dd.mm.yyyy, hh:mm:ss > " + text; flush check first.
    void timestamped(std::string_view text);
    // "*Info* : " + text; flush check first.
    void info(std::string_view text);
    // The text unchanged; no flush check; sets the error flag.
    void error(std::string_view text);

    // Appends the buffer to the log file and empties it (also when writing fails;
    // the next successful flush then first reports how many lines were lost).
    void flush();

    bool errorFlag() const { return errorFlag_; }
    void setErrorFlag() { errorFlag_ = true; }
    void clearErrorFlag() { errorFlag_ = false; }

    // The buffer (the lines of the message window). Not for concurrent use.
    const std::vector<std::string>& lines() const { return lines_; }
    // Lines lost by failed flushes and not yet reported in the file.
    std::size_t lostLines() const { return lostLines_; }
    // Full path of the log file; empty = no file (a flush then only empties the buffer).
    void setFilePath(std::string path) { path_ = std::move(path); }
    const std::string& filePath() const { return path_; }
    void setClock(const Clock* c) { clock_ = c; }
    // Forget buffer, flag and lost-line count (tests).
    void reset();

private:
    void add(std::string line, bool isError);
    void flushLocked();
    mutable std::mutex mu_;
    std::vector<std::string> lines_;
    std::string path_;
    const Clock* clock_ = nullptr;
    bool errorFlag_ = false;
    std::size_t lostLines_ = 0;
};

// The process-wide log.
MessageLog& messageLog();

// Flushes the process-wide log at every end of the program: normal return from
// main, exit(), and std::terminate (an escaped exception). Call once in main().
void flushLogAtExit();

// The convention at documented procedure boundaries: run body; an exception that
// reaches here is logged to `log` as the info line "Fehler ! " + name and the
// boundary returns `fallback` instead of the body's value. Inside a boundary use
// ordinary C++; only the documented procedures are wrapped.
template <class T, class F>
T guarded(MessageLog& log, std::string_view name, T fallback, F&& body) {
    try {
        return static_cast<T>(body());
    } catch (...) {
        log.info("Fehler ! " + std::string(name));
        return fallback;
    }
}

// A boundary without a value: true when the body ran to its end.
template <class F>
bool guarded(MessageLog& log, std::string_view name, F&& body) {
    return guarded(log, name, false, [&] {
        body();
        return true;
    });
}

// The same on the process-wide log, for code that has no injected one.
template <class F>
bool guarded(std::string_view name, F&& body) {
    return guarded(messageLog(), name, std::forward<F>(body));
}

}  // namespace orv
