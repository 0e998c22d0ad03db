#include "monthly/paramstat.h"

#include "core/bytes.h"

namespace orv {

// The 44 bytes are assembled in place and moved in one piece: the records hold
// 253 of these each, and a field-by-field codec made them the larger part of
// reading and writing the annual files.
void storeParamStat(std::uint8_t* b, const ParamStat& s) {
    storeF64(b, s.Min);
    b[8] = s.MinDay;
    b[9] = s.MinMonth;
    storeF64(b + 10, s.Max);
    b[18] = s.MaxDay;
    b[19] = s.MaxMonth;
    storeF64(b + 20, s.Sum);
    storeF64(b + 28, s.Mean);
    storeI32(b + 36, s.Count);
    storeI32(b + 40, s.Exceed);
}

void writeParamStat(ByteWriter& w, const ParamStat& s) {
    std::uint8_t b[kParamStatSize];
    storeParamStat(b, s);
    w.bytes(b, kParamStatSize);
}

ParamStat readParamStat(ByteReader& r) {
    const std::uint8_t* b = r.current();
    r.skip(kParamStatSize);  // throws before anything is read when the record is short
    return loadParamStat(b);
}

ParamStat loadParamStat(const std::uint8_t* b) {
    ParamStat s;
    s.Min = loadF64(b);
    s.MinDay = b[8];
    s.MinMonth = b[9];
    s.Max = loadF64(b + 10);
    s.MaxDay = b[18];
    s.MaxMonth = b[19];
    s.Sum = loadF64(b + 20);
    s.Mean = loadF64(b + 28);
    s.Count = loadI32(b + 36);
    s.Exceed = loadI32(b + 40);
    return s;
}

}  // namespace orv
