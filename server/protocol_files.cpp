// Files of a plant or of the server scope: the fixed files ("CA", "CN", "CG",
// "CJ", "C1", "C2"), any file by name ("CX"), the month's remarks ("RB"), and
// uploads ("WX", "WB").
#include <algorithm>

#include "core/text.h"
#include "protocol_request.h"
#include "security.h"
#include "uploads.h"

namespace orv::server {

namespace {

std::string twoDigits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// The remarks of the month of `d`: "B_" + MM + YYYY + plant + ".BDV" ("RB" and "WB").
std::string remarksFileOf(const CivilDate& d, std::string_view plant) {
    return "B_" + twoDigits(d.month) + std::to_string(d.year) + std::string(plant) + ".BDV";
}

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

HandleResult badFileName(const auto& r) { return r.refuse("Ungültiger Dateiname !"); }

}  // namespace

HandleResult Protocol::fileReply(const Request& r, std::string_view name, std::string echo) {
    auto data = store_.file(r.scope(), name);
    if (data && data->size() > kMaxReplyPayload) return r.refuse("Datei ist zu groß !");
    return r.ok(data ? std::span<const std::uint8_t>(*data) : std::span<const std::uint8_t>(), std::move(echo));
}

HandleResult Protocol::readFixedFile(Session&, Request& r) {
    const std::string& c = r.h.command;
    std::string_view name;
    if (c == "CA") name = r.serverScope ? kServerIniFile : "LIMITS.INI";
    else if (c == "CN") name = "XNAM32.BDV";
    else if (c == "CG") name = "XGRUP.BDV";
    else if (c == "CJ") name = "JPARM32.BDV";
    else if (c == "C1") name = "CxP.TXT";
    else if (c == "C2") name = "CxG.TXT";
    return fileReply(r, name, {});
}

HandleResult Protocol::readNamedFile(Session&, Request& r) {
    if (!isPlainFileName(r.h.name)) return badFileName(r);
    return fileReply(r, r.h.name, r.h.name);
}

HandleResult Protocol::readRemarks(Session&, Request& r) {
    if (!r.date) return r.badDate();
    return fileReply(r, remarksFileOf(decodeDate(*r.date), r.h.plant), {});
}

HandleResult Protocol::writeFile(Session& s, Request& r) {
    const std::string& cmd = r.h.command;
    const auto& payload = r.frame.payload;
    if (!isPlainFileName(r.h.name)) return badFileName(r);
    const auto ini = store_.file(kServerScope, kServerIniFile);
    const auto decision = classifyUpload(
        cmd, r.scope(), r.h.name,
        configuredNames(ini ? std::string_view(reinterpret_cast<const char*>(ini->data()), ini->size())
                            : std::string_view()));
    if (!decision.permit) return r.refuse(decision.refusal.text);
    if (cmd == "WB") {
        // The remarks of the frame's month only: a file of another month
        // would be stored under a name "RB" of that month never asks for.
        if (!r.date) return r.badDate();
        if (foldCase(r.h.name) != foldCase(remarksFileOf(decodeDate(*r.date), r.h.plant)))
            return r.refuse("Dateiname passt nicht zum Datum");
    }
    if (!s.loggedIn) {
        // The client uploads its settings at every close, logged in or not:
        // an unchanged file is no write, so it needs no login.
        const auto stored = store_.file(r.scope(), r.h.name);
        if (stored && std::equal(stored->begin(), stored->end(), payload.begin(), payload.end())) return r.ok();
    }
    if (auto no = mayWrite(s, r, decision.permit->entry)) return *no;
    return storeFile(r);
}

HandleResult Protocol::storeFile(Request& r) {
    const std::string scope(r.scope());
    const std::string& name = r.h.name;
    const auto& payload = r.frame.payload;
    // The list and the quota are read under the write lock, so two writers (two
    // server processes) cannot both pass the quota or drop each other's entry.
    Transaction tx(store_);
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
    store_.putFile(scope, name, payload);
    if (list) store_.putFile(scope, list->first, list->second);
    tx.commit();
    return r.ok();
}

}  // namespace orv::server
