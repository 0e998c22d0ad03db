#pragma once
// Month statistics of one parameter position. The 44-byte packed layout is
// stored inside the monthly result record and read back by the annual
// evaluation, so its offsets are binding.
#include <array>
#include <cstddef>
#include <cstdint>

namespace orv {

class ByteReader;
class ByteWriter;

inline constexpr std::size_t kParamStatSize = 44;
inline constexpr int kStatPositions = 253;

struct ParamStat {
    double Min = 99999.0;
    std::uint8_t MinDay = 0;
    std::uint8_t MinMonth = 0;
    double Max = -99999.0;
    std::uint8_t MaxDay = 0;
    std::uint8_t MaxMonth = 0;
    double Sum = 0;
    double Mean = 0;
    std::int32_t Count = 0;
    std::int32_t Exceed = 0;

    // Feeds one value: count, strict min/max (the first day of an extreme stays), sum.
    // The first value of a position sets Min and Max, whatever its size (the
    // start values are no bound for readings beyond them, meter readings of
    // millions of kWh). Inline: the evaluations call it for every value.
    void add(double v, int day, int month) {
        const bool first = Count == 0;
        ++Count;
        if (first || v < Min) {
            Min = v;
            MinDay = static_cast<std::uint8_t>(day);
            MinMonth = static_cast<std::uint8_t>(month);
        }
        if (first || v > Max) {
            Max = v;
            MaxDay = static_cast<std::uint8_t>(day);
            MaxMonth = static_cast<std::uint8_t>(month);
        }
        Sum += v;
    }
    friend bool operator==(const ParamStat&, const ParamStat&) = default;
};

// The 44 bytes written at p / read from p (the caller has checked the room).
void storeParamStat(std::uint8_t* p, const ParamStat& s);
ParamStat loadParamStat(const std::uint8_t* p);
void writeParamStat(ByteWriter& w, const ParamStat& s);
ParamStat readParamStat(ByteReader& r);

// Positions 1..253; element 0 is unused so that indices read like the catalogue.
class StatTable {
public:
    ParamStat& operator[](int p) { return stats_[static_cast<std::size_t>(p)]; }
    const ParamStat& operator[](int p) const { return stats_[static_cast<std::size_t>(p)]; }
    void reset() { stats_.fill(ParamStat{}); }
    friend bool operator==(const StatTable&, const StatTable&) = default;

private:
    std::array<ParamStat, kStatPositions + 1> stats_{};
};

}  // namespace orv
