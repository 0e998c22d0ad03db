#include "model/month_cache.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "core/bytes.h"
#include "core/clock.h"
#include "core/dates.h"
#include "core/log.h"
#include "core/prompter.h"
#include "model/monthfile.h"
#include "net/server_access.h"

namespace orv {

int MonthCache::Hole_Monatsdatei(int month, int year) {
    requested_ = monthFileName(env_.serverName(), plant_, month, year);
    const std::string path = env_.path(requested_);
    bool fetch = true;
    if (const auto modified = fileModifiedDate(path)) {
        const double age = clock().now() - *modified;
        fetch = age > env_.refreshMinutes / 1440.0;
    }
    if (!fetch) return 0;
    ServerRequest req;
    req.command = "RX";
    req.plant = plant_;
    req.date = encodeDate(year, month, 1);
    req.name = requested_;
    if (env_.server->send(req).error) {
        messageLog().info("Netzwerkfehler beim Lesen der Monatsdaten : " + requested_);
        return -1;
    }
    return 0;
}

namespace {
// The records just read are the file's bytes (2024 each, in file order): they
// go out in one write instead of reading the file a second time.
bool appendRecords(std::ofstream& out, const std::vector<DayRecord>& records) {
    static_assert(sizeof(DayRecord) == kDayRecordSize);
    out.write(reinterpret_cast<const char*>(records.data()),
              static_cast<std::streamsize>(records.size() * sizeof(DayRecord)));
    return static_cast<bool>(out);
}
}  // namespace

int MonthCache::Lese_Monate(const std::string& target, double endDate, double startDate, const DataRange& range) {
    try {
        if (fileExists(target) && !removeFile(target)) {
            messageLog().timestamped("Lese_Monate: " + target + " konnte nicht gelöscht werden !");
            return -1;
        }
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        if (!out) {
            messageLog().timestamped("Lese_Monate: " + target + " konnte nicht angelegt werden !");
            return -1;
        }
        const CivilDate start = decodeDate(startDate);
        int month = start.month;
        int year = start.year;
        auto fail = [&](const std::string& why) {
            if (!why.empty()) messageLog().timestamped(why);
            env_.prompter->message("Fehler beim Lesen der Monatsdaten von " + Monatsname(month) + " " +
                                       std::to_string(year),
                                   MessageKind::Error);
            return -1;
        };
        // The cap only guards against a corrupt end date.
        for (int guard = 0; guard < 12 * 200; ++guard) {
            if (Hole_Monatsdatei(month, year) == -1) return fail({});
            const std::string path = env_.path(requested_);
            const double first = encodeDate(year, month, 1);
            const double last = first + Tage_im_Monat(month, year) - 1;
            const bool inRange = !range.known || (last >= std::floor(range.firstDate) &&
                                                  first <= std::floor(range.lastDate));
            const RecordFile probe = readMonthFile(path);
            switch (probe.status) {
                case RecordFileStatus::Ok:
                    if (!appendRecords(out, probe.records)) return fail("Lese_Monate: " + target + " : Schreibfehler !");
                    break;
                case RecordFileStatus::NotFound:
                    messageLog().timestamped("Monatsdatei " + path + " nicht gefunden !");
                    if (inRange) return fail({});
                    break;
                case RecordFileStatus::BadSize:
                    return fail("Monatsdatei " + path + " ist beschädigt (Größe kein Vielfaches von 2024) !");
                case RecordFileStatus::TooManyRecords:
                    return fail("Monatsdatei " + path + " : " + std::string(kMoreThan31Days));
                case RecordFileStatus::ReadError:
                    return fail("Monatsdatei " + path + " ist nicht lesbar !");
            }
            // The month that holds the end date is the last one. Callers pass either its
            // first day or the last day of a period; a period ending on 31.12. must not
            // fetch and append January of the next year.
            if (last >= std::floor(endDate)) break;
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
        out.close();
        return out ? 0 : -1;
    } catch (...) {
        messageLog().info("Fehler ! Lese_Monate");
        return -2;
    }
}

bool Aktualisiere_DATA(const ModelEnv& env, const std::string& plant, DataRange& range) {
    bool consistent = false;
    guarded("Aktualisiere_DATA", [&] {
        ServerRequest req;
        req.command = "DI";
        req.plant = plant;
        req.date = env.journalDate();
        const ServerReply reply = env.server->send(req);
        const auto info = reply.error ? std::nullopt : decodeDataRange(reply.payload);
        if (!info) {
            env.prompter->message("Netzwerkfehler !", MessageKind::Error);
            return;
        }
        range = *info;
        const double span = std::floor(info->lastDate) - std::floor(info->firstDate) + 1;
        consistent = static_cast<double>(info->recordCount) == span;
        if (!consistent) env.prompter->message("Satzzahl passt nicht zum Datum !", MessageKind::Warning);
    });
    return consistent;
}

}  // namespace orv
