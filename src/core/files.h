#pragma once
// Whole-file access: files are read or written whole within one operation.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orv {

enum class FileStatus {
    Ok,          // read
    Missing,     // does not exist
    Unreadable,  // exists but cannot be read (permissions, a directory, I/O error)
};

struct FileContents {
    FileStatus status = FileStatus::Missing;
    std::string bytes;
    std::string error;  // system reason when not Ok
};

FileContents readWholeFile(const std::string& path);

// How writeFileAtomic treats the new file.
struct FileWriteOptions {
    // The file's permission bits. Unset: those of the file being replaced, 0644
    // for a new one. Set: the file gets exactly these (0600 for files holding
    // secrets), whatever the old one had.
    std::optional<unsigned> mode;
    // false for caches that can be fetched again: renamed into place but not
    // flushed to disk first (a crash leaves the old or the new file, possibly
    // an empty new one, which is fetched again).
    bool durable = true;
};

// Replaces the file atomically: a temporary file in the same directory, flushed to
// disk, then renamed over the old one. On failure the old file is untouched and
// *error (if given) holds the reason.
bool writeFileAtomic(const std::string& path, std::string_view bytes, std::string* error = nullptr,
                     const FileWriteOptions& options = {});

// For writers that stream into a file themselves (a library, a long export): a
// new empty temporary file beside `path` to write into, then commitStagedFile()
// puts it in place as writeFileAtomic does (the staged file is gone afterwards,
// also on failure). A writer that gives up removes it with removeFile().
std::optional<std::string> createStagedFile(const std::string& path, std::string* error = nullptr);
bool commitStagedFile(const std::string& staged, const std::string& path, std::string* error = nullptr,
                      const FileWriteOptions& options = {});

// Tests only: called after the temporary file is written and closed, before the
// rename, with the target's path. Returning false stops the write there, as a
// crash would (the temporary file is removed, the old file stays). nullptr = none.
using AtomicWriteHook = bool (*)(const std::string& path);
void setAtomicWriteHookForTests(AtomicWriteHook hook);

bool fileExists(const std::string& path);
bool directoryExists(const std::string& path);
// Creates one directory level (the parent must exist). True when it exists afterwards.
bool createDirectory(const std::string& path);
bool removeFile(const std::string& path);
// Modification time as a date Double (local time), nullopt when missing.
std::optional<double> fileModifiedDate(const std::string& path);

// Identity of a file's current contents: a rename over it or a write changes it.
struct FileStamp {
    bool exists = false;
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modifiedNs = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
FileStamp fileStamp(const std::string& path);

// Windows wildcard match: '*' any run, '?' one character, ASCII case-insensitive.
bool wildcardMatch(std::string_view pattern, std::string_view name);

// Deletes every regular file in `dir` whose name matches `pattern`, whatever its
// permissions. Returns the number deleted; throws std::runtime_error when the
// directory cannot be listed or a matching file cannot be deleted.
int removeMatchingFiles(const std::string& dir, std::string_view pattern);

// "dir/" + name with exactly one separator; dir may be empty.
std::string joinPath(std::string_view dir, std::string_view name);
// The directory part with a trailing '/', "" when there is none.
std::string directoryOf(std::string_view path);
// The part after the last '/' (std::filesystem::path::filename without its cost).
std::string_view fileNameOf(std::string_view path);
// The server's part of local file names (month files): the address with every
// "." replaced by "_", so "192.168.0.5" gives "192_168_0_5".
std::string serverFilePart(std::string_view server);

}  // namespace orv
