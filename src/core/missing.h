#pragma once
// The missing value of every day record, table and figure: -999.0, bit pattern
// 0xC08F380000000000. One constant for the whole program.
namespace orv {

inline constexpr double kMissing = -999.0;

}  // namespace orv
