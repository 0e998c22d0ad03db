#pragma once
// The logic behind the two monthly report dialogs: the list of additional
// overview parameters ("Monat_Opt_1.bdv") as the settings dialog edits it,
// and the run dialog's month choice and estimates.
#include <optional>
#include <string>
#include <vector>

#include "monthly/month_inputs.h"

namespace orv {

class IniFile;

// The run options of this program session. The run dialog presets its boxes
// from them and takes its choice into them; every monthly run (the report
// window, "Monatsbericht kurz", the batch window) and the annual report read
// "Fehlende TW-Tage schätzen" here, so one choice reaches them all.
MonthRunOptions& currentRunOptions();

// The entries "index=name[;type]" of the additional parameter list.
class ExtraParamList {
public:
    // Loads the file when it exists; the list counts as saved.
    void load(const std::string& path);
    const std::vector<std::string>& entries() const { return entries_; }
    bool saved() const { return saved_; }

    // "In die Liste übernehmen": index + "=" + name, no type yet.
    void add(int index, const std::string& name);
    void remove(std::size_t i);
    // The type digit of an entry (the up to three characters after ";"), nullopt when none.
    std::optional<int> type(std::size_t i) const;
    // Replaces the entry's ";" and the characters after it by ";" + type (0..4).
    void setType(std::size_t i, int type);

    // "Sichern": nullopt when saved, else the message. An empty list is written
    // as an empty file, so the upload after the dialog clears the server's copy
    // too (deleting only the local file would bring the old list back).
    std::optional<std::string> save(const std::string& path);

private:
    std::vector<std::string> entries_;
    bool saved_ = true;
};

// The months offered for a year of the data range: all twelve, for the last
// data year only up to the last data month.
std::vector<std::string> runDialogMonths(int year, int lastYear, int lastMonth);

struct RunEstimates {
    double nightInflow = 16;
    double minDryInflow = 25;
    double dailyDryInflow = 3000;
};

// The three estimate texts of the run dialog. A text that is no number is
// refused with "Fehlerhafte geschätzte Werte ! Dezimaltrenner ? > text <"
// (error set, nothing to write) instead of running with 111.
struct RunEstimateCheck {
    RunEstimates values;
    std::optional<std::string> error;
};
RunEstimateCheck checkRunEstimates(const std::string& night, const std::string& minDry, const std::string& daily);

// "Erstellen" after a successful check: the texts as typed and the switch.
void writeRunDialogSettings(IniFile& limits, const std::string& night, const std::string& minDry,
                            const std::string& daily, bool foreignAutomatic);

}  // namespace orv
