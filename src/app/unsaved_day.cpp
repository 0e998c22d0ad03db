/*
 * Writes an UnsavedDay as INI text and reads it back. The [Tag] section holds the plant, the plant
 * name, the date and the write time, and [Werte] holds one key per parameter index. Writing
 * converts the INI text from UTF-8 to CP1252 and stores it with writeFileAtomic. Reading takes the
 * date only from the exact "Datumswert" entry, so "Datum" is written for people and never read
 * back. A bad plant, a bad date or the rejection of every value discards the whole file.
 */
#include "app/unsaved_day.h"

#include "core/dates.h"
#include "core/files.h"
#include "core/ini.h"
#include "core/numtext.h"
#include "core/text.h"
#include "net/dayrecord.h"

namespace orv {

namespace {
constexpr const char* kDay = "Tag";
constexpr const char* kValues = "Werte";
}  // namespace

bool writeUnsavedDay(const std::string& path, const UnsavedDay& day) {
    IniFile ini;
    ini.writeInteger(kDay, "Anlage", day.plant);
    ini.writeString(kDay, "Anlagenname", day.plantName);
    ini.writeString(kDay, "Datum", formatDate(day.date));
    // formatExact here and parseExact in readUnsavedDay form a round trip, so the day comes back
    // as the same double and not through the rounded display text.
    ini.writeString(kDay, "Datumswert", formatExact(day.date));
    ini.writeString(kDay, "Geschrieben", day.writtenAt);
    // Each value is keyed by its parameter index as a decimal string and written with formatExact,
    // so a value such as 0.1 reads back unchanged.
    for (const auto& [index, value] : day.values) ini.writeString(kValues, std::to_string(index), formatExact(value));
    // The result is writeFileAtomic's result.
    return writeFileAtomic(path, utf8ToCp1252(ini.text()));
}

std::optional<UnsavedDay> readUnsavedDay(const std::string& path) {
    if (!fileExists(path)) return std::nullopt;
    const IniFile ini(path);
    UnsavedDay day;
    day.plant = ini.readInteger(kDay, "Anlage", 0);
    day.plantName = ini.readString(kDay, "Anlagenname", "");
    day.writtenAt = ini.readString(kDay, "Geschrieben", "");
    const auto date = parseExact(ini.readString(kDay, "Datumswert", ""));
    // A plant number below 1, an unparsable "Datumswert" or a date of zero or less rejects the
    // file, even if valid values follow.
    if (day.plant < 1 || !date || *date <= 0) return std::nullopt;
    day.date = *date;
    for (const std::string& key : ini.keys(kValues)) {
        const auto index = parseNumber(key);
        const auto value = parseExact(ini.readString(kValues, key, ""));
        // Keys are parsed as numbers, so a key reading 3.5 fails the integer test (3.5 != 3) and
        // is skipped, as is any index isParameterIndex refuses or any value that does not parse.
        if (!index || !value || *index != static_cast<int>(*index) || !isParameterIndex(static_cast<int>(*index)))
            continue;
        day.values.emplace_back(static_cast<int>(*index), *value);
    }
    // A file whose values were all skipped counts as no unsaved day at all.
    if (day.values.empty()) return std::nullopt;
    return day;
}

}  // namespace orv
