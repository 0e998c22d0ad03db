/*
 * Binary and text codecs for the catalogue files. XNAM32.BDV records (178 bytes) and JPARM32.BDV
 * rows (53 bytes) are fixed layouts of little fields and ShortStrings read through ByteReader and
 * written through ByteWriter. Encoding writes the reserved bytes back exactly as decoding kept
 * them. XGRUP.BDV is parsed line by line from Windows-1252 into numbered group names, and refused
 * lines are collected rather than thrown. Decoders throw RecordFormatError on a wrong size or an
 * oversized length byte; encoders throw when the written size does not match the layout.
 */
#include "model/catalogue_files.h"

#include <charconv>

#include "core/bytes.h"
#include "core/text.h"
#include "model/textcut.h"

namespace orv {

namespace {

// A ShortString whose length byte exceeds its field is damage, not text.
std::string readField(ByteReader& r, std::size_t n, const char* field) {
    // A ShortString field of n characters takes n+1 bytes: the length byte, then n bytes. The Name
    // field (30) needs 31 bytes left.
    if (r.remaining() < n + 1) throw RecordFormatError(std::string("zu kurz bei ") + field);
    // The length byte is checked before reading: 31 in a 30-character field throws rather than
    // yielding text.
    if (*r.current() > n)
        throw RecordFormatError(std::string("Längenbyte von ") + field + " zu groß (" +
                                std::to_string(*r.current()) + " > " + std::to_string(n) + ")");
    return readShortString(r, n);
}

void writeBytes(ByteWriter& w, std::span<const std::uint8_t> b) { w.bytes(b.data(), b.size()); }

template <std::size_t N>
std::array<std::uint8_t, N> readRaw(ByteReader& r) {
    // Raw reserved bytes are copied as they are, so encoding the record later reproduces them
    // unchanged.
    std::array<std::uint8_t, N> a{};
    const auto v = r.bytes(N);
    std::copy(v.begin(), v.end(), a.begin());
    return a;
}

}  // namespace

// ---- XNAM32.BDV -----------------------------------------------------------

XnamRecord decodeXnamRecord(std::span<const std::uint8_t> bytes) {
    // Layout check: 2+2 (index, group) + 31 + 9 + 3×11 = 77, +11 reserved = 88, +4×8 doubles =
    // 120, +4 flag bytes = 124, +2 = 126, +51 formula = 177, +1 = 178.
    if (bytes.size() != kXnamRecordSize)
        throw RecordFormatError("XNAM32-Satz mit " + std::to_string(bytes.size()) + " Bytes");
    ByteReader r(bytes);
    XnamRecord x;
    x.index = r.u16();
    x.group = r.u16();
    x.name = readField(r, 30, "Name");
    x.unit = readField(r, 8, "Einheit");
    for (auto& t : x.titles) t = readField(r, 10, "Spaltentitel");
    x.reserved1 = readRaw<11>(r);
    x.hardLow = r.f64();
    x.hardHigh = r.f64();
    x.warnLow = r.f64();
    x.warnHigh = r.f64();
    x.missingAsZero = r.u8();
    x.precision = r.u8();
    x.decimals = r.u8();
    x.evalFlags = r.u8();
    x.reserved2 = readRaw<2>(r);
    x.formula = readField(r, 50, "Formel");
    x.reserved3 = r.u8();
    return x;
}

void encodeXnamRecord(const XnamRecord& x, std::vector<std::uint8_t>& out) {
    ByteWriter w(kXnamRecordSize);
    w.u16(x.index);
    w.u16(x.group);
    writeShortString(w, x.name, 30);
    writeShortString(w, x.unit, 8);
    for (const auto& t : x.titles) writeShortString(w, t, 10);
    writeBytes(w, x.reserved1);
    w.f64(x.hardLow);
    w.f64(x.hardHigh);
    w.f64(x.warnLow);
    w.f64(x.warnHigh);
    w.u8(x.missingAsZero);
    w.u8(x.precision);
    w.u8(x.decimals);
    w.u8(x.evalFlags);
    writeBytes(w, x.reserved2);
    writeShortString(w, x.formula, 50);
    w.u8(x.reserved3);
    // The written size is compared with 178 after all fields, so any mismatch between the two
    // layouts throws instead of producing a shifted file.
    if (w.size() != kXnamRecordSize) throw RecordFormatError("XNAM32-Satz falsch kodiert");
    out.insert(out.end(), w.data().begin(), w.data().end());
}

std::vector<XnamRecord> decodeXnamFile(std::span<const std::uint8_t> bytes) {
    // Unlike CatalogueBuilder::readNames, which drops trailing bytes, the whole-file decoder
    // refuses them. Any bad record also throws, with no partial result.
    if (bytes.size() % kXnamRecordSize != 0)
        throw RecordFormatError("XNAM32.BDV: Größe kein Vielfaches von 178");
    std::vector<XnamRecord> out;
    out.reserve(bytes.size() / kXnamRecordSize);
    for (std::size_t off = 0; off < bytes.size(); off += kXnamRecordSize)
        out.push_back(decodeXnamRecord(bytes.subspan(off, kXnamRecordSize)));
    return out;
}

std::vector<std::uint8_t> encodeXnamFile(const std::vector<XnamRecord>& records) {
    std::vector<std::uint8_t> out;
    out.reserve(records.size() * kXnamRecordSize);
    for (const auto& r : records) encodeXnamRecord(r, out);
    return out;
}

// ---- JPARM32.BDV ----------------------------------------------------------

JparmRow decodeJparmRow(std::span<const std::uint8_t> bytes) {
    // Row layout: 3×11 titles + 9 unit + 2 index + 9 statistic = 53 bytes.
    if (bytes.size() != kJparmRowSize)
        throw RecordFormatError("JPARM32-Satz mit " + std::to_string(bytes.size()) + " Bytes");
    ByteReader r(bytes);
    JparmRow j;
    for (auto& t : j.titles) t = readField(r, 10, "Bezeichnung");
    j.unit = readField(r, 8, "Einheit");
    j.index = r.u16();
    j.statistic = readField(r, 8, "Statistik");
    return j;
}

void encodeJparmRow(const JparmRow& j, std::vector<std::uint8_t>& out) {
    ByteWriter w(kJparmRowSize);
    for (const auto& t : j.titles) writeShortString(w, t, 10);
    writeShortString(w, j.unit, 8);
    w.u16(j.index);
    writeShortString(w, j.statistic, 8);
    if (w.size() != kJparmRowSize) throw RecordFormatError("JPARM32-Satz falsch kodiert");
    out.insert(out.end(), w.data().begin(), w.data().end());
}

std::vector<std::uint8_t> encodeJparmFile(const std::vector<JparmRow>& rows) {
    std::vector<std::uint8_t> out;
    out.reserve(rows.size() * kJparmRowSize);
    for (const auto& r : rows) encodeJparmRow(r, out);
    return out;
}

std::string jparmStatisticCaption(std::string_view code) {
    static constexpr std::pair<std::string_view, std::string_view> kCaptions[] = {
        {"Ueb", "Überschr."}, {"Sum", "Summe"},   {"Mit", "Mittel"},
        {"Max", "Maximum"},   {"Min", "Minimum"}, {"Anz", "Anzahl"},
    };
    // Codes are compared exactly and case-sensitively: "ueb" or "Ueb " give an empty caption.
    for (const auto& [c, caption] : kCaptions)
        if (c == code) return std::string(caption);
    return {};
}

// ---- XGRUP.BDV ------------------------------------------------------------

XgrupParse parseXgrup(std::string_view cp1252) {
    XgrupParse out;
    std::size_t pos = 0;
    while (pos < cp1252.size()) {
        // Splitting on LF and then dropping one trailing CR accepts both CR LF and LF endings; the
        // last line may lack its ending.
        std::size_t end = cp1252.find('\n', pos);
        if (end == std::string_view::npos) end = cp1252.size();
        std::string_view line = cp1252.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Lines of only whitespace are dropped silently and do not appear in skipped.
        if (trim(line).empty()) continue;

        const std::size_t comma = line.find(',');
        // Without a comma the whole line is taken as the number text, and the name becomes empty.
        const std::string numText = trim(line.substr(0, comma));
        int number = 0;
        const auto [p, ec] = std::from_chars(numText.data(), numText.data() + numText.size(), number);
        const std::string lineUtf8 = cp1252ToUtf8(line);
        // The number must take up the whole trimmed text: "7a,Name" is refused. "-3" parses and is
        // then refused by the range check.
        if (numText.empty() || ec != std::errc{} || p != numText.data() + numText.size()) {
            out.skipped.push_back(lineUtf8);
            continue;
        }
        if (number < 1 || number > kMaxGroup) {
            out.skipped.push_back(lineUtf8);
            continue;
        }
        std::string name = comma == std::string_view::npos ? std::string{}
                                                           : cp1252ToUtf8(line.substr(comma + 1));
        // Only an exact match is dropped; the name is not trimmed, so " Jahresbericht" stays a
        // group.
        if (name == kAnnualReportGroupName) continue;
        out.lines.push_back({number, utf8Left(name, kMaxGroupNameChars)});
    }
    return out;
}

std::string encodeXgrup(const std::vector<GroupLine>& lines) {
    std::string out;
    for (const auto& g : lines) {
        out += std::to_string(g.number);
        out += ',';
        out += utf8ToCp1252(g.name);
        // Every line, the last one included, ends in CR LF, which parseXgrup reads back as the
        // same lines.
        out += kCrLf;
    }
    return out;
}

}  // namespace orv
