/*
 * Holds the EKVO row layout, in which rows 1..24, 49..54, 61..65 and 71..82 have dialog controls
 * and all other rows have none. It builds the defaults and converts the configuration to and from
 * a tagged binary list, written field by field across all 100 rows. It also checks the index-1
 * texts against the parameters in use and against a reserved range. Encoding and decoding share
 * `kFieldOrder` and `ekvoHasField`, so the two must stay in step for files to read back.
 */
#include "regulatory/ekvo_config.h"

#include "core/bytes.h"
#include "core/numtext.h"
#include "core/text.h"

namespace orv {

namespace {

constexpr std::uint8_t kListBegin = 0x01;
constexpr std::uint8_t kListEnd = 0x00;
// A tag byte followed by a one-byte length; the long form below uses a 32-bit length instead.
constexpr std::uint8_t kShortString = 0x06;
constexpr std::uint8_t kLongString = 0x0C;
// The file order: all 100 names first, then all index-1 texts, and so on field by field.
constexpr EkvoField kFieldOrder[] = {EkvoField::Name, EkvoField::Index1, EkvoField::Choice, EkvoField::Index2,
                                     EkvoField::Index3};

// Both bounds inclusive.
bool in(int r, int a, int b) { return r >= a && r <= b; }
bool isInletOutlet(int r) { return in(r, 1, 24); }
bool isOperation(int r) { return in(r, 49, 54); }
bool isAdditive(int r) { return in(r, 61, 65); }
bool isWaste(int r) { return in(r, 71, 82); }

}  // namespace

std::string& EkvoRow::field(EkvoField f) {
    switch (f) {
    case EkvoField::Name: return name;
    case EkvoField::Index1: return index1;
    case EkvoField::Choice: return choice;
    case EkvoField::Index2: return index2;
    // Index3 leaves the switch and reaches the return below, so every path returns a reference.
    case EkvoField::Index3: break;
    }
    return index3;
}

// The const overload reuses the non-const one; the non-const one only selects a member and changes
// nothing.
const std::string& EkvoRow::field(EkvoField f) const { return const_cast<EkvoRow*>(this)->field(f); }

bool ekvoHasField(int r, EkvoField f) {
    // Rows outside the four blocks have no control for any field.
    const bool used = isInletOutlet(r) || isOperation(r) || isAdditive(r) || isWaste(r);
    switch (f) {
    case EkvoField::Name:
    case EkvoField::Index1: return used;
    case EkvoField::Choice: return isInletOutlet(r) || isWaste(r);
    case EkvoField::Index2: return isInletOutlet(r) || isAdditive(r) || isWaste(r);
    case EkvoField::Index3: return isWaste(r);
    }
    return false;
}

EkvoConfig defaultEkvoConfig() {
    static const char* const kAnalyses[12] = {"BSB5", "CSB", "NH4-N", "N-Ges", "P-Ges", "TKN", "AOX", "Hg", "Cd", "", "", ""};
    static const char* const kOperation[6] = {"Stromverbrauch incl. Heizung", "davon Strom aus Eigenerzeugung",
                                              "Heizölverbrauch", "Erdgasverbrauch", "Klärgasanfall", "Klärgasverbrauch"};
    static const char* const kAdditives[5] = {"Kalk", "Eisen, Aluminium", "sonst. anorgan. Stoffe", "organische Stoffe", ""};
    static const char* const kWaste[12] = {"Rechengut nass", "Rechengut gepresst", "Sandfanggut", "Klärschlamm", "Altöl",
                                           "Annahme Klärschlamm v. anderen Anlagen", "Annahme Fäkalschlamm",
                                           "Annahme Sickerwasser", "Annahme Rückstände aus Kanalreingung",
                                           "Annahme Fettabscheiderückstände", "Annahme Reststoffe aus Nahrungsmittelind.",
                                           "Annahme Reststoffe aus anderen Bereichen"};
    EkvoConfig c;
    for (int r = 1; r <= kEkvoRows; ++r) {
        EkvoRow& row = c.row(r);
        for (EkvoField f : kFieldOrder)
            if (!ekvoHasField(r, f)) row.field(f) = "$" + std::to_string(r);
        if (in(r, 1, 12)) row.name = kAnalyses[r - 1];
        // Rows 1..12 and 13..24 repeat the same twelve analysis names, e.g. row 14 gets
        // kAnalyses[1], "CSB".
        if (in(r, 13, 24)) row.name = kAnalyses[r - 13];
        if (isOperation(r)) row.name = kOperation[r - 49];
        if (isAdditive(r)) row.name = kAdditives[r - 61];
        if (isWaste(r)) row.name = kWaste[r - 71];
        // Controlled index fields start at "0", which `ekvoIndex` reads as not used. Choices stay
        // empty.
        for (EkvoField f : {EkvoField::Index1, EkvoField::Index2, EkvoField::Index3})
            if (ekvoHasField(r, f)) row.field(f) = "0";
    }
    return c;
}

const std::vector<std::string>& ekvoAnalysisChoices() {
    static const std::vector<std::string> v{"DIN", "v.V.", "Moni."};
    return v;
}

const std::vector<std::string>& ekvoDisposalChoices() {
    static const std::vector<std::string> v{"1.0 Deponie",      "2.0 Verbrennung",  "3.0 Landwirtschaft",
                                            "3.1 Kompostierung", "3.2 Garten/Landschaftsbau", "3.3 Rekultivierung",
                                            "3.4 Erdwerke",      "4.0 Wasserpfad",   "4.1 Schlammpfad",
                                            "5.0 Sonstiges"};
    return v;
}

std::vector<std::uint8_t> encodeEkvoConfig(const EkvoConfig& config) {
    ByteWriter w;
    w.u8(kListBegin);
    for (EkvoField f : kFieldOrder)
        for (int r = 1; r <= kEkvoRows; ++r) {
            // Fields without a control are always written as "$" + row, whatever the row holds.
            // Length is measured after the conversion to Windows-1252, so the tag counts bytes in
            // that encoding.
            const std::string text = ekvoHasField(r, f) ? utf8ToCp1252(config.row(r).field(f)) : "$" + std::to_string(r);
            // Texts of up to 255 bytes take the short tag; longer ones take the long tag with a
            // 4-byte length.
            if (text.size() <= 255) {
                w.u8(kShortString);
                w.u8(static_cast<std::uint8_t>(text.size()));
            } else {
                w.u8(kLongString);
                w.i32(static_cast<std::int32_t>(text.size()));
            }
            w.bytes(text.data(), text.size());
        }
    w.u8(kListEnd);
    return w.take();
}

EkvoDecoded decodeEkvoConfig(const std::vector<std::uint8_t>& bytes) {
    EkvoDecoded out;
    // Starting from the defaults means any field not reached before an error keeps its default.
    out.config = defaultEkvoConfig();
    ByteReader r(bytes);
    try {
        // Wrong tags are reported with the same exception as truncation, so one catch covers both.
        if (r.u8() != kListBegin) throw ByteUnderflow("list begin");
        for (EkvoField f : kFieldOrder)
            for (int row = 1; row <= kEkvoRows; ++row) {
                const std::uint8_t tag = r.u8();
                std::size_t n = 0;
                if (tag == kShortString) {
                    n = r.u8();
                } else if (tag == kLongString) {
                    const std::int32_t len = r.i32();
                    // A negative length, or one longer than the remaining bytes, is rejected
                    // before reading.
                    if (len < 0 || static_cast<std::size_t>(len) > r.remaining()) throw ByteUnderflow("length");
                    n = static_cast<std::size_t>(len);
                } else {
                    throw ByteUnderflow("tag");
                }
                const auto raw = r.bytes(n);
                std::string text = cp1252ToUtf8(std::string(raw.begin(), raw.end()));
                // Counts every string read, including skipped ones, so a complete file gives 5 ×
                // 100 = 500.
                ++out.valuesRead;
                if (!ekvoHasField(row, f)) continue;  // no control: skipped
                // A "$" placeholder found in a controlled index-2 or index-3 field becomes "0".
                // Index-1 placeholders are kept as read.
                if ((f == EkvoField::Index2 || f == EkvoField::Index3) && !text.empty() && text[0] == '$') text = "0";
                out.config.row(row).field(f) = std::move(text);
            }
        if (r.u8() != kListEnd) throw ByteUnderflow("list end");
    } catch (const ByteUnderflow&) {
        // Fields assigned before the error stay in `out.config`.
        out.error = "Fehler beim Laden der EKVO-Konfigurationsdatei !";
    }
    return out;
}

std::optional<int> ekvoIndex(const std::string& text) {
    const std::string t = trim(text);
    if (t.empty() || t == "0") return 0;
    const auto v = parseNumber(t);
    // Only whole values 1..249 pass. Example: "17" gives 17, while "17.5" and "250" give nullopt.
    if (!v || *v != static_cast<double>(static_cast<int>(*v)) || *v < 1 || *v > 249) return std::nullopt;
    return static_cast<int>(*v);
}

std::string ekvoBlockName(int row) {
    // Rows up to 48 form one block, 49..70 the next, and everything above the third.
    if (row <= 48) return "Zulauf / Ablauf ";
    if (row <= 70) return "Betrieb / Verbr. ";
    return "Abfäl. / Behandl. ";
}

namespace {
bool missing(const EkvoRow& row, int r, const std::function<bool(int)>& inUse) {
    // Rows without an index-1 control never count as missing. An unparsable text counts as
    // missing; "0" or empty does not.
    if (!ekvoHasField(r, EkvoField::Index1)) return false;
    const auto idx = ekvoIndex(row.index1);
    return !idx || (*idx > 0 && !inUse(*idx));
}
}  // namespace

std::vector<std::string> ekvoMissingIndices(const EkvoConfig& config, const std::function<bool(int)>& inUse) {
    std::vector<std::string> out;
    for (int r = 1; r <= kEkvoRows; ++r)
        if (missing(config.row(r), r, inUse)) out.push_back(ekvoBlockName(r) + ", Index : " + config.row(r).index1);
    return out;
}

void ekvoZeroMissing(EkvoConfig& config, const std::function<bool(int)>& inUse) {
    for (int r = 1; r <= kEkvoRows; ++r)
        if (missing(config.row(r), r, inUse)) config.row(r).index1 = "0";
}

std::optional<std::string> ekvoReservedCheck(const EkvoConfig& config) {
    for (int r = 1; r <= kEkvoRows; ++r) {
        if (!ekvoHasField(r, EkvoField::Index1)) continue;
        const auto idx = ekvoIndex(config.row(r).index1);
        // Stops at the first index 1 in 181..189. Unparsable texts are skipped here.
        if (idx && *idx >= 181 && *idx <= 189) return std::string("Indizes 181..189 sind reserviert !");
    }
    return std::nullopt;
}

}  // namespace orv
