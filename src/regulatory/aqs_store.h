#pragma once
// AQS files on the data server: a year is fetched ("CX") into the program
// directory and stored back ("WX"), always for the current plant. A year whose
// fetch failed must never be saved: the window would put an empty or another
// year's table over the server's file.
#include <string>
#include <vector>

#include "model/model_env.h"
#include "regulatory/aqs.h"
#include "regulatory/ekvo_config.h"

namespace orv {

enum class AqsLoadState {
    Loaded,       // the server's file arrived
    NotThere,     // the server has none yet ("noch nicht vorhanden"): saving creates it
    FetchFailed,  // the transfer failed: the year must not be saved
};

struct AqsFetched {
    AqsLoadState state = AqsLoadState::FetchFailed;
    std::vector<std::uint8_t> bytes;
    std::string message;  // for the user; empty when loaded
};

// Fetches `name` of `plant` ("@_ANLn"): the local copy is deleted first.
// Messages: "AQS-Datei " + name + " konnte nicht übertragen werden !",
// "AQS-Datei " + name + " von " + year + " noch nicht vorhanden !".
AqsFetched fetchAqsFile(const ModelEnv& env, const std::string& plant, const std::string& name, int year);

struct AqsStored {
    bool ok = false;
    std::string message;  // success: "AQS-Datei " + name + " gespeichert."
};

// Writes the bytes to the program directory and sends them with "WX".
// Refused without writing when the year did not load: "AQS-Datei " + name +
// " wurde nicht geladen und wird nicht überschrieben !". Local failure: "Kann
// AQS-Datei nicht speichern !" (nothing sent); transfer failure: "AQS-Daten
// konnten nicht übertragen werden !".
AqsStored storeAqsFile(const ModelEnv& env, const std::string& plant, const std::string& name, AqsLoadState loadedAs,
                       const std::vector<std::uint8_t>& bytes);

// The remarks of date column k (1..6) of the old table, "AQS<year>_<k>.TXT".
// A failed transfer gives ok false and "AQS-Bemerkung konnte nicht übertragen
// werden !"; a file the server does not have gives no lines.
struct AqsRemarkFetched {
    bool ok = false;
    std::vector<std::string> lines;
    std::string message;
};
AqsRemarkFetched fetchAqsOldRemark(const ModelEnv& env, const std::string& plant, int year, int column);
// Writes the lines and sends the file ("WX"): "Kann Bemerkung nicht speichern !"
// (nothing sent), "AQS-Bemerkung konnte nicht übertragen werden !"; empty on success.
std::string storeAqsOldRemark(const ModelEnv& env, const std::string& plant, int year, int column,
                              const std::vector<std::string>& lines);

// "Parameterliste_AQS.txt" of the program directory, written from the shipped
// default when missing. A list that cannot be read (or written) gives the
// message "Parameterliste_AQS.txt fehlt oder ist nicht lesbar !"; lines after
// the 15th are logged.
struct AqsParameterFile {
    AqsParameterList list;
    std::string message;  // empty when read
};
AqsParameterFile readAqsParameterFile(const std::string& programDir);

// The plant's "EKVO_Hessen.BDV" from the server. A failed transfer keeps the
// previous local copy and gives "EKVO-Konfiguration konnte nicht übertragen
// werden !" (state FetchFailed: open nothing, save nothing); a plant without
// one gets the defaults (NotThere); a damaged file its readable part and the
// load message.
struct EkvoFetched {
    AqsLoadState state = AqsLoadState::FetchFailed;
    EkvoConfig config;
    std::string message;
};
EkvoFetched fetchEkvoConfig(const ModelEnv& env, const std::string& plant);
// Checks the reserved indices, writes the file and sends it ("WX", checked):
// "Indizes 181..189 sind reserviert !" (nothing written), "Kann Daten nicht in >"
// + path + "< speichern !", "EKVO-Konfiguration konnte nicht übertragen werden !".
// Empty on success.
std::string storeEkvoConfig(const ModelEnv& env, const std::string& plant, const EkvoConfig& config);

// The entry list of one year as the window edits it: the editing states, the
// limit of nine entries, the remarks.
class AqsEntryList {
public:
    explicit AqsEntryList(std::vector<AqsEntry> entries = {}) : entries_(std::move(entries)) {
        selected_ = entries_.empty() ? -1 : 0;
    }
    const std::vector<AqsEntry>& entries() const { return entries_; }
    int selected() const { return selected_; }
    bool editing() const { return editing_; }
    bool changed() const { return changed_; }
    void clearChanged() { changed_ = false; }

    // "Neuer Eintrag": a tenth is refused with "Höchstens 9 Einträge pro Jahr !".
    std::string newEntry(double date, const std::vector<AqsParameter>& parameters);
    // "Werte ändern": false without entries.
    bool startEditing();
    // "Eintrag sichern": the rows' texts (qualifiers and values as shown) into
    // the selected entry, numbered by its position.
    void commitEntry(const std::vector<AqsRow>& rows, double date);
    // Tab switch: refused while editing.
    bool select(int index);
    // "Eintrag entfernen": the later entries move down, the last one is selected.
    void remove(int index);
    // Remark field: "Es werden maximal 10 Zeilen à 50 Zeichen gespeichert !" when
    // lines were dropped, "Erst Eintrag anlegen !" without an entry.
    std::string storeRemarks(const std::vector<std::string>& lines);
    // "Alles speichern" does nothing while an entry is edited.
    bool canSave() const { return !editing_; }

private:
    std::vector<AqsEntry> entries_;
    int selected_ = -1;
    bool editing_ = false;
    bool changed_ = false;
};

}  // namespace orv
