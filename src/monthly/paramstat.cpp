#include "monthly/paramstat.h"

#include "core/bytes.h"

namespace orv {

void ParamStat::add(double v, int day, int month) {
    // The first value sets both extremes: the start values are no bound for
    // readings beyond them (meter readings of millions of kWh).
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

void writeParamStat(ByteWriter& w, const ParamStat& s) {
    w.f64(s.Min);
    w.u8(s.MinDay);
    w.u8(s.MinMonth);
    w.f64(s.Max);
    w.u8(s.MaxDay);
    w.u8(s.MaxMonth);
    w.f64(s.Sum);
    w.f64(s.Mean);
    w.i32(s.Count);
    w.i32(s.Exceed);
}

ParamStat readParamStat(ByteReader& r) {
    ParamStat s;
    s.Min = r.f64();
    s.MinDay = r.u8();
    s.MinMonth = r.u8();
    s.Max = r.f64();
    s.MaxDay = r.u8();
    s.MaxMonth = r.u8();
    s.Sum = r.f64();
    s.Mean = r.f64();
    s.Count = r.i32();
    s.Exceed = r.i32();
    return s;
}

}  // namespace orv
