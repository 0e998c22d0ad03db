/*
 * Decides whether a file a client sends with "WX" or "WB" may be written. configuredNames takes
 * three upload names from the [Dateien] section of the server settings text and keeps the struct's
 * defaults for absent keys. classifyUpload folds the name's case and walks a fixed rule table in
 * order. The first rule whose scope, command and name pattern all fit yields a permit carrying its
 * rights entry and, for saved selections, the list file to extend. Every other name is refused,
 * with a named text for files the administrator owns.
 */
#include "uploads.h"

#include <cctype>
#include <functional>
#include <vector>

#include "core/ini.h"
#include "core/text.h"
#include "security.h"

namespace orv::server {

ConfiguredNames configuredNames(std::string_view serverIni) {
    ConfiguredNames n;
    const IniFile ini = IniFile::fromText(serverIni);
    n.internalVariables = ini.readString("Dateien", "InterneVariable", n.internalVariables);
    n.selfMonitoringBase = ini.readString("Dateien", "Eigenüberwachung", n.selfMonitoringBase);
    n.selfMonitoringBinding = ini.readString("Dateien", "Eigenbindung", n.selfMonitoringBinding);
    return n;
}

namespace {

// A name pattern: literal texts (compared without case) and decimal numbers
// with a digit count and a range, in sequence.
struct Part {
    std::string text;  // literal when not a number
    bool number = false;
    int minDigits = 1, maxDigits = 1;
    int lo = 0, hi = 0;
};
// Literals are folded here so they compare directly against the already folded upload name; the
// digit fields go unused.
Part lit(std::string_view t) { return {foldCase(t), false, 0, 0, 0, 0}; }
// year takes exactly four digits in 1900..2999. month takes one or two digits, so "3" and "03"
// both pass. month2 demands two digits for patterns where a year follows without a separator.
Part year() { return {{}, true, 4, 4, 1900, 2999}; }
Part month() { return {{}, true, 1, 2, 1, 12}; }
Part month2() { return {{}, true, 2, 2, 1, 12}; }
Part digit(int lo, int hi) { return {{}, true, 1, 1, lo, hi}; }

// Walks the parts left to right with no backtracking. A number part reads digits greedily, up to
// maxDigits. With month2 then year, "032024" splits into 03 and 2024. With month it would read
// "32" from "32024" and fail the range.
bool matches(std::string_view folded, const std::vector<Part>& parts) {
    std::size_t pos = 0;
    for (const Part& p : parts) {
        if (!p.number) {
            // pos only advances past text that already matched, so it never exceeds the name's
            // size and substr cannot throw. Near the end substr returns a shorter view, which
            // cannot equal the literal.
            if (folded.substr(pos, p.text.size()) != p.text) return false;
            pos += p.text.size();
            continue;
        }
        std::size_t n = 0;
        int value = 0;
        while (pos + n < folded.size() && n < static_cast<std::size_t>(p.maxDigits) &&
               std::isdigit(static_cast<unsigned char>(folded[pos + n]))) {
            value = value * 10 + (folded[pos + n] - '0');
            ++n;
        }
        // At most four digits are read, so value cannot overflow. No digits at all fails, because
        // every number part needs at least one.
        if (n < static_cast<std::size_t>(p.minDigits) || value < p.lo || value > p.hi) return false;
        pos += n;
    }
    // The whole name must be used up: "MOTXT_3_2024.txtx" fails even though every part matched.
    return pos == folded.size();
}

enum class Scope { Plant, Server };
enum class Via { WX, WB };

// One permitted upload: the scope and command it applies to, the rights entry it requires, and a
// predicate over the folded name, the scope text and the configured names.
struct Rule {
    Scope scope;
    Via via;
    int entry;  // 0 = a login
    std::function<bool(std::string_view folded, std::string_view plant, const ConfiguredNames&)> match;
    // Set only on the saved-selection rule; classifyUpload then names the list file that gains the
    // selection.
    bool selection = false;
};

// The files a client writes, with the rights entry of the function writing them:
// 1 "Monatsprotokoll speichern", 4 "Monatsprotokoll einstellen",
// 5 "Parameter-Indizes einstellen" (EKVO settings), 6 "Messwerte eingeben"
// (remarks), 8 "AQS-Werte eingeben".
const std::vector<Rule>& rules() {
    // Built once, on the first call. Order matters, because classifyUpload takes the first rule
    // that fits. Plant-scope LIMITS.INI is allowed here before isServerOwned is ever consulted.
    static const std::vector<Rule> table = {
        {Scope::Plant, Via::WX, 0,
         [](std::string_view f, std::string_view, const ConfiguredNames&) { return f == foldCase("LIMITS.INI"); }},
        {Scope::Plant, Via::WX, 4,
         [](std::string_view f, std::string_view, const ConfiguredNames&) {
             return f == foldCase("Monat_Opt_1.bdv");
         }},
        {Scope::Plant, Via::WX, 1,
         [](std::string_view f, std::string_view, const ConfiguredNames&) {
             // Accepts for example "MOTXT_3_2024.txt" and "MOTXT_03_2024.txt".
             return matches(f, {lit("MOTXT_"), month(), lit("_"), year(), lit(".txt")});
         }},
        {Scope::Server, Via::WX, 0,
         [](std::string_view f, std::string_view, const ConfiguredNames& n) {
             return f == foldCase(n.internalVariables);
         }},
        {Scope::Plant, Via::WX, 0,
         [](std::string_view f, std::string_view, const ConfiguredNames&) {
             // A saved selection is a name ending in .cxp or .cxg with a non-blank stem and no
             // further dot. "Zulauf.CxP" passes, "a.b.cxp" fails, and a bare ".cxp" fails the size
             // check.
             for (std::string_view ext : {".cxp", ".cxg"}) {
                 if (f.size() <= ext.size() || !f.ends_with(foldCase(ext))) continue;
                 const std::string_view stem = f.substr(0, f.size() - ext.size());
                 return !trim(stem).empty() && stem.find('.') == std::string_view::npos;
             }
             return false;
         },
         true},
        {Scope::Plant, Via::WB, 6,
         [](std::string_view f, std::string_view plant, const ConfiguredNames&) {
             // The plant is the scope text, folded by lit, so the name embeds the plant that the
             // frame addresses.
             return matches(f, {lit("B_"), month2(), year(), lit(plant), lit(".BDV")});
         }},
        {Scope::Plant, Via::WX, 5,
         [](std::string_view f, std::string_view, const ConfiguredNames&) {
             return f == foldCase("EKVO_Hessen.BDV");
         }},
        {Scope::Plant, Via::WX, 8,
         [](std::string_view f, std::string_view, const ConfiguredNames&) {
             // digit(1, 6) is a single digit from 1 to 6 between the year and ".TXT".
             return matches(f, {lit("AQS32_"), year(), lit(".BDV")}) ||
                    matches(f, {lit("AQS32_"), year(), lit(".TXT")}) ||
                    matches(f, {lit("AQS"), year(), lit("_"), digit(1, 6), lit(".TXT")}) ||
                    matches(f, {lit("AQS_"), year(), lit(".BDS")});
         }},
        {Scope::Plant, Via::WX, 0,
         [](std::string_view f, std::string_view, const ConfiguredNames& n) {
             // Both names come from the server settings, so a changed setting changes which file
             // this rule admits.
             return matches(f, {lit(n.selfMonitoringBase), year(), lit(".TXT")}) ||
                    f == foldCase(n.selfMonitoringBinding);
         }},
        {Scope::Plant, Via::WX, 0,
         [](std::string_view f, std::string_view plant, const ConfiguredNames&) {
             return matches(f, {lit("DABAY_ALLSTAT_"), lit(plant), lit("_"), year(), lit(".BDS")});
         }},
    };
    return table;
}

// Files that exist on the server but are the administrator's: named in the refusal.
bool isServerOwned(std::string_view folded, std::string_view plant) {
    for (std::string_view n : {"XNAM32.BDV", "XGRUP.BDV", "JPARM32.BDV", "SERVER.INI", "RECHTE.BDV", "CxP.TXT",
                               "CxG.TXT", "LIMITS.INI"})
        if (folded == foldCase(n)) return true;
    // The plant's own selection file counts as the administrator's too.
    return folded == foldCase("SELEKTION" + std::string(plant) + ".BDV");
}

}  // namespace

UploadDecision classifyUpload(std::string_view command, std::string_view scope, std::string_view name,
                              const ConfiguredNames& names) {
    UploadDecision d;
    const std::string folded = foldCase(name);
    // Any scope other than "@_ANL0" is a plant scope. The same text then serves as the plant name
    // inside the patterns.
    const Scope s = scope == "@_ANL0" ? Scope::Server : Scope::Plant;
    // Any command other than "WB" is treated as "WX".
    const Via via = command == "WB" ? Via::WB : Via::WX;
    for (const Rule& r : rules()) {
        if (r.scope != s || r.via != via || !r.match(folded, scope, names)) continue;
        UploadPermit p;
        p.entry = r.entry;
        // The selection rule only accepts .cxp or .cxg, so anything that is not .cxp here is .cxg.
        if (r.selection) p.selectionList = folded.ends_with(foldCase(".cxp")) ? "CxP.TXT" : "CxG.TXT";
        d.permit = p;
        return d;
    }
    if (isServerOwned(folded, scope)) {
        const std::string text = std::string(name) + " nur am Server änderbar !";
        // The reply field holds 40 characters, counted as code points. The suffix takes 25, so a
        // name of up to 15 code points is quoted, for example "XNAM32.BDV nur am Server änderbar
        // !". Longer names get the generic text.
        d.refusal.text = toCodePoints(text).size() <= 40 ? text : "Datei nur am Server änderbar !";
    } else {
        d.refusal.text = "Dateiname nicht zulässig";
    }
    return d;
}

}  // namespace orv::server
