#pragma once
// The entries of the report chooser "Bericht oder Auswertung wählen". Each
// report's window library enables its own entry with the routine that starts
// it; an entry nobody enabled stays disabled in the chooser.
#include <array>
#include <functional>
#include <string>

namespace orv::ui {

inline constexpr std::array<const char*, 6> kReportChoiceNames = {
    "Tagesprotokoll", "Statistik", "Monatsbericht", "Jahresbericht", "Leistungsvergleich", "EKVO"};

class ReportChoices {
public:
    // `position` 0..5 as in kReportChoiceNames; `start` runs the report.
    void enable(int position, std::function<void()> start);
    bool enabled(int position) const;
    // Starts the report at `position`; false when it is not enabled.
    bool start(int position) const;

private:
    std::array<std::function<void()>, kReportChoiceNames.size()> start_{};
};

// The client's one set of entries (registered with the menus).
ReportChoices& reportChoices();

}  // namespace orv::ui
