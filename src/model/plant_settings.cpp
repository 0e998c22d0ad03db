/*
 * Turns the LIMITS.INI sections of a plant into typed settings and writes them back.
 * readSettingsAtLoad reads operator, monthly and annual values with defaults and, as it reads,
 * copies older limit keys to the permit keys. The settings dialog goes through three steps.
 * loadSettingsDialog returns texts as stored and takes them from the older limit keys when the P
 * permit key is absent. checkSettingsDialog returns the message of the first rule that fails.
 * saveSettingsDialog writes only after a passing check and stores decimals with a comma.
 */
#include "model/plant_settings.h"

#include <charconv>

#include "core/ini.h"
#include "core/log.h"
#include "core/numtext.h"
#include "core/prompter.h"
#include "core/text.h"
#include "model/catalogue.h"
#include "model/limits_keys.h"

namespace orv {

namespace {

using limits::kAnlage;
using limits::kJahresbericht;
using limits::kMonatsbericht;

// The default comes from limits::defaultOf for each section and key, unlike the literal defaults
// passed elsewhere.
std::string readKey(const IniFile& ini, std::string_view section, std::string_view key) {
    return ini.readString(section, key, limits::defaultOf(section, key));
}

// Surrounding whitespace and one leading '+' are accepted; empty text, trailing characters and
// values outside int64 are rejected. For example, " +42 " gives 42 and "4,2" gives nothing.
std::optional<std::int64_t> parseInt64(std::string_view text) {
    const std::string t = trim(text);
    std::int64_t v = 0;
    const char* b = t.data();
    const char* e = b + t.size();
    if (b != e && *b == '+') ++b;
    const auto [p, ec] = std::from_chars(b, e, v);
    if (t.empty() || ec != std::errc{} || p != e) return std::nullopt;
    return v;
}

const char* const kLimitError = "Fehler beim Lesen der P/N/BSB/CSB Grenzwerte (.ini-Datei) !";

// Older limit key, the permit key it is copied to, and the value it sets.
struct LimitCopy {
    std::string_view oldKey;
    std::string_view permitKey;
    double PlantSettings::*target;
};
// Table order decides which keys have already been copied when an unparsable value stops the loop.
constexpr LimitCopy kLimitCopies[] = {
    {"NGes-Limit", "Bescheidsgrenzwerte_3", &PlantSettings::limitNges},
    {"NH4-Limit", "Bescheidsgrenzwerte_4", &PlantSettings::limitNH4},
    {"BSB-Limit", "Bescheidsgrenzwerte_1", &PlantSettings::limitBSB},
    {"CSB-Limit", "Bescheidsgrenzwerte_2", &PlantSettings::limitCSB},
};

}  // namespace

// Dots become commas before the check, so "7.5" is returned as "7,5"; text that parseNumber
// rejects in comma form gives nullopt.
std::optional<std::string> normaliseDecimal(const std::string& text) {
    std::string t = trim(text);
    for (char& c : t)
        if (c == '.') c = ',';
    if (!parseNumber(t)) return std::nullopt;
    return t;
}

ExceedanceOptions readExceedanceOptions(const IniFile& ini, const Catalogue* catalogue) {
    ExceedanceOptions o;
    o.uebStart = ini.readInteger(kJahresbericht, "UebStart", 5);
    o.uebEnde = ini.readInteger(kJahresbericht, "UebEnde", 10);
    o.ueberZeit = ini.readBool(kJahresbericht, "UeberZeit", true);
    o.tempIndex = ini.readInteger(kJahresbericht, "TempIndex", 5);
    // An unparsable text falls back to 12, the same as a missing key.
    o.ueberTemp = parseNumber(ini.readString(kJahresbericht, "UeberTemp", "12")).value_or(12.0);
    // A threshold on a parameter the plant does not have cannot be evaluated.
    if (catalogue && !catalogue->exists(o.tempIndex)) o.ueberZeit = true;
    return o;
}

PlantSettings readSettingsAtLoad(IniFile& ini, Prompter& prompter, bool warnings) {
    PlantSettings s;
    // The Batch spans every read below as well as the writes of the permit keys and DaBay_AllStat.
    IniFile::Batch batch(ini);
    auto& b = s.betreiber;
    b.plz = readKey(ini, kAnlage, "PLZ");
    b.ort = readKey(ini, kAnlage, "Ort");
    b.telefon = readKey(ini, kAnlage, "Telefon");
    b.email = readKey(ini, kAnlage, "E-Mail");
    b.fax = readKey(ini, kAnlage, "Fax");
    b.nachbarschaft = readKey(ini, kAnlage, "Nachbarschaft");
    b.gemeinde = readKey(ini, kAnlage, "Gemeinde");
    b.strasse = readKey(ini, kAnlage, "Strasse");
    s.teilanlage = readKey(ini, kAnlage, "Teilanlage");

    const std::string night = ini.readString(kMonatsbericht, "Nachtzufluss", "16");
    // An unparsable value keeps the PlantSettings default and warns only when warnings are on.
    if (auto v = parseNumber(night)) {
        s.nachtzufluss = *v;
    } else if (warnings) {
        prompter.message("Unerlaubter Eintrag > " + night + " < ", MessageKind::Warning);
    }
    s.fremdwassertage = ini.readInteger(kMonatsbericht, "Fremdwassertage", 0);
    // Only 0, 1 and 2 are kept, so 3 or -1 become 0.
    if (s.fremdwassertage < 0 || s.fremdwassertage > 2) s.fremdwassertage = 0;

    s.schmutzwassermenge = parseInt64(ini.readString(kJahresbericht, "Schmutzwassermenge", "0")).value_or(0);

    // Permit limits: the older keys are copied to the permit keys as read.
    const std::string pText = ini.readString(kJahresbericht, "P-Limit", limits::kNoLimit);
    // P-Limit is copied to Bescheidsgrenzwerte_5 before it is parsed, even when it holds the
    // no-limit text.
    ini.writeString(kJahresbericht, "Bescheidsgrenzwerte_5", pText);
    bool limitsOk = true;
    if (pText == limits::kNoLimit) {
        // With the no-limit text, P comes from the tenths key, so a stored 15 gives 1.5.
        s.limitP = ini.readInteger(kJahresbericht, "P-Limit*10", 9999) / 10.0;
    } else if (auto v = parseNumber(pText)) {
        s.limitP = *v;
    } else {
        // A failing P stops the loop at once: the other four keys are then neither copied nor
        // parsed, and only one error message is shown.
        limitsOk = false;
    }
    for (const auto& c : kLimitCopies) {
        if (!limitsOk) break;
        // Each older text is written to its permit key before it is parsed, so a text that fails
        // to parse is still copied, and later entries are skipped.
        const std::string t = ini.readString(kJahresbericht, c.oldKey, limits::kNoLimit);
        ini.writeString(kJahresbericht, c.permitKey, t);
        if (auto v = parseNumber(t))
            s.*c.target = *v;
        else
            limitsOk = false;
    }
    if (!limitsOk) prompter.message(kLimitError, MessageKind::Error);

    // Like UeberTemp, an unparsable Einwohner text falls back to its default.
    s.einwohner = parseNumber(ini.readString(kAnlage, "Einwohner", "19999")).value_or(19999);
    s.qmax = ini.readString(kAnlage, "Qmax", "33");
    s.abgabenummer = readKey(ini, kAnlage, "Abgabenummer");
    s.pumpstation = ini.readBool(kAnlage, "Pumpstation", false);

    // Pumping stations skip the capacity entirely, and ausbaugroesse keeps its PlantSettings
    // default.
    if (!s.pumpstation) {
        const int a = ini.readInteger(kAnlage, "Ausbaugroesse", 0);
        // A negative capacity is as unusable as a missing one.
        if (a <= 0) {
            prompter.message("Ausbaugröße wurde nicht angegeben ! Wird auf 30000 gesetzt.",
                             MessageKind::Warning);
            s.ausbaugroesse = 30000;
        } else {
            s.ausbaugroesse = a;
        }
    }
    s.daBayAllStat = ini.readBool(kJahresbericht, "DaBay_AllStat", false);
    // Writing the value back stores false when the key was absent.
    ini.writeBool(kJahresbericht, "DaBay_AllStat", s.daBayAllStat);
    return s;
}

std::int64_t computeQs(const QsInputs& in) {
    // Percentages outside 0..100 count as 0, so that volume is taken in full. For example, p1 20,
    // v1 500, p2 150, v2 300, v3 10, v4 5 gives 400 + 300 + 10 + 5 = 715. Integer division
    // truncates, so 67 percent of 10 gives 6.
    auto pct = [](std::int64_t p) { return p < 0 || p > 100 ? 0 : p; };
    return (100 - pct(in.p1)) * in.v1 / 100 + (100 - pct(in.p2)) * in.v2 / 100 + in.v3 + in.v4;
}

QsInputs qsInputsFromTexts(const std::array<std::string, 6>& t) {
    // Empty or unparsable text counts as 0 in the total.
    auto n = [](const std::string& s) { return parseInt64(s).value_or(0); };
    return {n(t[0]), n(t[1]), n(t[2]), n(t[3]), n(t[4]), n(t[5])};
}

SettingsDialogInput loadSettingsDialog(IniFile& ini) {
    SettingsDialogInput in;
    in.nachtzufluss = ini.readString(kMonatsbericht, "Nachtzufluss", "16");
    in.gesamtzulaufHochrechnen = ini.readBool(kMonatsbericht, "Gesamtzulauf_hochrechnen", true);
    in.fremdwassertage = ini.readInteger(kMonatsbericht, "Fremdwassertage", 0);
    if (in.fremdwassertage < 0 || in.fremdwassertage > 2) in.fremdwassertage = 0;
    const ExceedanceOptions o = readExceedanceOptions(ini, nullptr);
    in.uebStart = o.uebStart;
    in.uebEnde = o.uebEnde;
    in.ueberZeit = o.ueberZeit;
    in.tempIndex = o.tempIndex;
    in.ueberTemp = ini.readString(kJahresbericht, "UeberTemp", "12");
    in.teilanlage = ini.readString(kAnlage, "Teilanlage", "");
    in.einwohner = ini.readString(kAnlage, "Einwohner", "");
    in.ausbaugroesse = std::to_string(ini.readInteger(kAnlage, "Ausbaugroesse", 0));
    in.qmax = ini.readString(kAnlage, "Qmax", "33");
    in.abgabenummer = readKey(ini, kAnlage, "Abgabenummer");
    in.nachbarschaft = readKey(ini, kAnlage, "Nachbarschaft");

    for (int i = 0; i < 5; ++i) {
        const std::string n = std::to_string(i + 1);
        in.bescheid[i] = ini.readString(kJahresbericht, "Bescheidsgrenzwerte_" + n, limits::kNotGiven);
        in.erklaert[i] = readKey(ini, kJahresbericht, "Erklärte_Grenzwerte_" + n);
    }
    // When the P permit key is absent, all five texts come from the older keys instead, placed as
    // BSB 0, CSB 1, NGes 2, NH4 3, P 4.
    if (in.bescheid[4] == limits::kNotGiven) {
        std::string p = ini.readString(kJahresbericht, "P-Limit", limits::kNoLimit);
        // A literal "9999" in P-Limit is replaced by the tenths key's value in shortest form, and
        // this replacement is written back into the INI.
        if (p == "9999") {
            p = formatShortest(ini.readInteger(kJahresbericht, "P-Limit*10", 9999) / 10.0);
            ini.writeString(kJahresbericht, "P-Limit", p);
        }
        in.bescheid[4] = p;
        in.bescheid[2] = ini.readString(kJahresbericht, "NGes-Limit", limits::kNoLimit);
        in.bescheid[3] = ini.readString(kJahresbericht, "NH4-Limit", limits::kNoLimit);
        in.bescheid[0] = ini.readString(kJahresbericht, "BSB-Limit", limits::kNoLimit);
        in.bescheid[1] = ini.readString(kJahresbericht, "CSB-Limit", limits::kNoLimit);
        for (const auto& t : in.bescheid)
            if (!parseNumber(t)) {
                // One log entry is enough: the dialog still opens with the texts as read.
                messageLog().info(kLimitError);
                break;
            }
    }
    // These keys are numbered 12 to 14 and 6 to 11 rather than from 1, which saveSettingsDialog
    // repeats.
    for (int i = 0; i < 3; ++i)
        in.zulaufgrenzen[i] = readKey(ini, kJahresbericht, "Zulaufgrenzen_" + std::to_string(12 + i));
    for (int i = 0; i < 6; ++i)
        in.schmutzwasser[i] = readKey(ini, kJahresbericht, "Schmutzwassermengen_" + std::to_string(6 + i));
    return in;
}

SettingsCheck checkSettingsDialog(const SettingsDialogInput& in, const Catalogue& catalogue) {
    // The third field is true only for the temperature-index rule.
    auto fail = [](std::string m, bool month = false) { return SettingsCheck{false, std::move(m), month}; };
    if (!parseNumber(in.nachtzufluss) || !parseNumber(in.ueberTemp))
        return fail("Fehlerhafter Wert für Nachtzufluß o. Zulauf-Temperatur  !");
    // Both months must lie in 1..12 with the end not before the start: 5..10 passes and 10..5
    // fails.
    if (in.uebStart < 1 || in.uebStart > 12 || in.uebEnde < 1 || in.uebEnde > 12 || in.uebEnde < in.uebStart)
        return fail("Falscher Zeitraum für Ablaufwerte !");
    // The index is checked only when UeberZeit is off, and it must then be present in the
    // catalogue.
    if (!in.ueberZeit && (in.tempIndex < 2 || in.tempIndex > 180 || !catalogue.exists(in.tempIndex)))
        return fail("Fehlerhafter Index für <Temperatur Zulauf Biologie> !", true);
    const auto ew = parseInt64(in.einwohner);
    if (!ew || *ew <= 0) return fail("Einwohnerzahl fehlerhaft !");
    // Values up to 2147483647 pass, which keeps the int cast in saveSettingsDialog exact.
    const auto ausbau = parseInt64(in.ausbaugroesse);
    // The file keeps it as a 32-bit integer.
    if (!ausbau || *ausbau <= 0 || *ausbau > 2147483647) return fail("Ausbaugrösse fehlerhaft !");
    // The permit texts are checked as typed first and then again after the dot-to-comma change;
    // the declared limits are checked only in the second form.
    for (const auto& t : in.bescheid)
        if (!parseNumber(t)) return fail("Fehlerhafte Grenzwerte (BSB/CSB/N/P) !");
    for (const auto& t : in.erklaert)
        if (!normaliseDecimal(t)) return fail("Fehlerhafte erklärte Grenzwerte ! Dezimaltrenner ?");
    for (const auto& t : in.bescheid)
        if (!normaliseDecimal(t)) return fail("Fehlerhafte Bescheidsgrenzwerte ! Dezimaltrenner ?");
    for (const auto& t : in.zulaufgrenzen)
        if (!normaliseDecimal(t)) return fail("Fehlerhafte Zulaufgrenzwerte ! Dezimaltrenner ?");
    // The sewage amounts need only pass parseNumber here.
    for (const auto& t : in.schmutzwasser)
        if (!parseNumber(t)) return fail("Fehlerhafte Schmutzwassermengen !");
    return {};
}

SettingsCheck saveSettingsDialog(const SettingsDialogInput& in, const Catalogue& catalogue, IniFile& ini) {
    const SettingsCheck check = checkSettingsDialog(in, catalogue);
    // Nothing is written when a rule fails; the returned check carries the message.
    if (!check.ok) return check;
    IniFile::Batch batch(ini);
    static constexpr std::string_view kLimitNames[5] = {"BSB-Limit", "CSB-Limit", "NGes-Limit", "NH4-Limit",
                                                        "P-Limit"};
    for (int i = 0; i < 5; ++i) {
        const std::string n = std::to_string(i + 1);
        // Every dereference of normaliseDecimal relies on the check having accepted that same
        // text.
        ini.writeString(kJahresbericht, "Erklärte_Grenzwerte_" + n, *normaliseDecimal(in.erklaert[i]));
    }
    for (int i = 0; i < 5; ++i)
        ini.writeString(kJahresbericht, "Bescheidsgrenzwerte_" + std::to_string(i + 1),
                        *normaliseDecimal(in.bescheid[i]));
    for (int i = 0; i < 3; ++i)
        ini.writeString(kJahresbericht, "Zulaufgrenzen_" + std::to_string(12 + i),
                        *normaliseDecimal(in.zulaufgrenzen[i]));
    // The total is computed from the six inputs and stored beside them; see computeQs for a worked
    // example.
    ini.writeString(kJahresbericht, "Schmutzwassermenge",
                    std::to_string(computeQs(qsInputsFromTexts(in.schmutzwasser))));
    for (int i = 0; i < 6; ++i)
        ini.writeString(kJahresbericht, "Schmutzwassermengen_" + std::to_string(6 + i), trim(in.schmutzwasser[i]));
    // The permit values also go to the older limit keys, so both key sets hold the same
    // comma-decimal texts.
    for (int i = 0; i < 5; ++i)
        ini.writeString(kJahresbericht, kLimitNames[i], *normaliseDecimal(in.bescheid[i]));
    ini.writeInteger(kJahresbericht, "UebStart", in.uebStart);
    ini.writeInteger(kJahresbericht, "UebEnde", in.uebEnde);
    ini.writeBool(kJahresbericht, "UeberZeit", in.ueberZeit);
    ini.writeString(kJahresbericht, "UeberTemp", *normaliseDecimal(in.ueberTemp));
    ini.writeInteger(kJahresbericht, "TempIndex", in.tempIndex);
    // Einwohner is rewritten from its parsed integer, so " 0120" is stored as "120".
    ini.writeString(kAnlage, "Einwohner", std::to_string(*parseInt64(in.einwohner)));
    ini.writeString(kAnlage, "Teilanlage", in.teilanlage);
    ini.writeInteger(kAnlage, "Ausbaugroesse", static_cast<int>(*parseInt64(in.ausbaugroesse)));
    ini.writeString(kAnlage, "Qmax", in.qmax);
    ini.writeString(kAnlage, "Abgabenummer", in.abgabenummer);
    ini.writeString(kAnlage, "Nachbarschaft", in.nachbarschaft);
    ini.writeBool(kMonatsbericht, "Gesamtzulauf_hochrechnen", in.gesamtzulaufHochrechnen);
    // Nachtzufluss is stored with a comma, as normaliseDecimal returned it.
    ini.writeString(kMonatsbericht, "Nachtzufluss", *normaliseDecimal(in.nachtzufluss));
    ini.writeInteger(kMonatsbericht, "Fremdwassertage", in.fremdwassertage);
    return check;
}

}  // namespace orv
