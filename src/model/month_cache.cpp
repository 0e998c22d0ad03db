#include "model/month_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>

#include "core/bytes.h"
#include "core/clock.h"
#include "core/dates.h"
#include "core/log.h"
#include "core/prompter.h"
#include "model/monthfile.h"
#include "net/server_access.h"

namespace orv {

int MonthCache::Hole_Monatsdatei(int month, int year) {
    const std::optional<ServerRequest> req = monthRequest(month, year);
    if (!req) return 0;
    return takeMonthReply(env_.server->send(*req));
}

std::optional<ServerRequest> MonthCache::monthRequest(int month, int year) {
    requested_ = monthFileName(env_.serverName(), plant_, month, year);
    fetched_.clear();
    return requestFor(month, year, requested_);
}

std::optional<ServerRequest> MonthCache::requestFor(int month, int year, std::string name) const {
    const std::string path = env_.path(name);
    bool fetch = true;
    if (const auto modified = fileModifiedDate(path)) {
        const double age = clock().now() - *modified;
        fetch = age > env_.refreshMinutes / 1440.0;
    }
    if (!fetch) return std::nullopt;
    ServerRequest req;
    req.command = "RX";
    req.plant = plant_;
    req.date = encodeDate(year, month, 1);
    req.name = std::move(name);
    return req;
}

namespace {
// The months of a period, from start's month to the month that holds the end
// date; the cap only guards against a corrupt end date. Callers pass either the
// end month's first day or the last day of a period: a period ending on 31.12.
// must not take January of the next year.
std::vector<CivilDate> periodMonths(double endDate, double startDate) {
    const CivilDate start = decodeDate(startDate);
    std::vector<CivilDate> period;
    for (CivilDate m{start.year, start.month, 1}; period.size() < 12 * 200;) {
        period.push_back(m);
        if (encodeDate(m.year, m.month, 1) + Tage_im_Monat(m.month, m.year) - 1 >= std::floor(endDate)) break;
        if (++m.month > 12) {
            m.month = 1;
            ++m.year;
        }
    }
    return period;
}
}  // namespace

std::vector<ServerRequest> MonthCache::periodRequests(double endDate, double startDate) const {
    std::vector<ServerRequest> requests;
    for (const CivilDate& m : periodMonths(endDate, startDate)) {
        std::string name = monthFileName(env_.serverName(), plant_, m.month, m.year);
        if (std::optional<ServerRequest> req = requestFor(m.month, m.year, std::move(name)))
            requests.push_back(std::move(*req));
    }
    return requests;
}

int MonthCache::takeMonthReply(ServerReply reply) {
    fetched_.clear();
    if (reply.skipped) {
        // Held back: the month lies after (or before) the plant's data range, so
        // the server has no file for it either; an old local copy must not pass for one.
        removeFile(env_.path(requested_));
        return 0;
    }
    if (reply.error) {
        messageLog().info("Netzwerkfehler beim Lesen der Monatsdaten : " + requested_);
        return -1;
    }
    // A file reply stores its payload as the file (an empty one leaves the old copy).
    fetched_ = std::move(reply.payload);
    return 0;
}

namespace {
// The period file, written over its previous copy: the old blocks are reused and
// cut to the new length at the end. Deleting and recreating it gave the kernel
// ~180 pages to free and ~180 to allocate and reserve on every evaluation.
class PeriodFile {
public:
    // A run that stops early leaves what it wrote, nothing of the previous copy.
    ~PeriodFile() {
        if (fd_ < 0) return;
        if (::ftruncate(fd_, written_) != 0) messageLog().info("Lese_Monate: Datei nicht gekürzt");
        ::close(fd_);
    }
    // Over an existing copy where that can be opened for writing, else deleted
    // and created anew. Returns the message of a failure, empty on success.
    std::string open(const std::string& target) {
        fd_ = ::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            struct stat st {};
            if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) return {};
            ::close(fd_);
            fd_ = -1;
        }
        if (fileExists(target) && !removeFile(target)) return "Lese_Monate: " + target + " konnte nicht gelöscht werden !";
        fd_ = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0) return "Lese_Monate: " + target + " konnte nicht angelegt werden !";
        return {};
    }
    // The records just read are the file's bytes (2024 each, in file order): they
    // go out in one write instead of reading the file a second time.
    bool append(std::span<const std::uint8_t> bytes) {
        const auto* p = bytes.data();
        std::size_t left = bytes.size();
        while (left > 0) {
            const ssize_t n = ::write(fd_, p, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            p += n;
            left -= static_cast<std::size_t>(n);
            written_ += static_cast<off_t>(n);
        }
        return true;
    }
    // Cuts what is left of a longer previous copy.
    bool finish() {
        const bool ok = ::ftruncate(fd_, written_) == 0;
        const bool closed = ::close(fd_) == 0;
        fd_ = -1;
        return ok && closed;
    }

private:
    int fd_ = -1;
    off_t written_ = 0;
};
}  // namespace

int MonthCache::Lese_Monate(const std::string& target, double endDate, double startDate, const DataRange& range,
                            PeriodRecords* keep) {
    if (keep) *keep = PeriodRecords{};
    try {
        PeriodFile out;
        if (const std::string why = out.open(target); !why.empty()) {
            messageLog().timestamped(why);
            return -1;
        }
        const CivilDate start = decodeDate(startDate);
        int month = start.month;
        int year = start.year;
        if (keep) {
            // Room for every month at once: growing by doubling copied the records about twice over.
            const CivilDate end = decodeDate(endDate);
            const int months = (end.year - start.year) * 12 + end.month - start.month + 1;
            if (months > 0 && months <= 12 * 200) keep->records.reserve(static_cast<std::size_t>(months) * kMaxMonthDays);
        }
        auto fail = [&](const std::string& why) {
            if (!why.empty()) messageLog().timestamped(why);
            env_.prompter->message("Fehler beim Lesen der Monatsdaten von " + Monatsname(month) + " " +
                                       std::to_string(year),
                                   MessageKind::Error);
            return -1;
        };
        const std::vector<CivilDate> period = periodMonths(endDate, startDate);
        // Every month the cache must fetch is asked for at once, and each month is
        // taken in order as soon as its reply is in (as Hole_Monatsdatei would take
        // it): appending it to the period file overlaps the server's work on the
        // months behind it. The first failure stops the rest.
        std::vector<ServerRequest> requests;
        std::vector<std::size_t> requestOf(period.size(), period.size());
        std::vector<std::size_t> monthOf;
        for (std::size_t i = 0; i < period.size(); ++i) {
            if (std::optional<ServerRequest> req = monthRequest(period[i].month, period[i].year)) {
                requestOf[i] = requests.size();
                monthOf.push_back(i);
                requests.push_back(std::move(*req));
            }
        }
        std::vector<ServerReply*> replyOf(period.size(), nullptr);
        // Month i with its reply (when it was fetched): why it failed ("" without a
        // log line), nothing when it was taken.
        auto takeMonth = [&](std::size_t i) -> std::optional<std::string> {
            month = period[i].month;
            year = period[i].year;
            requested_ = monthFileName(env_.serverName(), plant_, month, year);
            fetched_.clear();
            if (replyOf[i] && takeMonthReply(std::move(*replyOf[i])) == -1) return std::string();
            const std::string path = env_.path(requested_);
            const double first = encodeDate(year, month, 1);
            const double last = first + Tage_im_Monat(month, year) - 1;
            const bool inRange = !range.known || (last >= std::floor(range.firstDate) &&
                                                  first <= std::floor(range.lastDate));
            // A month just fetched is the reply's bytes (the file holds the same):
            // checked and used in place. Otherwise the file is read.
            RecordFile probe;
            std::span<const std::uint8_t> bytes = fetched_;
            if (fetched_.empty()) {
                probe = readMonthFile(path);
                static_assert(sizeof(DayRecord) == kDayRecordSize);
                bytes = {reinterpret_cast<const std::uint8_t*>(probe.records.data()),
                         probe.records.size() * kDayRecordSize};
            } else {
                probe.status = dayRecordBytesStatus(fetched_.size(), kMaxMonthDays);
            }
            const std::size_t count = bytes.size() / kDayRecordSize;
            switch (probe.status) {
                case RecordFileStatus::Ok:
                    if (!out.append(bytes)) return "Lese_Monate: " + target + " : Schreibfehler !";
                    if (keep) {
                        keep->months.push_back({month, year, true, keep->records.size(), count});
                        const std::size_t at = keep->records.size();
                        for (std::size_t r = 0; r < count; ++r) keep->records.emplace_back(DayRecord::Uninitialised{});
                        if (count > 0) std::memcpy(&keep->records[at], bytes.data(), bytes.size());
                    }
                    return std::nullopt;
                case RecordFileStatus::NotFound:
                    messageLog().timestamped("Monatsdatei " + path + " nicht gefunden !");
                    if (inRange) return std::string();
                    if (keep) keep->months.push_back({month, year, false, keep->records.size(), 0});
                    return std::nullopt;
                case RecordFileStatus::BadSize:
                    return "Monatsdatei " + path + " ist beschädigt (Größe kein Vielfaches von 2024) !";
                case RecordFileStatus::TooManyRecords:
                    return "Monatsdatei " + path + " : " + std::string(kMoreThan31Days);
                case RecordFileStatus::ReadError:
                    return "Monatsdatei " + path + " ist nicht lesbar !";
            }
            return std::nullopt;
        };
        std::size_t next = 0;                // the first month not taken
        std::optional<std::string> failure;  // of month next - 1
        auto takeMonthsBefore = [&](std::size_t end) {
            while (!failure && next < end) failure = takeMonth(next++);
            return !failure;
        };
        // Inside the link's wait: no message here (the box follows after the batch).
        std::exception_ptr thrown;
        auto onReply = [&](std::size_t r, ServerReply& reply) {
            try {
                replyOf[monthOf[r]] = &reply;
                return takeMonthsBefore(monthOf[r] + 1);
            } catch (...) {
                thrown = std::current_exception();
                return false;
            }
        };
        std::vector<ServerReply> replies = env_.server->sendAll(requests, true, onReply);
        if (thrown) std::rethrow_exception(thrown);
        // The months behind the last reply taken: fresh copies, or requests the
        // batch did not hand over (their replies carry the error).
        for (std::size_t i = next; i < period.size(); ++i)
            replyOf[i] = requestOf[i] < period.size() ? &replies[requestOf[i]] : nullptr;
        if (!takeMonthsBefore(period.size())) return fail(*failure);
        if (!out.finish()) return -1;
        if (keep) keep->complete = true;
        return 0;
    } catch (...) {
        messageLog().info("Fehler ! Lese_Monate");
        return -2;
    }
}

bool Aktualisiere_DATA(const ModelEnv& env, const std::string& plant, DataRange& range) {
    bool consistent = false;
    guarded("Aktualisiere_DATA", [&] {
        ServerRequest req;
        req.command = "DI";
        req.plant = plant;
        req.date = env.journalDate();
        const ServerReply reply = env.server->send(req);
        const auto info = reply.error ? std::nullopt : decodeDataRange(reply.payload);
        if (!info) {
            env.prompter->message("Netzwerkfehler !", MessageKind::Error);
            return;
        }
        range = *info;
        const double span = std::floor(info->lastDate) - std::floor(info->firstDate) + 1;
        consistent = static_cast<double>(info->recordCount) == span;
        if (!consistent) env.prompter->message("Satzzahl passt nicht zum Datum !", MessageKind::Warning);
    });
    return consistent;
}

}  // namespace orv
