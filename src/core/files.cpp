/*
 * Reads whole files and replaces them atomically, with small path, listing and stamp helpers over
 * POSIX calls. writeFileAtomic and commitStagedFile both end in finishAtomic. It sets the mode,
 * optionally flushes, closes, calls the test hook, renames the temporary file over the target and
 * flushes the directory, and any failure removes the temporary file. sysError turns errno into a
 * German reason, so it must run directly after the failing call.
 */
#include "core/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <vector>

#include "core/dates.h"

namespace orv {
namespace {

// The reason in the user's language for the errors people meet; the system text otherwise.
std::string sysError() {
    switch (errno) {
        case EACCES:
        case EPERM: return "keine Berechtigung";
        case ENOENT: return "nicht vorhanden";
        case EISDIR: return "ist ein Verzeichnis";
        case ENOSPC: return "kein Platz auf dem Datenträger";
        case EROFS: return "Datenträger ist schreibgeschützt";
        case EIO: return "Ein-/Ausgabefehler";
        default: return std::strerror(errno);
    }
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c; }

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            // A call interrupted before writing anything is retried. Any other error ends the
            // write with errno still set for sysError.
            if (errno == EINTR) continue;
            return false;
        }
        // A short write leaves the rest of the bytes for the next round.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

AtomicWriteHook atomicWriteHook = nullptr;

}  // namespace

void setAtomicWriteHookForTests(AtomicWriteHook hook) { atomicWriteHook = hook; }

FileContents readWholeFile(const std::string& path) {
    FileContents out;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // ENOTDIR also counts as missing, as in "a.txt/b" where a.txt is a regular file.
        out.status = errno == ENOENT || errno == ENOTDIR ? FileStatus::Missing : FileStatus::Unreadable;
        out.error = sysError();
        return out;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        out.status = FileStatus::Unreadable;
        out.error = S_ISDIR(st.st_mode) ? "ist ein Verzeichnis" : sysError();
        ::close(fd);
        return out;
    }
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            out.status = FileStatus::Unreadable;
            out.error = sysError();
            // A read error drops what was read so far, so no partial contents are returned.
            out.bytes.clear();
            ::close(fd);
            return out;
        }
        if (n == 0) break;
        out.bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    out.status = FileStatus::Ok;
    return out;
}

namespace {

// The part every atomic write shares once the temporary file `tmp` (open as
// `fd`) is written (`writeError` empty) or failed: mode, flush, close, rename,
// then the directory flushed. On failure the temporary file is removed and the
// old file stays.
bool finishAtomic(int fd, const std::string& writeError, const std::string& tmp, const std::string& path, std::string* error,
                  const FileWriteOptions& options) {
    // mkstemp creates 0600: give the file the mode asked for, else keep the
    // permissions of the file being replaced.
    struct stat st {};
    mode_t mode = 0644;
    // Only the permission, setuid, setgid and sticky bits are kept, so 0100600 becomes 0600.
    if (options.mode) mode = static_cast<mode_t>(*options.mode & 07777);
    else if (::stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
    // Short-circuit order: chmod runs only after a complete write, and fsync only after chmod and
    // only for durable writes.
    bool ok = writeError.empty() && ::fchmod(fd, mode) == 0 && (!options.durable || ::fsync(fd) == 0);
    std::string why = writeError.empty() ? (ok ? std::string() : sysError()) : writeError;
    // A failing close can report delayed write errors, so it fails the write unless a reason
    // already exists.
    if (::close(fd) != 0 && ok) {
        ok = false;
        why = sysError();
    }
    if (ok && atomicWriteHook && !atomicWriteHook(path)) {
        ok = false;
        why = "unterbrochen";
    }
    // The temporary file lives in the target's directory, so rename replaces the target in one
    // step and readers see either the old or the new contents.
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        why = sysError();
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        if (error) *error = why;
        return false;
    }
    if (!options.durable) return true;
    // Make the rename itself durable.
    std::string dir = directoryOf(path);
    // An empty directory part means the current directory. A failed open or fsync is ignored
    // because the rename has already happened.
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

}  // namespace

bool writeFileAtomic(const std::string& path, std::string_view bytes, std::string* error,
                     const FileWriteOptions& options) {
    std::string tmpl = path + ".XXXXXX";
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) {
        if (error) *error = sysError();
        return false;
    }
    // The write's reason is taken before anything else can change errno.
    const std::string writeError = writeAll(fd, bytes) ? std::string() : sysError();
    return finishAtomic(fd, writeError, tmpl, path, error, options);
}

std::optional<std::string> createStagedFile(const std::string& path, std::string* error) {
    std::string tmpl = path + ".XXXXXX";
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) {
        if (error) *error = sysError();
        return std::nullopt;
    }
    ::close(fd);
    return tmpl;
}

bool commitStagedFile(const std::string& staged, const std::string& path, std::string* error,
                      const FileWriteOptions& options) {
    int fd = ::open(staged.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = sysError();
        ::unlink(staged.c_str());
        return false;
    }
    // There is no write error to pass because the writer filled the file itself, so only mode,
    // flush, close and rename remain.
    return finishAtomic(fd, {}, staged, path, error, options);
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool directoryExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool createDirectory(const std::string& path) {
    if (directoryExists(path)) return true;
    // A failed mkdir still counts as success when the directory exists afterwards, for example
    // when another process created it in between.
    return ::mkdir(path.c_str(), 0755) == 0 || directoryExists(path);
}

bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

std::optional<double> fileModifiedDate(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    std::tm local{};
    std::time_t t = st.st_mtim.tv_sec;
    localtime_r(&t, &local);
    return encodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                          local.tm_min, local.tm_sec) +
           static_cast<double>(st.st_mtim.tv_nsec) / 1e9 / 86400.0;
}

FileStamp fileStamp(const std::string& path) {
    FileStamp f;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return f;
    f.exists = true;
    f.device = st.st_dev;
    f.inode = st.st_ino;
    f.size = static_cast<std::uint64_t>(st.st_size);
    // The seconds and nanoseconds of the modification time become one signed 64-bit nanosecond
    // count since 1970.
    f.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return f;
}

// A greedy scan with one backtrack point: after a mismatch, the last '*' absorbs one more
// character and matching resumes behind it. For example, "*.txt" against "a.TXT" first tries '*'
// as empty, fails at 'a', then lets it take "a".
bool wildcardMatch(std::string_view pattern, std::string_view name) {
    std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || lowerAscii(pattern[p]) == lowerAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

int removeMatchingFiles(const std::string& dir, std::string_view pattern) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) throw std::runtime_error("cannot list " + dir + ": " + sysError());
    // Matches are collected first and deleted after closedir, so unlinking does not disturb the
    // directory listing.
    std::vector<std::string> victims;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == ".." || !wildcardMatch(pattern, name)) continue;
        struct stat st {};
        std::string full = joinPath(dir, name);
        // lstat removes a symbolic link itself without following it, and directories and other
        // file types are skipped.
        if (::lstat(full.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
            victims.push_back(std::move(full));
    }
    ::closedir(d);
    int removed = 0;
    std::string failed;
    for (const auto& v : victims) {
        // A file that vanished in between counts as removed. After a failure the loop goes on, and
        // the exception names the last file that could not be deleted.
        if (::unlink(v.c_str()) == 0 || errno == ENOENT)
            ++removed;
        else
            failed = v + ": " + sysError();
    }
    if (!failed.empty()) throw std::runtime_error("cannot delete " + failed);
    return removed;
}

std::string joinPath(std::string_view dir, std::string_view name) {
    std::string out(dir);
    if (!out.empty() && out.back() != '/') out += '/';
    while (!name.empty() && name.front() == '/' && !out.empty()) name.remove_prefix(1);
    out += name;
    return out;
}

std::string_view fileNameOf(std::string_view path) {
    const auto pos = path.rfind('/');
    return pos == std::string_view::npos ? path : path.substr(pos + 1);
}

std::string directoryOf(std::string_view path) {
    auto pos = path.rfind('/');
    if (pos == std::string_view::npos) return {};
    // The slash is kept: "a/b.txt" gives "a/" and "/b" gives "/".
    return std::string(path.substr(0, pos + 1));
}

std::string serverFilePart(std::string_view server) {
    std::string s(server);
    for (char& c : s)
        if (c == '.') c = '_';
    return s;
}

}  // namespace orv
