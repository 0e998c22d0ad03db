/*
 * Keeps the current plant's catalogue, settings and role indices loaded from server files, and
 * uploads LIMITS.INI only when its bytes have changed. fetchLimits records the plant the local
 * copy belongs to and a byte baseline. saveLimitsToServer checks both before sending "WX", and
 * each load step resets the baseline so the load's own rewrites are not taken as edits.
 * Anlage_wechseln saves the plant being left, clears its state, reloads through
 * Init_Names_und_Groups, and then announces plantSwitched. Session signals trigger range refreshes
 * and clear the catalogue on a server switch.
 */
#include "model/plant_model.h"

#include "core/dates.h"
#include "core/files.h"
#include "core/log.h"
#include "core/prompter.h"
#include "model/annual_rows.h"
#include "model/catalogue_builder.h"
#include "model/fetch.h"
#include "model/limits_keys.h"
#include "net/server_access.h"

namespace orv {

using namespace catalogue_status;

namespace {
// The same name serves as both the remote and the local file name of the settings.
const std::string kLimitsName(limits::kFileName);
}

// ownSession_ is declared before env_, so it is built from the parameter before env_ takes it
// over. Only after that is env_.session pointed at it.
PlantModel::PlantModel(ModelEnv env)
    : ownSession_(env.session ? nullptr : std::make_unique<Session>()), env_(std::move(env)) {
    if (!env_.session) env_.session = ownSession_.get();
    // Every report flag starts at 1; a successful Anlage_wechseln later clears flag 0.
    reportFlags_.fill(1);
    // The server pushed a new range: read it when a plant is loaded (sent from
    // the link's idle tick, never inside another request's wait).
    rangeOutdated_ = env_.session->dataRangeOutdated.connect([this] {
        // The range is read only when a catalogue is loaded, so no "DI" is sent for a plant that
        // failed to load.
        if (canEdit()) refreshDataRange();
    });
    // The plant loaded belongs to the server left: nothing of it may be saved to the new one.
    serverSwitched_ = env_.session->serverSwitched.connect([this](const std::string&, std::uint16_t) { catalogue_.clear(); });
}

// Aktualisiere_DATA fills a fresh local range, and the Session is updated only when that local is
// marked known. A known but inconsistent range is still stored, while false is returned.
bool PlantModel::refreshDataRange() {
    DataRange range;
    const bool consistent = Aktualisiere_DATA(env_, plant_, range);
    if (range.known) env_.session->setDataRange(range);
    return consistent;
}

void PlantModel::setPlant(int number) {
    // Number, identifier and Session plant change together here; plantSwitched is sent only by
    // Anlage_wechseln.
    plantNumber_ = number;
    plant_ = plantId(number);
    env_.session->setPlant(plant_);
}

void PlantModel::message(const std::string& text) { env_.prompter->message(text, MessageKind::Information); }

// Each collected builder message is shown separately as an error; an empty list shows nothing.
void PlantModel::showAll(const std::vector<std::string>& messages) {
    for (const auto& m : messages) env_.prompter->message(m, MessageKind::Error);
}

LimitsFetch PlantModel::fetchLimits() {
    // The local copy is deleted by the fetch: from here on it is nobody's.
    limitsPlant_.clear();
    // With both cleared, limitsChanged and saveLimitsToServer do nothing until a fetch succeeds.
    limitsBaseline_.clear();
    // The result only tells apart an unknown plant and a network error, so whether the file
    // actually arrived is checked on disk below.
    const FetchResult r = fetchFile(env_, "CX", plant_, kLimitsName, kLimitsName);
    const std::string path = env_.path(kLimitsName);
    if (r == FetchResult::NotKnown) {
        env_.prompter->message("Die Anlage " + plant_ + " existiert nicht." + "\r\n" +
                                   "Überprüfen Sie die Server-Konfiguration !",
                               MessageKind::Error);
        return LimitsFetch::PlantUnknown;
    }
    if (r == FetchResult::NetworkError) {
        messageLog().timestamped("Netzwerkfehler beim Lesen von LIMITS.INI für " + plant_);
        env_.prompter->message("Netzwerkfehler beim Lesen von LIMITS.INI !", MessageKind::Error);
        return LimitsFetch::NetworkError;
    }
    if (!fileExists(path)) {
        env_.prompter->message("Datei > " + path + " <  nicht gefunden.", MessageKind::Error);
        return LimitsFetch::Missing;
    }
    messageLog().timestamped("LIMITS.INI für " + plant_ + " neu eingelesen.");
    // limits_ is replaced only on success, so no failed fetch reopens the INI.
    limits_ = IniFile(path);
    limitsPlant_ = plant_;
    // The baseline is read back from disk so that later comparisons work on the same bytes that
    // saveLimitsToServer reads.
    limitsBaseline_ = readWholeFile(path).bytes;
    return LimitsFetch::Ok;
}

bool PlantModel::limitsChanged() const {
    // A copy fetched for another plant, or never fetched, never counts as changed, and neither
    // does an unreadable file.
    if (limitsPlant_ != plant_) return false;
    const FileContents f = readWholeFile(env_.path(kLimitsName));
    return f.status == FileStatus::Ok && f.bytes != limitsBaseline_;
}

bool PlantModel::saveLimitsToServer() {
    bool ok = true;
    guarded("LIMITS.INI sichern", [&] {
        // A file fetched for another plant (or not at all) must never reach this plant.
        if (limitsPlant_.empty() || limitsPlant_ != plant_) return;
        const FileContents f = readWholeFile(env_.path(kLimitsName));
        // An unreadable or unchanged file is not an error: nothing is sent and ok stays true.
        if (f.status != FileStatus::Ok || f.bytes == limitsBaseline_) return;
        auto fail = [&](const std::string& why) {
            messageLog().timestamped("Fehler ! LIMITS.INI wurde nicht gesichert. (" + why + ")");
            // With fastStop the failure is only logged, and no prompt appears.
            if (!env_.fastStop)
                env_.prompter->message("Fehler ! LIMITS.INI wurde nicht gesichert.", MessageKind::Error);
            ok = false;
        };
        // fail returns void, so returning its call logs the failure, sets ok to false, and ends
        // the lambda.
        if (!env_.server->loggedIn()) return fail("keine Anmeldung");
        if (env_.quittiereWechsel) message("Einstellungen werden gesichert.");
        ServerRequest req;
        req.command = "WX";
        req.plant = plant_;
        // The upload carries the journal date and the whole file as its payload.
        req.date = env_.journalDate();
        req.name = kLimitsName;
        req.payload.assign(f.bytes.begin(), f.bytes.end());
        if (env_.server->send(req).error) return fail("Übertragungsfehler");
        // The baseline moves only after a send without error, so a failed upload is tried again at
        // the next save point.
        limitsBaseline_ = f.bytes;
    });
    return ok;
}

int PlantModel::Init_Names_und_Groups() {
    int status = kOk;
    try {
        status = loadCatalogue();
    } catch (...) {
        messageLog().info("Fehler ! Init_Names_und_Groups");
        // Any exception counts as kException, and the catalogue is then cleared by the line below.
        status = kException;
    }
    // Never keep a half-built catalogue or the previous plant's one.
    if (status != kOk) catalogue_.clear();
    return status;
}

int PlantModel::loadCatalogue() {
    // Clearing first means that a failure at any step returns with an empty catalogue and default
    // roles.
    catalogue_.clear();
    roles_ = RoleIndices{};

    // 1. Optional files of the plant.
    const int year = decodeDate(env_.journalDate()).year;
    const std::string selection = selectionFileName(plant_);
    for (const std::string& name :
         {env_.eigenUeberwachung + std::to_string(year) + ".TXT", env_.eigenBindung, selection}) {
        // The results of these optional fetches are ignored, and unconfigured (empty) names are
        // skipped.
        if (!name.empty()) fetchFile(env_, "CX", plant_, name, name);
    }
    // Availability is judged from the local selection file after the fetch attempt.
    if (hooks_.selectiveDisplayAvailable) hooks_.selectiveDisplayAvailable(fileExists(env_.path(selection)));

    // 2. Settings.
    switch (fetchLimits()) {
        case LimitsFetch::Ok: break;
        case LimitsFetch::PlantUnknown: return kPlantUnknown;
        case LimitsFetch::NetworkError: return kNetworkError;
        case LimitsFetch::Missing: return kLimitsMissing;
    }
    // Reading the settings also writes the permit keys into limits_, which is why the baseline is
    // reset after the role indices are read.
    settings_ = readSettingsAtLoad(limits_, *env_.prompter, env_.warnings);
    if (hooks_.pumpingStation) hooks_.pumpingStation(settings_.pumpstation);

    // 3. Role indices.
    Indizes_lesen(limits_, roles_);
    // What the load itself wrote back is no change of the user's.
    limitsBaseline_ = readWholeFile(env_.path(kLimitsName)).bytes;

    // 4. XNAM32.BDV
    const FetchResult xr = fetchFile(env_, "CN", plant_, "XNAM32.BDV");
    // For the name file, NotKnown is reported and returned as a network error too.
    if (xr == FetchResult::NetworkError || xr == FetchResult::NotKnown) {
        env_.prompter->message("Netzwerkfehler beim Lesen von XNAM32.BDV !", MessageKind::Error);
        return kNetworkError;
    }
    const FileContents xnam = readWholeFile(env_.path("XNAM32.BDV"));
    if (xnam.status == FileStatus::Missing) {
        env_.prompter->message("Kann die Datei XNAM32.BDV  nicht finden !", MessageKind::Error);
        return kXnamMissing;
    }
    if (xnam.status != FileStatus::Ok) {
        env_.prompter->message("Fehler beim Öffnen von XNAM32.BDV", MessageKind::Error);
        return kXnamMissing;
    }
    // A length that is not a whole number of name records is taken as the older format.
    if (xnam.bytes.size() % kXnamRecordSize != 0) {
        env_.prompter->message("Veraltetes Format von  XNAM32.BDV  !", MessageKind::Error);
        return kXnamOutdated;
    }

    // 5., 6. Build into a fresh catalogue; it replaces the current one only when complete.
    Catalogue next;
    // The builder fills only next; catalogue_ stays empty until the move after the groups, so a
    // failure anywhere in between leaves nothing half-built.
    CatalogueBuilder builder(next, limits_, env_.maxName);
    std::vector<std::string> messages;
    const int st = builder.readNames(
        std::span(reinterpret_cast<const std::uint8_t*>(xnam.bytes.data()), xnam.bytes.size()), messages);
    showAll(messages);
    // The builder's messages are shown before a failing status is returned.
    if (st != kOk) return st;
    messages.clear();

    // 7. Annual report entries.
    if (!settings_.pumpstation && env_.warnings && next.annualEntries() < 6)
        env_.prompter->message("Gruppe JAHRESBERICHT besteht nur\r\naus " + std::to_string(next.annualEntries()) +
                                   " von " + std::to_string(6) + " Parametern !",
                               MessageKind::Warning);
    // 8. Annual rows (reports only).
    CheckJPARM(env_, plant_);
    // 9. Roles against the catalogue.
    checkRolesAgainstCatalogue(roles_, next);
    // 10., 11.
    builder.finishNames(messages);
    // The messages from finishing the names are shown, but they never stop the load.
    showAll(messages);

    // 12. XGRUP.BDV
    const FetchResult gr = fetchFile(env_, "CG", plant_, "XGRUP.BDV");
    // As with the name file, NotKnown for the group file counts as a network error.
    if (gr == FetchResult::NetworkError || gr == FetchResult::NotKnown) {
        env_.prompter->message("Netzwerkfehler beim Lesen von XGRUP.BDV !", MessageKind::Error);
        return kNetworkError;
    }
    const FileContents xgrup = readWholeFile(env_.path("XGRUP.BDV"));
    if (xgrup.status != FileStatus::Ok) {
        env_.prompter->message("Fehler beim Öffnen von XGRUP.BDV", MessageKind::Error);
        return kXgrupMissing;
    }
    // Lines the parser skipped are logged only, not shown to the user.
    const XgrupParse groups = parseXgrup(xgrup.bytes);
    for (const auto& line : groups.skipped) messageLog().timestamped("XGRUP.BDV: Zeile übersprungen : " + line);
    // 13., 14.
    builder.applyGroups(groups);
    // Only here does the built catalogue become current, so the index dialogs and AuswahlHolen
    // below work on the new plant's catalogue.
    catalogue_ = std::move(next);

    // 15. Unconfigured or inconsistent role indices.
    if (roles_.changeCode != 0) {
        // A non-zero change code opens dialog 1 and then dialog 2; each confirmed dialog is stored
        // and uploaded straight away.
        env_.prompter->message("Sie haben Ihre Konfiguration geändert [" + std::to_string(roles_.changeCode) +
                                   "]." + "\r\n" + "Bitte überprüfen Sie Ihre Parameter-Indizes !",
                               MessageKind::Warning);
        if (hooks_.indexDialog)
            for (int kind : {1, 2})
                if (hooks_.indexDialog(kind)) storeIndices(kind);
    }
    // 16.
    deriveShortcuts(roles_);
    AuswahlHolen(env_, plant_);
    return kOk;
}

bool PlantModel::storeIndices(int kind) {
    // The upload is attempted only when the roles were written into the INI.
    if (!Indizes_speichern(limits_, roles_, kind, *env_.prompter)) return false;
    return saveLimitsToServer();
}

bool PlantModel::reloadForIndexMenu() {
    // Fetching again would discard settings edited since the last save point.
    saveLimitsToServer();
    // When the fetch fails, the roles read earlier and the catalogue stay as they were.
    if (fetchLimits() != LimitsFetch::Ok) return false;
    Indizes_lesen(limits_, roles_);
    checkRolesAgainstCatalogue(roles_, catalogue_);
    // The baseline is reset after reading, as in the load, so the reload itself does not count as
    // a change.
    limitsBaseline_ = readWholeFile(env_.path(kLimitsName)).bytes;
    return true;
}

int PlantModel::Anlage_wechseln(int number) {
    // status stays kException unless the lambda reaches the load.
    int status = kException;
    guarded("Anlage_wechseln", [&] {
        // Save point: the settings of the plant being left.
        if (catalogue_.loaded()) saveLimitsToServer();
        setPlant(number);
        catalogue_.clear();
        // The day buffers of the plant being left are dropped before the new load.
        days_ = DayBuffers{};
        // The range of the plant left must not hold back this plant's requests.
        env_.session->clearDataRange();
        status = Init_Names_und_Groups();
        // Only a positive status is a failure; the report flags and the range are then left
        // untouched.
        if (status > 0) {
            env_.prompter->message("Fehler bei Initialisierung !  Status=" + std::to_string(status),
                                   MessageKind::Error);
            return;
        }
        // Each loaded plant starts with every report flag at 1 except flag 0.
        reportFlags_.fill(1);
        reportFlags_[0] = 0;
        refreshDataRange();
    });
    // Outside the guard: a failing listener reaches the caller, as a window's own call would.
    env_.session->plantSwitched.notify(plant_);
    // The status is returned after plantSwitched is sent, whether or not the load succeeded.
    return status;
}

void PlantModel::setSelectiveDisplay(bool on) {
    // Turning the display off needs no file.
    if (!on) {
        catalogue_.clearSelective();
        return;
    }
    // A missing or unreadable selection file gives selectiveDisplayOrder an empty text.
    const FileContents f = readWholeFile(env_.path(selectionFileName(plant_)));
    catalogue_.setSelective(selectiveDisplayOrder(f.status == FileStatus::Ok ? f.bytes : std::string{}, catalogue_));
}

}  // namespace orv
