#include "core/log.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "core/clock.h"
#include "core/dates.h"
#include "core/text.h"

namespace orv {

namespace {
constexpr std::size_t kFlushAbove = 200;
}

void MessageLog::add(std::string line, bool isError) {
    std::lock_guard lock(mu_);
    // Error lines never flush: they may come in bursts from a broken reply.
    if (!isError && lines_.size() > kFlushAbove) flushLocked();
    lines_.push_back(std::move(line));
    if (isError) errorFlag_ = true;
}

void MessageLog::timestamped(std::string_view text) {
    const Clock& c = clock_ ? *clock_ : clock();
    add(formatDateTime(c.now()) + " > " + std::string(text), false);
}

void MessageLog::info(std::string_view text) { add("*Info* : " + std::string(text), false); }

void MessageLog::error(std::string_view text) { add(std::string(text), true); }

void MessageLog::flush() {
    std::lock_guard lock(mu_);
    flushLocked();
}

void MessageLog::flushLocked() {
    if (lines_.empty()) return;
    if (path_.empty()) {
        lines_.clear();
        return;
    }
    std::string out;
    if (lostLines_ > 0)
        out += "*Info* : " + std::to_string(lostLines_) +
               " Meldungszeilen konnten nicht in die Protokolldatei geschrieben werden.\r\n";
    for (const auto& l : lines_) {
        out += utf8ToCp1252(l);
        out += kCrLf;
    }
    bool ok = false;
    if (std::FILE* f = std::fopen(path_.c_str(), "ab")) {
        ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
        ok = std::fclose(f) == 0 && ok;
    }
    // The buffer is emptied in any case; lost lines are reported by the next good flush.
    lostLines_ = ok ? 0 : lostLines_ + lines_.size();
    lines_.clear();
}

void MessageLog::reset() {
    std::lock_guard lock(mu_);
    lines_.clear();
    errorFlag_ = false;
    lostLines_ = 0;
}

MessageLog& messageLog() {
    static MessageLog log;
    return log;
}

namespace {
std::terminate_handler previousTerminate = nullptr;
}

void flushLogAtExit() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    messageLog();  // constructed before the handler is registered, so it outlives it
    std::atexit([] { messageLog().flush(); });
    previousTerminate = std::set_terminate([] {
        messageLog().flush();
        if (previousTerminate) previousTerminate();
        std::abort();
    });
}

}  // namespace orv
