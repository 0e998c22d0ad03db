#pragma once
// The data model of the current plant: catalogue, settings, role indices, data
// range, day buffers and selections, and the loads and save points that keep
// them in step with the server. A plant switch is told through the Session of
// env(): plantSwitched once the switch is done (range and catalogue loaded). A server
// switch clears the catalogue: the plant loaded belongs to the server left.
#include <functional>
#include <memory>
#include <string>

#include "core/ini.h"
#include "model/catalogue.h"
#include "model/day_buffers.h"
#include "model/model_env.h"
#include "model/month_cache.h"
#include "model/plant_settings.h"
#include "model/role_indices.h"
#include "model/selections.h"

namespace orv {

// What the windows around the model want to hear. Every member may stay empty.
struct PlantHooks {
    // The check box "Selektive Anzeige" is shown only when the plant has a selection file.
    std::function<void(bool available)> selectiveDisplayAvailable;
    // The pumping-station marker of the main window.
    std::function<void(bool on)> pumpingStation;
    // Shows index dialog 1 or 2; returns true when the user changed and confirmed
    // the values (the dialog stores them into roles()).
    std::function<bool(int kind)> indexDialog;
};

enum class LimitsFetch { Ok, PlantUnknown, NetworkError, Missing };

class PlantModel {
public:
    // Without env.session the model keeps a Session of its own.
    explicit PlantModel(ModelEnv env);
    PlantModel(const PlantModel&) = delete;
    PlantModel& operator=(const PlantModel&) = delete;

    ModelEnv& env() { return env_; }
    const ModelEnv& env() const { return env_; }
    PlantHooks& hooks() { return hooks_; }

    // plantId(number); the Session follows, without an event (start-up, tools).
    void setPlant(int number);
    const std::string& plant() const { return plant_; }
    int plantNumber() const { return plantNumber_; }

    // Loads the catalogue of the current plant. 0 = loaded; above 0 = failed,
    // and then the catalogue is empty and canEdit() is false.
    int Init_Names_und_Groups();
    // Switches to plant `number`: saves the settings of the plant left, loads
    // the catalogue and, when that worked, the data range. Then announces
    // Session::plantSwitched once, also when the load failed (the windows show
    // the empty plant) or the same plant was loaded again. Returns the load status.
    int Anlage_wechseln(int number);
    // Values may be edited and saved only for a plant whose catalogue loaded.
    bool canEdit() const { return catalogue_.loaded(); }

    // LIMITS.INI: fetch ("CX") into the program directory and open it.
    LimitsFetch fetchLimits();
    // Upload at a save point: only when the bytes differ from the copy last
    // fetched or uploaded, only with a login, never a file fetched for another
    // plant. Returns false (after "Fehler ! LIMITS.INI wurde nicht gesichert.")
    // when changes could not be saved.
    bool saveLimitsToServer();
    bool limitsChanged() const;

    // Index menus: bring pending settings to the server, fetch them again and
    // read the role indices. False when the plant is unknown or the fetch failed.
    bool reloadForIndexMenu();
    // After a confirmed index dialog: write the roles of that kind and upload.
    bool storeIndices(int kind);

    // Selective display on/off (the display order of the journal).
    void setSelectiveDisplay(bool on);

    MonthCache monthCache() const { return MonthCache(env_, plant_); }

    Catalogue& catalogue() { return catalogue_; }
    const Catalogue& catalogue() const { return catalogue_; }
    IniFile& limits() { return limits_; }
    const IniFile& limits() const { return limits_; }
    PlantSettings& settings() { return settings_; }
    RoleIndices& roles() { return roles_; }
    // The data range of the plant: the Session's (one truth for link and model).
    const DataRange& dataRange() const { return env_.session->dataRange(); }
    // Reads the range again ("DI") into the Session. False after a network error
    // or when the record count does not match the dates (messages shown).
    bool refreshDataRange();
    DayBuffers& days() { return days_; }
    ReportFlags& reportFlags() { return reportFlags_; }
    GraphRecords& graphRecords() { return graphRecords_; }

private:
    int loadCatalogue();
    void showAll(const std::vector<std::string>& messages);
    void message(const std::string& text);

    std::unique_ptr<Session> ownSession_;  // only when the environment brought none
    ModelEnv env_;
    ScopedConnection rangeOutdated_;
    ScopedConnection serverSwitched_;
    PlantHooks hooks_;
    std::string plant_ = "@_ANL1";
    int plantNumber_ = 1;
    Catalogue catalogue_;
    IniFile limits_;
    std::string limitsPlant_;     // the plant the local LIMITS.INI was fetched for
    std::string limitsBaseline_;  // its bytes as last fetched or uploaded
    PlantSettings settings_;
    RoleIndices roles_;
    DayBuffers days_;
    ReportFlags reportFlags_{};
    GraphRecords graphRecords_{};
};

}  // namespace orv
