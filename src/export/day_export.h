#pragma once
// Export of day values: the selected parameters of a period into "BDV_EXP.TXT"
// (semicolon text), "BDV_EXP.XLS", "BDV_EXP.XLSX" or "BDV_EXP.CSV" (the lossless
// form the data server imports). The days are read month by month ("RX"), each
// month written and dropped before the next, so memory stays flat.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/model_env.h"
#include "model/monthfile.h"
#include "model/selections.h"

namespace orv {

class Catalogue;
class Prompter;

enum class ExportFormat { Text, Xls, Xlsx, Csv };

// "txt", "xls", "xlsx", "csv"
std::string exportFormatKey(ExportFormat f);
std::optional<ExportFormat> parseExportFormat(std::string_view key);
// "BDV_EXP.TXT", "BDV_EXP.XLS", "BDV_EXP.XLSX", "BDV_EXP.CSV"
std::string exportFileName(ExportFormat f);

struct ExportOptions {
    ExportFormat format = ExportFormat::Text;
    bool names = false;          // "Erste Zeile mit" = "Parameter-Namen" (else the indices)
    bool dateColumn = true;      // "mit Datum in 1.Spalte"
    bool missingAsZero = false;  // "Fehlende Meßwerte ... auf  0.0 setzen"
};

// The option as the dialog sets it for a format: "MS-Excel" checks and locks
// it, "CSV (verlustfrei)" clears and locks it, the others clear and unlock it.
struct MissingOption {
    bool checked;
    bool locked;
};
MissingOption missingOptionFor(ExportFormat f);

// Parameters 1..249 with a catalogue entry whose graph record is selected, in index order.
std::vector<int> exportParameters(const GraphRecords& records, const Catalogue& catalogue);

struct ExportJob {
    std::string plant;               // "@_ANL1"
    double from = 0, to = 0;         // whole days, from <= to
    std::vector<int> parameters;
    std::vector<std::string> names;  // catalogue names as stored, parallel to parameters (for options.names)
    ExportOptions options;
    std::string path;                // the file to write
    // Called after each month with the days written so far; false cancels.
    std::function<bool(int done, int total)> progress;
};

struct ExportOutcome {
    bool written = false;   // the file was written and closed properly
    bool complete = false;  // every day of the period is in it
    int days = 0;           // day lines written
};

// Runs the export and shows its messages through env.prompter.
ExportOutcome exportDayValues(const ModelEnv& env, const ExportJob& job);

// The day records of one month, fetched fresh from the server with "RX" (the
// local month file is deleted first, so no stale copy can stand in for it).
// nullopt on a network failure.
std::optional<RecordFile> fetchMonthFresh(const ModelEnv& env, const std::string& plant, int month, int year);

// "Tagebuch" > "Export (.TXT)" before any dialog: the parameters to export, or
// nullopt after "Sie haben keine Werte ausgewählt (s.Auswahl, Grafik u. Export) !"
// (then showSelectionForExport brings the page "Auswahl" with "Export" to the
// front). Only a selection page in front showing the graph/export selection
// counts: in report mode ("Berichte") the graph selection is invisible, so it
// is treated as none. On success shows the count message.
struct ExportMenuState {
    bool selectionPageInFront = false;
    bool reportMode = false;
};
std::optional<std::vector<int>> exportMenuCheck(Prompter& prompter, const ExportMenuState& state,
                                                const GraphRecords& records, const Catalogue& catalogue,
                                                const std::function<void()>& showSelectionForExport);

// "Tagebuch" > "Import (.TXT)": the client does not import.
void showImportHint(Prompter& prompter);

// The heading of a parameter in the text file: its index, or its name where a
// ";" or '"' is quoted so the columns stay in step with their values.
std::string textHeading(int index, const std::string& name, bool names);

}  // namespace orv
