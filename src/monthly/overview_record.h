#pragma once
// MonthOverviewRecord: the 11881-byte monthly result record, stored on the
// server with "WM", fetched with "RM" into "LEIST_<m>_<y>.zzz", read by the
// next month, the annual evaluation and the performance comparison.
// Bytes that carry no field are written as zeros and ignored when read.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "monthly/paramstat.h"
#include "net/frame.h"

namespace orv {

inline constexpr std::size_t kMonthOverviewRecordSize = kMonthOverviewSize;
inline constexpr std::size_t kStatTableOffset = 693;
inline constexpr std::size_t kSbLevelsOffset = 11825;
inline constexpr std::size_t kNbLevelsOffset = 11857;
static_assert(kStatTableOffset + kStatPositions * kParamStatSize == kSbLevelsOffset);
static_assert(kNbLevelsOffset + 3 * 8 == kMonthOverviewRecordSize);

// Concentration roles 1..7 in record order: BSB, CSB, NH4-N, NO3-N, NO2-N, P-Ges, N-Ges.
inline constexpr int kEffluentRoles = 7;
inline constexpr int kPerfParams = 6;

struct MonthOverviewRecord {
    std::int32_t dryDays = 0;                 // 0
    double dryDailyMean = 0;                  // 4   [m³/d]
    double dryMaxInflowLs = 0;                // 12  highest maximum inflow on a dry day [l/s]
    double dryMaxDaily = 0;                   // 20  highest daily inflow on a dry day [m³/d]
    double workWeekMin = 0;                   // 28  [l/s]
    double totalInflow = 0;                   // 36  [m³]
    double dryMonthVolume = 0;                // 44  [m³], -1 when neither found nor estimated
    double foreignPercent = 0;                // 52
    double nightInflow = 0;                   // 60  [l/s]
    double populationEq = 0;                  // 68
    double utilisation = 0;                   // 76
    std::int32_t dryInflowCount = 0;          // 84
    std::int32_t bsbInflowLoadCount = 0;      // 88
    std::uint8_t dryMaxInflowDay = 0;         // 92
    std::uint8_t dryMaxDailyDay = 0;          // 93
    std::uint8_t overallMinDay = 0;           // 94
    double bsbInflowLoad = 0;                 // 95
    double bsbBioLoad = 0;                    // 103
    std::int32_t bsbInflowLoadCount2 = 0;     // 111 (same as 88)
    std::int32_t bsbBioLoadCount = 0;         // 115
    std::array<double, kPerfParams> perfMeans{};         // 119
    std::array<std::int32_t, kPerfParams> perfCounts{};  // 167
    std::array<std::int32_t, kEffluentRoles> effCount{};  // 198
    std::array<double, kEffluentRoles> effMax{};          // 226
    std::array<double, kEffluentRoles> effMean{};         // 282
    std::array<std::int32_t, kEffluentRoles> effExceed{}; // 394
    double effBsbLoad = 0;                    // 429
    double effPLoad = 0;                      // 437
    double effNLoad = 0;                      // 445
    std::int32_t effBsbLoadCount = 0;         // 453
    std::int32_t effPLoadCount = 0;           // 457
    std::int32_t effNLoadCount = 0;           // 461
    std::array<double, 4> removal{};          // 465 BSB, CSB, P-Ges, N-Ges [%]
    std::array<std::int32_t, 4> removalCount{};  // 497
    double foreignPerDay = 0;                 // 513 [m³/d]
    double workWeekInflow = 0;                // 521 [m³/d]
    double dryInflowSum = 0;                  // 529 [m³]
    std::array<double, kEffluentRoles> effMaxDayInflow{};  // 537
    double effCsbLoad = 0;                    // 625
    std::int32_t daysEvaluated = 0;           // 633
    std::int32_t workWeekMinDay = 0;          // 637
    std::int32_t effCsbLoadCount = 0;         // 689
    StatTable stats;                          // 693
    std::array<double, 4> sb{};               // 11825 BSB, CSB, NH4-N, total
    std::array<double, 3> nb{};               // 11857 N-Ges, P-Ges, total

    friend bool operator==(const MonthOverviewRecord&, const MonthOverviewRecord&) = default;
};

std::vector<std::uint8_t> encodeMonthOverviewRecord(const MonthOverviewRecord& r);
// nullopt unless exactly 11881 bytes.
std::optional<MonthOverviewRecord> decodeMonthOverviewRecord(std::span<const std::uint8_t> bytes);

// "LEIST_" + month + "_" + year + ".zzz" (no leading zeros).
std::string leistFileName(int month, int year);
// "MOTXT_" + month + "_" + year + ".txt".
std::string motxtFileName(int month, int year);

}  // namespace orv
