#pragma once
// The annual evaluation's binary records and file names: JahrProto (one month
// of the temporary annual file "_TEMP1.BDV" and of the DaBay statistics file)
// and AnnualStatRecord (the 253 statistics of a year, "WJ"/"RJ").
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "monthly/paramstat.h"
#include "net/frame.h"

namespace orv {

inline constexpr std::size_t kJahrProtoSize = 11157;
inline constexpr std::size_t kDryDaysWithInflowOffset = 11132;
inline constexpr std::size_t kMonthInflowSumOffset = 11133;
inline constexpr std::size_t kMonthWastewaterOffset = 11141;
inline constexpr std::size_t kMaxDryInflowOffset = 11149;
static_assert(kAnnualStatSize == kStatPositions * kParamStatSize);
static_assert(kDryDaysWithInflowOffset == kAnnualStatSize);
static_assert(kMaxDryInflowOffset + 8 == kJahrProtoSize);

struct JahrProto {
    StatTable stats;
    std::uint8_t DryDaysWithInflow = 0;
    double MonthInflowSum = 0;
    double MonthWastewater = 0;
    double MaxDryInflow = 0;
    friend bool operator==(const JahrProto&, const JahrProto&) = default;
};

std::vector<std::uint8_t> encodeJahrProto(const JahrProto& p);
// The same 11157 bytes appended to w (a file of several months in one buffer).
void writeJahrProto(ByteWriter& w, const JahrProto& p);
// nullopt unless exactly 11157 bytes.
std::optional<JahrProto> decodeJahrProto(std::span<const std::uint8_t> bytes);

// AnnualStatRecord: parameter p at offset 44·(p−1).
using AnnualStatRecord = StatTable;
std::vector<std::uint8_t> encodeAnnualStatRecord(const AnnualStatRecord& r);
// nullopt unless exactly 11132 bytes.
std::optional<AnnualStatRecord> decodeAnnualStatRecord(std::span<const std::uint8_t> bytes);

inline constexpr const char* kTempAnnualFile = "_TEMP1.BDV";
inline constexpr const char* kYearFile = "JAHRDAT.ZZZ";
// "DABAY_ALLSTAT_" + plant + "_" + year + ".BDS"
std::string dabayAllStatName(const std::string& plant, int year);

}  // namespace orv
