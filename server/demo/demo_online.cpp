/*
 * Builds two tab-separated CP1252 tables from the fixed kItems list, each row ending in CRLF. The
 * template is an empty monthly form with a header row and, per item, twelve empty month cells, the
 * unit, a running number and "X" for bindable rows. The binding table maps each running number to
 * an internal variable number and name. Both number their rows from 1 in kItems order, so the
 * numbers of the two tables agree.
 */
#include "server/demo/demo_online.h"

#include <string>
#include <string_view>

#include "core/text.h"

namespace orv::server::demo {
namespace {

struct Item {
    std::string_view text, unit;
    int variable;               // 0: a row without binding
    std::string_view variableName;
};

// The rows of the portal's form and the internal variables the demo binds them to.
constexpr Item kItems[] = {
    {"Trockenwettertage", "d", 1, "TW-Tage"},
    {"Trockenwetterzufluss, Tagesmittel", "m³/d", 2, "TW-Tagesmittel"},
    {"Abwassermenge gesamt", "m³", 6, "Gesamtzulauf"},
    {"Fremdwasseranteil", "%", 9, "Fremdwasseranteil"},
    {"Einwohnerwerte (CSB)", "EW", 10, "Einwohnerwerte"},
    {"Auslastung", "%", 11, "Auslastung"},
    {"Ausbaugröße", "EW", 12, "Ausbaugröße"},
    {"Regenwettertage", "d", 87, "Regenwettertage"},
    {"SB-Stufe gesamt", "-", 19, "SB-Stufe gesamt"},
    {"NB-Stufe gesamt", "-", 22, "NB-Stufe gesamt"},
    {"Ausgewertete Tage", "d", 92, "Ausgewertete Tage"},
    {"Besondere Vorkommnisse", "", 0, ""},
};

// Converts the text to CP1252 before copying it out, so "ä" and "³" take one byte each.
std::vector<std::uint8_t> bytes(const std::string& utf8) {
    const std::string s = utf8ToCp1252(utf8);
    return {s.begin(), s.end()};
}

}  // namespace

std::vector<std::uint8_t> onlineTemplateBytes() {
    // Columns 0..11 months, 12 unit, 13 item number, 14 "X" = bindable, 15 description.
    std::string t = "Januar\tFebruar\tMärz\tApril\tMai\tJuni\tJuli\tAugust\tSeptember\tOktober\tNovember\tDezember\t"
                    "Einheit\tNr.\tBindung\tBezeichnung\r\n";
    int n = 0;
    for (const Item& item : kItems) {
        ++n;
        // Twelve leading tabs leave the month columns empty.
        t += std::string(12, '\t') + std::string(item.unit) + "\t" + std::to_string(n) + "\t" +
             (item.variable > 0 ? "X" : "") + "\t" + std::string(item.text) + "\r\n";
    }
    return bytes(t);
}

// The text and the row number are written, with the number twice. Rows without a binding still
// appear, with variable 0 and an empty name.
std::vector<std::uint8_t> onlineBindingBytes() {
    std::string t;
    int n = 0;
    for (const Item& item : kItems) {
        ++n;
        t += std::string(item.text) + "\t" + std::to_string(n) + "\t" + std::to_string(n) + "\t" +
             std::to_string(item.variable) + "\t" + std::string(item.variableName) + "\r\n";
    }
    return bytes(t);
}

}  // namespace orv::server::demo
