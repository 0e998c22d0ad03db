#pragma once
// The run of one annual report: Jahresbericht_vorbereiten (previous and this
// year's record, the year file, the twelve monthly records), the annual
// setup, Jahr_berechnen, "_TEMP1.BDV", and the closing (store with "WJ",
// DaBay statistics file, "WX").
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "annual/jahr_berechnen.h"
#include "model/month_cache.h"
#include "net/server_access.h"

namespace orv {

class PlantModel;

struct AnnualFetch {
    bool error = false;                              // the command's error flag
    std::optional<std::vector<std::uint8_t>> record;  // the reply was "RJ"
};

struct OverviewFetch {
    bool error = false;   // the command's error flag, or the file could not be written
    bool stored = false;  // the reply was "RM" (now in "LEIST_<m>_<y>.zzz")
    // The bytes "LEIST_<m>_<y>.zzz" now holds, when the fetch has just written
    // them (the run then takes them instead of reading the file back); empty
    // when unknown.
    std::optional<std::vector<std::uint8_t>> fileBytes;
};

// What an annual run needs from the data server.
class AnnualServer {
public:
    virtual ~AnnualServer() = default;
    // The run is about to ask for the year's records and files (the calls
    // below, in their order): the link sends them ahead, so the server works
    // on them while the run does its own work. A second call before they are
    // asked for changes nothing.
    virtual void sendYearAhead(int /*year*/) {}
    // "RJ" for 1 January of the year.
    virtual AnnualFetch fetchAnnualStat(int year) = 0;
    // The previous year's and this year's; the link asks for both at once.
    virtual std::array<AnnualFetch, 2> fetchAnnualStats(int year) {
        return {fetchAnnualStat(year - 1), fetchAnnualStat(year)};
    }
    // Lese_Monate of January..December into the path; its result (negative: failed).
    // An implementation may hand the records written back in `keep` (left
    // incomplete, the run reads the year file and the month files instead).
    virtual int collectYear(int year, const std::string& path, PeriodRecords& keep) = 0;
    // "RM" into "LEIST_<m>_<y>.zzz" (the local copy is deleted first).
    virtual OverviewFetch fetchMonthOverview(int month, int year) = 0;
    // The same for months 1..12 (index 0 unused); the link asks for all at once.
    virtual std::array<OverviewFetch, 13> fetchMonthOverviews(int year) {
        std::array<OverviewFetch, 13> months{};
        for (int m = 1; m <= 12; ++m) months[static_cast<std::size_t>(m)] = fetchMonthOverview(m, year);
        return months;
    }
    // "WJ" with the record for 1 January of the year.
    virtual bool storeAnnualStat(int year, const std::vector<std::uint8_t>& record) = 0;
    // "WX" of a file of the program directory.
    virtual bool uploadFile(const std::string& name) = 0;
};

// The annual run's requests through the server access (sent ahead, several at once).
class LinkAnnualServer : public AnnualServer {
public:
    LinkAnnualServer(ServerAccess& server, PlantModel& model) : server_(server), model_(model) {}
    void sendYearAhead(int year) override;
    AnnualFetch fetchAnnualStat(int year) override;
    std::array<AnnualFetch, 2> fetchAnnualStats(int year) override;
    int collectYear(int year, const std::string& path, PeriodRecords& keep) override;
    OverviewFetch fetchMonthOverview(int month, int year) override;
    std::array<OverviewFetch, 13> fetchMonthOverviews(int year) override;
    bool storeAnnualStat(int year, const std::vector<std::uint8_t>& record) override;
    bool uploadFile(const std::string& name) override;

private:
    OverviewFetch storeMonthOverview(int month, int year, ServerReply& reply);
    ServerAccess& server_;
    PlantModel& model_;
};

struct AnnualPreparation {
    bool previousAvailable = false;
    std::optional<AnnualStatRecord> previous;
    bool existing = false;      // the server has a record for the year
    bool storeAllowed = false;
    int leseMonate = 0;         // result of Lese_Monate
    PeriodRecords yearRecords;  // what it wrote to "JAHRDAT.ZZZ", when handed back (complete)
    std::array<OverviewFetch, 13> months{};  // 1..12
};

// storeRequested: the printed report. mayReplace is asked (login, rights
// entry "Jahresbericht speichern") only when the year is stored already and
// option update-existing is set; it shows its own refusal.
AnnualPreparation Jahresbericht_vorbereiten(AnnualServer& server, int year, bool storeRequested,
                                            const AnnualOptions& options, const std::function<bool()>& mayReplace,
                                            const std::string& programDir, EvalIO& io);

// Owns the records the computation's input points into.
struct AnnualFiles {
    std::vector<DayRecord> yearDays;
    std::array<std::vector<DayRecord>, 13> monthDays;
};

// Reads "JAHRDAT.ZZZ", the month files and the "LEIST_" files of the program
// directory. Complete `collected` records stand for the year file and the month
// files: they are what Lese_Monate just wrote there (moved into `files`). A
// month of `overviews` with its fileBytes stands for its "LEIST_" file.
void loadAnnualFiles(const std::string& programDir, const std::string& serverName, const std::string& plant,
                     AnnualInput& in, AnnualFiles& files, PeriodRecords* collected = nullptr,
                     const std::array<OverviewFetch, 13>* overviews = nullptr);

struct AnnualRunRequest {
    int year = 0;
    AnnualOptions options;
    bool printed = false;  // the printed report: stores the year; otherwise the tabular one
    std::function<bool()> mayReplace;
    EvalMode mode = EvalMode::BatchSingle;
    Prompter* prompter = nullptr;
};

struct AnnualRunOutcome {
    AnnualPreparation prep;
    AnnualSettings settings;
    AnnualOutput out;
    bool stored = false;        // "WJ" succeeded
    bool dabayWritten = false;  // "_TEMP1.BDV" became the DaBay statistics file
    bool uploaded = false;      // "WX" of the DaBay statistics file succeeded
    std::vector<std::string> log;  // messages and log lines of a batch run
};

// Why a finished run may not be stored ("" when it may): only a year
// evaluated to 31 December without abort, month error or missing monthly report.
std::string notStorableReason(const AnnualOutput& out, const AnnualPreparation& prep, const AnnualOptions& options,
                              int year);

AnnualRunOutcome runAnnualReport(PlantModel& model, AnnualServer& server, const AnnualRunRequest& req);
// The halves a window uses: prepare and compute when it opens, the closing
// (store with "WJ", the DaBay statistics file) after it has closed.
AnnualRunOutcome computeAnnualReport(PlantModel& model, AnnualServer& server, const AnnualRunRequest& req);
// computeAnnualReport in its two steps. The preparation asks the server (the
// year's records, the year file, the monthly records) and says what it found;
// the computation works on what it left and may run again on the same
// preparation (each "Bericht erstellen" of the tabular window) without asking
// or announcing any of it once more.
AnnualRunOutcome prepareAnnualReport(PlantModel& model, AnnualServer& server, const AnnualRunRequest& req);
void computePreparedReport(PlantModel& model, const AnnualRunRequest& req, AnnualRunOutcome& r);
void closeAnnualReport(PlantModel& model, AnnualServer& server, const AnnualRunRequest& req, AnnualRunOutcome& run);

}  // namespace orv
