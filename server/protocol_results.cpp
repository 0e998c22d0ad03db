// Stored monthly overviews and annual statistics: "RM", "RJ", "WM", "WJ".
#include "protocol_request.h"
#include "security.h"

namespace orv::server {

namespace {

struct Period {
    ResultKind kind;
    std::int64_t key;  // year*100+month or year
};

// The month ("RM", "WM") or year ("RJ", "WJ") of the frame's date.
Period periodOf(std::string_view command, const CivilDate& d) {
    const bool month = command == "RM" || command == "WM";
    return month ? Period{ResultKind::Month, d.year * 100 + d.month} : Period{ResultKind::Year, d.year};
}

}  // namespace

HandleResult Protocol::readResult(Session&, Request& r) {
    if (!r.date) return r.badDate();
    const Period period = periodOf(r.h.command, decodeDate(*r.date));
    auto rec = store_.result(r.plant->id, period.kind, period.key);
    // Kind "RL": nothing stored, the client keeps its own.
    if (!rec) return r.ok({}, "RL");
    return r.ok(*rec, r.h.command);
}

HandleResult Protocol::writeResult(Session& s, Request& r) {
    const auto& payload = r.frame.payload;
    if (!r.date) return r.badDate();
    const CivilDate d = decodeDate(*r.date);
    const Period period = periodOf(r.h.command, d);
    const bool month = period.kind == ResultKind::Month;
    if (payload.size() != (month ? kMonthOverviewSize : kAnnualStatSize))
        return r.refuse(month ? "Monatsbericht hat die falsche Größe !" : "Jahresbericht hat die falsche Größe !");
    if (month) {
        if (auto no = mayWrite(s, r, kRightMonthReport)) return *no;
    } else if (store_.result(r.plant->id, period.kind, period.key)) {
        // The first record of a year is stored for anybody; replacing it is guarded.
        if (auto no = mayWrite(s, r, kRightAnnualReport)) return *no;
    } else if (d.year < decodeDate(static_cast<double>(r.plant->firstDay)).year ||
               d.year > decodeDate(static_cast<double>(today())).year) {
        // The client stores its first record only for a year of the journal;
        // any other year from an anonymous peer would block the real one.
        if (auto no = mayWrite(s, r, 0)) return *no;
    }
    store_.putResult(r.plant->id, period.kind, period.key, payload);
    return r.ok();
}

}  // namespace orv::server
