/*
 * Gives a day record checked 1-based access, plus the lock marker and the date held in its top
 * elements. decode and decodeAt copy the 2024 bytes straight into the Double array, and encode and
 * encodeTo copy them back, so the stored layout is the host's memory layout. The date helpers pass
 * elements 251..253 through wholePart before any cast to int. decodeDataRange and encodeDataRange
 * handle the separate 21-byte range reply field by field.
 */
#include "net/dayrecord.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#include "core/bytes.h"

namespace orv {

static_assert(std::endian::native == std::endian::little,
              "day records are stored little-endian; a big-endian host needs byte swaps here");

double DayRecord::at(int index) const {
    if (!isRecordIndex(index))
        throw std::out_of_range("day record index " + std::to_string(index));
    return (*this)[index];
}

double& DayRecord::at(int index) {
    if (!isRecordIndex(index))
        throw std::out_of_range("day record index " + std::to_string(index));
    return (*this)[index];
}

bool DayRecord::locked() const {
    const double v = (*this)[kLockIndex];
    // trunc makes 999999.5 count as locked, while the missing value -999 and NaN do not.
    return std::isfinite(v) && std::trunc(v) == kLockValue;
}

// Unlocking writes the missing value rather than zero.
void DayRecord::setLocked(bool on) { (*this)[kLockIndex] = on ? kLockValue : kMissing; }

namespace {
// Integer part of a stored element when it lies in [lo, hi]; casting a huge or
// non-finite Double to int would be undefined.
std::optional<int> wholePart(double v, int lo, int hi) {
    if (!std::isfinite(v)) return std::nullopt;
    const double t = std::trunc(v);
    if (t < lo || t > hi) return std::nullopt;
    return static_cast<int>(t);
}
}  // namespace

std::optional<CivilDate> DayRecord::date() const {
    const auto d = wholePart((*this)[kDayIndex], 1, 31);
    const auto m = wholePart((*this)[kMonthIndex], 1, 12);
    const auto y = wholePart((*this)[kYearIndex], 1, 9999);
    // Each part must lie in its range, and the three together must also pass isValidDate.
    if (!d || !m || !y || !isValidDate(*y, *m, *d)) return std::nullopt;
    return CivilDate{*y, *m, *d};
}

std::optional<double> DayRecord::dateValue() const {
    const auto d = date();
    if (!d) return std::nullopt;
    return encodeDate(d->year, d->month, d->day);
}

void DayRecord::setDate(int year, int month, int day) {
    (*this)[kDayIndex] = day;
    (*this)[kMonthIndex] = month;
    (*this)[kYearIndex] = year;
}

DayRecord DayRecord::decode(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != kDayRecordSize)
        throw DayRecordSizeError("day record of " + std::to_string(bytes.size()) + " bytes");
    return decodeAt(bytes.data());
}

DayRecord DayRecord::decodeAt(const std::uint8_t* p) {
    // Skips the kMissing fill of the default constructor, since memcpy overwrites every element.
    DayRecord r{Uninitialised{}};
    std::memcpy(r.values_.data(), p, kDayRecordSize);
    return r;
}

std::vector<std::uint8_t> DayRecord::encode() const {
    std::vector<std::uint8_t> out(kDayRecordSize);
    encodeTo(out.data());
    return out;
}

void DayRecord::encodeTo(std::uint8_t* p) const { std::memcpy(p, values_.data(), kDayRecordSize); }

bool operator==(const DayRecord& a, const DayRecord& b) {
    // Bytewise, so that two missing values compare equal and NaN payloads too.
    return std::memcmp(a.values_.data(), b.values_.data(), kDayRecordSize) == 0;
}

std::optional<DataRange> decodeDataRange(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != kDataRangeSize) return std::nullopt;
    ByteReader r(bytes);
    DataRange d;
    d.firstDate = r.f64();
    d.lastDate = r.f64();
    // Skips the unused byte between the last date and the count: 8 + 8 + 1 + 4 = 21 bytes.
    r.u8();
    d.recordCount = r.i32();
    if (!std::isfinite(d.firstDate) || !std::isfinite(d.lastDate)) return std::nullopt;
    // known is set only here, so a default DataRange and a refused reply both read as not known.
    d.known = true;
    return d;
}

std::vector<std::uint8_t> encodeDataRange(const DataRange& range) {
    ByteWriter w(kDataRangeSize);
    w.f64(range.firstDate);
    w.f64(range.lastDate);
    // The unused byte is written as zero.
    w.u8(0);
    w.i32(range.recordCount);
    return w.take();
}

}  // namespace orv
