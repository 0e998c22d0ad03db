// "Alle Monate" without a window: monatsberichte JAHR ...
#include <algorithm>
#include <array>
#include <cstdlib>
#include <ostream>
#include <span>

#include "cli/command_support.h"
#include "cli/context.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/files.h"
#include "core/ini.h"
#include "core/numtext.h"
#include "core/tablefile.h"
#include "core/text.h"
#include "export/grid_export.h"
#include "journal/rights.h"
#include "model/fetch.h"
#include "model/intvars.h"
#include "model/plant_model.h"
#include "monthly/month_run.h"
#include "net/link.h"

namespace orv::cli {
namespace {

constexpr const char* kSynopsis =
    "monatsberichte JAHR [--anlage N] [--speichern --benutzer NAME [--passwort-datei DATEI]] "
    "[--tabelle DATEI] [--csv DATEI] [--xlsx DATEI] [--json]";

struct MonthLine {
    bool read = false, failed = true, stored = false;
};

// The unit with the first "[" and the first "]" as blanks.
std::string yearTableUnit(std::string unit) {
    for (char c : {'[', ']'})
        if (auto p = unit.find(c); p != std::string::npos) unit[p] = ' ';
    return unit;
}

int runMonatsberichte(CliContext& ctx, const std::vector<std::string>& argv) {
    ParsedArgs args = parseArgs(argv, {"--anlage", "--benutzer", "--passwort-datei", "--tabelle", "--csv", "--xlsx"},
                                {"--speichern"});
    expectPositionals(args, 1, kSynopsis);
    const int year = parseIntArg(args.positional[0], "Jahr");
    if (year < 1990 || year > 2050) throw CliError("Jahr außerhalb 1990..2050 : " + args.positional[0]);
    const int plant = plantNumber(args);
    const bool store = args.flag("--speichern");
    if (store && !args.value("--benutzer")) throw CliError("--speichern braucht --benutzer NAME");
    if (store)
        loginWithRight(ctx, *args.value("--benutzer"), readPassword(args.value("--passwort-datei")),
                       kRightMonatsprotokollSpeichern);
    LoadedPlant loaded(ctx, plant);
    PlantModel& model = loaded.model;

    // The year table: heading row, then one row per definition row of the internal variables.
    TextTable table(101, std::vector<std::string>(14));
    for (int m = 1; m <= 12; ++m) table[0][std::size_t(m + 1)] = Monatsname(m);
    // The definitions of the internal variables, fetched as the client does at its start.
    {
        const IniFile server = IniFile::fromText(readWholeFile(model.env().path("SERVER.INI")).bytes);
        model.env().interneVariable = server.readString("Dateien", "InterneVariable", model.env().interneVariable);
        const std::string name = model.env().interneVariable;
        try {
            fetchFile(model.env(), "CX", std::string(kServerScope), name, name);
        } catch (const std::exception&) {  // an old copy that cannot be replaced: keep it
        }
    }
    TextTable defs;
    IntVarTable defTable{};
    const bool haveDefs = fileExists(model.env().path(model.env().interneVariable)) &&
                          loadIntVarDefinitions(model.env(), defs, defTable);
    std::vector<int> rowIndex(101, 0), rowDecimals(101, 0);
    for (int r = 1; r <= 100; ++r) {
        if (haveDefs && std::size_t(r) < defs.size() && defs[std::size_t(r)].size() >= kIntVarColumns) {
            const auto& d = defs[std::size_t(r)];
            rowIndex[std::size_t(r)] = std::atoi(d[kIntVarIndex].c_str());
            rowDecimals[std::size_t(r)] = std::atoi(d[kIntVarDecimals].c_str());
            if (!trim(d[kIntVarName]).empty()) {
                table[std::size_t(r)][0] = trim(d[kIntVarName]);
                table[std::size_t(r)][1] = yearTableUnit(d[kIntVarUnit]);
            }
        }
    }

    std::vector<std::string> protocol;
    std::array<MonthLine, 13> months{};
    for (int m = 1; m <= 12; ++m) {
        MonthRunRequest req;
        req.month = m;
        req.year = year;
        req.mode = EvalMode::BatchAll;
        req.store = store;
        req.settingsReadOnly = !store;
        req.prompter = &ctx.prompter();
        MonthRunOutcome r = runMonthReport(model, req);
        for (auto& l : r.batchLog) protocol.push_back(l);
        if (!r.monthFetched) {
            if (std::find(r.batchLog.begin(), r.batchLog.end(), "Monatsdaten konnten nicht gelesen werden !") ==
                r.batchLog.end())
                protocol.push_back("Monatsdaten konnten nicht gelesen werden !");
            continue;
        }
        months[std::size_t(m)] = {true, r.errorFlag, r.stored};
        if (r.errorFlag) continue;
        const FileContents f = readWholeFile(model.env().path(intVarFileName(model.plant(), m, year)));
        if (f.status != FileStatus::Ok) continue;
        const auto values =
            decodeIntVarFile(std::span(reinterpret_cast<const std::uint8_t*>(f.bytes.data()), f.bytes.size()));
        if (!values) continue;
        if (!haveDefs)  // without the definition file: one row per variable number, as the value file names it
            for (int idx = 1; idx <= kIntVarCount; ++idx) {
                const IntVarRecord& v = (*values)[std::size_t(idx - 1)];
                if (trim(v.name).empty() || !table[std::size_t(idx)][0].empty()) continue;
                table[std::size_t(idx)][0] = trim(v.name);
                table[std::size_t(idx)][1] = yearTableUnit(v.unit);
                rowIndex[std::size_t(idx)] = idx;
                rowDecimals[std::size_t(idx)] = v.decimals;
            }
        for (int row = 1; row <= 100; ++row) {
            const int idx = rowIndex[std::size_t(row)];
            if (table[std::size_t(row)][0].empty() || idx < 1 || idx > kIntVarCount) continue;
            const IntVarRecord& v = (*values)[std::size_t(idx - 1)];
            if (v.value != kMissing)
                table[std::size_t(row)][std::size_t(m + 1)] = trim(formatFixed(v.value, 10, rowDecimals[std::size_t(row)]));
        }
    }
    if (store && model.limitsChanged()) model.saveLimitsToServer();

    bool fileFailed = false;
    if (const auto t = args.value("--tabelle")) {
        TableFileOptions opt;
        opt.firstRow = 0;
        fileFailed |= !saveTable(table, *t, opt, &ctx.prompter());
    }
    if (const auto c = args.value("--csv")) fileFailed |= !writeGridCsv(table, *c);
    if (const auto x = args.value("--xlsx")) fileFailed |= !writeGridSpreadsheet(table, *x, &ctx.prompter());

    std::ostream& out = ctx.out();
    if (ctx.json()) {
        out << "{\"anlage\": " << plant << ", \"jahr\": " << year << ", \"monate\": [";
        for (int m = 1; m <= 12; ++m) {
            const MonthLine& l = months[std::size_t(m)];
            out << (m > 1 ? ", " : "") << "{\"monat\": " << m << ", \"gelesen\": " << (l.read ? "true" : "false")
                << ", \"fehler\": " << (l.failed ? "true" : "false") << ", \"gespeichert\": "
                << (l.stored ? "true" : "false") << ", \"details\": false}";
        }
        out << "], \"tabelle\": [";
        bool first = true;
        for (int r = 1; r <= 100; ++r) {
            const auto& row = table[std::size_t(r)];
            if (row[0].empty()) continue;
            out << (first ? "" : ", ") << "{\"variable\": " << rowIndex[std::size_t(r)]
                << ", \"name\": " << jsonString(row[0]) << ", \"einheit\": " << jsonString(trim(row[1]))
                << ", \"werte\": [";
            for (int m = 1; m <= 12; ++m)
                out << (m > 1 ? ", " : "")
                    << (row[std::size_t(m + 1)].empty() ? std::string("null") : jsonString(row[std::size_t(m + 1)]));
            out << "]}";
            first = false;
        }
        out << "], \"protokoll\": [";
        for (std::size_t i = 0; i < protocol.size(); ++i) out << (i ? ", " : "") << jsonString(protocol[i]);
        out << "]}\n";
    } else {
        for (const auto& l : protocol) out << l << "\n";
    }
    return fileFailed ? 1 : 0;
}

}  // namespace

ORV_CLI_COMMAND({"monatsberichte", kSynopsis,
                 "Erstellt die Monatsberichte aller zwölf Monate eines Jahres wie \"Alle Monate\" (ohne Rückfragen, "
                 "das Protokoll je Monat); --speichern meldet den Benutzer an und speichert jeden ausgewerteten Monat. "
                 "--tabelle schreibt die Jahrestabelle der internen Variablen (TAB-getrennt), --csv und --xlsx "
                 "dieselben Zellen.",
                 &runMonatsberichte});

}  // namespace orv::cli
