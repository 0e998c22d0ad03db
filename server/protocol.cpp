#include "protocol.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "core/bytes.h"
#include "core/clock.h"
#include "core/dates.h"
#include "core/text.h"
#include "net/dayrecord.h"
#include "records.h"
#include "security.h"
#include "uploads.h"

namespace orv::server {

namespace {

// Status of refusals. The client shows the text in `Name`; the code only has to
// differ from "OK". "NO" is what the client tests for an unknown plant.
constexpr std::string_view kOk = "OK";
constexpr std::string_view kNoPlant = "NO";
constexpr std::string_view kRefused = "FE";

std::int64_t daySerial(double date) { return static_cast<std::int64_t>(std::floor(date)); }

std::string twoDigits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// The remarks of the month of `d`: "B_" + MM + YYYY + plant + ".BDV" ("RB" and "WB").
std::string remarksFileOf(const CivilDate& d, const std::string& plant) {
    return "B_" + twoDigits(d.month) + std::to_string(d.year) + plant + ".BDV";
}

// Texts of refusals fit the 40 characters of the reply's name field.
// Login needed, then the level the rights table asks for.
constexpr const char* kNeedLogin = "Bitte zuerst anmelden !";
constexpr const char* kNoRights = "Sie haben keine ausreichenden Rechte !";

}  // namespace

std::vector<std::uint8_t> emptyDay(std::int64_t day) {
    DayRecord r;
    r.setDate(decodeDate(static_cast<double>(day)));
    return r.encode();
}

struct Protocol::Request {
    const Frame& frame;
    const FrameHeader& h;
    std::optional<PlantInfo> plant;  // set for journal plants
    bool serverScope = false;        // plant "@_ANL0"
    std::optional<double> date;      // the frame's date, whole day

    std::string_view scope() const { return h.plant; }

    HandleResult reply(std::string_view status, std::string name, std::span<const std::uint8_t> payload,
                       bool valueSum = false) const {
        FrameHeader out;
        out.plant = h.plant;
        out.date = h.date;
        out.command = h.command;
        out.status = std::string(status);
        out.name = std::move(name);
        out.checksum = valueSum ? valueChecksum(payload) : byteChecksum(payload);
        return HandleResult{encodeFrame(std::move(out), payload), false, false};
    }
    HandleResult ok(std::span<const std::uint8_t> payload = {}, std::string name = {}) const {
        return reply(kOk, std::move(name), payload);
    }
    HandleResult refuse(std::string text) const { return reply(kRefused, std::move(text), {}); }
};

Protocol::Protocol(Store& store, const Clock& clock) : store_(store), clock_(clock) {}

std::int64_t Protocol::today() const { return daySerial(clock_.now()); }

bool Protocol::extendRanges() {
    const std::int64_t t = today();
    plants_.clear();
    bool grew = false;
    const auto before = store_.plants();
    if (std::any_of(before.begin(), before.end(), [t](const PlantInfo& p) { return p.lastDay < t; })) {
        // All plants or none; the day counts as extended only once stored, so a
        // failure (database busy, disk full) is retried at the next check. The
        // update itself re-reads the range: an import may have changed it.
        Transaction tx(store_.db());
        for (const auto& p : before) grew = store_.extendRangeTo(p.id, t) || grew;
        tx.commit();
    }
    extendedFor_ = t;
    for (auto& p : store_.plants()) plants_.emplace(p.id, p);
    return grew;
}

bool Protocol::inRange(Request& r, std::int64_t from, std::int64_t to) {
    const auto inside = [&] { return from >= r.plant->firstDay && to <= r.plant->lastDay; };
    if (inside()) return true;
    // The cached range may be older than an import of another process.
    plants_.clear();
    if (auto fresh = plantInfo(r.plant->id)) r.plant = fresh;
    return inside();
}

std::optional<Bytes> Protocol::cachedDay(const std::string& plant, std::int64_t day) {
    // Bounded: some thousand records, a few megabytes at most.
    constexpr std::size_t kMaxCachedDays = 2048;
    const auto key = std::make_pair(plant, day);
    if (const auto it = days_.find(key); it != days_.end()) return it->second;
    auto rec = store_.day(plant, day);
    if (rec) {
        if (days_.size() >= kMaxCachedDays) days_.clear();
        days_.emplace(key, *rec);
    }
    return rec;
}

std::optional<PlantInfo> Protocol::plantInfo(const std::string& id) {
    if (plants_.empty()) {
        for (auto& p : store_.plants()) plants_.emplace(p.id, p);
    }
    const auto it = plants_.find(id);
    if (it == plants_.end()) return std::nullopt;
    return it->second;
}

std::vector<std::uint8_t> Protocol::pushFrame(std::string_view kind, std::string_view textUtf8) const {
    const std::string text = utf8ToCp1252(textUtf8);
    const std::span<const std::uint8_t> payload(reinterpret_cast<const std::uint8_t*>(text.data()),
                                                text.size());
    FrameHeader h;
    h.plant = std::string(kServerScope);
    h.date = formatDate(clock_.now());
    h.command = "XX";
    h.status = std::string(kOk);
    h.name = std::string(kind);
    h.checksum = byteChecksum(payload);
    return encodeFrame(std::move(h), payload);
}

void LoginCheck::run() {
    good = verifyPassword(hash, password) && known;
    if (good && newPassword) newHash = hashPassword(*newPassword);
}

double Protocol::nowSeconds() const { return clock_.now() * 86400.0; }

void Protocol::forgetOldFailures(double now) {
    for (auto it = failedLogins_.begin(); it != failedLogins_.end();) {
        const LoginFailures& f = it->second;
        // A clock set back must not prolong a delay.
        const bool old = f.last > now || now - f.last > kLoginFailureMemorySeconds;
        it = old ? failedLogins_.erase(it) : std::next(it);
    }
}

std::variant<HandleResult, LoginCheck> Protocol::beginLogin(Session& s, const Frame& frame) {
    Request r{frame, frame.header, std::nullopt, false, std::nullopt};
    const auto& payload = frame.payload;
    s.loggedIn = false;
    s.level = 4;
    // An empty "PP" logs out; it is no failed attempt.
    if (r.h.name.empty() && payload.empty()) return r.refuse("Abgemeldet.");
    const std::string name = normaliseName(r.h.name);
    const double now = nowSeconds();
    forgetOldFailures(now);
    if (const auto it = failedLogins_.find({s.address, name});
        it != failedLogins_.end() && now < it->second.blockedUntil) {
        HandleResult res = r.refuse("Zu viele Fehlversuche ! Bitte warten.");
        res.closeConnection = ++s.failedLogins >= kMaxFailedLogins;
        return res;
    }
    auto login = parseLoginPayload(payload);
    std::optional<UserInfo> user = isValidUserName(name) ? store_.user(name) : std::nullopt;
    LoginCheck check;
    // Same work for an unknown name, so the answer time does not tell names apart.
    static const std::string dummy = hashPassword("ORVENTIX");
    check.known = user.has_value() && login.has_value();
    check.hash = user ? user->hash : dummy;
    if (login) {
        check.password = login->password;
        if (login->newPassword && isValidNewPassword(*login->newPassword)) check.newPassword = login->newPassword;
    }
    return check;
}

HandleResult Protocol::finishLogin(Session& s, const Frame& frame, const LoginCheck& check) {
    Request r{frame, frame.header, std::nullopt, false, std::nullopt};
    const std::string name = normaliseName(r.h.name);
    s.loggedIn = false;
    s.level = 4;
    // Read again: the administrator may have changed the user meanwhile.
    std::optional<UserInfo> user = check.good ? store_.user(name) : std::nullopt;
    if (!check.good || !user || user->hash != check.hash) {
        const double now = nowSeconds();
        LoginFailures& f = failedLogins_[{s.address, name}];
        ++f.count;
        f.last = now;
        if (f.count >= kFreeLoginFailures)
            f.blockedUntil = now + std::min(kMaxLoginDelaySeconds, std::ldexp(1.0, f.count - kFreeLoginFailures));
        HandleResult res = r.refuse("Benutzername oder Kennwort falsch !");
        res.closeConnection = ++s.failedLogins >= kMaxFailedLogins;
        return res;
    }
    failedLogins_.erase({s.address, name});
    const auto login = parseLoginPayload(frame.payload);
    if (login && login->newPassword) {
        if (check.newHash.empty()) return r.refuse(kNewPasswordWireRule);
        user->hash = check.newHash;
        store_.putUser(*user);
    }
    s.loggedIn = true;
    s.user = user->name;
    s.level = user->level;
    s.failedLogins = 0;
    const std::uint8_t level = static_cast<std::uint8_t>(user->level);
    return r.ok(std::span<const std::uint8_t>(&level, 1));
}

HandleResult Protocol::handle(Session& session, const Frame& frame) {
    Request r{frame, frame.header, std::nullopt, false, std::nullopt};
    grew_ = false;
    try {
        HandleResult res = dispatch(session, r);
        res.rangeChanged = grew_;
        return res;
    } catch (const std::exception&) {
        // Storage trouble: nothing was acknowledged, the client sees a refusal.
        return r.reply(kRefused, "Interner Fehler des Servers !", {});
    }
}

namespace {

bool isJournalCommand(std::string_view c) {
    return c == "DI" || c == "DR" || c == "HR" || c == "DW" || c == "DZ" || c == "RX" || c == "RB" ||
           c == "WB" || c == "RM" || c == "WM" || c == "RJ" || c == "WJ" || c == "DE" || c == "DK" ||
           c == "CN" || c == "CG" || c == "CJ" || c == "C1" || c == "C2";
}

std::string fixedFileOf(std::string_view c) {
    if (c == "CN") return "XNAM32.BDV";
    if (c == "CG") return "XGRUP.BDV";
    if (c == "CJ") return "JPARM32.BDV";
    if (c == "C1") return "CxP.TXT";
    if (c == "C2") return "CxG.TXT";
    return {};
}

}  // namespace

HandleResult Protocol::dispatch(Session& s, Request& r) {
    const std::string& cmd = r.h.command;
    const auto& payload = r.frame.payload;

    // Login is server-wide; every other command names an existing plant.
    if (cmd == "PP") {
        auto begun = beginLogin(s, r.frame);
        if (auto* done = std::get_if<HandleResult>(&begun)) return std::move(*done);
        auto& check = std::get<LoginCheck>(begun);
        check.run();
        return finishLogin(s, r.frame, check);
    }

    r.serverScope = r.h.plant == kServerScope;
    if (!r.serverScope) r.plant = plantInfo(r.h.plant);
    if (!r.serverScope && !r.plant)
        return r.reply(kNoPlant, "Die Anlage " + printable(r.h.plant) + " existiert nicht.", {});
    if (r.serverScope && isJournalCommand(cmd))
        return r.reply(kNoPlant, printable(r.h.plant) + " hat kein Tagebuch.", {});

    if (auto d = parseDate(r.h.date)) r.date = std::floor(*d);

    // Data to be stored must arrive as sent: the client sums every payload.
    const bool carriesData =
        cmd == "DW" || cmd == "DZ" || cmd == "WM" || cmd == "WJ" || cmd == "WX" || cmd == "WB";
    if (carriesData && !checksumMatches(byteChecksum(payload), r.h.checksum))
        return r.refuse("Checksumme der Daten falsch !");

    // The journal runs up to today; a new day is noticed before it is used.
    HandleResult res;
    if (cmd == "DI" || (r.plant && today() != extendedFor_)) {
        grew_ = extendRanges();
        if (r.plant) r.plant = plantInfo(r.plant->id);
    }

    const auto needDate = [&]() -> bool { return r.date.has_value(); };
    // Echoed into refusals: only printable characters go back.
    const std::string shownDate = printable(r.h.date);
    const auto badDate = [&] { return r.refuse("Ungültiges Datum " + shownDate + " !"); };
    const auto fileReply = [&](std::string_view name, std::string echo) {
        auto data = store_.file(r.scope(), name);
        if (data && data->size() > kMaxReplyPayload) return r.refuse("Datei ist zu groß !");
        return r.ok(data ? std::span<const std::uint8_t>(*data) : std::span<const std::uint8_t>(),
                    std::move(echo));
    };
    const auto mayWrite = [&](int entry) -> std::optional<HandleResult> {
        if (!s.loggedIn) return r.refuse(kNeedLogin);
        // The administrator may have removed the user or changed the level since
        // the login: a write counts what is stored now.
        const auto current = store_.user(s.user);
        if (!current) {
            s.loggedIn = false;
            s.level = 4;
            return r.refuse(kNeedLogin);
        }
        s.level = current->level;
        if (entry > 0) {
            const auto rights = store_.file(kServerScope, kRightsFile);
            const int need = rights ? requiredLevel(*rights, entry) : 1;
            if (s.level > need) return r.refuse(kNoRights);
        }
        return std::nullopt;
    };
    const auto checkFileName = [&]() -> std::optional<HandleResult> {
        if (!isPlainFileName(r.h.name)) return r.refuse("Ungültiger Dateiname !");
        return std::nullopt;
    };

    if (cmd == "CA") {
        res = fileReply(r.serverScope ? kServerIniFile : "LIMITS.INI", {});
    } else if (const std::string fixed = fixedFileOf(cmd); !fixed.empty()) {
        res = fileReply(fixed, {});
    } else if (cmd == "CX") {
        if (auto bad = checkFileName()) return *bad;
        res = fileReply(r.h.name, r.h.name);
    } else if (cmd == "RB") {
        if (!needDate()) return badDate();
        const CivilDate d = decodeDate(*r.date);
        res = fileReply(remarksFileOf(d, r.h.plant), {});
    } else if (cmd == "WX" || cmd == "WB") {
        if (auto bad = checkFileName()) return *bad;
        const auto ini = store_.file(kServerScope, kServerIniFile);
        const auto decision =
            classifyUpload(cmd, r.scope(), r.h.name,
                           configuredNames(ini ? std::string_view(reinterpret_cast<const char*>(ini->data()), ini->size())
                                               : std::string_view()));
        if (!decision.permit) return r.refuse(decision.refusal.text);
        if (cmd == "WB") {
            // The remarks of the frame's month only: a file of another month
            // would be stored under a name "RB" of that month never asks for.
            if (!needDate()) return badDate();
            if (foldCase(r.h.name) != foldCase(remarksFileOf(decodeDate(*r.date), r.h.plant)))
                return r.refuse("Dateiname passt nicht zum Datum");
        }
        if (!s.loggedIn) {
            // The client uploads its settings at every close, logged in or not:
            // an unchanged file is no write, so it needs no login.
            const auto stored = store_.file(r.scope(), r.h.name);
            if (stored && std::equal(stored->begin(), stored->end(), payload.begin(), payload.end()))
                return r.ok();
        }
        if (auto no = mayWrite(decision.permit->entry)) return *no;
        res = storeFile(r);
    } else if (cmd == "DI") {
        const PlantInfo& p = *r.plant;
        DataRange range;
        range.firstDate = static_cast<double>(p.firstDay);
        range.lastDate = static_cast<double>(p.lastDay);
        range.recordCount = static_cast<std::int32_t>(p.lastDay - p.firstDay + 1);
        res = r.ok(encodeDataRange(range));
    } else if (cmd == "DR" || cmd == "HR") {
        if (!needDate()) return badDate();
        const std::int64_t day = daySerial(*r.date);
        const PlantInfo& p = *r.plant;
        std::string name;
        if (cmd == "DR") {
            if (!inRange(r, day, day))
                return r.refuse("Tag " + shownDate + " liegt nicht im Tagebuch.");
            name = std::to_string(day - r.plant->firstDay);
        }
        auto rec = cachedDay(p.id, day);
        if (!rec || rec->size() != kDayRecordSize) rec = emptyDay(day);
        res = r.reply(kOk, std::move(name), *rec, true);
    } else if (cmd == "DW" || cmd == "DZ") {
        if (auto no = mayWrite(cmd == "DW" ? kRightValueEntry : kRightQuickEntry)) return *no;
        if (!needDate()) return badDate();
        if (payload.size() != kDayRecordSize)
            return r.refuse("Fehler in der Datensatzgröße !");
        const DayRecord rec = DayRecord::decode(payload);
        // Every client sums the values of a day it reads; a sum that overflows
        // would make the day unreadable everywhere.
        if (auto fault = dayValueFault(rec.values())) return r.refuse(*fault);
        const auto recDate = rec.dateValue();
        if (!recDate || *recDate != *r.date)
            return r.refuse("Datensatz ist nicht vom " + shownDate + " !");
        const std::int64_t day = daySerial(*r.date);
        if (!inRange(r, day, day))
            return r.refuse("Tag " + shownDate + " liegt nicht im Tagebuch.");
        const PlantInfo& p = *r.plant;
        if (auto old = store_.day(p.id, day);
            old && old->size() == kDayRecordSize && DayRecord::decode(*old).locked())
            return r.refuse("Der Tag " + shownDate + " ist gesperrt !");
        // Locking is the administrator's business (sperren), not a client's.
        if (rec.locked()) return r.refuse("Sperren nur am Server möglich !");
        store_.putDay(p.id, day, payload);
        days_[{p.id, day}] = payload;
        res = r.ok();
    } else if (cmd == "RX") {
        if (!needDate()) return badDate();
        const CivilDate d = decodeDate(*r.date);
        const std::int64_t first = daySerial(encodeDate(d.year, d.month, 1));
        std::int64_t last = first + Tage_im_Monat(d.month, d.year) - 1;
        inRange(r, first, last);
        const PlantInfo& p = *r.plant;
        last = std::min(last, p.lastDay);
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
        res = r.ok(out);
    } else if (cmd == "RM" || cmd == "RJ") {
        if (!needDate()) return badDate();
        const CivilDate d = decodeDate(*r.date);
        const bool month = cmd == "RM";
        auto rec = store_.result(r.plant->id, month ? ResultKind::Month : ResultKind::Year,
                                 month ? d.year * 100 + d.month : d.year);
        if (!rec) return r.ok({}, "RL");
        res = r.ok(*rec, cmd);
    } else if (cmd == "WM" || cmd == "WJ") {
        if (!needDate()) return badDate();
        const bool month = cmd == "WM";
        const CivilDate d = decodeDate(*r.date);
        const ResultKind kind = month ? ResultKind::Month : ResultKind::Year;
        const std::int64_t period = month ? d.year * 100 + d.month : d.year;
        if (payload.size() != (month ? kMonthOverviewSize : kAnnualStatSize))
            return r.refuse(month ? "Monatsbericht hat die falsche Größe !"
                                  : "Jahresbericht hat die falsche Größe !");
        if (month) {
            if (auto no = mayWrite(kRightMonthReport)) return *no;
        } else if (store_.result(r.plant->id, kind, period)) {
            // The first record of a year is stored for anybody; replacing it is guarded.
            if (auto no = mayWrite(kRightAnnualReport)) return *no;
        } else if (d.year < decodeDate(static_cast<double>(r.plant->firstDay)).year ||
                   d.year > decodeDate(static_cast<double>(today())).year) {
            // The client stores its first record only for a year of the journal;
            // any other year from an anonymous peer would block the real one.
            if (auto no = mayWrite(0)) return *no;
        }
        store_.putResult(r.plant->id, kind, period, payload);
        res = r.ok();
    } else if (cmd == "DE" || cmd == "DK") {
        res = r.ok();
    } else {
        return r.refuse("Unbekannter Befehl : " + printable(cmd));
    }
    return res;
}

namespace {

// For "NAME.CxP" / "NAME.CxG": the list file that names the saved selections,
// and NAME in Windows-1252.
std::optional<std::pair<std::string, std::string>> selectionOf(std::string_view file) {
    if (file.size() <= 4) return std::nullopt;
    const std::string_view ext = file.substr(file.size() - 4);
    const std::string name = utf8ToCp1252(file.substr(0, file.size() - 4));
    if (equalsIgnoreCase(ext, ".CxP")) return std::make_pair(std::string("CxP.TXT"), name);
    if (equalsIgnoreCase(ext, ".CxG")) return std::make_pair(std::string("CxG.TXT"), name);
    return std::nullopt;
}

// The list with `name` as its last line, or nullopt when it already holds it.
std::optional<Bytes> listWith(const std::optional<Bytes>& list, const std::string& name) {
    std::string text = list ? std::string(list->begin(), list->end()) : std::string();
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + from, end - from);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (equalsIgnoreCase(line, name)) return std::nullopt;
        from = end + 1;
    }
    if (!text.empty() && text.back() != '\n') text += "\r\n";
    text += name + "\r\n";
    return Bytes(text.begin(), text.end());
}

}  // namespace

HandleResult Protocol::storeFile(Request& r) {
    const std::string scope(r.scope());
    const std::string& name = r.h.name;
    const auto& payload = r.frame.payload;
    // A saved selection appears in the plant's chooser list in the same write:
    // the client fetches the list afresh at every load.
    std::optional<std::pair<std::string, Bytes>> list;
    if (const auto sel = selectionOf(name)) {
        const auto stored = store_.file(scope, sel->first);
        if (auto grown = listWith(stored, sel->second)) list.emplace(sel->first, std::move(*grown));
    }
    const auto sizeOf = [&](std::string_view file) -> std::int64_t {
        const auto f = store_.file(scope, file);
        return f ? static_cast<std::int64_t>(f->size()) : -1;
    };
    const Store::FileUsage before = store_.fileUsage(scope);
    Store::FileUsage use = before;
    const auto account = [&](std::string_view file, std::size_t size) {
        const std::int64_t old = sizeOf(file);
        use.count += old < 0 ? 1 : 0;
        use.bytes += static_cast<std::int64_t>(size) - std::max<std::int64_t>(old, 0);
    };
    account(name, payload.size());
    if (list) account(list->first, list->second.size());
    // Bounds guard against a flood; a file that does not grow the plant is always taken.
    const bool grows = use.count > before.count || use.bytes > before.bytes;
    if (grows && (use.count > limits_.filesPerPlant || use.bytes > limits_.bytesPerPlant))
        return r.refuse("Speicherplatz der Anlage erschöpft !");
    Transaction tx(store_.db());
    store_.putFile(scope, name, payload);
    if (list) store_.putFile(scope, list->first, list->second);
    tx.commit();
    return r.ok();
}

}  // namespace orv::server
