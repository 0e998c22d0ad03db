#pragma once
// The day record: one calendar day of one plant, 253 little-endian Doubles
// (2024 bytes, no header). Element i (1-based) holds parameter index i;
// 250 is the lock marker, 251..253 hold day, month and year. The same record
// in the month files and on the wire ("DR", "HR", "DW", "DZ"). Also the data
// range of a plant (the "DI" reply) and the index rules.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "core/dates.h"
#include "core/missing.h"

namespace orv {

inline constexpr int kDayValues = 253;
inline constexpr std::size_t kDayRecordSize = 2024;
static_assert(kDayRecordSize == kDayValues * sizeof(double));


inline constexpr int kMaxJournalIndex = 249;  // 1..249 are journal parameters
inline constexpr int kLockIndex = 250;
inline constexpr int kDayIndex = 251;
inline constexpr int kMonthIndex = 252;
inline constexpr int kYearIndex = 253;
inline constexpr int kFirstReservedIndex = 181;  // 181..189: derived monthly values
inline constexpr int kLastReservedIndex = 189;
// The integer part that marks a locked day.
inline constexpr double kLockValue = 999999.0;

// Readers treat exactly -999.0 as "no value".
constexpr bool isMissing(double v) { return v == kMissing; }
// The formula engine's looser test: anything strictly between -999.01 and -998.99.
constexpr bool isNearMissing(double v) { return v > -999.01 && v < -998.99; }

constexpr bool isReservedIndex(int i) { return i >= kFirstReservedIndex && i <= kLastReservedIndex; }
// A parameter index that may address a journal value (1..249).
constexpr bool isJournalIndex(int i) { return i >= 1 && i <= kMaxJournalIndex; }
// A parameter that is entered or computed day by day: 1..249 without 181..189.
constexpr bool isParameterIndex(int i) { return isJournalIndex(i) && !isReservedIndex(i); }
// Any element of a day record (1..253).
constexpr bool isRecordIndex(int i) { return i >= 1 && i <= kDayValues; }

// Thrown for a day record of the wrong size.
struct DayRecordSizeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class DayRecord {
public:
    // A new buffer: every element is the missing value.
    DayRecord() { values_.fill(kMissing); }
    // Raw storage for a reader that overwrites all 2024 bytes at once.
    struct Uninitialised {};
    explicit DayRecord(Uninitialised) {}

    // 1-based, checked: an index outside 1..253 throws std::out_of_range.
    double at(int index) const;
    double& at(int index);
    // 1-based, unchecked (callers that already validated the index).
    double operator[](int index) const { return values_[static_cast<std::size_t>(index - 1)]; }
    double& operator[](int index) { return values_[static_cast<std::size_t>(index - 1)]; }

    void fill(double v) { values_.fill(v); }
    void clear() { fill(kMissing); }

    // The day is locked when element 250's integer part (toward zero) is 999999.
    bool locked() const;
    void setLocked(bool on);

    // Elements 251..253 (integer parts) as a date; nullopt when they do not form
    // a valid calendar date (missing, out of range, not finite).
    std::optional<CivilDate> date() const;
    // The date as a date Double, nullopt as above.
    std::optional<double> dateValue() const;
    void setDate(int year, int month, int day);
    void setDate(const CivilDate& d) { setDate(d.year, d.month, d.day); }

    // Exactly 2024 bytes, or DayRecordSizeError.
    static DayRecord decode(std::span<const std::uint8_t> bytes);
    // Reads 2024 bytes at p (the caller guarantees them).
    static DayRecord decodeAt(const std::uint8_t* p);
    std::vector<std::uint8_t> encode() const;
    // Writes 2024 bytes at p.
    void encodeTo(std::uint8_t* p) const;

    const std::array<double, kDayValues>& values() const { return values_; }

    friend bool operator==(const DayRecord& a, const DayRecord& b);

private:
    std::array<double, kDayValues> values_;
};

// The data range of a plant: the 21-byte reply of "DI" (first date, last date,
// an unused byte, record count).
struct DataRange {
    double firstDate = 0;
    double lastDate = 0;
    std::int32_t recordCount = 0;
    bool known = false;
};
inline constexpr std::size_t kDataRangeSize = 21;
// nullopt unless exactly 21 bytes with finite dates.
std::optional<DataRange> decodeDataRange(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encodeDataRange(const DataRange& range);

}  // namespace orv
