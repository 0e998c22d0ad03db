/*
 * Converts internal variable records between their fixed 46-byte binary form and IntVarRecord, and
 * whole value files of 100 records between bytes and IntVarTable. decodeIntVarFile cuts the input
 * into consecutive 46-byte spans and decodes each one in order. The first damaged record is logged
 * with its 1-based number and makes the whole file fail. Encoding appends records in table order,
 * so element 0 comes first.
 */
#include "model/intvar_record.h"

#include "core/bytes.h"
#include "core/log.h"
#include "core/text.h"
#include "model/catalogue_files.h"

namespace orv {

namespace {
std::string readField(ByteReader& r, std::size_t n) {
    // The length byte is peeked before readShortString reads the field, so a count beyond the
    // field's n characters is refused rather than read.
    if (*r.current() > n) throw RecordFormatError("Längenbyte einer internen Variable zu groß");
    return readShortString(r, n);
}
}  // namespace

IntVarRecord decodeIntVarRecord(std::span<const std::uint8_t> bytes) {
    // The size is checked before any read, so the reader never runs past the span; the layout is
    // 1+30 name, 1+5 unit, 8 value and 1 decimals byte.
    if (bytes.size() != kIntVarRecordSize)
        throw RecordFormatError("interne Variable mit " + std::to_string(bytes.size()) + " Bytes");
    ByteReader r(bytes);
    IntVarRecord v;
    v.name = readField(r, kIntVarNameChars);
    v.unit = readField(r, kIntVarUnitChars);
    v.value = r.f64();
    v.decimals = r.u8();
    return v;
}

void encodeIntVarRecord(const IntVarRecord& v, std::vector<std::uint8_t>& out) {
    ByteWriter w(kIntVarRecordSize);
    writeShortString(w, v.name, kIntVarNameChars);
    writeShortString(w, v.unit, kIntVarUnitChars);
    w.f64(v.value);
    w.u8(v.decimals);
    // Each call appends exactly one record, so encodeIntVarFile grows its output to 100 × 46 =
    // 4600 bytes.
    out.insert(out.end(), w.data().begin(), w.data().end());
}

std::string intVarFileName(std::string_view plant, int month, int year) {
    return "IntVarDat_" + std::string(plant) + "_" + std::to_string(month) + "_" + std::to_string(year) +
           ".BDS";
}

std::vector<std::uint8_t> encodeIntVarFile(const IntVarTable& table) {
    std::vector<std::uint8_t> out;
    out.reserve(kIntVarFileSize);
    for (const auto& v : table) encodeIntVarRecord(v, out);
    return out;
}

std::optional<IntVarTable> decodeIntVarFile(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != kIntVarFileSize) return std::nullopt;
    IntVarTable t;
    for (int i = 0; i < kIntVarCount; ++i) {
        try {
            // Record i starts at byte i × 46; for example, the third record (i = 2) occupies bytes
            // 92..137.
            t[static_cast<std::size_t>(i)] =
                decodeIntVarRecord(bytes.subspan(static_cast<std::size_t>(i) * kIntVarRecordSize, kIntVarRecordSize));
        } catch (const RecordFormatError& e) {
            messageLog().timestamped("Interne Variablen: Satz " + std::to_string(i + 1) + " fehlerhaft (" +
                                     e.what() + ")");
            // One bad record discards the whole table; no partly decoded file is returned.
            return std::nullopt;
        }
    }
    return t;
}

}  // namespace orv
