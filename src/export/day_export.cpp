/*
 * Exports the day values of selected parameters over a period and supplies the menu, format and
 * server helpers around it. exportDayValues checks the period, makes a Sink for the format and
 * writes the heading. It then fetches each month fresh from the server, indexes its records by
 * date and hands each day to the sink. TextSink writes a staged file that close() puts in place,
 * CsvSink reuses it with its own lines, and XlsSink and XlsxSink drive the spreadsheet writers
 * with row 0 as heading. The first missing day or failed write stops the export, yet the sink is
 * still closed.
 */
#include "export/day_export.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>

#include "core/dates.h"
#include "core/files.h"
#include "core/log.h"
#include "core/numtext.h"
#include "core/prompter.h"
#include "core/text.h"
#include "export/grid_export.h"
#include "export/xls_writer.h"
#include "export/xlsx_writer.h"
#include "model/catalogue.h"
#include "net/server_access.h"

namespace orv {

std::string exportFormatKey(ExportFormat f) {
    switch (f) {
        case ExportFormat::Text: return "txt";
        case ExportFormat::Xls: return "xls";
        case ExportFormat::Xlsx: return "xlsx";
        case ExportFormat::Csv: return "csv";
    }
    return "txt";
}

std::optional<ExportFormat> parseExportFormat(std::string_view key) {
    // foldCase gives the upper-case form compared below, so "csv" and "CSV" both match; anything
    // else is nullopt.
    const std::string k = foldCase(key);
    if (k == "TXT") return ExportFormat::Text;
    if (k == "XLS") return ExportFormat::Xls;
    if (k == "XLSX") return ExportFormat::Xlsx;
    if (k == "CSV") return ExportFormat::Csv;
    return std::nullopt;
}

std::string exportFileName(ExportFormat f) { return "BDV_EXP." + foldCase(exportFormatKey(f)); }

// XLS cells get 0.0 for a missing value in any case (see XlsSink and the forcing in
// exportDayValues), so the option shows checked; CSV always writes an empty field, so it shows
// cleared; both are locked.
MissingOption missingOptionFor(ExportFormat f) {
    switch (f) {
        case ExportFormat::Xls: return {true, true};
        case ExportFormat::Csv: return {false, true};
        default: return {false, false};
    }
}

std::vector<int> exportParameters(const GraphRecords& records, const Catalogue& catalogue) {
    std::vector<int> out;
    // Index 0 of records is skipped, and a selected record without a catalogue entry is left out.
    for (int i = 1; i <= kMaxJournalIndex; ++i)
        if (records[static_cast<std::size_t>(i)].selected() && catalogue.exists(i)) out.push_back(i);
    return out;
}

std::optional<std::vector<int>> exportMenuCheck(Prompter& prompter, const ExportMenuState& state,
                                                const GraphRecords& records, const Catalogue& catalogue,
                                                const std::function<void()>& showSelectionForExport) {
    std::vector<int> params;
    // Outside the selection page, or in report mode, params stays empty and the warning path below
    // runs.
    if (state.selectionPageInFront && !state.reportMode) params = exportParameters(records, catalogue);
    if (params.empty()) {
        prompter.message("Sie haben keine Werte ausgewählt (s.Auswahl, Grafik u. Export) !", MessageKind::Warning);
        if (showSelectionForExport) showSelectionForExport();
        return std::nullopt;
    }
    prompter.message(std::to_string(params.size()) + " Werte werden exportiert.\r\nWählen Sie im nächsten Dialog den "
                     "Zeitraum.",
                     MessageKind::Information);
    return params;
}

void showImportHint(Prompter& prompter) {
    prompter.message("Der Import wird mit dem ORVENTIX-Datenserver vorgenommen !\r\nAufruf: orventix-server import "
                     "DIR ANLAGE DATEI.csv",
                     MessageKind::Information);
}

std::string textHeading(int index, const std::string& name, bool names) {
    return names ? csvField(name) : std::to_string(index);
}

std::optional<RecordFile> fetchMonthFresh(const ModelEnv& env, const std::string& plant, int month, int year) {
    const std::string name = monthFileName(env.serverName(), plant, month, year);
    const std::string local = env.path(name);
    // The local copy goes first, so the file read below can only come from this request; if it
    // cannot be removed the month counts as failed.
    if (fileExists(local) && !removeFile(local)) return std::nullopt;
    ServerRequest req;
    req.command = "RX";
    req.plant = plant;
    req.date = encodeDate(year, month, 1);
    req.name = name;
    const ServerReply reply = env.server->send(req);
    // An error whose status is "NO" still goes on to read the file; any other error gives nullopt.
    if (reply.error && reply.status != "NO") return std::nullopt;
    return readMonthFile(local);
}

namespace {

std::string dayText(const CivilDate& d) {
    return std::to_string(d.day) + "." + std::to_string(d.month) + "." + std::to_string(d.year);
}

// One writer per format; each call false on a write failure.
class Sink {
public:
    virtual ~Sink() = default;
    virtual bool open(const std::string& path) = 0;
    virtual bool heading(const ExportJob& job) = 0;
    virtual bool day(const std::string& date, double serial, const DayRecord& rec, const ExportJob& job) = 0;
    // Closes the file properly, also after a failure; true when all was written.
    virtual bool close() = 0;
};

class TextSink : public Sink {
public:
    // Written beside the target and put in place by close(): a crash or a full
    // disk leaves the old file.
    bool open(const std::string& path) override {
        // If no staged file can be created nothing is opened; if the stream cannot open, the
        // staged file is removed again.
        const auto staged = createStagedFile(path);
        if (!staged) return false;
        path_ = path;
        staged_ = *staged;
        out_.open(staged_, std::ios::binary | std::ios::trunc);
        if (!out_.is_open()) removeFile(staged_);
        return out_.is_open();
    }
    ~TextSink() override {
        // Still open means close() never ran, so the staged file is dropped and the target stays
        // as it was.
        if (out_.is_open()) {
            out_.close();
            removeFile(staged_);
        }
    }
    bool heading(const ExportJob& job) override {
        // With dateColumn the line starts with "Datum;"; with names on, a parameter beyond
        // job.names gets an empty heading field.
        std::string line = job.options.dateColumn ? "Datum;" : "";
        for (std::size_t k = 0; k < job.parameters.size(); ++k) {
            if (k) line += ';';
            line += textHeading(job.parameters[k], k < job.names.size() ? job.names[k] : std::string(),
                                job.options.names);
        }
        return put(line);
    }
    bool day(const std::string& date, double, const DayRecord& rec, const ExportJob& job) override {
        // Built once per process; a missing value is written as the fixed form of the missing
        // value or, with missingAsZero, of 0, in the same format as real values.
        static const std::string missingText = formatFixed(kMissing, 10, 2), zeroText = formatFixed(0, 10, 2);
        std::string line = job.options.dateColumn ? date + ";" : "";
        for (std::size_t k = 0; k < job.parameters.size(); ++k) {
            if (k) line += ';';
            const double v = rec[job.parameters[k]];
            if (isMissing(v))
                line += job.options.missingAsZero ? zeroText : missingText;
            else
                line += formatFixed(v, 10, 2);
        }
        return put(line);
    }
    bool close() override {
        // A sink that never opened reports failure; after a stream error the staged file is
        // removed and the old target kept, otherwise commitStagedFile puts it in place.
        if (!out_.is_open()) return false;
        out_.close();
        if (out_.fail()) {
            removeFile(staged_);
            return false;
        }
        return commitStagedFile(staged_, path_);
    }

protected:
    bool put(const std::string& utf8) {
        // Value lines are plain ASCII, already Windows-1252.
        const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char ch) { return (ch & 0x80) == 0; });
        const std::string bytes = ascii ? utf8 : utf8ToCp1252(utf8);
        // Every line ends in CR LF; the stream state after both writes is returned, and since a
        // failure bit stays set, a failure on any earlier line also shows here.
        out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out_.write(kCrLf.data(), static_cast<std::streamsize>(kCrLf.size()));
        return static_cast<bool>(out_);
    }
    std::ofstream out_;
    std::string path_, staged_;
};

// The lossless form: always "Datum" and the indices, shortest exact values,
// an empty field for a missing value.
class CsvSink : public TextSink {
public:
    // Ignores names and dateColumn: the heading is always "Datum" and the indices, e.g.
    // "Datum;3;17".
    bool heading(const ExportJob& job) override {
        std::string line = "Datum";
        for (int p : job.parameters) line += ";" + std::to_string(p);
        return put(line);
    }
    bool day(const std::string& date, double, const DayRecord& rec, const ExportJob& job) override {
        std::string line = date;
        for (int p : job.parameters) {
            line += ';';
            // A missing value leaves the field empty whatever missingAsZero says.
            if (!isMissing(rec[p])) line += formatExact(rec[p]);
        }
        return put(line);
    }
};

class XlsSink : public Sink {
public:
    bool open(const std::string& path) override { return w_.begin(path); }
    bool heading(const ExportJob& job) override {
        // Parameters always start at column 1, so without dateColumn column 0 stays empty.
        if (job.options.dateColumn) w_.text(0, 0, "Datum");
        for (std::size_t k = 0; k < job.parameters.size(); ++k)
            w_.text(0, static_cast<int>(k + 1),
                    job.options.names && k < job.names.size() ? job.names[k] : std::to_string(job.parameters[k]));
        return w_.ok();
    }
    bool day(const std::string& date, double, const DayRecord& rec, const ExportJob& job) override {
        // Incremented first, so the first day lands in row 1 under the heading row 0.
        ++row_;
        if (job.options.dateColumn) w_.text(row_, 0, date);
        for (std::size_t k = 0; k < job.parameters.size(); ++k) {
            const double v = rec[job.parameters[k]];
            w_.number(row_, static_cast<int>(k + 1), isMissing(v) ? 0.0 : v);  // always 0 for a missing value
        }
        return w_.ok();
    }
    bool close() override { return w_.end(); }

private:
    XlsWriter w_;
    int row_ = 0;
};

class XlsxSink : public Sink {
public:
    bool open(const std::string& path) override { return w_.begin(path); }
    bool heading(const ExportJob& job) override {
        if (job.options.dateColumn) w_.text(0, 0, "Datum");
        for (std::size_t k = 0; k < job.parameters.size(); ++k)
            w_.text(0, static_cast<int>(k + 1),
                    job.options.names && k < job.names.size() ? trim(job.names[k]) : std::to_string(job.parameters[k]));
        return w_.ok();
    }
    bool day(const std::string&, double serial, const DayRecord& rec, const ExportJob& job) override {
        ++row_;
        // The date goes in as its serial number through w_.date, not as the dotted text.
        if (job.options.dateColumn) w_.date(row_, 0, serial);
        for (std::size_t k = 0; k < job.parameters.size(); ++k) {
            const double v = rec[job.parameters[k]];
            // A missing value leaves the cell empty unless missingAsZero asks for 0.0.
            if (!isMissing(v))
                w_.number(row_, static_cast<int>(k + 1), v);
            else if (job.options.missingAsZero)
                w_.number(row_, static_cast<int>(k + 1), 0.0);
        }
        return w_.ok();
    }
    bool close() override { return w_.end(); }

private:
    XlsxWriter w_;
    int row_ = 0;
};

std::unique_ptr<Sink> makeSink(ExportFormat f) {
    switch (f) {
        case ExportFormat::Xls: return std::make_unique<XlsSink>();
        case ExportFormat::Xlsx: return std::make_unique<XlsxSink>();
        case ExportFormat::Csv: return std::make_unique<CsvSink>();
        case ExportFormat::Text: break;
    }
    return std::make_unique<TextSink>();
}

bool isSpreadsheet(ExportFormat f) { return f == ExportFormat::Xls || f == ExportFormat::Xlsx; }

}  // namespace

ExportOutcome exportDayValues(const ModelEnv& env, const ExportJob& job) {
    ExportOutcome outcome;
    Prompter& prompter = *env.prompter;
    const bool sheet = isSpreadsheet(job.options.format);
    const std::string headingFailure =
        std::string(sheet ? "Fehler beim Schreiben der MS-Excel Datei !" : "Fehler beim Exportieren der Namen !") +
        "\r\nSelektieren Sie weniger Werte und \r\nversuchen Sie es nochmals.";
    const std::string valueFailure = sheet ? "Fehler beim Schreiben der Daten (.XLS)!" : "Fehler beim Exportieren der Daten !";

    ExportJob effective = job;
    // Only the copy passed to the sinks changes; XLS then writes 0.0 for every missing value,
    // matching missingOptionFor.
    if (job.options.format == ExportFormat::Xls) effective.options.missingAsZero = true;

    // Compared in whole days: from 45000.7 and to 45000.2 both floor to 45000 and pass.
    if (std::floor(job.to) < std::floor(job.from)) {
        prompter.message("Datumsauswahl ist nicht korrekt !", MessageKind::Warning);
        return outcome;
    }
    std::unique_ptr<Sink> sink = makeSink(job.options.format);
    try {
        const std::string dir = directoryOf(job.path);
        // If the directory cannot be made, the open below fails and the heading message is shown.
        if (!dir.empty() && !directoryExists(dir)) createDirectory(dir);
        // close() still runs on this path, so a writer that did begin is ended and a staged file
        // is removed.
        if (!sink->open(job.path) || !sink->heading(effective)) {
            sink->close();
            prompter.message(headingFailure, MessageKind::Error);
            return outcome;
        }
        const double from = std::floor(job.from), to = std::floor(job.to);
        // Both ends count: from 45000 to 45002 gives total 3.
        const int total = static_cast<int>(to - from) + 1;
        std::string stop;  // the message that ends the export early
        bool cancelled = false;
        double day = from;
        while (day <= to && stop.empty() && !cancelled) {
            const CivilDate d = decodeDate(day);
            // The last day served by this month's data: the month's end, or `to` if earlier; from
            // 30 January to 2 February the first pass covers 30 and 31 January, the next starts on
            // 1 February.
            const double monthEnd = std::min(to, encodeDate(d.year, d.month, Tage_im_Monat(d.month, d.year)));
            // A failed fetch leaves byDay empty, so the first day of that month stops the export
            // with the read error.
            const auto month = fetchMonthFresh(env, job.plant, d.month, d.year);
            std::map<double, const DayRecord*> byDay;
            // Records without a date value are skipped; for a repeated date emplace keeps the
            // first record.
            if (month)
                for (const DayRecord& r : month->records)
                    if (const auto v = r.dateValue()) byDay.emplace(*v, &r);
            for (; day <= monthEnd; ++day) {
                // The record must carry the day asked for; anything else ends the export.
                const auto it = byDay.find(day);
                if (it == byDay.end()) {
                    messageLog().info("Export: kein Datensatz für den " + formatDate(day));
                    stop = "Monat_Auswerten : Fehler beim Lesen der Tageswerte !";
                    break;
                }
                if (!sink->day(dayText(decodeDate(day)), day, *it->second, effective)) {
                    stop = valueFailure;
                    break;
                }
                ++outcome.days;
            }
            // Asked once per month with the running day count; a false answer ends the loop after
            // this month and shows no message.
            if (stop.empty() && job.progress && !job.progress(outcome.days, total)) cancelled = true;
        }
        // A file cut short still gets its end, so readers take what it holds.
        const bool closed = sink->close();
        // A close failure only becomes the message when nothing stopped the export earlier, so the
        // first cause is the one shown.
        if (!closed && stop.empty()) stop = valueFailure;
        outcome.written = closed;
        // complete needs every day: a stop, a cancel or a short count leaves it false, while
        // written reports the close alone.
        outcome.complete = closed && stop.empty() && !cancelled && outcome.days == total;
        if (!stop.empty()) {
            prompter.message(stop, MessageKind::Error);
            return outcome;
        }
        // A cancelled export keeps its closed file but shows no success message.
        if (cancelled) return outcome;
        std::string done = "Datei  > " + job.path + " < wurde geschrieben.";
        if (job.options.format == ExportFormat::Text)
            done += "\r\nSie können die Datei als Textdatei von MS-Excel\r\nöffnen und damit nach MS-Excel "
                    "importieren.\r\nWählen Sie als Trennzeichen das Semikolon ;";
        prompter.message(done, MessageKind::Information);
    } catch (const std::exception& e) {
        // Any exception from the fetch, the sinks or the file functions ends here; the sink is
        // closed and the value error shown, with written left as it was set.
        messageLog().info("Fehler ! exportDayValues : " + std::string(e.what()));
        sink->close();
        prompter.message(valueFailure, MessageKind::Error);
        outcome.complete = false;
    }
    return outcome;
}

}  // namespace orv
