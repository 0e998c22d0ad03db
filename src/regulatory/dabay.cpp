/*
 * Gathers one year's files of the model's plant into the program directory under fixed DABAY_
 * names, then offers to start an external program on them. provideDaBay drives a Provision helper
 * through eight steps in a fixed order: two catalogue copies, the year's day records, annual
 * statistics, twelve monthly records, twelve text summaries, an optional report statistics file,
 * and the year's AQS file. Each step records the files it writes and the messages it raises in one
 * outcome. Most failures return at once, leaving earlier files in place, and only a run that
 * reaches the end marks the outcome complete. startDaBay is a separate call for the start
 * question.
 */
#include "regulatory/dabay.h"

#include <filesystem>
#include <optional>

#include "annual/annual_records.h"
#include "core/dates.h"
#include "core/files.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/prompter.h"
#include "model/fetch.h"
#include "model/plant_model.h"
#include "monthly/overview_record.h"
#include "net/frame.h"
#include "net/server_access.h"
#include "regulatory/aqs.h"

namespace orv {

namespace fs = std::filesystem;

namespace {

// Makes a sub-plant name usable inside a file name. Both slash kinds become underscores, so "A/B"
// gives "A_B"; every other character stays.
std::string fileNamePart(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c == '/' || c == '\\') c = '_';
    return s;
}

// Collects the outcome of one provision and wraps the file and server operations each step uses.
// Every successful write is recorded with its size, in the order written.
class Provision {
public:
    Provision(PlantModel& model, Prompter* prompter) : model_(model), prompter_(prompter) {}

    // Filled step by step and returned as it stands from every exit of provideDaBay, so a stop
    // still reports what was done before it.
    DaBayOutcome out;

    // The message is kept in the outcome even without a prompter; the prompter only shows it.
    void tell(const std::string& text) {
        out.messages.push_back(text);
        if (prompter_) prompter_->message(text);
    }
    std::string path(const std::string& name) const { return model_.env().path(name); }
    // A size that cannot be read is recorded as 0 instead of failing the step.
    void written(const std::string& name) {
        std::error_code ec;
        const auto size = fs::file_size(path(name), ec);
        out.files.push_back({name, ec ? 0 : size});
    }
    // Copies a program-directory file to its DaBay name.
    bool copy(const std::string& from, const std::string& to) {
        // The old target is removed first because copy_file without options fails on an existing
        // target. A missing source gives false and adds nothing to the outcome.
        removeFile(path(to));
        std::error_code ec;
        if (!fileExists(path(from)) || !fs::copy_file(path(from), path(to), ec) || ec) return false;
        written(to);
        return true;
    }
    bool writeBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        // The earlier file of this name is removed before writing, so a failed write cannot leave
        // it looking current.
        removeFile(path(name));
        if (!writeFileAtomic(path(name), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
            return false;
        written(name);
        return true;
    }
    // Renames within the program directory, replacing any earlier target. Used after a fetch so
    // the fetched file takes its DaBay name.
    bool move(const std::string& from, const std::string& to) {
        removeFile(path(to));
        std::error_code ec;
        fs::rename(path(from), path(to), ec);
        if (ec) return false;
        written(to);
        return true;
    }
    // One request for the model's plant. The date selects the period; the name stays empty unless
    // given.
    ServerReply request(const std::string& command, double date, const std::string& name = {}) {
        ServerRequest req;
        req.command = command;
        req.plant = model_.plant();
        req.date = date;
        req.name = name;
        return model_.env().server->send(req);
    }
    // "CX" of `name` (the local copy deleted first).
    FetchResult fetch(const std::string& name) {
        // Transfer exceptions are logged and turned into NetworkError, so callers treat them like
        // any failed transfer instead of leaving through the outer catch.
        try {
            return fetchFile(model_.env(), "CX", model_.plant(), name, name);
        } catch (const std::exception& e) {
            messageLog().timestamped(e.what());
            return FetchResult::NetworkError;
        }
    }

private:
    PlantModel& model_;
    Prompter* prompter_;
};

}  // namespace

// Only the sub-plant passes through fileNamePart: file "XNAM32", plant "@_ANL1" and sub-plant
// "A/B" give "DABAY_XNAM32_@_ANL1-A_B.BDV".
std::string dabayCatalogueName(std::string_view file, std::string_view plant, std::string_view subPlant) {
    return "DABAY_" + std::string(file) + "_" + std::string(plant) + "-" + fileNamePart(subPlant) + ".BDV";
}
std::string dabayDataName(std::string_view plant, int year) {
    return "DABAY_DATA32_" + std::string(plant) + "_" + std::to_string(year) + ".BDS";
}
std::string dabayAnnualName(std::string_view plant, int year) {
    return "DABAY_JAHRESBERICHT_" + std::string(plant) + "_" + std::to_string(year) + ".BDS";
}
// Month 3 gives "DABAY_MONATSBERICHT_<plant>_3_<year>.BDS", with no leading zero.
std::string dabayMonthName(std::string_view plant, int month, int year) {
    return "DABAY_MONATSBERICHT_" + std::string(plant) + "_" + std::to_string(month) + "_" + std::to_string(year) +
           ".BDS";
}
std::string dabayMonthTextName(std::string_view plant, int month, int year) {
    return "DABAY_MONATSTEXT_" + std::string(plant) + "_" + std::to_string(month) + "_" + std::to_string(year) +
           ".BDS";
}
std::string dabayAqsName(std::string_view plant, int year) {
    return "DABAY_AQS_" + std::string(plant) + "_" + std::to_string(year) + ".BDS";
}

DaBayOutcome provideDaBay(PlantModel& model, int year, const std::string& subPlant, bool allStat,
                          Prompter* prompter) {
    Provision p(model, prompter);
    const std::string& plant = model.plant();
    const std::string y = std::to_string(year);
    try {
        // 1., 2. The catalogue files of the plant's last load.
        if (!p.copy("XNAM32.BDV", dabayCatalogueName("XNAM32", plant, subPlant))) {
            p.tell("Fehler beim Schreiben der DaBay-XNAM32 für " + plant + " : " + subPlant);
            return p.out;
        }
        if (!p.copy("JPARM32.BDV", dabayCatalogueName("JPARM32", plant, subPlant))) {
            p.tell("Fehler beim Schreiben der DaBay-JPARM32 für " + plant + " : " + subPlant);
            return p.out;
        }
        // 3. The day records of the year (the end is the first day of the last month wanted).
        const std::string data = dabayDataName(plant, year);
        // The day records are written straight into the DaBay data file. A negative result is
        // shown as the error number and stops; otherwise the file is recorded, with size 0 if it
        // cannot be read.
        const int collected = model.monthCache().Lese_Monate(p.path(data), encodeDate(year, 12, 1),
                                                             encodeDate(year, 1, 1), model.dataRange());
        if (collected < 0) {
            p.tell("DaBay-Jahresrohdaten: Fehler = " + std::to_string(collected));
            return p.out;
        }
        p.written(data);
        // 4. The annual statistics of this and of the previous year; never a stop.
        for (const int ay : {year, year - 1}) {
            const std::string ays = std::to_string(ay);
            const ServerReply r = p.request("RJ", encodeDate(ay, 1, 1));
            if (r.error) {
                p.tell("DaBay-Jahresstatistik von " + ays + " konnte nicht übertragen werden !");
            } else if (r.name != "RJ" || r.payload.size() != kAnnualStatSize) {
                p.tell("DaBay-Jahresstatistik von " + ays + " ist noch nicht vorhanden !");
            } else if (!p.writeBytes(dabayAnnualName(plant, ay), r.payload)) {
                p.tell("Fehler beim Schreiben der DaBay-Jahresstatistik " + ays);
            }
        }
        // 5. The twelve monthly records.
        for (int m = 1; m <= 12; ++m) {
            const ServerReply r = p.request("RM", encodeDate(year, m, 1));
            if (r.error || r.name != "RM" || r.payload.size() != kMonthOverviewSize) {
                p.tell("DaBay-Monatsbericht von Monat " + std::to_string(m) + " wurde nicht gefunden!");
                return p.out;
            }
            if (!p.writeBytes(dabayMonthName(plant, m, year), r.payload)) {
                p.tell("Fehler beim Lesen von DaBay-Monatsberichten: Monat " + std::to_string(m));
                return p.out;
            }
        }
        // 6. The twelve text summaries.
        for (int m = 1; m <= 12; ++m) {
            const std::string name = motxtFileName(m, year);
            // The fetch result is not checked here; only whether the file exists afterwards
            // decides.
            p.fetch(name);
            if (!fileExists(p.path(name))) {
                p.tell("Fehler beim Lesen der DaBay-Monatsstatistik " + std::to_string(m));
                return p.out;
            }
            if (!p.move(name, dabayMonthTextName(plant, m, year))) {
                p.tell("Fehler beim Schreiben der DaBay-Monatsstatistik " + std::to_string(m));
                return p.out;
            }
        }
        // 7. The statistics file of the printed annual report.
        if (allStat) {
            const std::string name = dabayAllStatName(plant, year);
            const FetchResult r = p.fetch(name);
            // NetworkError or NotKnown counts as a transfer failure. Any other result still needs
            // the file to exist. The file keeps its server name and is only recorded.
            if (r == FetchResult::NetworkError || r == FetchResult::NotKnown) {
                p.tell("DABAY_ALLSTAT konnte nicht übertragen werden !");
                return p.out;
            }
            if (!fileExists(p.path(name))) {
                p.tell("DABAY_ALLSTAT ist nicht vorhanden !");
                return p.out;
            }
            p.written(name);
        }
        // 8. The AQS entries of the year.
        const std::string aqs = aqsNewFileName(year);
        // Same checks as step 7, after which the file is renamed to its DaBay name.
        const FetchResult r = p.fetch(aqs);
        if (r == FetchResult::NetworkError || r == FetchResult::NotKnown) {
            p.tell("AQS-Datei " + aqs + " konnte nicht übertragen werden !");
            return p.out;
        }
        if (!fileExists(p.path(aqs))) {
            p.tell("Fehler beim Lesen der DaBay AQS-Daten " + y);
            return p.out;
        }
        if (!p.move(aqs, dabayAqsName(plant, year))) {
            p.tell("Fehler beim Schreiben der DaBay-AQS " + y);
            return p.out;
        }
        // Reached only when no step stopped; step 4 messages do not prevent it.
        p.out.complete = true;
    } catch (const std::exception& e) {
        // An exception is only logged. The outcome keeps the messages and files gathered so far,
        // and complete stays false.
        messageLog().info(std::string("Fehler ! DaBay: ") + e.what());
    }
    return p.out;
}

std::string plantChooserName(const IniFile& serverIni, int plantNumber) {
    // Empty when the key is absent.
    return serverIni.readString("Multi", "Anlage" + std::to_string(plantNumber), "");
}

std::string dabayProgram(const IniFile& programIni) { return programIni.readString("DaBay", "Programm", ""); }

DaBayStart startDaBay(const std::string& programDir, const std::string& program, int year, Prompter& prompter,
                      const ProgramStarter& start) {
    DaBayStart s;
    try {
        // Without a configured program the user is only told where the files are, and nothing is
        // asked.
        if (program.empty()) {
            s.message = "Die DaBay-Dateien für " + std::to_string(year) + " liegen im Verzeichnis " + programDir +
                        " bereit.";
            prompter.message(s.message);
            return s;
        }
        // Set before the question, so a declined answer returns asked true, started false and no
        // message.
        s.asked = true;
        if (!prompter.askYesNo("DaBay-Bereitstellung jetzt starten ?")) return s;
        const std::string path = fs::path(program).is_absolute() ? program : joinPath(programDir, program);
        if (!fileExists(path)) {
            s.message = "Programm " + path + " wurde nicht gefunden !";
        } else if (const int error = start ? start(path, programDir) : -1; error != 0) {
            s.message = "DaBay-Startfehler " + std::to_string(error) + " !";
        } else {
            s.started = true;
            return s;
        }
        // Both failure messages end here and are shown as errors; a successful start has already
        // returned.
        prompter.message(s.message, MessageKind::Error);
    } catch (const std::exception&) {
        messageLog().info("Fehler ! StartDaBay");
    }
    return s;
}

}  // namespace orv
