// bemerkungen: the remarks of a year (or one month) as text, JSON or PDF,
// printed by the same routine as the editor's print button.
#include <ostream>
#include <string>
#include <vector>

#include "cli/command_support.h"
#include "cli/context.h"
#include "core/dates.h"
#include "journal/ui/print/remarks_print.h"
#include "journal/remarks.h"
#include "platform/gui_app.h"

namespace orv::cli {
namespace {

constexpr const char* kSynopsis = "bemerkungen JAHR [--anlage N] [--monat M] [--json] [--pdf DATEI]";

int runBemerkungen(CliContext& ctx, const std::vector<std::string>& argv) {
    const ParsedArgs args = parseArgs(argv, {"--anlage", "--monat", "--pdf"});
    expectPositionals(args, 1, kSynopsis);
    const int year = parseIntArg(args.positional[0], "Jahr");
    std::optional<int> month;
    if (const auto m = args.value("--monat")) {
        month = parseIntArg(*m, "Monat");
        if (*month < 1 || *month > 12) throw CliError("Monat außerhalb 1..12 : " + *m);
    }
    const int plant = plantNumber(args);
    // Fonts and PDF need a GUI application; it must exist before the link creates a core one.
    if (args.value("--pdf") && !platform::ensureGuiApplication())
        throw CliError("PDF-Ausgabe ist in diesem Programmzustand nicht möglich !");
    LoadedPlant loaded(ctx, plant);
    PlantModel& model = loaded.model;
    const RemarksOverview o = buildRemarksOverview(model.env(), model.plant(), year, ctx.log(), month);
    // One month prints as its own file shows it; the year as the overview.
    const RtfDocument& doc = month && !o.months.empty() ? o.months.front().original : o.doc;

    if (const auto pdf = args.value("--pdf")) {
        if (auto failure = writeRemarksPdf(doc, remarksFooter(model), *pdf, "Bemerkungen " + std::to_string(year)))
            throw CliError(*failure);
    }
    std::ostream& out = ctx.out();
    if (ctx.json()) {
        out << "{\"anlage\": " << plant << ", \"jahr\": " << year << ", \"monate\": [";
        for (std::size_t i = 0; i < o.months.size(); ++i)
            out << (i ? ", " : "") << "{\"monat\": " << o.months[i].month
                << ", \"text\": " << jsonString(o.months[i].doc.plainText()) << "}";
        out << "], \"nicht_gelesen\": [";
        for (std::size_t i = 0; i < o.unread.size(); ++i) out << (i ? ", " : "") << o.unread[i];
        out << "]}\n";
    } else if (!args.value("--pdf")) {
        if (month && o.months.empty())
            out << "Keine Bemerkungen für " << Monatsname(*month) << " " << year << ".\n";
        else
            out << doc.plainText() << "\n";
    }
    return o.unread.empty() ? 0 : 1;
}

ORV_CLI_COMMAND({"bemerkungen", kSynopsis,
                 "Bemerkungen eines Jahres (Übersicht der Bemerkungen) oder eines Monats als Text, JSON oder PDF "
                 "(A4 hoch, wie der Druck im Bemerkungsfenster).",
                 &runBemerkungen});

}  // namespace
}  // namespace orv::cli
