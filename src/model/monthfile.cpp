/*
 * Names month files and reads and writes files of fixed-size day records. Every reader checks that
 * the size is a whole number of records before it reads any content. readDayRecordFile copies the
 * records into a vector with one unbuffered fread. MappedRecordFile maps the file read-only and
 * falls back to readDayRecordFile when mmap fails. decodeDayRecords applies the same size and
 * limit rules to bytes already in memory, and writeDayRecordFile encodes records into one buffer
 * and writes it atomically.
 */
#include "model/monthfile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <type_traits>

#include "core/files.h"

namespace orv {

// Month and year are written without zero-padding, so month 3 gives "..._DATA_3_" followed by the
// year.
std::string monthFileName(std::string_view serverName, std::string_view plant, int month, int year) {
    return serverFilePart(serverName) + "_" + std::string(plant) + "_DATA_" + std::to_string(month) + "_" +
           std::to_string(year) + ".zzz";
}

// A bad size is reported before the limit is checked: 2025 bytes is BadSize, while 32 whole
// records against a limit of 31 is TooManyRecords.
RecordFileStatus dayRecordBytesStatus(std::size_t size, std::size_t maxRecords) {
    if (size % kDayRecordSize != 0) return RecordFileStatus::BadSize;
    return size / kDayRecordSize > maxRecords ? RecordFileStatus::TooManyRecords : RecordFileStatus::Ok;
}

RecordFile decodeDayRecords(const std::uint8_t* data, std::size_t size, std::size_t maxRecords) {
    RecordFile out;
    out.status = dayRecordBytesStatus(size, maxRecords);
    if (out.status == RecordFileStatus::BadSize) return out;
    // With TooManyRecords only the first maxRecords records are decoded, and the status stays set
    // so the caller still sees the excess.
    const std::size_t n = std::min(size / kDayRecordSize, maxRecords);
    out.records.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.records.push_back(DayRecord::decodeAt(data + i * kDayRecordSize));
    return out;
}

namespace {
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;
}  // namespace

RecordFile readDayRecordFile(const std::filesystem::path& path, std::size_t maxRecords) {
    RecordFile out;
    // One open and one fstat: evaluations read hundreds of these files.
    FilePtr f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        // errno is read right after fopen fails. ENOTDIR, where a path component is a file, counts
        // as a missing file just like ENOENT.
        out.status = errno == ENOENT || errno == ENOTDIR ? RecordFileStatus::NotFound : RecordFileStatus::ReadError;
        return out;
    }
    struct stat st {};
    if (::fstat(::fileno(f.get()), &st) != 0) {
        out.status = RecordFileStatus::ReadError;
        return out;
    }
    if (!S_ISREG(st.st_mode)) {
        // A directory at the path counts as no file; any other non-regular file, such as a pipe or
        // device, counts as unreadable.
        out.status = S_ISDIR(st.st_mode) ? RecordFileStatus::NotFound : RecordFileStatus::ReadError;
        return out;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    if (size % kDayRecordSize != 0) {
        out.status = RecordFileStatus::BadSize;
        return out;
    }
    // Read one record past the limit at most: enough to know it is exceeded.
    const std::size_t total = size / kDayRecordSize;
    const std::size_t keep = std::min(total, maxRecords);
    out.status = total > maxRecords ? RecordFileStatus::TooManyRecords : RecordFileStatus::Ok;
    out.records.reserve(keep);
    // The records are built without initialising their contents because fread overwrites every
    // byte. The static_asserts below are what make this byte-for-byte read valid.
    for (std::size_t i = 0; i < keep; ++i) out.records.emplace_back(DayRecord::Uninitialised{});
    static_assert(sizeof(DayRecord) == kDayRecordSize);
    static_assert(std::is_standard_layout_v<DayRecord>);
    // Unbuffered: the records are read straight into place in one read, without
    // stdio's own fstat and buffer-sized pieces.
    std::setvbuf(f.get(), nullptr, _IONBF, 0);
    if (keep > 0 && std::fread(out.records.data(), kDayRecordSize, keep, f.get()) != keep) {
        // A short read leaves no partial records: the vector is emptied, and ReadError replaces
        // any TooManyRecords status.
        out.records.clear();
        out.status = RecordFileStatus::ReadError;
    }
    return out;
}

MappedRecordFile::MappedRecordFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        status_ = errno == ENOENT || errno == ENOTDIR ? RecordFileStatus::NotFound : RecordFileStatus::ReadError;
        return;
    }
    struct stat st {};
    // If fstat itself fails, st stays zeroed, so the mode test gives ReadError rather than
    // NotFound.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        status_ = S_ISDIR(st.st_mode) ? RecordFileStatus::NotFound : RecordFileStatus::ReadError;
        ::close(fd);
        return;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    if (size % kDayRecordSize != 0) {
        status_ = RecordFileStatus::BadSize;
        ::close(fd);
        return;
    }
    static_assert(sizeof(DayRecord) == kDayRecordSize && alignof(DayRecord) <= 4096);
    status_ = RecordFileStatus::Ok;
    // An empty file stays Ok, with an empty span and no mapping.
    if (size > 0) {
        // Pages set up at once: every one of them is read.
        void* m = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        // If mmap fails, map_ stays null, and the check after close reads the file instead.
        if (m != MAP_FAILED) {
            map_ = m;
            mapped_ = size;
            records_ = {static_cast<const DayRecord*>(m), size / kDayRecordSize};
        }
    }
    ::close(fd);
    // The descriptor is already closed here; a mapping made earlier stays valid after close. The
    // fallback is given no record limit, so it never reports TooManyRecords.
    if (size > 0 && map_ == nullptr) {
        RecordFile f = readDayRecordFile(path);
        status_ = f.status;
        read_ = std::move(f.records);
        // records_ now views read_, which lives exactly as long as this object.
        records_ = read_;
    }
}

MappedRecordFile::~MappedRecordFile() {
    // munmap runs only when a mapping was made; the fallback vector frees itself.
    if (map_ != nullptr) ::munmap(map_, mapped_);
}

bool writeDayRecordFile(const std::filesystem::path& path, const std::vector<DayRecord>& records) {
    // Each record is encoded at its own kDayRecordSize offset in one contiguous buffer, so an
    // empty vector writes an empty file.
    std::vector<std::uint8_t> buf(records.size() * kDayRecordSize);
    for (std::size_t i = 0; i < records.size(); ++i) records[i].encodeTo(buf.data() + i * kDayRecordSize);
    // A copy of the server's records: fetched again after a crash, so not flushed.
    return writeFileAtomic(path.string(),
                           std::string_view(reinterpret_cast<const char*>(buf.data()), buf.size()), nullptr,
                           {.mode = std::nullopt, .durable = false});
}

}  // namespace orv
