#pragma once
// The internal variable record (46 bytes) and the month value file
// "IntVarDat_" + plant + "_" + month + "_" + year + ".BDS": exactly 100 records,
// variable 1 first.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/dayrecord.h"

namespace orv {

inline constexpr std::size_t kIntVarRecordSize = 46;
inline constexpr int kIntVarCount = 100;
inline constexpr std::size_t kIntVarFileSize = kIntVarRecordSize * kIntVarCount;
static_assert(kIntVarFileSize == 4600);
inline constexpr std::size_t kIntVarNameChars = 30;
inline constexpr std::size_t kIntVarUnitChars = 5;

struct IntVarRecord {
    std::string name;     // ShortString[30]
    std::string unit;     // ShortString[5]
    double value = kMissing;
    std::uint8_t decimals = 1;
    friend bool operator==(const IntVarRecord&, const IntVarRecord&) = default;
};

// Records of the variable numbers 1..100 (element 0 = variable 1).
using IntVarTable = std::array<IntVarRecord, kIntVarCount>;

// Exactly 46 bytes; a length byte beyond its field throws RecordFormatError.
IntVarRecord decodeIntVarRecord(std::span<const std::uint8_t> bytes);
void encodeIntVarRecord(const IntVarRecord& r, std::vector<std::uint8_t>& out);

std::string intVarFileName(std::string_view plant, int month, int year);
// Always 4600 bytes.
std::vector<std::uint8_t> encodeIntVarFile(const IntVarTable& table);
// Exactly 4600 bytes of records that fit their fields, else nullopt (a damaged
// record is named in the message log).
std::optional<IntVarTable> decodeIntVarFile(std::span<const std::uint8_t> bytes);

}  // namespace orv
