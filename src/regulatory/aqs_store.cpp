/*
 * Moves AQS files, the old table's remark files and the EKVO configuration between the local
 * working directory and the data server, and keeps the entry list being edited. Fetches call
 * fetchFile with "CX", log an exception as a network error, and then read the local copy. Stores
 * write the local file atomically first and only then send a "WX" request with the same bytes;
 * they fail on a reply error or a "NO" status. AqsEntryList holds the entries, the selection, and
 * the editing and changed flags: newEntry or startEditing opens an edit, commitEntry closes it,
 * and select, remove and newEntry do nothing while an edit is open.
 */
#include "regulatory/aqs_store.h"

#include <algorithm>

#include "core/files.h"
#include "core/log.h"
#include "core/text.h"
#include "model/fetch.h"
#include "net/server_access.h"

namespace orv {

AqsFetched fetchAqsFile(const ModelEnv& env, const std::string& plant, const std::string& name, int year) {
    AqsFetched out;
    // Preset so that a throwing fetchFile counts as a failed transfer.
    FetchResult r = FetchResult::NetworkError;
    try {
        r = fetchFile(env, "CX", plant, name, name);
    } catch (const std::exception& e) {
        messageLog().timestamped(e.what());
    }
    switch (r) {
    case FetchResult::Ok: {
        const FileContents f = readWholeFile(env.path(name));
        // A fetched file that cannot be read locally ends as FetchFailed.
        if (f.status != FileStatus::Ok) break;
        out.state = AqsLoadState::Loaded;
        out.bytes.assign(f.bytes.begin(), f.bytes.end());
        return out;
    }
    case FetchResult::Empty:
        // No file for that year yet. This gives a notice but not FetchFailed, and storeAqsFile
        // refuses only FetchFailed.
        out.state = AqsLoadState::NotThere;
        out.message = "AQS-Datei " + name + " von " + std::to_string(year) + " noch nicht vorhanden !";
        return out;
    case FetchResult::NotKnown:
    case FetchResult::NetworkError: break;
    }
    out.state = AqsLoadState::FetchFailed;
    out.message = "AQS-Datei " + name + " konnte nicht übertragen werden !";
    return out;
}

AqsStored storeAqsFile(const ModelEnv& env, const std::string& plant, const std::string& name, AqsLoadState loadedAs,
                       const std::vector<std::uint8_t>& bytes) {
    // Loaded and NotThere files may be stored; a file that failed to transfer is never written,
    // locally or to the server.
    if (loadedAs == AqsLoadState::FetchFailed)
        return {false, "AQS-Datei " + name + " wurde nicht geladen und wird nicht überschrieben !"};
    const std::string data(bytes.begin(), bytes.end());
    // If the local write fails, no request is sent.
    if (!writeFileAtomic(env.path(name), data)) return {false, "Kann AQS-Datei nicht speichern !"};
    ServerRequest req;
    req.command = "WX";
    req.plant = plant;
    req.date = env.journalDate();
    req.name = name;
    req.payload = bytes;
    const ServerReply reply = env.server->send(req);
    if (reply.error || reply.status == "NO") return {false, "AQS-Daten konnten nicht übertragen werden !"};
    return {true, "AQS-Datei " + name + " gespeichert."};
}

namespace {
constexpr const char* kRemarkTransferFailed = "AQS-Bemerkung konnte nicht übertragen werden !";
}

AqsRemarkFetched fetchAqsOldRemark(const ModelEnv& env, const std::string& plant, int year, int column) {
    const std::string name = aqsOldRemarkFileName(year, column);
    AqsRemarkFetched out;
    FetchResult r = FetchResult::NetworkError;
    try {
        r = fetchFile(env, "CX", plant, name, name);
    } catch (const std::exception& e) {
        messageLog().timestamped(e.what());
    }
    // Unlike in fetchAqsFile, an empty answer is no failure here: the column simply gets no lines.
    if (r == FetchResult::NotKnown || r == FetchResult::NetworkError) {
        out.message = kRemarkTransferFailed;
        return out;
    }
    out.ok = true;
    if (r == FetchResult::Ok) {
        // An unreadable file gives an empty memo.
        const FileContents f = readWholeFile(env.path(name));
        if (f.status == FileStatus::Ok) out.lines = aqsRemarkLines(f.bytes);
    }
    return out;
}

std::string storeAqsOldRemark(const ModelEnv& env, const std::string& plant, int year, int column,
                              const std::vector<std::string>& lines) {
    const std::string name = aqsOldRemarkFileName(year, column);
    const std::string text = aqsRemarkFileText(lines);
    // Returns the empty string on success, otherwise a message.
    if (!writeFileAtomic(env.path(name), text)) return "Kann Bemerkung nicht speichern !";
    ServerRequest req;
    req.command = "WX";
    req.plant = plant;
    req.date = env.journalDate();
    req.name = name;
    req.payload.assign(text.begin(), text.end());
    const ServerReply reply = env.server->send(req);
    if (reply.error || reply.status == "NO") return kRemarkTransferFailed;
    return {};
}

AqsParameterFile readAqsParameterFile(const std::string& programDir) {
    AqsParameterFile out;
    const std::string path = joinPath(programDir, kAqsParameterListFile);
    // A missing list is created from the shipped default in Windows-1252, the encoding the read
    // below decodes. A failed write is only logged, and the read then reports the problem.
    if (!fileExists(path) && !writeFileAtomic(path, utf8ToCp1252(defaultAqsParameterList())))
        messageLog().timestamped(path + " konnte nicht angelegt werden.");
    const FileContents f = readWholeFile(path);
    if (f.status != FileStatus::Ok) {
        out.message = std::string(kAqsParameterListFile) + " fehlt oder ist nicht lesbar !";
        return out;
    }
    out.list = parseAqsParameterList(textFileToUtf8(f.bytes));
    if (out.list.ignoredLines > 0)
        messageLog().timestamped(std::string(kAqsParameterListFile) + ": " + std::to_string(out.list.ignoredLines) +
                                 " Zeile(n) nach der 15. werden nicht verwendet.");
    return out;
}

namespace {
constexpr const char* kEkvoTransferFailed = "EKVO-Konfiguration konnte nicht übertragen werden !";
}

EkvoFetched fetchEkvoConfig(const ModelEnv& env, const std::string& plant) {
    EkvoFetched out;
    // Every path that does not end in Loaded returns this default configuration.
    out.config = defaultEkvoConfig();
    const std::string local = env.path(kEkvoConfigFile);
    // The previous copy is held in memory until the server's answer is known.
    const FileContents previous = readWholeFile(local);
    FetchResult r = FetchResult::NetworkError;
    try {
        r = fetchFile(env, "CX", plant, kEkvoConfigFile, kEkvoConfigFile);
    } catch (const std::exception& e) {
        messageLog().timestamped(e.what());
    }
    if (r == FetchResult::NetworkError || r == FetchResult::NotKnown) {
        // On failure, the copy read before the fetch is written back, keeping the last known
        // configuration; an unreadable previous copy is not restored.
        if (previous.status == FileStatus::Ok && !writeFileAtomic(local, previous.bytes))
            messageLog().timestamped(local + " konnte nicht wiederhergestellt werden.");
        out.message = kEkvoTransferFailed;
        return out;
    }
    if (r == FetchResult::Empty) {
        // No file on the server gives NotThere, the defaults and no message.
        out.state = AqsLoadState::NotThere;
        return out;
    }
    const FileContents f = readWholeFile(local);
    EkvoDecoded d = decodeEkvoConfig(std::vector<std::uint8_t>(f.bytes.begin(), f.bytes.end()));
    out.state = AqsLoadState::Loaded;
    out.config = std::move(d.config);
    // A decoder error becomes the message while the state stays Loaded with the decoded config.
    out.message = d.error;
    return out;
}

std::string storeEkvoConfig(const ModelEnv& env, const std::string& plant, const EkvoConfig& config) {
    // A message from ekvoReservedCheck stops the store before anything is written.
    if (auto reserved = ekvoReservedCheck(config)) return *reserved;
    const std::string path = env.path(kEkvoConfigFile);
    const std::vector<std::uint8_t> bytes = encodeEkvoConfig(config);
    if (!writeFileAtomic(path, std::string(bytes.begin(), bytes.end())))
        return "Kann Daten nicht in >" + path + "< speichern !";
    ServerRequest req;
    req.command = "WX";
    req.plant = plant;
    req.date = env.journalDate();
    req.name = kEkvoConfigFile;
    req.payload = bytes;
    const ServerReply reply = env.server->send(req);
    if (reply.error || reply.status == "NO") return kEkvoTransferFailed;
    return {};
}

std::string AqsEntryList::newEntry(double date, const std::vector<AqsParameter>& parameters) {
    // During an edit the call is ignored without a message.
    if (editing_) return {};
    if (entries_.size() >= static_cast<std::size_t>(kAqsMaxEntries)) return "Höchstens 9 Einträge pro Jahr !";
    AqsEntry e;
    // number is the 0-based position: with two entries, the new one gets 2 and becomes the
    // selected entry.
    e.number = static_cast<int>(entries_.size());
    e.date = date;
    for (const auto& p : parameters) e.rows.push_back({p.index, p.name, p.unit, "", "", "", ""});
    entries_.push_back(std::move(e));
    selected_ = static_cast<int>(entries_.size()) - 1;
    editing_ = true;
    // Set as soon as an edit starts, whether or not the edit later changes anything.
    changed_ = true;
    return {};
}

bool AqsEntryList::startEditing() {
    if (entries_.empty() || editing_) return false;
    editing_ = true;
    changed_ = true;
    return true;
}

void AqsEntryList::commitEntry(const std::vector<AqsRow>& rows, double date) {
    // Without an open edit or a selection, the rows are dropped.
    if (!editing_ || selected_ < 0) return;
    AqsEntry& e = entries_[static_cast<std::size_t>(selected_)];
    e.number = selected_;
    e.date = date;
    e.rows = rows;
    // What the file keeps: the texts cut to their fields.
    e = decodeAqsEntries(encodeAqsEntries({e})).entries.at(0);
    editing_ = false;
}

bool AqsEntryList::select(int index) {
    // Refused while editing, so the edited entry stays selected.
    if (editing_ || index < 0 || index >= static_cast<int>(entries_.size())) return false;
    selected_ = index;
    return true;
}

void AqsEntryList::remove(int index) {
    if (editing_ || index < 0 || index >= static_cast<int>(entries_.size())) return;
    entries_.erase(entries_.begin() + index);
    // The last entry becomes selected, or none (-1) when the list is empty. The other entries keep
    // their numbers until commitEntry resets them.
    selected_ = static_cast<int>(entries_.size()) - 1;
    changed_ = true;
}

std::string AqsEntryList::storeRemarks(const std::vector<std::string>& lines) {
    if (selected_ < 0) return "Erst Eintrag anlegen !";
    // Works without an open edit, and marks the list changed even when lines are dropped.
    changed_ = true;
    if (!storeAqsRemarks(entries_[static_cast<std::size_t>(selected_)], lines))
        return "Es werden maximal 10 Zeilen à 50 Zeichen gespeichert !";
    return {};
}

}  // namespace orv
