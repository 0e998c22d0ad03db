#include "annual/annual_records.h"

#include <array>

#include "core/bytes.h"

namespace orv {

namespace {

// The 253 positions are assembled here and handed over at once: appending them
// one by one was most of the cost of encoding a record.
void writeStats(ByteWriter& w, const StatTable& t) {
    std::array<std::uint8_t, kStatPositions * kParamStatSize> b;
    for (int p = 1; p <= kStatPositions; ++p) storeParamStat(b.data() + (p - 1) * kParamStatSize, t[p]);
    w.bytes(b.data(), b.size());
}

StatTable readStats(ByteReader& r) {
    const std::uint8_t* b = r.current();
    r.skip(kStatPositions * kParamStatSize);  // throws before anything is read when the record is short
    StatTable t;
    for (int p = 1; p <= kStatPositions; ++p) t[p] = loadParamStat(b + (p - 1) * kParamStatSize);
    return t;
}

}  // namespace

void writeJahrProto(ByteWriter& w, const JahrProto& p) {
    writeStats(w, p.stats);
    w.u8(p.DryDaysWithInflow);
    w.f64(p.MonthInflowSum);
    w.f64(p.MonthWastewater);
    w.f64(p.MaxDryInflow);
}

std::vector<std::uint8_t> encodeJahrProto(const JahrProto& p) {
    ByteWriter w(kJahrProtoSize);
    writeJahrProto(w, p);
    return w.take();
}

std::optional<JahrProto> decodeJahrProto(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != kJahrProtoSize) return std::nullopt;
    ByteReader r(bytes);
    JahrProto p;
    p.stats = readStats(r);
    p.DryDaysWithInflow = r.u8();
    p.MonthInflowSum = r.f64();
    p.MonthWastewater = r.f64();
    p.MaxDryInflow = r.f64();
    return p;
}

std::vector<std::uint8_t> encodeAnnualStatRecord(const AnnualStatRecord& t) {
    ByteWriter w(kAnnualStatSize);
    writeStats(w, t);
    return w.take();
}

std::optional<AnnualStatRecord> decodeAnnualStatRecord(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != kAnnualStatSize) return std::nullopt;
    ByteReader r(bytes);
    return readStats(r);
}

std::string dabayAllStatName(const std::string& plant, int year) {
    return "DABAY_ALLSTAT_" + plant + "_" + std::to_string(year) + ".BDS";
}

}  // namespace orv
