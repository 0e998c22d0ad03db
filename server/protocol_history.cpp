// "VH": the change history of one day, or of one value of it.
//   name  "[INDEX][;START]": a parameter index 1..249 or empty for all of the
//         day; START continues at that row of the full list (0 when absent).
//   reply name "" when this page holds the last row, ";NEXT" when more follow.
//   payload one row per line, fields separated by TAB, each line ending in LF:
//         time (UTC, ISO 8601), user, index, old, new, request, address.
#include <charconv>

#include "day_history.h"
#include "net/dayrecord.h"
#include "protocol_request.h"

namespace orv::server {

namespace {

// A page stays below this, ending at a whole row.
constexpr std::size_t kHistoryPage = 160000;

struct HistoryQuery {
    std::optional<int> index;
    std::size_t start = 0;
};

std::optional<HistoryQuery> parseQuery(std::string_view name) {
    HistoryQuery q;
    const auto number = [](std::string_view t, auto& v) {
        const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
        return !t.empty() && r.ec == std::errc() && r.ptr == t.data() + t.size();
    };
    const auto semi = name.find(';');
    const std::string_view index = name.substr(0, semi);
    if (!index.empty()) {
        int i = 0;
        if (!number(index, i) || !isJournalIndex(i)) return std::nullopt;
        q.index = i;
    }
    if (semi != std::string_view::npos && !number(name.substr(semi + 1), q.start)) return std::nullopt;
    return q;
}

}  // namespace

HandleResult Protocol::readHistory(Session& s, Request& r) {
    if (!s.loggedIn) return r.refuse(kNeedLogin);
    if (!r.date) return r.badDate();
    const auto q = parseQuery(r.h.name);
    if (!q) return r.refuse("Ungültiger Parameter !");
    const std::int64_t day = daySerial(*r.date);
    const auto rows = store_.history(r.plant->id, day, day, q->index);
    std::string text;
    std::size_t next = q->start;
    for (; next < rows.size(); ++next) {
        const HistoryRow& h = rows[next];
        const std::string line = isoTime(h.time) + '\t' + h.user + '\t' + std::to_string(h.index) + '\t' +
                                 h.oldValue + '\t' + h.newValue + '\t' + h.request + '\t' + h.address + '\n';
        if (text.size() + line.size() >= kHistoryPage) break;
        text += line;
    }
    const std::span<const std::uint8_t> payload(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return r.ok(payload, next < rows.size() ? ";" + std::to_string(next) : std::string());
}

}  // namespace orv::server
