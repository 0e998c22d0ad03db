/*
 * Runs the annual evaluation in three stages that share one AnnualRunOutcome and must run in
 * order. prepareAnnualReport fetches the statistics records of the year before and of the year,
 * the year's day records and the twelve month overviews. computePreparedReport loads those records
 * and computes the year into a temporary file. closeAnnualReport stores the year's record on the
 * server when printing and renames the temporary file to the DaBay statistics file.
 * LinkAnnualServer wraps each server exchange, and each stage appends its messages to the
 * outcome's log.
 */
#include "annual/annual_run.h"

#include <filesystem>
#include <fstream>

#include "core/bytes.h"
#include "core/dates.h"
#include "core/files.h"
#include "core/log.h"
#include "model/monthfile.h"
#include "model/plant_model.h"
#include "monthly/month_adapters.h"

namespace orv {

namespace fs = std::filesystem;

namespace {
// "RJ" of the previous year and of the year.
std::vector<ServerRequest> annualStatRequests(const std::string& plant, int year) {
    // Both requests are dated 1 January: index 0 is the year before and index 1 the year itself,
    // which is the order fetchAnnualStats reads the replies in.
    std::vector<ServerRequest> requests(2);
    for (int i = 0; i < 2; ++i) {
        requests[static_cast<std::size_t>(i)].command = "RJ";
        requests[static_cast<std::size_t>(i)].plant = plant;
        requests[static_cast<std::size_t>(i)].date = encodeDate(year - 1 + i, 1, 1);
    }
    return requests;
}

// "RM" of months 1..12.
std::vector<ServerRequest> overviewRequests(const std::string& plant, int year) {
    // Index m−1 holds month m; fetchMonthOverviews maps reply m−1 back to slot m of its 13-slot
    // array.
    std::vector<ServerRequest> requests(12);
    for (int m = 1; m <= 12; ++m) {
        requests[static_cast<std::size_t>(m - 1)].command = "RM";
        requests[static_cast<std::size_t>(m - 1)].plant = plant;
        requests[static_cast<std::size_t>(m - 1)].date = encodeDate(year, m, 1);
    }
    return requests;
}

// Replacing a stored year may ask for a login between the annual records and
// the months: requests sent ahead would only be given up again.
bool loginMayFollow(bool storeRequested, const AnnualOptions& options) {
    return storeRequested && options.updateExisting;
}
}  // namespace

// Queues in one batch, and in the order the preparation will ask for them: the two statistics
// records, then the day-record periods from 31 December back to 1 January (the argument order
// collectYear passes to Lese_Monate), then the twelve month overviews.
void LinkAnnualServer::sendYearAhead(int year) {
    std::vector<ServerRequest> requests = annualStatRequests(model_.plant(), year);
    std::vector<ServerRequest> months =
        model_.monthCache().periodRequests(encodeDate(year, 12, 31), encodeDate(year, 1, 1));
    std::vector<ServerRequest> overviews = overviewRequests(model_.plant(), year);
    requests.insert(requests.end(), std::make_move_iterator(months.begin()), std::make_move_iterator(months.end()));
    requests.insert(requests.end(), std::make_move_iterator(overviews.begin()),
                    std::make_move_iterator(overviews.end()));
    server_.sendAhead(requests);
}

namespace {
// "RJ": the record when the reply kind says the server has one.
AnnualFetch annualFetchOf(ServerReply& reply) {
    // A failed reply that the server marks as skipped counts as no error, only as no record.
    AnnualFetch f;
    f.error = reply.error && !reply.skipped;
    // Any other reply name leaves record empty, meaning the server has none. The payload is moved
    // out, so the reply is spent.
    if (!reply.error && reply.name == "RJ") f.record = std::move(reply.payload);
    return f;
}
}  // namespace

AnnualFetch LinkAnnualServer::fetchAnnualStat(int year) {
    ServerReply reply = server_.send({"RJ", model_.plant(), encodeDate(year, 1, 1), {}, {}});
    return annualFetchOf(reply);
}

std::array<AnnualFetch, 2> LinkAnnualServer::fetchAnnualStats(int year) {
    std::vector<ServerReply> replies = server_.sendAll(annualStatRequests(model_.plant(), year));
    return {annualFetchOf(replies[0]), annualFetchOf(replies[1])};
}

int LinkAnnualServer::collectYear(int year, const std::string& path, PeriodRecords& keep) {
    // Reads the year into path within the model's data range, keeping the records in keep; the
    // preparation treats a negative result as failure.
    return model_.monthCache().Lese_Monate(path, encodeDate(year, 12, 31), encodeDate(year, 1, 1),
                                           model_.dataRange(), &keep);
}

// Afterwards "LEIST_<m>_<y>.zzz" is the stored record or absent.
OverviewFetch LinkAnnualServer::storeMonthOverview(int month, int year, ServerReply& reply) {
    const std::string path = model_.env().path(leistFileName(month, year));
    OverviewFetch f;
    f.error = reply.error && !reply.skipped;
    // Only an "RM" reply carries an overview; an error, a skip or any other reply name falls
    // through to removing the file.
    if (!reply.error && reply.name == "RM") {
        // A cache of the server's record: fetched again if a crash cuts it short.
        const std::string_view bytes(reinterpret_cast<const char*>(reply.payload.data()), reply.payload.size());
        if (writeFileAtomic(path, bytes, nullptr, {.mode = std::nullopt, .durable = false})) {
            f.stored = true;
            // The file now holds the payload, byte for byte: neither is asked of the disk again.
            f.fileBytes = std::move(reply.payload);
            return f;
        }
        // The overview arrived but could not be kept, so it counts as a transfer failure.
        f.error = true;
    }
    // Clearing the path keeps a file from an earlier fetch from being read later as this year's
    // overview, since loadAnnualFiles falls back to the disk when fileBytes is empty.
    removeFile(path);
    return f;
}

OverviewFetch LinkAnnualServer::fetchMonthOverview(int month, int year) {
    ServerReply reply = server_.send({"RM", model_.plant(), encodeDate(year, month, 1), {}, {}});
    return storeMonthOverview(month, year, reply);
}

std::array<OverviewFetch, 13> LinkAnnualServer::fetchMonthOverviews(int year) {
    std::vector<ServerReply> replies = server_.sendAll(overviewRequests(model_.plant(), year));
    // Slot 0 stays default; months 1..12 use their own number as index, as loadAnnualFiles and
    // notStorableReason expect.
    std::array<OverviewFetch, 13> months{};
    for (int m = 1; m <= 12; ++m)
        months[static_cast<std::size_t>(m)] = storeMonthOverview(m, year, replies[static_cast<std::size_t>(m - 1)]);
    return months;
}

bool LinkAnnualServer::storeAnnualStat(int year, const std::vector<std::uint8_t>& record) {
    return server_.send({"WJ", model_.plant(), encodeDate(year, 1, 1), {}, record}).ok();
}

bool LinkAnnualServer::uploadFile(const std::string& name) {
    const FileContents file = readWholeFile(model_.env().path(name));
    // A missing or unreadable file is logged and nothing is sent.
    if (file.status != FileStatus::Ok) {
        messageLog().error("Datei wurde nicht gefunden !");
        return false;
    }
    const std::vector<std::uint8_t> bytes(file.bytes.begin(), file.bytes.end());
    return server_.send({"WX", model_.plant(), model_.env().journalDate(), name, bytes}).ok();
}

AnnualPreparation Jahresbericht_vorbereiten(AnnualServer& server, int year, bool storeRequested,
                                            const AnnualOptions& options, const std::function<bool()>& mayReplace,
                                            const std::string& programDir, EvalIO& io) {
    AnnualPreparation prep;
    // Starts as requested and can only be narrowed below, by an existing record or by an
    // exception.
    prep.storeAllowed = storeRequested;
    try {
        // When replacing may need a login, nothing is sent ahead, and the requests below go one
        // after another.
        if (!loginMayFollow(storeRequested, options)) server.sendYearAhead(year);
        auto [previous, current] = server.fetchAnnualStats(year);
        // A record of the wrong size decodes to nothing, so it is reported just like a missing
        // one.
        if (previous.record) prep.previous = decodeAnnualStatRecord(*previous.record);
        if (prep.previous)
            prep.previousAvailable = true;
        else
            io.box("Vorjahres-Statistik ist noch nicht vorhanden !");

        prep.existing = current.record.has_value();
        // An existing record blocks storing unless updating is enabled and mayReplace agrees; an
        // empty mayReplace counts as a refusal.
        if (prep.existing && storeRequested) {
            prep.storeAllowed = false;
            // mayReplace shows its own refusal: said here too, it came twice.
            if (options.updateExisting) prep.storeAllowed = mayReplace && mayReplace();
        }

        prep.leseMonate = server.collectYear(year, joinPath(programDir, kYearFile), prep.yearRecords);
        if (prep.leseMonate < 0) io.box("Lese_Monate : Fehler = " + std::to_string(prep.leseMonate));

        prep.months = server.fetchMonthOverviews(year);
        for (int m = 1; m <= 12; ++m)
            if (prep.months[static_cast<std::size_t>(m)].error) io.box("Fehler beim Übertragen der Monatsberichte !");
    } catch (const std::exception&) {
        // Any exception ends the preparation: −2 in leseMonate makes computePreparedReport treat
        // the year as aborted, and storing is refused.
        io.logLine("Fehler ! Jahresbericht_vorbereiten");
        prep.leseMonate = -2;
        prep.storeAllowed = false;
    }
    return prep;
}

namespace {
// A month file as the month loop takes it.
void readAnnualMonthFile(const std::string& path, AnnualMonthInput& mi, std::vector<DayRecord>& keep) {
    RecordFile file = readMonthFile(path);
    // keep owns the records and must outlive mi.records, which only views them.
    if (file.status == RecordFileStatus::Ok || file.status == RecordFileStatus::TooManyRecords) {
        keep = std::move(file.records);
        // A file cut at 31 records still holds a 32nd: the walker reports it.
        if (file.status == RecordFileStatus::TooManyRecords) keep.push_back(keep.back());
        mi.records = std::span<const DayRecord>(keep);
    } else if (file.status == RecordFileStatus::BadSize) {
        mi.records = std::span<const DayRecord>();
        mi.trailingBytes = true;
    }
}
}  // namespace

void loadAnnualFiles(const std::string& programDir, const std::string& serverName, const std::string& plant,
                     AnnualInput& in, AnnualFiles& files, PeriodRecords* collected,
                     const std::array<OverviewFetch, 13>* overviews) {
    // Collected records are what Lese_Monate has just written: the year file is
    // their concatenation and each month file one piece of it (a month without
    // a file has none), so neither is read back.
    const bool inMemory = collected && collected->complete;
    // The records are moved out of collected; in.yearDays and every month's span view
    // files.yearDays, so files must outlive in.
    if (inMemory) {
        files.yearDays = std::move(collected->records);
        in.yearDays = std::span<const DayRecord>(files.yearDays);
    } else if (RecordFile year = readDayRecordFile(joinPath(programDir, kYearFile));
               year.status == RecordFileStatus::Ok) {
        files.yearDays = std::move(year.records);
        in.yearDays = std::span<const DayRecord>(files.yearDays);
    }
    in.yearFileName = joinPath(programDir, kYearFile);
    for (int m = 1; m <= 12; ++m) {
        AnnualMonthInput& mi = in.months[static_cast<std::size_t>(m)];
        mi.fileName = monthFileName(serverName, plant, m, in.year);
        if (!inMemory) {
            readAnnualMonthFile(joinPath(programDir, mi.fileName), mi, files.monthDays[static_cast<std::size_t>(m)]);
        } else {
            // Each month is the slice of count records starting at first; a month marked absent
            // keeps no records, and when several entries match, the last one wins.
            for (const PeriodRecords::Month& c : collected->months)
                if (c.month == m && c.year == in.year && c.present)
                    mi.records = std::span<const DayRecord>(files.yearDays).subspan(c.first, c.count);
        }
        // Bytes fetched in this run are decoded from memory without reading the LEIST file; an
        // empty fileBytes, or no overviews passed, falls back to the disk.
        if (const auto* known = overviews ? &(*overviews)[static_cast<std::size_t>(m)].fileBytes : nullptr;
            known && *known) {
            mi.overview = decodeMonthOverviewRecord(**known);
            mi.overviewUnreadable = !mi.overview;
            continue;
        }
        const std::string leist = joinPath(programDir, leistFileName(m, in.year));
        const FileContents f = readWholeFile(leist);
        if (f.status == FileStatus::Ok) {
            mi.overview = decodeMonthOverviewRecord(
                std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(f.bytes.data()), f.bytes.size()));
            mi.overviewUnreadable = !mi.overview;
        } else if (fileExists(leist)) {
            mi.overviewUnreadable = true;
        }
    }
}

std::string notStorableReason(const AnnualOutput& out, const AnnualPreparation& prep, const AnnualOptions& options,
                              int year) {
    // The checks run in this order and the first that applies is the reason; an empty result means
    // the year may be stored.
    if (out.abort || prep.leseMonate < 0) return "die Berechnung wurde abgebrochen.";
    // lastMonth 4 gives "Monat 5 konnte nicht ausgewertet werden.".
    if (out.monthError) return "Monat " + std::to_string(out.lastMonth + 1) + " konnte nicht ausgewertet werden.";
    // Anything short of 31 December counts as incomplete: endDay 15 and endMonth 6 give "das Jahr
    // ist nur bis 15.6.<year> ausgewertet.".
    if (out.lastMonth != 12 || out.endDay != 31)
        return "das Jahr ist nur bis " + std::to_string(out.endDay) + "." + std::to_string(out.endMonth) + "." +
               std::to_string(year) + " ausgewertet.";
    std::string failed, missing;
    for (int m = 1; m <= 12; ++m) {
        const OverviewFetch& f = prep.months[static_cast<std::size_t>(m)];
        // Months 3 and 7 failing give "3,7," with the trailing comma kept in the text; a failed
        // transfer outranks a missing overview.
        if (f.error) failed += std::to_string(m) + ",";
        else if (!f.stored) missing += std::to_string(m) + ",";
    }
    if (!failed.empty()) return "Monatsbericht(e) " + failed + " konnte(n) nicht übertragen werden.";
    // Missing overviews block storing only when ignoreMissing is off, while failed transfers
    // always do.
    if (!missing.empty() && !options.ignoreMissing) return "Monatsbericht(e) " + missing + " fehlt/fehlen.";
    return {};
}

AnnualRunOutcome prepareAnnualReport(PlantModel& model, AnnualServer& server, const AnnualRunRequest& req) {
    AnnualRunOutcome r;
    EvalIO io(req.mode, req.prompter, nullptr, &messageLog());
    auto box = [&](const std::string& t) { io.box(t); };
    auto log = [&](const std::string& t) { io.logLine(t); };
    const std::string& dir = model.env().programDir;
    const int year = req.year;

    // The year's requests go out first, and the settings are read while the
    // server works on them; what reading them has to say is said after the
    // preparation, where it always was.
    if (!loginMayFollow(req.printed, req.options)) server.sendYearAhead(year);
    const CatalogueView view = catalogueView(model.catalogue());
    std::vector<std::pair<bool, std::string>> said;  // (a box?, its text), in order
    // The settings' messages are collected in said and replayed after the preparation in their
    // original order, boxes as boxes and the rest as log lines.
    r.settings = readAnnualSettings(
        model.limits(), model.settings(), model.roles(), view,
        [&](const std::string& t) { said.emplace_back(true, t); },
        [&](const std::string& t) { said.emplace_back(false, t); });
    // storeRequested is req.printed, so only a printed report is ever stored.
    r.prep = Jahresbericht_vorbereiten(server, year, req.printed, req.options, req.mayReplace, dir, io);
    for (const auto& [isBox, text] : said) isBox ? box(text) : log(text);
    r.log = io.batchLog();
    return r;
}

void computePreparedReport(PlantModel& model, const AnnualRunRequest& req, AnnualRunOutcome& r) {
    EvalIO io(req.mode, req.prompter, nullptr, &messageLog());
    const std::string& dir = model.env().programDir;
    const int year = req.year;
    const std::string temp = joinPath(dir, kTempAnnualFile);
    const CatalogueView view = catalogueView(model.catalogue());
    // A fresh output on each call, so running it again on the same outcome carries nothing over
    // from the last result.
    r.out = AnnualOutput{};
    if (r.prep.leseMonate < 0) {
        r.out.abort = true;  // a year without its day records is no year
    } else {
        AnnualInput in;
        in.year = year;
        in.options = req.options;
        in.settings = &r.settings;
        in.catalogue = &view;
        in.rangeKnown = model.dataRange().known;
        in.firstDate = model.dataRange().firstDate;
        in.lastDate = model.dataRange().lastDate;
        AnnualFiles files;
        // The records the preparation collected stay with it: a second build reads them again.
        PeriodRecords collected = r.prep.yearRecords;
        // The overview bytes fetched by the preparation spare the LEIST files from being read
        // again.
        loadAnnualFiles(dir, model.env().serverName(), model.plant(), in, files, &collected, &r.prep.months);
        r.out = Jahr_berechnen(in, io);
    }
    if (!r.out.abort) {
        // A scratch file, renamed at the end: written whole but not flushed to disk
        // (the run makes it again). The months are assembled in one buffer.
        ByteWriter months(r.out.months.size() * kJahrProtoSize);
        // Each month takes kJahrProtoSize bytes (11157), so twelve months make 133884.
        for (const AnnualMonth& m : r.out.months) writeJahrProto(months, m.proto);
        if (!writeFileAtomic(temp, std::string_view(reinterpret_cast<const char*>(months.data().data()), months.size()),
                             nullptr, {.mode = std::nullopt, .durable = false})) {
            io.box("Kann temporäre Jahresdatei nicht erzeugen !");
            // Without the temporary file there is nothing to rename later, so the run counts as
            // aborted.
            r.out.abort = true;
        }
    }
    // Whatever ended the run without a report, it is said here once; the
    // windows and the command line do not say it again.
    if ((r.out.abort || r.out.lastMonth < 1) && !r.out.noReportSaid) {
        io.box("Kein Jahresbericht möglich !");
        r.out.noReportSaid = true;
    }
    const auto said = io.batchLog();
    r.log.insert(r.log.end(), said.begin(), said.end());
}

AnnualRunOutcome computeAnnualReport(PlantModel& model, AnnualServer& server, const AnnualRunRequest& req) {
    AnnualRunOutcome r = prepareAnnualReport(model, server, req);
    computePreparedReport(model, req, r);
    return r;
}

void closeAnnualReport(PlantModel& model, AnnualServer& server, const AnnualRunRequest& req, AnnualRunOutcome& r) {
    EvalIO io(req.mode, req.prompter, nullptr, &messageLog());
    const std::string& dir = model.env().programDir;
    const int year = req.year;
    const std::string temp = joinPath(dir, kTempAnnualFile);
    // Closing: the year's record, then the DaBay statistics file.
    if (req.printed) {
        // Storing is tried only when printing, and only the first obstacle is reported: an
        // unstorable year, then an existing record without permission, then a failed "WJ".
        const std::string why = notStorableReason(r.out, r.prep, req.options, year);
        if (!why.empty()) {
            io.box("Jahresbericht " + std::to_string(year) + " wird nicht gespeichert: " + why);
        } else if (!r.prep.storeAllowed) {
            io.box("Jahresbericht " + std::to_string(year) +
                   " wird nicht gespeichert: er ist schon vorhanden (aktualisieren nur mit ausreichenden Rechten).");
        } else if (!server.storeAnnualStat(year, encodeAnnualStatRecord(r.out.annual))) {
            io.box("Jahresbericht " + std::to_string(year) + " konnte nicht gespeichert werden !");
        } else {
            r.stored = true;
        }
    }
    // The DaBay file is made whenever the run did not abort, printed or not; only then does the
    // temporary file exist.
    if (!r.out.abort) {
        const std::string name = dabayAllStatName(model.plant(), year);
        const std::string target = joinPath(dir, name);
        std::error_code ec;
        // The old target is removed first so the rename does not meet it; a target that is already
        // absent is no error.
        fs::remove(target, ec);
        fs::rename(temp, target, ec);
        // ec holds the rename's outcome alone, since the error_code overloads clear it on success.
        if (ec) {
            io.box("Kann DABAY_ALLSTAT nicht erzeugen !");
        } else {
            r.dabayWritten = true;
            // Uploaded only for a printed report and when the model's daBayAllStat setting is on.
            if (req.printed && model.settings().daBayAllStat) {
                r.uploaded = server.uploadFile(name);
                if (!r.uploaded) io.box("DABAY_ALLSTAT_ konnte nicht zum Server übertragen werden !");
            }
        }
    }
    const auto more = io.batchLog();
    r.log.insert(r.log.end(), more.begin(), more.end());
}

AnnualRunOutcome runAnnualReport(PlantModel& model, AnnualServer& server, const AnnualRunRequest& req) {
    // The full run: the computed outcome is closed at once, storing and writing files as req says.
    AnnualRunOutcome r = computeAnnualReport(model, server, req);
    closeAnnualReport(model, server, req, r);
    return r;
}

}  // namespace orv
