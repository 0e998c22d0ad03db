/*
 * Converts a MonthOverviewRecord to and from a byte block of exactly kMonthOverviewRecordSize
 * bytes, and builds the names of the per-month files. Encoding and decoding walk the fields in the
 * same order. At fixed offsets the writer pads with zeros and the reader seeks, so any change to
 * the layout must be made in both functions together. A layout mismatch throws logic_error. A
 * buffer of any other size decodes to nullopt.
 */
#include "monthly/overview_record.h"

#include "core/bytes.h"

namespace orv {

namespace {

// Each element is converted to double and written as 8 bytes.
template <class T, std::size_t N>
void writeDoubles(ByteWriter& w, const std::array<T, N>& a) {
    for (double v : a) w.f64(v);
}
template <std::size_t N>
void writeInts(ByteWriter& w, const std::array<std::int32_t, N>& a) {
    for (std::int32_t v : a) w.i32(v);
}
template <std::size_t N>
void readDoubles(ByteReader& r, std::array<double, N>& a) {
    for (double& v : a) v = r.f64();
}
template <std::size_t N>
void readInts(ByteReader& r, std::array<std::int32_t, N>& a) {
    for (std::int32_t& v : a) v = r.i32();
}

// Writes zeros up to the given offset; the layout table is the contract.
void padTo(ByteWriter& w, std::size_t offset) {
    // This throws if the preceding fields already ran past the offset, that is, if the fields
    // before a fixed offset have grown too long.
    if (w.size() > offset) throw std::logic_error("record layout overlaps");
    w.zeros(offset - w.size());
}

void expectAt(const ByteReader& r, std::size_t offset) {
    if (r.pos() != offset) throw std::logic_error("record layout mismatch");
}

}  // namespace

std::vector<std::uint8_t> encodeMonthOverviewRecord(const MonthOverviewRecord& r) {
    ByteWriter w(kMonthOverviewRecordSize);
    w.i32(r.dryDays);
    w.f64(r.dryDailyMean);
    w.f64(r.dryMaxInflowLs);
    w.f64(r.dryMaxDaily);
    w.f64(r.workWeekMin);
    w.f64(r.totalInflow);
    w.f64(r.dryMonthVolume);
    w.f64(r.foreignPercent);
    w.f64(r.nightInflow);
    w.f64(r.populationEq);
    w.f64(r.utilisation);
    w.i32(r.dryInflowCount);
    w.i32(r.bsbInflowLoadCount);
    // Day numbers are stored as single unsigned bytes, so only values 0..255 survive the round
    // trip.
    w.u8(r.dryMaxInflowDay);
    w.u8(r.dryMaxDailyDay);
    w.u8(r.overallMinDay);
    w.f64(r.bsbInflowLoad);
    w.f64(r.bsbBioLoad);
    w.i32(r.bsbInflowLoadCount2);
    w.i32(r.bsbBioLoadCount);
    writeDoubles(w, r.perfMeans);
    writeInts(w, r.perfCounts);
    padTo(w, 198);
    writeInts(w, r.effCount);
    writeDoubles(w, r.effMax);
    writeDoubles(w, r.effMean);
    padTo(w, 394);
    writeInts(w, r.effExceed);
    padTo(w, 429);
    w.f64(r.effBsbLoad);
    w.f64(r.effPLoad);
    w.f64(r.effNLoad);
    w.i32(r.effBsbLoadCount);
    w.i32(r.effPLoadCount);
    w.i32(r.effNLoadCount);
    writeDoubles(w, r.removal);
    writeInts(w, r.removalCount);
    w.f64(r.foreignPerDay);
    w.f64(r.workWeekInflow);
    w.f64(r.dryInflowSum);
    writeDoubles(w, r.effMaxDayInflow);
    padTo(w, 625);
    w.f64(r.effCsbLoad);
    w.i32(r.daysEvaluated);
    w.i32(r.workWeekMinDay);
    padTo(w, 689);
    w.i32(r.effCsbLoadCount);
    padTo(w, kStatTableOffset);
    // Positions 1..kStatPositions are written; element 0 of the stats array is not stored.
    for (int p = 1; p <= kStatPositions; ++p) writeParamStat(w, r.stats[p]);
    writeDoubles(w, r.sb);
    writeDoubles(w, r.nb);
    // The trailing sb and nb arrays must end exactly at the record size, or encoding throws.
    if (w.size() != kMonthOverviewRecordSize) throw std::logic_error("record size mismatch");
    return w.take();
}

std::optional<MonthOverviewRecord> decodeMonthOverviewRecord(std::span<const std::uint8_t> bytes) {
    // A size mismatch is rejected before any field is read, so no partial record is returned.
    if (bytes.size() != kMonthOverviewRecordSize) return std::nullopt;
    ByteReader rd(bytes);
    MonthOverviewRecord r;
    r.dryDays = rd.i32();
    r.dryDailyMean = rd.f64();
    r.dryMaxInflowLs = rd.f64();
    r.dryMaxDaily = rd.f64();
    r.workWeekMin = rd.f64();
    r.totalInflow = rd.f64();
    r.dryMonthVolume = rd.f64();
    r.foreignPercent = rd.f64();
    r.nightInflow = rd.f64();
    r.populationEq = rd.f64();
    r.utilisation = rd.f64();
    r.dryInflowCount = rd.i32();
    r.bsbInflowLoadCount = rd.i32();
    r.dryMaxInflowDay = rd.u8();
    r.dryMaxDailyDay = rd.u8();
    r.overallMinDay = rd.u8();
    r.bsbInflowLoad = rd.f64();
    r.bsbBioLoad = rd.f64();
    r.bsbInflowLoadCount2 = rd.i32();
    r.bsbBioLoadCount = rd.i32();
    readDoubles(rd, r.perfMeans);
    readInts(rd, r.perfCounts);
    // Seeking skips the padding bytes without checking that they are zero.
    rd.seek(198);
    readInts(rd, r.effCount);
    readDoubles(rd, r.effMax);
    readDoubles(rd, r.effMean);
    rd.seek(394);
    readInts(rd, r.effExceed);
    rd.seek(429);
    r.effBsbLoad = rd.f64();
    r.effPLoad = rd.f64();
    r.effNLoad = rd.f64();
    r.effBsbLoadCount = rd.i32();
    r.effPLoadCount = rd.i32();
    r.effNLoadCount = rd.i32();
    readDoubles(rd, r.removal);
    readInts(rd, r.removalCount);
    r.foreignPerDay = rd.f64();
    r.workWeekInflow = rd.f64();
    r.dryInflowSum = rd.f64();
    readDoubles(rd, r.effMaxDayInflow);
    rd.seek(625);
    r.effCsbLoad = rd.f64();
    r.daysEvaluated = rd.i32();
    r.workWeekMinDay = rd.i32();
    rd.seek(689);
    r.effCsbLoadCount = rd.i32();
    // Unlike a wrong buffer size, a field walk that does not end at the stats offset throws rather
    // than returning nullopt.
    expectAt(rd, kStatTableOffset);
    // The 253 positions checked for room once, then read in place.
    const std::uint8_t* stats = rd.current();
    rd.skip(kStatPositions * kParamStatSize);
    // Position p is read from offset (p - 1) × kParamStatSize, since stored positions start at 1.
    for (int p = 1; p <= kStatPositions; ++p) r.stats[p] = loadParamStat(stats + (p - 1) * kParamStatSize);
    readDoubles(rd, r.sb);
    readDoubles(rd, r.nb);
    expectAt(rd, kMonthOverviewRecordSize);
    return r;
}

std::string leistFileName(int month, int year) {
    // Month and year are written without zero padding; for example, March gives "LEIST_3_"
    // followed by the year.
    return "LEIST_" + std::to_string(month) + "_" + std::to_string(year) + ".zzz";
}

std::string motxtFileName(int month, int year) {
    return "MOTXT_" + std::to_string(month) + "_" + std::to_string(year) + ".txt";
}

}  // namespace orv
