/*
 * Runs one monthly report against the server and the program directory. MonthRun owns an EvalIO
 * built from the request and is driven as fetch, evaluate, store, then finish. Fetch brings the
 * month file through the month cache and the stored overview records into LEIST_ files. Evaluate
 * builds the evaluation input from the model and those files and runs either the pumping-station
 * statistics or Monat_Auswerten, writing the text summary and the internal variables. Store sends
 * the overview with "WM" and the summary with "WX". runMonthReport runs the steps in a row and
 * skips evaluate and store when fetch fails.
 */
#include "monthly/month_run.h"

#include "core/dates.h"
#include "core/files.h"
#include "core/log.h"
#include "model/fetch.h"
#include "model/intvars.h"
#include "model/monthfile.h"
#include "model/plant_model.h"
#include "monthly/month_adapters.h"
#include "net/frame.h"
#include "net/server_access.h"

namespace orv {

namespace {

constexpr std::string_view kOptionList = "Monat_Opt_1.bdv";

// Any status other than Ok gives nullopt, so a missing file and an unreadable file both count as
// not present.
std::optional<std::vector<std::uint8_t>> readRecordFile(const std::string& path) {
    FileContents f = readWholeFile(path);
    if (f.status != FileStatus::Ok) return std::nullopt;
    return std::vector<std::uint8_t>(f.bytes.begin(), f.bytes.end());
}

// January's previous month is December of the year before.
std::pair<int, int> previousMonthOf(int month, int year) {
    return month == 1 ? std::pair{12, year - 1} : std::pair{month - 1, year};
}

// The value file of the internal variables: the definitions (names, units,
// decimals) with this month's values.
void writeIntVars(PlantModel& model, const IntVarValues& values, int month, int year) {
    writeIntVarValues(model.env(), model.plant(), month, year, monthIntVarTable(model, values));
}

// "RM" into "LEIST_<m>_<y>.zzz"; the old copy goes first, so a month without a
// stored record leaves no file. False when the request or the write failed.
bool fetchMonthOverview(PlantModel& model, int month, int year) {
    const std::string path = model.env().path(leistFileName(month, year));
    removeFile(path);
    ServerRequest req;
    req.command = "RM";
    req.plant = model.plant();
    req.date = encodeDate(year, month, 1);
    const ServerReply reply = model.env().server->send(req);
    if (reply.error) return false;
    // A reply with another name or a payload of the wrong size counts as "nothing stored". It
    // succeeds and leaves no local file.
    if (reply.name != "RM" || reply.payload.size() != kMonthOverviewSize) return true;  // none stored
    const std::string_view bytes(reinterpret_cast<const char*>(reply.payload.data()), reply.payload.size());
    return writeFileAtomic(path, bytes);
}

bool sendToServer(PlantModel& model, std::string command, double date, std::string name,
                  std::vector<std::uint8_t> payload) {
    ServerRequest req;
    req.command = std::move(command);
    req.plant = model.plant();
    req.date = date;
    req.name = std::move(name);
    req.payload = std::move(payload);
    // True only when the reply reports success.
    return model.env().server->send(req).ok();
}

}  // namespace

IntVarTable monthIntVarTable(PlantModel& model, const IntVarValues& values) {
    // Without a definition file, the table keeps its default entries and only the values are set.
    IntVarTable table{};
    TextTable grid;
    if (fileExists(model.env().path(model.env().interneVariable)))
        loadIntVarDefinitions(model.env(), grid, table);
    // Variable v goes to table index v - 1. An unset value leaves that entry as it is.
    for (int v = 1; v <= kIntVarCount; ++v)
        if (values[static_cast<std::size_t>(v)]) table[static_cast<std::size_t>(v - 1)].value = *values[static_cast<std::size_t>(v)];
    // Set whenever a plant is loaded.
    table[89].value = model.settings().einwohner;
    table[90].value = model.settings().nachtzufluss;
    return table;
}

bool fetchMonthOptionList(PlantModel& model) {
    try {
        // Only a network error or an exception counts as failure. Any other fetch result,
        // including no file, returns true.
        return fetchFile(model.env(), "CX", model.plant(), kOptionList, kOptionList) != FetchResult::NetworkError;
    } catch (const std::exception&) {
        return false;
    }
}

bool uploadProgramFile(PlantModel& model, const std::string& name) {
    FileContents f = readWholeFile(model.env().path(name));
    // An unreadable file returns false without sending a request.
    if (f.status != FileStatus::Ok) return false;
    return sendToServer(model, "WX", model.env().journalDate(), name,
                        std::vector<std::uint8_t>(f.bytes.begin(), f.bytes.end()));
}


// recordStore owns the records that in.records points into, so it must outlive every use of the
// returned input.
MonthEvalInput monthInputFromModel(PlantModel& model, const CatalogueView& view,
                                   std::vector<DayRecord>& recordStore, int month, int year) {
    MonthEvalInput in;
    in.year = year;
    in.month = month;
    in.options = runOptionsFromSettings(model.limits(), model.roles(), month, year);
    in.settings = monthSettings(model.limits(), model.settings());
    in.roles = monthRoles(model.roles());
    in.catalogue = &view;
    in.monthFileName = monthFileName(model.env().serverName(), model.plant(), month, year);
    RecordFile file = readMonthFile(model.env().path(in.monthFileName));
    // With too many records, the records that were read are still evaluated. With a bad size, an
    // empty span plus the trailing flag is passed. Any other status leaves records as nullopt,
    // meaning the month file is absent.
    if (file.status == RecordFileStatus::Ok || file.status == RecordFileStatus::TooManyRecords) {
        recordStore = std::move(file.records);
        in.records = std::span<const DayRecord>(recordStore);
    } else if (file.status == RecordFileStatus::BadSize) {
        in.records = std::span<const DayRecord>();
        in.trailingBytes = true;
    }
    const auto [pm, py] = previousMonthOf(month, year);
    in.previousRecordName = leistFileName(pm, py);
    in.storedRecordName = leistFileName(month, year);
    in.previousRecord = readRecordFile(model.env().path(in.previousRecordName));
    in.storedRecord = readRecordFile(model.env().path(in.storedRecordName));
    return in;
}

MonthRun::MonthRun(PlantModel& model, const MonthRunRequest& req)
    : model_(model), req_(req),
      io_(std::make_unique<EvalIO>(req.mode, req.prompter, req.dialog, &messageLog())) {
    io_->setBatchListener(req_.onBatchLine);
}

MonthRun::~MonthRun() = default;

bool MonthRun::fetch() {
    EvalIO& io = *io_;
    if (io.batch()) io.batchLine("********* Monat " + std::to_string(req_.month) + "/" + std::to_string(req_.year));
    // A nonzero result from the cache stops the run. monthFetched stays false, so evaluate does
    // nothing.
    if (model_.monthCache().Hole_Monatsdatei(req_.month, req_.year) != 0) {
        io.box("Monatsdaten konnten nicht gelesen werden !");
        return false;
    }
    result_.monthFetched = true;
    // The option list's result is ignored, and the run goes on without it.
    fetchMonthOptionList(model_);
    const auto [pm, py] = previousMonthOf(req_.month, req_.year);
    // Fetches both the previous month and this month. A failure of either gives a message but does
    // not stop the run.
    for (auto [m, y] : {std::pair{pm, py}, std::pair{req_.month, req_.year}})
        if (!fetchMonthOverview(model_, m, y)) io.box("Fehler beim Übertragen der Monatsberichte !");
    return true;
}

void MonthRun::evaluate() {
    if (!result_.monthFetched) return;
    EvalIO& io = *io_;
    // The view and the record store are locals because the input points into them for the call
    // below.
    const CatalogueView view = catalogueView(model_.catalogue());
    std::vector<DayRecord> records;
    MonthEvalInput in = monthInputFromModel(model_, view, records, req_.month, req_.year);
    // The request's choices override the options read from the settings.
    in.options.showStoredOverview = req_.showStoredOverview;
    in.options.storeReports = req_.store;
    in.options.estimateMissingDryDays = req_.estimateMissingDryDays;

    // For a pumping station, result_.month stays empty, so store does nothing.
    if (model_.settings().pumpstation) {
        result_.pumpingStation = true;
        PumpEvalInput pin{in.year, in.month, 0, &view, in.records, in.trailingBytes, in.monthFileName};
        result_.pump = Pumpe_Auswerten(pin, io);
        result_.errorFlag = result_.pump->errorFlag;
        return;  // a pumping station stores nothing
    }

    result_.month = Monat_Auswerten(in, io);
    const MonthEvalOutput& out = *result_.month;
    result_.errorFlag = out.errorFlag;
    // The text summary is written only for a fresh evaluation, but the internal variables are
    // written in both cases.
    if (out.resultsFilled) {
        const std::string& dir = model_.env().programDir;
        if (!out.fromStored &&
            !writeFileAtomic(joinPath(dir, motxtFileName(req_.month, req_.year)), out.motxt))
            io.logLine(motxtFileName(req_.month, req_.year) + " konnte nicht geschrieben werden !");
        writeIntVars(model_, out.intVars, req_.month, req_.year);
    }
    if (out.estimateWriteBack && !req_.settingsReadOnly)
        model_.limits().writeString("Monatsbericht", "Geschätzte_Werte_1_3", *out.estimateWriteBack);
}

void MonthRun::store() {
    if (!result_.month) return;
    EvalIO& io = *io_;
    const MonthEvalOutput& out = *result_.month;
    // req_.store may have been changed by allowStore after the evaluation. "WX" is sent only after
    // "WM" succeeds, and stored is set only when both succeed.
    if (req_.store && out.storable && !out.errorFlag) {
        if (!sendToServer(model_, "WM", encodeDate(req_.year, req_.month, 1), {},
                          encodeMonthOverviewRecord(out.record))) {
            io.box("Monatsbericht " + std::to_string(req_.month) + "/" + std::to_string(req_.year) +
                   " konnte nicht gespeichert werden !");
        } else if (!uploadProgramFile(model_, motxtFileName(req_.month, req_.year))) {
            io.box(motxtFileName(req_.month, req_.year) + " konnte nicht gespeichert werden !");
        } else {
            result_.stored = true;
        }
    }
}

MonthRunOutcome MonthRun::finish() {
    // The batch log is copied before the outcome is moved out.
    result_.batchLog = io_->batchLog();
    return std::move(result_);
}

MonthRunOutcome runMonthReport(PlantModel& model, const MonthRunRequest& req) {
    MonthRun run(model, req);
    // finish runs even when fetch fails, so the batch log and the flags are still returned.
    if (run.fetch()) {
        run.evaluate();
        run.store();
    }
    return run.finish();
}

}  // namespace orv
