/*
 * Runs one importer thread per process: run() loops over queued fetches, reloads of the source
 * list, timed scans and directories inotify reported, and hands each source to importSource.
 * importSource lists the matching files, passes over those whose size and modification time match
 * seen_, then leases the source, claims each file version, applies it and records the result.
 * mutex_ guards stop_, reload_ and fetches_, which stop, wake and fetchAgain also touch from other
 * threads, and a write to the eventfd ends the thread's poll early. seen_ and the store connection
 * are used only on the importer thread; a database error drops the connection, which the next
 * round makes again.
 */
#include "online_watch.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <vector>

#include "core/clock.h"
#include "core/dates.h"
#include "online_import.h"

namespace orv::server {

namespace {

// Problems of one file written to the server log; all of them are in the report.
constexpr std::size_t kLoggedProblems = 20;
// The timed scan leaves a file this young for the next look: it may still be
// being written (inotify reports a file once it is closed).
constexpr std::int64_t kSettleNanos = 1000000000;
// A fetch whose source another process imports waits this long between tries.
constexpr auto kLeaseRetry = std::chrono::milliseconds(200);

// The key of seen_, e.g. plant "A" and kind "kanal" give "A/kanal".
std::string sourceKey(const OnlineSource& s) { return s.plant + "/" + s.kind; }

// The owner name for leases and claims: host name, process id and a random number, so two
// importers in one process or a later process that reuses the pid still get different names.
std::string processName() {
    std::array<char, 256> host{};
    ::gethostname(host.data(), host.size() - 1);
    std::random_device rd;
    return std::string(host.data()) + ":" + std::to_string(::getpid()) + ":" + std::to_string(rd());
}

struct DirFile {
    std::string name;
    std::string path;
    std::int64_t size = 0;
    std::int64_t mtime = 0;  // nanoseconds
};

// The regular files of the directory whose names fit the pattern (without case), by name.
std::vector<DirFile> listFiles(const OnlineSource& src) {
    std::vector<DirFile> out;
    std::error_code ec;
    // With an error code, a missing or unreadable directory yields an empty list instead of
    // throwing.
    for (const auto& e : std::filesystem::directory_iterator(src.directory, ec)) {
        const std::string name = e.path().filename().string();
        if (::fnmatch(src.pattern.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
        struct stat st {};
        // stat follows links, so a link to a regular file is listed; directories and other kinds
        // are not.
        if (::stat(e.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // The modification time in one number, e.g. 10 s and 5 ns give 10000000005.
        out.push_back({name, e.path().string(), static_cast<std::int64_t>(st.st_size),
                       static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec});
    }
    // Files are imported in this order; the comparison is by bytes and so case-sensitive, though
    // matching the pattern is not.
    std::sort(out.begin(), out.end(), [](const DirFile& a, const DirFile& b) { return a.name < b.name; });
    return out;
}

std::optional<Bytes> readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    // A file that cannot be opened or read gives nullopt; importSource logs it and goes on with
    // the next file.
    if (!f) return std::nullopt;
    Bytes b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (f.bad()) return std::nullopt;
    return b;
}

// The wall clock, the one file modification times are on, unlike the steady clock that times the
// scans.
std::int64_t wallNanos() {
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Rounded down, clock().now() becomes the `today` given to applyOnlineFile; days after it are
// skipped there.
std::int64_t todayDay() { return static_cast<std::int64_t>(std::floor(clock().now())); }

}  // namespace

OnlineImporter::OnlineImporter(const StoreLocation& where, Log log, std::chrono::milliseconds scanInterval)
    : where_(where), log_(std::move(log)), scanInterval_(scanInterval), owner_(processName()) {
    // Non-blocking, so reading it after poll never waits when nothing was written; each write adds
    // to its counter.
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

OnlineImporter::~OnlineImporter() {
    stop();
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

void OnlineImporter::start() { thread_ = std::thread([this] { run(); }); }

// stop_ is set under the mutex first, so the thread sees it at its next check: between files,
// before and after each round.
void OnlineImporter::stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    // Ends a poll under way instead of letting it run to the next scan time.
    wake();
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(mutex_);
    // Destroying the unfulfilled promises makes their futures ready with a broken-promise error,
    // so fetchAgain's wait ends.
    fetches_.clear();  // their waiters return
}

void OnlineImporter::wake() {
    {
        std::lock_guard lock(mutex_);
        reload_ = true;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(wakeFd_, &one, sizeof one);
}

bool OnlineImporter::fetchAgain(const std::string& plant, const std::string& kind, std::int64_t fromDay,
                                std::chrono::milliseconds wait) {
    auto f = std::make_unique<Fetch>();
    f->plant = plant;
    f->kind = kind;
    f->fromDay = fromDay;
    // The future is taken before the fetch is queued, as from then on the importer thread may
    // fulfil it.
    std::future<void> done = f->done.get_future();
    {
        std::lock_guard lock(mutex_);
        // After stop no fetch is queued, so no waiter is left hanging.
        if (stop_) return false;
        fetches_.push_back(std::move(f));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(wakeFd_, &one, sizeof one);
    // When the wait runs out the fetch stays queued and still runs.
    return done.wait_for(wait) == std::future_status::ready;
}

OnlineImporter::Pass OnlineImporter::importSource(Store& s, const OnlineSource& src, std::int64_t fromDay,
                                                  bool again, bool settledOnly) {
    Pass pass;
    // A source without a mapping is never imported; the empty pass takes no lease.
    if (src.mapping.empty()) return pass;
    Seen& seen = seen_[sourceKey(src)];
    std::vector<DirFile> files = listFiles(src);
    if (settledOnly) {
        // E.g. now at 100.5 s, young is 99.5 s, and a file modified at 99.8 s waits for a later
        // pass.
        const std::int64_t young = wallNanos() - kSettleNanos;
        std::erase_if(files, [&](const DirFile& f) { return f.mtime > young; });
    }
    // Nothing new: no lease, no write.
    if (!again && std::all_of(files.begin(), files.end(), [&](const DirFile& f) {
            const auto it = seen.find(f.name);
            return it != seen.end() && it->second == std::pair(f.size, f.mtime);
        }))
        return pass;
    // Reached only with `again` or some new or changed file; an empty directory returned above,
    // all_of being true for no files. A failed lease sets leased, which makes run() retry a fetch.
    if (!leaseOnlineSource(s, src.plant, src.kind, owner_)) {
        pass.leased = true;
        return pass;
    }
    const std::string where = "Online-Daten " + src.plant + " (" + onlineKindName(src.kind) + ")";
    // Filled only for a fetch, to find files whose days all lie before fromDay and files already
    // imported with the same content.
    std::map<std::string, OnlineFileState> known;
    if (again)
        for (auto& f : s.onlineFiles(src.plant, src.kind)) known.emplace(f.name, f);
    for (const DirFile& f : files) {
        {
            std::lock_guard lock(mutex_);
            // Checked between files, so stop waits for the file under way at most; the lease is
            // still released below.
            if (stop_) break;
        }
        const auto stamp = std::pair(f.size, f.mtime);
        if (!again && seen.count(f.name) && seen[f.name] == stamp) continue;
        // A fetch from a date leaves files whose days all lie before it.
        if (again) {
            const auto k = known.find(f.name);
            // Left out only if done before, of the same size, with a known last day before
            // fromDay, e.g. last day 20 and fromDay 25.
            if (k != known.end() && k->second.done && k->second.size == f.size && k->second.lastDay != 0 &&
                k->second.lastDay < fromDay)
                continue;
        }
        const auto bytes = readFile(f.path);
        if (!bytes) {
            log_(where + ": Datei " + f.path + " kann nicht gelesen werden.");
            continue;
        }
        const std::string hash = contentHash(*bytes);
        // A refused claim still updates seen, so the file is not read again until its size or
        // modification time changes.
        if (!claimOnlineFile(s, src.plant, src.kind, f.name, static_cast<std::int64_t>(bytes->size()), hash, owner_,
                             again)) {
            seen[f.name] = stamp;
            continue;
        }
        leaseOnlineSource(s, src.plant, src.kind, owner_);  // renewed for every file
        // A fetch from a date takes an imported file from that date on; a new
        // or changed one is taken whole, as the watcher would.
        const auto k = known.find(f.name);
        const bool imported = k != known.end() && k->second.done && k->second.hash == hash;
        // A fetch of content already imported starts at fromDay; new or changed content, and every
        // watcher pass, starts at 0, the whole file.
        OnlineFileImport r = applyOnlineFile(s, src, f.name, *bytes, again && imported ? fromDay : 0, todayDay());
        r.file.hash = hash;
        finishOnlineFile(s, src.plant, src.kind, r);
        seen[f.name] = stamp;
        ++pass.files;
        pass.changed += r.file.changed;
        log_(where + ": Datei " + f.name + " eingelesen, " + std::to_string(r.file.values) + " Werte übernommen (" +
             std::to_string(r.file.changed) + " geändert), " + std::to_string(r.problems.size()) +
             " Meldungen" + (r.problems.empty() ? "." : ":"));
        // E.g. 23 problems: 20 lines logged, then one line naming the 3 more in the report.
        for (std::size_t i = 0; i < r.problems.size() && i < kLoggedProblems; ++i)
            log_(where + ", Datei " + problemText(r.problems[i]));
        if (r.problems.size() > kLoggedProblems)
            log_(where + ", Datei " + f.name + ": " + std::to_string(r.problems.size() - kLoggedProblems) +
                 " weitere Meldungen im Bericht (orventix-server online DIR bericht " + src.plant + ").");
    }
    releaseOnlineSource(s, src.plant, src.kind, owner_);
    return pass;
}

void OnlineImporter::run() {
    // If inotify cannot be set up, ino is -1 and only the eventfd and the timed scans drive the
    // loop.
    const int ino = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    std::unique_ptr<Store> store;
    std::vector<OnlineSource> sources;
    std::map<int, std::string> watches;  // watch descriptor -> directory
    std::set<std::string> dirty;         // directories inotify reported
    // Due at once, and reload_ starts true, so the first round reads the sources and scans
    // everything.
    auto nextScan = std::chrono::steady_clock::now();
    bool failing = false;
    for (;;) {
        std::unique_ptr<Fetch> fetch;
        bool reload = false;
        {
            std::lock_guard lock(mutex_);
            if (stop_) break;
            if (!fetches_.empty()) {
                fetch = std::move(fetches_.front());
                fetches_.pop_front();
            }
            reload = std::exchange(reload_, false);
        }
        try {
            // Connected on demand: at the first round and again after an error reset it.
            if (!store) store = connectStore(where_);
            const auto now = std::chrono::steady_clock::now();
            if (reload || now >= nextScan) {
                sources = store->onlineSources();
                std::set<std::string> dirs;
                for (const auto& s : sources) dirs.insert(s.directory);
                std::set<std::string> watched;
                for (const auto& [wd, dir] : watches) watched.insert(dir);
                // Watches are rebuilt only when the set of directories differs; a directory that
                // could not be watched keeps the sets different, so adding it is tried again at
                // each scan.
                if (ino >= 0 && dirs != watched) {
                    for (const auto& [wd, dir] : watches) ::inotify_rm_watch(ino, wd);
                    watches.clear();
                    for (const auto& dir : dirs) {
                        // A file closed after writing or moved into the directory; both mean it is
                        // complete.
                        const int wd = ::inotify_add_watch(ino, dir.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO);
                        if (wd >= 0) watches[wd] = dir;
                    }
                }
                // After a change of sources every file is looked at again; claims still keep
                // imported versions from being taken twice.
                if (reload) seen_.clear();
            }
            if (fetch) {
                const auto src = std::find_if(sources.begin(), sources.end(), [&](const OnlineSource& s) {
                    return s.plant == fetch->plant && s.kind == fetch->kind;
                });
                // A fetch for a source that no longer exists is fulfilled at once, so its waiter
                // returns.
                if (src == sources.end()) {
                    fetch->done.set_value();
                    fetch.reset();
                } else if (importSource(*store, *src, fetch->fromDay, true, false).leased) {
                    // Another process imports the source: try again shortly.
                    std::this_thread::sleep_for(kLeaseRetry);
                    std::lock_guard lock(mutex_);
                    // Back to the front so it keeps its place; continue goes straight to the next
                    // round without polling.
                    fetches_.push_front(std::move(fetch));
                    continue;
                } else {
                    fetch->done.set_value();
                    fetch.reset();
                }
            }
            if (reload || now >= nextScan || !dirty.empty()) {
                const bool all = reload || now >= nextScan;
                for (const auto& src : sources)
                    if (all || dirty.count(src.directory)) importSource(*store, src, 0, false, !dirty.count(src.directory));
                dirty.clear();
                // The next scan is measured from the end of this pass, so a long pass does not
                // cause scans back to back.
                if (all) nextScan = std::chrono::steady_clock::now() + scanInterval_;
            }
            // Logged once when a failing database answers again, as the failure was logged once.
            if (failing) log_("Online-Daten: die Datenbank ist wieder erreichbar.");
            failing = false;
        } catch (const std::exception& ex) {
            if (!failing) log_(std::string("Online-Daten: Fehler beim Einlesen: ") + ex.what());
            failing = true;
            // On an error a fetch is ended, not retried, so its waiter does not wait out its full
            // time.
            if (fetch) fetch->done.set_value();
            store.reset();  // connected again on the next round
            // After an error the next full scan waits a whole interval; a wake or a fetch still
            // starts a round sooner.
            nextScan = std::chrono::steady_clock::now() + scanInterval_;
        }
        {
            std::lock_guard lock(mutex_);
            if (stop_) break;
            // Work already queued skips the poll, so it is not delayed until the next scan.
            if (!fetches_.empty() || reload_) continue;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(nextScan - std::chrono::steady_clock::now());
        pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {ino, POLLIN, 0}};
        ::poll(fds, ino >= 0 ? 2 : 1, static_cast<int>(std::max<std::int64_t>(0, left.count())));
        std::uint64_t count = 0;
        // Resets the eventfd counter; being non-blocking, it returns at once when nothing was
        // written.
        [[maybe_unused]] const auto n = ::read(wakeFd_, &count, sizeof count);
        if (ino >= 0) {
            alignas(inotify_event) char buf[4096];
            for (;;) {
                // Drains every queued event; the non-blocking read fails once none are left.
                const auto got = ::read(ino, buf, sizeof buf);
                if (got <= 0) break;
                for (char* p = buf; p < buf + got;) {
                    const auto* e = reinterpret_cast<const inotify_event*>(p);
                    // Events of watches already removed find no directory and are dropped.
                    if (const auto w = watches.find(e->wd); w != watches.end()) dirty.insert(w->second);
                    // Each event is its header followed by `len` bytes of name.
                    p += sizeof(inotify_event) + e->len;
                }
            }
        }
    }
    if (ino >= 0) ::close(ino);
}

}  // namespace orv::server
