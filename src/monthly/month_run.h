#pragma once
// The run of one monthly report: fetch the month file, the additional
// parameter list and the stored records of the previous and this month,
// evaluate (or, for a pumping station, the plain statistics), leave the result
// files in the program directory, and store on the server ("WM", then "WX").
// The server is the model's ServerAccess: "RX" through the month cache, "CX" of
// the option list, "RM" of the previous and this month into "LEIST_<m>_<y>.zzz".
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/intvar_record.h"
#include "monthly/eval_io.h"
#include "monthly/month_eval.h"
#include "monthly/pump.h"

namespace orv {

class PlantModel;

struct MonthRunRequest {
    int month = 0;
    int year = 0;
    EvalMode mode = EvalMode::BatchAll;
    bool store = false;               // the save flag (rights already checked)
    // A run that only looks: the plant settings stay untouched (no estimate written back).
    bool settingsReadOnly = false;
    bool showStoredOverview = false;
    bool estimateMissingDryDays = false;  // "Fehlende TW-Tage schätzen"
    Prompter* prompter = nullptr;
    TFo_Fremd* dialog = nullptr;
    // Each batch log line as it is written (the batch window shows it at once).
    std::function<void(const std::string&)> onBatchLine;
};

struct MonthRunOutcome {
    bool monthFetched = false;
    bool pumpingStation = false;
    std::optional<MonthEvalOutput> month;  // a treatment plant's evaluation
    std::optional<PumpEvalOutput> pump;    // a pumping station's statistics
    bool errorFlag = true;                 // no usable evaluation
    bool stored = false;                   // "WM" and "WX" both succeeded
    std::vector<std::string> batchLog;
};

// One month run in its three steps, as the report window needs them: fetch
// before the window is shown, evaluate inside it (its questions are modal),
// store on the server after it has closed.
class MonthRun {
public:
    // Talks to the server through the model's server access.
    MonthRun(PlantModel& model, const MonthRunRequest& req);
    ~MonthRun();
    MonthRun(const MonthRun&) = delete;
    MonthRun& operator=(const MonthRun&) = delete;

    // The month file, the additional parameter list and the stored records; false
    // when the month file could not be fetched (message given).
    bool fetch();
    // The evaluation (or a pumping station's statistics) and the local result files.
    void evaluate();
    // "WM" then "WX" when the save flag is on and the evaluation may be stored.
    void store();
    // The save flag after the evaluation (the batch window asks only then).
    void allowStore(bool on) { req_.store = on; }
    const MonthRunOutcome& outcome() const { return result_; }
    const MonthRunRequest& request() const { return req_; }
    // The outcome with the batch log; the run is spent afterwards.
    MonthRunOutcome finish();

private:
    PlantModel& model_;
    MonthRunRequest req_;
    std::unique_ptr<EvalIO> io_;
    MonthRunOutcome result_;
};

// The internal variables of a month as its value file holds them: the local
// definitions (names, units, decimals) with the month's values, and the two the
// plant settings give (90 inhabitants, 91 night inflow).
IntVarTable monthIntVarTable(PlantModel& model, const IntVarValues& values);

// Fetches "Monat_Opt_1.bdv" ("CX") for the model's plant; false on a network error.
bool fetchMonthOptionList(PlantModel& model);
// "WX" of a file of the program directory for the model's plant.
bool uploadProgramFile(PlantModel& model, const std::string& name);

// One month for the model's current plant: the three steps in a row.
MonthRunOutcome runMonthReport(PlantModel& model, const MonthRunRequest& req);

// The evaluation's input from the model and the files of the program directory
// (month file, "LEIST_" of the previous and of this month).
MonthEvalInput monthInputFromModel(PlantModel& model, const CatalogueView& view,
                                   std::vector<DayRecord>& recordStore, int month, int year);

}  // namespace orv
