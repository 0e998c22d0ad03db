#pragma once
// Month files and the one reader of day-record files that every evaluation shares.
// A month file holds the day records of one plant and month in ascending date
// order, at most 31, no header. Period files (several months concatenated) have
// the same layout without the 31-record limit.
#include <cstddef>
#include <filesystem>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/dayrecord.h"

namespace orv {

inline constexpr std::size_t kMaxMonthDays = 31;
// Every reader that meets a 32nd record ends its own message with this text.
inline constexpr std::string_view kMoreThan31Days = "Mehr als 31 Monatstage.";

// server name with every "." replaced by "_" + "_" + plant + "_DATA_" + month + "_" + year + ".zzz"
std::string monthFileName(std::string_view serverName, std::string_view plant, int month, int year);

enum class RecordFileStatus {
    Ok,
    NotFound,        // no such file
    ReadError,       // the file exists but could not be read
    BadSize,         // size not a multiple of 2024: refused, nothing read
    TooManyRecords,  // more records than allowed: the allowed ones are returned
};

struct RecordFile {
    RecordFileStatus status = RecordFileStatus::NotFound;
    // In file order. Each record carries its own date (DayRecord::date()): the
    // monthly evaluation takes the n-th record as day n, other readers place a
    // record by its date.
    std::vector<DayRecord> records;
    bool ok() const { return status == RecordFileStatus::Ok; }
};

// Reads a file of 2024-byte day records. With maxRecords set, a file holding more
// records gives TooManyRecords and the first maxRecords records.
RecordFile readDayRecordFile(const std::filesystem::path& path,
                             std::size_t maxRecords = std::numeric_limits<std::size_t>::max());
// The month-file rule: at most 31 records.
inline RecordFile readMonthFile(const std::filesystem::path& path) {
    return readDayRecordFile(path, kMaxMonthDays);
}
// The same rules on bytes already in memory.
RecordFile decodeDayRecords(const std::uint8_t* data, std::size_t size,
                            std::size_t maxRecords = std::numeric_limits<std::size_t>::max());

// A period file read in place: mapped into memory instead of copied. The
// statistics walk each record of years of data once, so copying the file
// first would cost as much again. Same statuses as readDayRecordFile without a
// record limit; where the file cannot be mapped it is read as usual. The
// records stay valid while the object lives, and the file must not be
// shortened meanwhile (the statistics file is the client's own).
class MappedRecordFile {
public:
    explicit MappedRecordFile(const std::filesystem::path& path);
    ~MappedRecordFile();
    MappedRecordFile(const MappedRecordFile&) = delete;
    MappedRecordFile& operator=(const MappedRecordFile&) = delete;

    RecordFileStatus status() const { return status_; }
    bool ok() const { return status_ == RecordFileStatus::Ok; }
    std::span<const DayRecord> records() const { return records_; }

private:
    RecordFileStatus status_ = RecordFileStatus::NotFound;
    void* map_ = nullptr;
    std::size_t mapped_ = 0;
    std::vector<DayRecord> read_;  // only when mapping failed
    std::span<const DayRecord> records_;
};

// Writes records one after another (demo data, tests, the annual files).
bool writeDayRecordFile(const std::filesystem::path& path, const std::vector<DayRecord>& records);

}  // namespace orv
