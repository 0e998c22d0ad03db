/*
 * Formats message lines, writes each one to the log file at once and keeps a bounded copy in
 * memory for the message window. add does all of this under one mutex, so file order matches the
 * order of the calls. changes_ tells a window whether it has anything new to show.
 */
#include "core/log.h"

#include <cstdio>

#include "core/clock.h"
#include "core/dates.h"
#include "core/text.h"

namespace orv {

void MessageLog::add(std::string line, bool isError) {
    std::lock_guard lock(mu_);
    append(line);
    // At 10000 lines the oldest 1000 are dropped before the new one is added, so memory then holds
    // 9001 lines.
    if (lines_.size() >= kShownLimit) lines_.erase(lines_.begin(), lines_.begin() + kShownLimit / 10);
    lines_.push_back(std::move(line));
    ++changes_;
    if (isError) errorFlag_ = true;
}

void MessageLog::timestamped(std::string_view text) {
    // An injected clock wins; otherwise the process clock is used.
    const Clock& c = clock_ ? *clock_ : clock();
    add(formatDateTime(c.now()) + " > " + std::string(text), false);
}

void MessageLog::info(std::string_view text) { add("*Info* : " + std::string(text), false); }

void MessageLog::error(std::string_view text) { add(std::string(text), true); }

void MessageLog::append(const std::string& line) {
    if (path_.empty()) return;
    std::string out;
    if (lostLines_ > 0)
        out += "*Info* : " + std::to_string(lostLines_) +
               " Meldungszeilen konnten nicht in die Protokolldatei geschrieben werden.\r\n";
    out += utf8ToCp1252(line);
    out += kCrLf;
    // Opened for every line: the line is in the file when this returns, and no
    // descriptor stays open for started programs to inherit.
    bool ok = false;
    if (std::FILE* f = std::fopen(path_.c_str(), "ab")) {
        ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
        ok = std::fclose(f) == 0 && ok;
    }
    // A failed write only raises the count; the next successful one reports the count first and
    // resets it.
    lostLines_ = ok ? 0 : lostLines_ + 1;
}

void MessageLog::clearShown() {
    std::lock_guard lock(mu_);
    lines_.clear();
    ++changes_;
}

void MessageLog::reset() {
    std::lock_guard lock(mu_);
    lines_.clear();
    errorFlag_ = false;
    lostLines_ = 0;
    ++changes_;
}

MessageLog& messageLog() {
    static MessageLog log;
    return log;
}

}  // namespace orv
