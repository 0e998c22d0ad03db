/*
 * Reads and stores the settings of the performance comparison in the limits INI, works out which
 * inflow sources the plant's role indices force, and runs the comparison itself.
 * runLeistungsvergleich first reads the settings and texts and checks the period. For each month
 * of the period it then fetches the server's month record ("RM") and the text summary ("CX") and
 * feeds both to a LeistungAggregator. The first month without either ends the run. After finish it
 * writes the encoded result and asks the two conversion questions unless only the form is being
 * designed. An exception is logged and leaves only a generic failure text.
 */
#include "regulatory/leistung_run.h"

#include "core/dates.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/numtext.h"
#include "core/prompter.h"
#include "core/text.h"
#include "model/fetch.h"
#include "model/plant_model.h"
#include "model/role_indices.h"
#include "net/server_access.h"

namespace orv {

namespace {

// The INI keys of the four limits, in the order of LeistungSettings::limits.
constexpr std::array<std::string_view, 4> kLimitKeys = {"LeiGr1", "LeiGr2", "LeiGr3", "LeiGr4"};

// Maps a kLevelKeys index to its member: 0 BSB, 1 CSB, 2 NH4, 3 P-Ges, anything else N-Ges; the
// reference serves both as INI default and as target.
std::string& levelTableText(LevelTableTexts& t, std::size_t i) {
    switch (i) {
    case 0: return t.bsb;
    case 1: return t.csb;
    case 2: return t.nh4;
    case 3: return t.pges;
    default: return t.nges;
    }
}

}  // namespace

LeistungSettings readLeistungSettings(IniFile& ini) {
    LeistungSettings s;
    // A text parseNumber rejects is written back as "0" and counts as 0. For example "abc" under
    // LeiGr2 gives limits[1] = 0 and sets both limitsRewritten and anyLimitZero, while a valid "0"
    // only sets anyLimitZero.
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string text = ini.readString(kLeistungSection, kLimitKeys[i], "0");
        const auto v = parseNumber(text);
        if (!v) {
            ini.writeString(kLeistungSection, kLimitKeys[i], "0");
            s.limitsRewritten = true;
        }
        s.limits[i] = v ? *v : 0.0;
        if (s.limits[i] == 0) s.anyLimitZero = true;
    }
    // Any stored value other than 1 reads as 0, so rg7 and rg8 are only ever 0 or 1.
    s.rg7 = ini.readInteger(kLeistungSection, "RG7", 0) == 1 ? 1 : 0;
    s.rg8 = ini.readInteger(kLeistungSection, "RG8", 0) == 1 ? 1 : 0;
    // The member's current text is the default, so a missing key keeps what LevelTableTexts
    // already holds.
    for (std::size_t i = 0; i < kLevelKeys.size(); ++i)
        levelTableText(s.levelTables, i) =
            ini.readString(kLevelKeys[i].section, kLevelKeys[i].key, levelTableText(s.levelTables, i));
    return s;
}

std::string storeLeistungLimits(IniFile& ini, const std::array<std::string, 4>& texts) {
    std::array<std::string, 4> values;
    // All four texts are parsed before any write, so a bad fourth value leaves the first three
    // stored values untouched; negative numbers are refused as well.
    for (std::size_t i = 0; i < 4; ++i) {
        const auto v = parseNumber(texts[i]);
        if (!v || *v < 0) return "Unzulässiger Grenzwert !";
        values[i] = formatShortest(*v);
    }
    IniFile::Batch batch(ini);
    for (std::size_t i = 0; i < 4; ++i) ini.writeString(kLeistungSection, kLimitKeys[i], values[i]);
    return {};
}

std::string storeLevelTables(IniFile& ini, const std::vector<std::size_t>& tables,
                             const std::vector<std::string>& columnTitles,
                             const std::vector<std::array<std::string, 5>>& cells) {
    std::vector<std::string> texts;
    // Each column becomes five numbers joined by "|", e.g. cells 0,5,10,20,30 give "0|5|10|20|30".
    // Columns beyond the shorter of tables and cells are ignored.
    for (std::size_t c = 0; c < tables.size() && c < cells.size(); ++c) {
        std::string joined;
        for (std::size_t r = 0; r < 5; ++r) {
            const auto v = parseNumber(cells[c][r]);
            // The first bad cell returns its message before anything has been written.
            if (!v) {
                const std::string title = c < columnTitles.size() ? columnTitles[c] : std::string();
                return "Falsche Angabe in " + title + " Stufe " + std::to_string(r + 1);
            }
            joined += (r ? "|" : "") + formatShortest(*v);
        }
        texts.push_back(joined);
    }
    IniFile::Batch batch(ini);
    for (std::size_t c = 0; c < texts.size(); ++c) {
        // tables[c] indexes kLevelKeys, so each entry must be below 5.
        const LevelKey& k = kLevelKeys[tables[c]];
        ini.writeString(k.section, k.key, texts[c]);
    }
    return {};
}

std::vector<std::string> forceSources(const RoleIndices& roles, LeistungChoices& c) {
    using namespace limits;
    std::vector<std::string> out;
    // A role index of 0 means the plant has no such role; zul and bio look up role n of kMesZul
    // and kMesZulBio.
    auto zul = [&](int n) { return roles.index(kMesZul, n); };
    auto bio = [&](int n) { return roles.index(kMesZulBio, n); };
    auto pick = [](int a, int b) { return a > 0 ? a : b; };

    // BSB: with neither source, a message and the choice stays. With only zul, or with both at the
    // same index, bsbSource becomes 0 and 1 respectively. With only bio it becomes 1. Two
    // different indices keep the user's choice.
    if (zul(1) == 0 && bio(1) == 0)
        out.push_back("Index für BSB-Zulauf fehlt!");
    else if (bio(1) == 0)
        c.bsbSource = 0;
    else if (zul(1) == 0 || zul(1) == bio(1))
        c.bsbSource = 1;

    // NH4 (role 3) and N-Ges (role 7) each prefer the biology index and fall back to the raw
    // inflow, e.g. bio(3)=0, zul(3)=12 gives nh4=12.
    const int nh4 = pick(bio(3), zul(3)), nges = pick(bio(7), zul(7));
    if (nh4 == 0 && nges == 0)
        out.push_back("Index für N-Ges/NH4-Zulauf fehlt!");
    else if (nges == 0)
        c.nitrogen = 0;
    else if (nh4 == 0)
        c.nitrogen = 1;

    // Phosphorus follows the BSB pattern, except that an identical index does not force pSource.
    if (zul(6) == 0 && bio(6) == 0)
        out.push_back("Index für Pges/Pges-Biol. Zulauf fehlt!");
    else if (bio(6) == 0)
        c.pSource = 0;
    else if (zul(6) == 0)
        c.pSource = 1;

    // Only one message, however many roles share an index between the two kinds.
    for (int n = 1; n <= 7; ++n) {
        if (zul(n) > 0 && zul(n) == bio(n)) {
            out.push_back("Indizes für Zulauf / Ablauf-Vorklärung sind identisch. Keine Vorklärung vorhanden ?");
            break;
        }
    }
    return out;
}

// For a missing file the shipped texts are returned whether or not writing them succeeded; an
// existing but unreadable file gives empty texts.
LeistungTexts readLeistungTexts(const std::string& exportDir) {
    const std::string path = joinPath(exportDir, std::string(kLeistTxtFile));
    if (!fileExists(path)) {
        if (!directoryExists(exportDir)) createDirectory(exportDir);
        std::string error;
        if (writeFileAtomic(path, utf8ToCp1252(defaultLeistungTexts()), &error))
            messageLog().info(std::string(kLeistTxtFile) + " wurde angelegt : " + path);
        else
            messageLog().info(std::string(kLeistTxtFile) + " konnte nicht angelegt werden : " + error);
        return LeistungTexts(std::string(defaultLeistungTexts()));
    }
    const FileContents f = readWholeFile(path);
    if (f.status != FileStatus::Ok) return LeistungTexts();
    return LeistungTexts(cp1252ToUtf8(f.bytes));
}

std::string missingSummaryMessage(int month) {
    return "Der ERWEITERTE Monatsbericht für " + Monatsname(month) + " ist nicht vorhanden !\r\n" +
           "Bitte erstellen Sie einen neuen Monatsbericht.";
}

// An exception from fetchFile is logged and treated like a network error, so any failed transfer
// or unreadable local copy gives nullopt.
std::optional<MonthTextSummary> fetchMonthTextSummary(PlantModel& model, int month, int year) {
    const std::string name = motxtFileName(month, year);
    FetchResult r = FetchResult::NetworkError;
    try {
        r = fetchFile(model.env(), "CX", model.plant(), name, name);
    } catch (const std::exception& e) {
        messageLog().timestamped(e.what());
    }
    if (r != FetchResult::Ok) return std::nullopt;
    const FileContents f = readWholeFile(model.env().path(name));
    if (f.status != FileStatus::Ok) return std::nullopt;
    return parseMonthTextSummary(cp1252ToUtf8(f.bytes));
}

namespace {

// No server, an error reply or a reply not named "RM" all give nullopt; the request date is the
// first of the month.
std::optional<MonthOverviewRecord> fetchMonthRecord(PlantModel& model, int month, int year) {
    if (!model.env().server) return std::nullopt;
    ServerRequest req;
    req.command = "RM";
    req.plant = model.plant();
    req.date = encodeDate(year, month, 1);
    const ServerReply reply = model.env().server->send(req);
    if (reply.error || reply.name != "RM") return std::nullopt;
    return decodeMonthOverviewRecord(reply.payload);
}

// A preset answer from the request wins, so the user is only asked when it is unset.
bool answer(const std::optional<bool>& given, Prompter& prompter, const std::string& question) {
    if (given) return *given;
    return prompter.askYesNo(question);
}

}  // namespace

LeistungRun runLeistungsvergleich(PlantModel& model, const LeistungRequest& req, Prompter& prompter) {
    LeistungRun run;
    // Stores the message, shows it as a warning and returns a copy of the run so far, with ok
    // still false.
    auto fail = [&](const std::string& text) {
        run.failure = text;
        prompter.message(text, MessageKind::Warning);
        return run;
    };
    try {
        run.settings = readLeistungSettings(model.limits());
        run.texts = readLeistungTexts(req.exportDir);
        // An invalid period ends the run before any server request.
        if (const std::string m = checkLeistungPeriod(req.period); !m.empty()) return fail(m);

        LeistungAggregator agg(req.choices);
        for (const auto& [month, year] : periodMonths(req.period)) {
            const auto record = fetchMonthRecord(model, month, year);
            if (!record)
                return fail("Der Monatsbericht für " + Monatsname(month) + " ist nicht vorhanden !\r\n" +
                            "Bitte erstellen Sie zuerst den Monatsbericht.");
            const auto text = fetchMonthTextSummary(model, month, year);
            if (!text) return fail(missingSummaryMessage(month));
            agg.add(month, *record, *text);
        }

        const PlantSettings& s = model.settings();
        // Positions 0, 2, 5 and 6 match the BSB, NH4, P and N-Ges roles 1, 3, 6 and 7 of
        // forceSources; positions 3 and 4 carry 0.
        const std::array<double, 7> permit = {s.limitBSB, s.limitCSB, s.limitNH4, 0, 0, s.limitP, s.limitNges};
        auto report = [&](const std::string& m) { prompter.message(m, MessageKind::Warning); };
        run.result = agg.finish(permit, run.settings.levelTables, report);
        LeistungResult& r = *run.result;
        if (r.noDryDays) prompter.message("Keine Trockenwettertage !", MessageKind::Warning);

        // designOnly skips the record file and both questions but still ends with ok set.
        if (!req.designOnly) {
            const std::string path = joinPath(req.exportDir, std::string(kLeistungFile));
            const std::vector<std::uint8_t> bytes = encodeLeistungRecord(r);
            if (!directoryExists(req.exportDir)) createDirectory(req.exportDir);
            // recordPath is set only when the write succeeds; a failed write is reported but does
            // not fail the run.
            if (writeFileAtomic(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
                run.recordPath = path;
            else
                prompter.message("Gesamt-Leistungsbericht konnte nicht geschrieben werden !", MessageKind::Error);

            // Asked only when BSB comes from the biology inflow; the factor is not applied here,
            // only recorded in bsbConverted.
            if (req.choices.bsbSource == 1 &&
                answer(req.convertBsb, prompter,
                       "Sie benutzen den BSB-Messwert für Zulauf-BIOLOGIE.\r\nSoll der Wert auf den "
                       "Rohabwasser-Zulauf umgerechnet werden (x 1.5) ?"))
                run.bsbConverted = true;
            // Only when the period's last month counts the N compounds.
            const bool nCounted = !req.choices.nSummerOnly || (r.lastMonth >= 5 && r.lastMonth <= 10);
            // For example, with nSummerOnly a period ending in November shows no nitrogen
            // warnings, one ending in July does.
            if (nCounted) {
                if (req.choices.nitrogen == 1 && r.record.perfCounts[2] == 0)
                    prompter.message("Keine N-Total / N-Ges Messungen vorhanden !", MessageKind::Warning);
                if (req.choices.nitrogen == 0 && r.record.perfCounts[5] == 0)
                    prompter.message("Keine NH4-N Messungen vorhanden !", MessageKind::Warning);
            }
            if (req.choices.pSource == 1 &&
                answer(req.convertP, prompter,
                       "Sie benutzen den Pges - Messwert für Zulauf-BIOLOGIE.\r\nSoll der Wert auf den "
                       "Rohabwasser-Zulauf umgerechnet werden (x 1.125) ?"))
                run.pConverted = true;
        }
        // Reached only after every month, the file and the questions; an exception anywhere before
        // leaves ok false.
        run.ok = true;
    } catch (const std::exception& e) {
        messageLog().info("Fehler ! Leistungsvergleich : " + std::string(e.what()));
        run.failure = "Fehler ! Leistungsvergleich";
    }
    return run;
}

}  // namespace orv
