#pragma once
// The message log: every part reports through it. Each line is appended to
// "ORVENTIX_LOG.TXT" in the program directory (Windows-1252, CR LF) the moment
// it is added, so a crash or a kill loses nothing that was logged. The lines
// since the message window's last "Löschen" are also kept in memory for it.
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
    // At most this many lines are kept for the message window; older ones are
    // dropped from memory (never from the file).
    static constexpr std::size_t kShownLimit = 10000;

    // "dd.mm.yyyy, hh:mm:ss > " + text.
    void timestamped(std::string_view text);
    // "*Info* : " + text.
    void info(std::string_view text);
    // The text unchanged; sets the error flag.
    void error(std::string_view text);

    bool errorFlag() const { return errorFlag_; }
    void setErrorFlag() { errorFlag_ = true; }
    void clearErrorFlag() { errorFlag_ = false; }

    // The lines since the last clearShown() (the lines of the message window).
    // Not for concurrent use.
    const std::vector<std::string>& lines() const { return lines_; }
    // "Löschen": forgets the shown lines. They are in the file already; nothing is written.
    void clearShown();
    // Counts every added line and every clearShown(): a window that saw the same
    // number has nothing new to show.
    std::size_t changes() const { return changes_; }
    // Lines the file did not take and not yet reported in it (the next line that
    // is written reports them first).
    std::size_t lostLines() const { return lostLines_; }
    // Full path of the log file; empty = no file (lines are only kept in memory).
    void setFilePath(std::string path) { path_ = std::move(path); }
    const std::string& filePath() const { return path_; }
    void setClock(const Clock* c) { clock_ = c; }
    // Forget lines, flag and lost-line count (tests).
    void reset();

private:
    void add(std::string line, bool isError);
    void append(const std::string& line);
    mutable std::mutex mu_;
    std::vector<std::string> lines_;
    std::string path_;
    const Clock* clock_ = nullptr;
    bool errorFlag_ = false;
    std::size_t lostLines_ = 0;
    std::size_t changes_ = 0;
};

// The process-wide log.
MessageLog& messageLog();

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
