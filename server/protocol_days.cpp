// Days: reading and writing day records ("DR", "HR", "DW", "DZ"), a month of
// them ("RX"), and the online-data fetch requests ("DE", "DK").
#include <algorithm>

#include "day_history.h"
#include "net/dayrecord.h"
#include "online_import.h"
#include "protocol_request.h"
#include "security.h"

namespace orv::server {

namespace {

// Whether from..to lies in the plant's journal.
bool inJournal(const PlantInfo& p, std::int64_t from, std::int64_t to) {
    return from >= p.firstDay && to <= p.lastDay;
}

}  // namespace

// "DR": the day with its position in the journal as the name; "HR": the day
// before the shown one, wherever it lies.
HandleResult Protocol::readDay(Session&, Request& r) {
    if (!r.date) return r.badDate();
    const std::int64_t day = daySerial(*r.date);
    const PlantInfo& p = *r.plant;
    std::string name;
    if (r.h.command == "DR") {
        if (!inJournal(p, day, day)) return r.outsideJournal();
        name = std::to_string(day - p.firstDay);
    }
    auto rec = store_.day(p.id, day);
    if (!rec || rec->size() != kDayRecordSize) rec = emptyDay(day);
    return r.reply(kOk, std::move(name), *rec, true);
}

// "DW" (the journal page) and "DZ" (the quick entry grid): one whole day.
HandleResult Protocol::writeDay(Session& s, Request& r) {
    const auto& payload = r.frame.payload;
    if (auto no = mayWrite(s, r, r.h.command == "DW" ? kRightValueEntry : kRightQuickEntry)) return *no;
    if (!r.date) return r.badDate();
    if (payload.size() != kDayRecordSize) return r.refuse("Fehler in der Datensatzgröße !");
    const DayRecord rec = DayRecord::decode(payload);
    // Every client sums the values of a day it reads; a sum that overflows
    // would make the day unreadable everywhere.
    if (auto fault = dayValueFault(rec.values())) return r.refuse(*fault);
    const auto recDate = rec.dateValue();
    if (!recDate || *recDate != *r.date) return r.refuse("Datensatz ist nicht vom " + r.shownDate() + " !");
    const std::int64_t day = daySerial(*r.date);
    const PlantInfo& p = *r.plant;
    if (!inJournal(p, day, day)) return r.outsideJournal();
    // The lock is read and the day written in one transaction: a "sperren"
    // committed in between cannot be overwritten.
    Transaction tx(store_);
    const auto stored = store_.day(p.id, day);
    if (stored && stored->size() == kDayRecordSize && DayRecord::decode(*stored).locked())
        return r.refuse("Der Tag " + r.shownDate() + " ist gesperrt !");
    // Locking is the administrator's business (sperren), not a client's.
    if (rec.locked()) return r.refuse("Sperren nur am Server möglich !");
    writeDayRecorded(store_, p.id, day, payload, {s.user, s.address, r.h.command}, stored);
    tx.commit();
    return r.ok();
}

// "RX": the month of the frame's date as the client's month file, from day one
// (days before the journal as empty days) up to the journal's last day.
HandleResult Protocol::readMonth(Session&, Request& r) {
    if (!r.date) return r.badDate();
    const CivilDate d = decodeDate(*r.date);
    const std::int64_t first = daySerial(encodeDate(d.year, d.month, 1));
    const PlantInfo& p = *r.plant;
    const std::int64_t last = std::min(first + Tage_im_Monat(d.month, d.year) - 1, p.lastDay);
    std::vector<std::uint8_t> out;
    if (last >= first && last >= p.firstDay) {
        out.reserve(static_cast<std::size_t>(last - first + 1) * kDayRecordSize);
        auto stored = store_.days(p.id, first, last);
        auto it = stored.begin();
        for (std::int64_t day = first; day <= last; ++day) {
            while (it != stored.end() && it->first < day) ++it;
            if (it != stored.end() && it->first == day && it->second.size() == kDayRecordSize)
                out.insert(out.end(), it->second.begin(), it->second.end());
            else {
                const auto e = emptyDay(day);
                out.insert(out.end(), e.begin(), e.end());
            }
        }
    }
    return r.ok(out);
}

// "DE" (plant values) / "DK" (sewer network): the source's files once more
// from the frame's date on. Answered when the import is done or after
// kOnlineFetchWait; it goes on in the background then.
HandleResult Protocol::refetchOnlineData(Session& s, Request& r) {
    if (auto no = mayWrite(s, r, kRightOnlineData)) return *no;
    if (!r.date) return r.badDate();
    const std::string kind(r.h.command == "DK" ? kOnlineSewerValues : kOnlinePlantValues);
    const auto sources = store_.onlineSources();
    const bool known = std::any_of(sources.begin(), sources.end(), [&](const OnlineSource& src) {
        return src.plant == r.plant->id && src.kind == kind;
    });
    if (!known || !onlineFetch_)
        return r.refuse(kind == kOnlineSewerValues ? "Keine Quelle für Kanal-Daten !" : "Keine Quelle für QUALIDAT-Daten !");
    onlineFetch_(r.plant->id, kind, daySerial(*r.date));
    return r.ok();
}

}  // namespace orv::server
