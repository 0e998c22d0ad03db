/*
 * Reads, applies and stores named report and graph selections for a plant. Lists of group names
 * come from the server as CxP.TXT and CxG.TXT; a chosen selection is fetched as name.CxP, one byte
 * per report flag, or name.CxG, one fixed-size record per day value, then read from the local path
 * and decoded into the caller's flags or records. A report selection is encoded, written locally
 * and then sent with command WX. The order of indices for selective input is parsed here as well.
 */
#include "model/selections.h"

#include <algorithm>
#include <charconv>

#include "core/bytes.h"
#include "core/files.h"
#include "core/log.h"
#include "core/prompter.h"
#include "core/text.h"
#include "model/catalogue.h"
#include "model/fetch.h"
#include "net/server_access.h"

namespace orv {

namespace {
// Splits on '\n' and drops one trailing '\r', so CRLF and LF text read alike: "a\r\nb\n" gives "a"
// and "b", with no empty entry after the final newline.
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.emplace_back(line);
        pos = end + 1;
    }
    return out;
}
}  // namespace

// Only a network error is reported; any other fetch result passes without a message.
void AuswahlHolen(const ModelEnv& env, const std::string& plant) {
    guarded("AuswahlHolen", [&] {
        if (fetchFile(env, "C1", plant, "CxP.TXT") == FetchResult::NetworkError)
            env.prompter->message("Berichtsgruppen konnten nicht gelesen werden !", MessageKind::Error);
        if (fetchFile(env, "C2", plant, "CxG.TXT") == FetchResult::NetworkError)
            env.prompter->message("Grafikgruppen konnten nicht gelesen werden !", MessageKind::Error);
    });
}

std::vector<std::string> readSelectionNames(const std::string& path) {
    const FileContents f = readWholeFile(path);
    std::vector<std::string> out;
    if (f.status != FileStatus::Ok) return out;
    for (auto& line : splitLines(f.bytes)) {
        // Names are converted from Windows-1252 to UTF-8 and trimmed; blank lines are skipped, and
        // an unreadable file gives an empty list.
        std::string name = trim(cp1252ToUtf8(line));
        if (!name.empty()) out.push_back(std::move(name));
    }
    return out;
}

// Rejects blank names, "." and "..", and any name containing '/', '\\', NUL or ':', so name plus
// extension stays a single file name.
bool isSafeSelectionName(std::string_view name) {
    if (trim(name).empty() || name == "." || name == "..") return false;
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return c == '/' || c == '\\' || c == '\0' || c == ':'; });
}

bool applyReportSelection(const ModelEnv& env, const std::string& plant, const std::string& name,
                          ReportFlags& flags) {
    // The two built-in names need no file; position 0 stays 0 in both cases.
    if (name == "Alle" || name == "Keine") {
        flags.fill(name == "Alle" ? 1 : 0);
        flags[0] = 0;
        return true;
    }
    if (!isSafeSelectionName(name)) {
        env.prompter->message("Auswahl existiert nicht !", MessageKind::Error);
        return false;
    }
    const std::string file = name + ".CxP";
    if (fetchFile(env, "CX", plant, file, file) == FetchResult::NetworkError) {
        env.prompter->message("Auswahl konnte nicht gelesen werden !", MessageKind::Error);
        return false;
    }
    const FileContents f = readWholeFile(env.path(file));
    // A missing file and a failed read get different messages.
    if (f.status == FileStatus::Missing) {
        env.prompter->message("Auswahl existiert nicht !", MessageKind::Error);
        return false;
    }
    if (f.status != FileStatus::Ok) {
        env.prompter->message("Fehler beim Lesen der Auswahl !", MessageKind::Error);
        return false;
    }
    // decodeReportSelection checks the length first, so a file of the wrong size leaves the flags
    // untouched.
    if (!decodeReportSelection(f.bytes, flags)) {
        env.prompter->message("Fehler beim Lesen der Auswahl !", MessageKind::Error);
        return false;
    }
    return true;
}

bool applyGraphSelection(const ModelEnv& env, const std::string& plant, const std::string& name,
                         GraphRecords& records) {
    // "Variabel" returns false without a message and without touching the records.
    if (name == "Variabel") return false;
    if (name == "Keine") {
        // Every record, index 0 included, gets selection -1.
        for (auto& r : records) r.selection = -1;
        return true;
    }
    if (!isSafeSelectionName(name)) {
        env.prompter->message("Grafik-Auswahl existiert nicht !", MessageKind::Error);
        return false;
    }
    const std::string file = name + ".CxG";
    if (fetchFile(env, "CX", plant, file, file) == FetchResult::NetworkError) {
        env.prompter->message("Auswahl konnte nicht gelesen werden !", MessageKind::Error);
        return false;
    }
    const FileContents f = readWholeFile(env.path(file));
    if (f.status == FileStatus::Missing) {
        env.prompter->message("Grafik-Auswahl existiert nicht !", MessageKind::Error);
        return false;
    }
    if (f.status != FileStatus::Ok || !decodeGraphSelection(f.bytes, records)) {
        env.prompter->message("Fehler beim Lesen der Grafik-Auswahl !", MessageKind::Error);
        return false;
    }
    return true;
}

bool storeReportSelection(const ModelEnv& env, const std::string& plant, const std::string& name,
                          const ReportFlags& flags) {
    bool stored = false;
    guarded("Bt_SpeichernClick", [&] {
        // A dot is refused with a warning, the built-in names and a blank name without one, all
        // before any file is written.
        if (name.find('.') != std::string::npos) {
            env.prompter->message("Name mit . nicht erlaubt !", MessageKind::Warning);
            return;
        }
        if (name == "Keine" || name == "Alle" || trim(name).empty()) return;
        const std::string file = name + ".CxP";
        if (!isSafeSelectionName(name)) {
            env.prompter->message("Kann Auswahldatei nicht anlegen !", MessageKind::Error);
            return;
        }
        const auto bytes = encodeReportSelection(flags);
        // The local file is written before the transfer, so after a failed transfer it stays on
        // disk while the function still returns false.
        if (!writeFileAtomic(env.path(file), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
            env.prompter->message("Fehler beim Schreiben der Auswahldatei !", MessageKind::Error);
            return;
        }
        ServerRequest req;
        req.command = "WX";
        req.plant = plant;
        req.date = env.journalDate();
        req.name = file;
        req.payload = bytes;
        if (env.server->send(req).error) {
            env.prompter->message("Auswahldatei konnte nicht übertragen werden !", MessageKind::Error);
            return;
        }
        env.prompter->message("Auswahl als Datei " + file + " gespeichert.", MessageKind::Information);
        // stored becomes true only after the server accepted the file.
        stored = true;
    });
    return stored;
}

bool decodeReportSelection(std::string_view bytes, ReportFlags& flags) {
    // The length must match exactly. Byte k goes to flag k+1, and only the byte value 1 sets a
    // flag: bytes 01 02 00 give flags 1 0 0.
    if (bytes.size() != kReportSelectionSize) return false;
    for (std::size_t i = 1; i <= kReportSelectionSize; ++i)
        flags[i] = static_cast<std::uint8_t>(bytes[i - 1]) == 1 ? 1 : 0;
    return true;
}

bool decodeGraphSelection(std::string_view bytes, GraphRecords& records) {
    // Each of the kDayValues records takes kGraphRecordSize bytes, a 32-bit selection followed by
    // the record's settings bytes; record 0 is not touched.
    if (bytes.size() != kGraphSelectionSize) return false;
    ByteReader r(bytes.data(), bytes.size());
    for (std::size_t i = 1; i <= kDayValues; ++i) {
        records[i].selection = r.i32();
        const auto rest = r.bytes(kGraphRecordSize - 4);
        std::copy(rest.begin(), rest.end(), records[i].settings.begin());
    }
    return true;
}

std::vector<std::uint8_t> encodeReportSelection(const ReportFlags& flags) {
    // The inverse of decodeReportSelection: flag 0 is left out, so flag i becomes byte i-1.
    return std::vector<std::uint8_t>(flags.begin() + 1, flags.end());
}

std::vector<std::uint8_t> encodeGraphSelection(const GraphRecords& records) {
    // Mirrors decodeGraphSelection, record 1 first, each as selection then settings.
    ByteWriter w(kGraphSelectionSize);
    for (std::size_t i = 1; i <= kDayValues; ++i) {
        w.i32(records[i].selection);
        w.bytes(records[i].settings.data(), records[i].settings.size());
    }
    return w.take();
}

std::vector<int> selectiveDisplayOrder(std::string_view fileText, const Catalogue& catalogue) {
    // Index 1 always comes first.
    std::vector<int> order{1};
    for (const auto& raw : splitLines(fileText)) {
        const std::string line = trim(raw);
        int v = 0;
        const auto [p, ec] = std::from_chars(line.data(), line.data() + line.size(), v);
        if (line.empty() || ec != std::errc{} || p != line.data() + line.size()) v = 0;
        // The first line that is not an integer in 1..kMaxJournalIndex, an int overflow included,
        // ends the list: lines "5", "x", "7" give {1, 5}.
        if (v <= 0 || v > kMaxJournalIndex) break;
        // An index without catalogue entry is logged and skipped, and reading goes on.
        if (!catalogue.exists(v)) {
            messageLog().timestamped("Selektive Eingabe: Index " + line + " ist nicht vorhanden.");
            continue;
        }
        // Duplicates, a repeated 1 included, are kept once at their first position.
        if (std::find(order.begin(), order.end(), v) == order.end()) order.push_back(v);
    }
    return order;
}

// Plant "12" gives "SELEKTION12.BDV".
std::string selectionFileName(std::string_view plant) { return "SELEKTION" + std::string(plant) + ".BDV"; }

}  // namespace orv
