/*
 * Turns highlighted list lines into the graph selection and saves that selection as a ".CxG" file:
 * saveExportSelection checks there is a selection and a usable name, encodes the records and
 * passes the bytes to storeSelectionFile, which writes the local file before sending it with "WX".
 * Each step shows its own message and a failure stops before the next.
 */
#include "export/export_selection.h"

#include <algorithm>
#include <string_view>

#include "core/files.h"
#include "core/log.h"
#include "core/prompter.h"
#include "core/text.h"
#include "net/server_access.h"

namespace orv {

void markHighlighted(GraphRecords& records, const std::vector<int>& highlighted) {
    // Index 0 is skipped; 0 marks a parameter selected and -1 not, so an empty list clears them
    // all.
    for (std::size_t i = 1; i < records.size(); ++i) {
        const bool on = std::find(highlighted.begin(), highlighted.end(), static_cast<int>(i)) != highlighted.end();
        records[i].selection = on ? 0 : -1;
    }
}

bool storeSelectionFile(const ModelEnv& env, const std::string& plant, const std::string& fileName,
                        const std::vector<std::uint8_t>& bytes) {
    const std::string path = env.path(fileName);
    if (!writeFileAtomic(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        // The message tells a missing directory apart from a failed write.
        env.prompter->message(directoryExists(directoryOf(path)) ? "Fehler beim Schreiben der Auswahldatei !"
                                                                 : "Kann Auswahldatei nicht anlegen !",
                              MessageKind::Error);
        return false;
    }
    ServerRequest req;
    req.command = "WX";
    req.plant = plant;
    req.date = env.journalDate();
    req.name = fileName;
    req.payload = bytes;
    if (env.server->send(req).error) {
        env.prompter->message("Auswahldatei konnte nicht übertragen werden !", MessageKind::Error);
        return false;
    }
    env.prompter->message("Auswahl als Datei " + fileName + " gespeichert.", MessageKind::Information);
    return true;
}

std::optional<std::string> saveExportSelection(const ModelEnv& env, const std::string& plant,
                                               const GraphRecords& records) {
    std::optional<std::string> stored;
    guarded("Bt_SpeichernClick", [&] {
        const bool any = std::any_of(records.begin() + 1, records.end(), [](const GraphRecord& r) { return r.selected(); });
        // Without any selected parameter the user is not asked and nullopt is returned.
        if (!any) return;
        const auto answer = env.prompter->input("Berichtsauswahl speichern", "Auswahl speichern als ?", "");
        if (!answer) return;
        const std::string name = trim(*answer);
        if (name.find('.') != std::string::npos) {
            env.prompter->message("Name mit . nicht erlaubt !", MessageKind::Warning);
            return;
        }
        // The chooser's fixed names are dropped without a message.
        if (name.empty() || name == "Keine" || name == "Alle" || name == "Variabel") return;
        if (!isSafeSelectionName(name)) {
            env.prompter->message("Kann Auswahldatei nicht anlegen !", MessageKind::Error);
            return;
        }
        // The name is returned only once the server has taken the file.
        if (storeSelectionFile(env, plant, name + ".CxG", encodeGraphSelection(records))) stored = name;
    });
    return stored;
}

}  // namespace orv
