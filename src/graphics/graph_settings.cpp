/*
 * Reads, writes and asks for the cumulative-frequency settings, and asks for the multi-graph's
 * scale inputs. readSumSettings takes both integers from one INI section and falls back to the
 * defaults when a stored value is out of range. The ask functions show a Prompter input box filled
 * with the current value, return nullopt when the box is cancelled, and replace an invalid entry
 * by the default. wholeNumber is the parser they share, and it accepts only integral numbers.
 */
#include "graphics/graph_settings.h"

#include <cmath>

#include "core/ini.h"
#include "core/numtext.h"
#include "core/prompter.h"

namespace orv {

namespace {
constexpr const char* kSection = "Multigrafik";

std::optional<int> wholeNumber(const std::string& text) {
    const auto v = parseNumber(text);
    // Rejects non-integers and magnitudes above 1e9, so the cast below stays within int range;
    // e.g. a parsed 12.5 fails the trunc test and gives nullopt.
    if (!v || std::trunc(*v) != *v || std::fabs(*v) > 1e9) return std::nullopt;
    return static_cast<int>(*v);
}
}  // namespace

SumSettings readSumSettings(const IniFile& ini) {
    SumSettings s;
    s.classes = ini.readInteger(kSection, "SummenIntervalle", 16);
    s.upper = ini.readInteger(kSection, "SummenGrenze", 90);
    // A stored value outside its range is replaced by the default rather than clamped, e.g. 40
    // classes become 16 and an upper limit of 0 becomes 90.
    if (s.classes < 5 || s.classes > 30) s.classes = 16;
    if (s.upper < 1 || s.upper > 100) s.upper = 90;
    return s;
}

void writeSumSettings(IniFile& ini, const SumSettings& s) {
    ini.writeInteger(kSection, "SummenIntervalle", s.classes);
    ini.writeInteger(kSection, "SummenGrenze", s.upper);
}

std::optional<int> askSumClasses(Prompter& p, int current) {
    const auto text = p.input("Summenhäufigkeit", "Anzahl der Intervalle ?", std::to_string(current));
    if (!text) return std::nullopt;
    // An entry that is not a whole number becomes 16 and so passes the range check without a
    // message; only a whole number outside 5..30 triggers the message.
    const int v = wholeNumber(*text).value_or(16);
    if (v < 5 || v > 30) {
        p.message("Nur 5..30 Intervalle erlaubt! Wert wird auf 16 gesetzt.");
        return 16;
    }
    return v;
}

std::optional<int> askSumUpper(Prompter& p, int current) {
    const auto text = p.input("Summenhäufigkeit", "Obere Grenze [%] ?", std::to_string(current));
    if (!text) return std::nullopt;
    const int v = wholeNumber(*text).value_or(90);
    if (v < 1 || v > 100) {
        p.message("Fehlerhafter Wert. Grenze wird auf 90 gesetzt.");
        return 90;
    }
    return v;
}

std::optional<UserScale> askUserScale(Prompter& p, double currentLower) {
    const auto low = p.input("Grafik-Skalierung", "Untere Grenze ?", formatFixed(currentLower, 15, 2));
    if (!low) return std::nullopt;
    UserScale s;
    s.lower = parseNumber(*low);
    // When the lower limit is not a number, no step is asked and both fields stay empty, which
    // switches the user scale off; cancelling the second box discards an entered lower limit too.
    if (!s.lower) return s;  // the user scale is off
    const auto step = p.input("Grafik-Skalierung", "Skalenteilung ?", "");
    if (!step) return std::nullopt;
    s.step = parseNumber(*step).value_or(1);
    return s;
}

std::optional<int> askBandSpacing(Prompter& p, int current) {
    const auto text = p.input("Einstellungen", "y-Skala Abstand [mm]", std::to_string(current));
    if (!text) return std::nullopt;
    const auto v = wholeNumber(*text);
    // Zero, negative or non-integral entries give 50 without any message.
    return v && *v > 0 ? *v : 50;
}

}  // namespace orv
