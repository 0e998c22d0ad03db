#include "protocol.h"

#include <cmath>

#include "core/clock.h"
#include "core/text.h"
#include "net/dayrecord.h"
#include "protocol_request.h"

namespace orv::server {

// Which plant a command may name.
enum class CommandScope {
    anyone,   // login: answered before the plant is looked up
    any,      // an existing plant or the server scope "@_ANL0"
    journal,  // a plant with a journal (not "@_ANL0")
};

struct Protocol::Command {
    std::string_view name;
    Handler handler;
    CommandScope scope;
    bool carriesData;  // the payload is to be stored: it must arrive as the client summed it
};

const Protocol::Command* Protocol::commandOf(std::string_view name) {
    using enum CommandScope;
    // Every command the server answers, grouped as the handlers are.
    static constexpr Command kCommands[] = {
        // Users and rights.
        {"PP", &Protocol::login, anyone, false},
        // Plant range.
        {"DI", &Protocol::dataInfo, journal, false},
        // Days.
        {"DR", &Protocol::readDay, journal, false},
        {"HR", &Protocol::readDay, journal, false},
        {"DW", &Protocol::writeDay, journal, true},
        {"DZ", &Protocol::writeDay, journal, true},
        {"RX", &Protocol::readMonth, journal, false},
        {"DE", &Protocol::refetchOnlineData, journal, false},
        {"DK", &Protocol::refetchOnlineData, journal, false},
        // Change history of a day.
        {"VH", &Protocol::readHistory, journal, false},
        // Files.
        {"CA", &Protocol::readFixedFile, any, false},
        {"CN", &Protocol::readFixedFile, journal, false},
        {"CG", &Protocol::readFixedFile, journal, false},
        {"CJ", &Protocol::readFixedFile, journal, false},
        {"C1", &Protocol::readFixedFile, journal, false},
        {"C2", &Protocol::readFixedFile, journal, false},
        {"CX", &Protocol::readNamedFile, any, false},
        {"RB", &Protocol::readRemarks, journal, false},
        {"WX", &Protocol::writeFile, any, true},
        {"WB", &Protocol::writeFile, journal, true},
        // Results.
        {"RM", &Protocol::readResult, journal, false},
        {"RJ", &Protocol::readResult, journal, false},
        {"WM", &Protocol::writeResult, journal, true},
        {"WJ", &Protocol::writeResult, journal, true},
    };
    for (const Command& c : kCommands)
        if (c.name == name) return &c;
    return nullptr;
}

std::vector<std::uint8_t> emptyDay(std::int64_t day) {
    DayRecord r;
    r.setDate(decodeDate(static_cast<double>(day)));
    return r.encode();
}

Protocol::Protocol(Store& store, const Clock& clock, std::shared_ptr<LoginLimiter> limiter)
    : store_(store), clock_(clock), limiter_(limiter ? std::move(limiter) : std::make_shared<LoginLimiter>()) {}

std::int64_t Protocol::today() const { return daySerial(clock_.now()); }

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

HandleResult Protocol::handle(Session& session, const Frame& frame) {
    Request r{frame, frame.header, std::nullopt, false, std::nullopt};
    grew_ = false;
    try {
        HandleResult res = dispatch(session, r);
        res.rangeChanged = grew_;
        return res;
    } catch (const StoreUnavailable&) {
        // A database restart or fail-over: refused at once, never left hanging.
        return r.reply(kRefused, "Datenbank nicht erreichbar !", {});
    } catch (const std::exception&) {
        // Storage trouble: nothing was acknowledged, the client sees a refusal.
        return r.reply(kRefused, "Interner Fehler des Servers !", {});
    }
}

// The checks every command passes in this order, then its handler.
HandleResult Protocol::dispatch(Session& s, Request& r) {
    const Command* command = commandOf(r.h.command);
    if (command && command->scope == CommandScope::anyone) return (this->*command->handler)(s, r);

    // Every other command names an existing plant.
    const auto noPlant = [&] {
        return r.reply(kNoPlant, "Die Anlage " + printable(r.h.plant) + " existiert nicht.", {});
    };
    r.serverScope = r.h.plant == kServerScope;
    if (!r.serverScope) r.plant = store_.plant(r.h.plant);
    if (!r.serverScope && !r.plant) return noPlant();
    if (r.plant) s.plants.insert(r.plant->id);
    if (r.serverScope && command && command->scope == CommandScope::journal)
        return r.reply(kNoPlant, printable(r.h.plant) + " hat kein Tagebuch.", {});

    if (auto d = parseDate(r.h.date)) r.date = std::floor(*d);

    // Data to be stored must arrive as sent: the client sums every payload.
    if (command && command->carriesData && !checksumMatches(byteChecksum(r.frame.payload), r.h.checksum))
        return r.refuse("Checksumme der Daten falsch !");

    // The journal runs up to today; a new day is noticed before it is used.
    if (r.h.command == "DI" || (r.plant && today() != extendedFor_)) {
        grew_ = extendRanges();
        // Read again with its new range; an administrator may have removed it meanwhile.
        if (r.plant && !(r.plant = store_.plant(r.plant->id))) return noPlant();
    }

    if (!command) return r.refuse("Unbekannter Befehl : " + printable(r.h.command));
    return (this->*command->handler)(s, r);
}

}  // namespace orv::server
