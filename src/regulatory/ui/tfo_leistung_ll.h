#pragma once
// "Leistungsvergleich vorbereiten": period, source choices, sampling types,
// the comparison limits and the SB/NB level tables of the plant; " Ansicht"
// runs the comparison and shows the form of the report generator.
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "regulatory/leistung_run.h"
#include "reportdesigner/ui/report_run.h"
#include "shell/report_window.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

namespace orv {
class IniFile;
class PlantModel;
class Prompter;
struct ProgramSettings;
}  // namespace orv

namespace orv::ui {

struct LeistungWindowEnv {
    PlantModel* model = nullptr;
    Prompter* prompter = nullptr;
    const ProgramSettings* settings = nullptr;  // LL_Designer, template names, export directory
    std::string programDir;
    std::string exportDir;
    IniFile* programIni = nullptr;  // the window geometry
    double journalDate = 0;
    std::function<bool(int entry)> checkRight;  // shows its own refusal
    // Tests: the answer of "Drucker einstellen" and the preview instead of its exec().
    std::function<std::optional<PrintChoice>()> printOptions;
    std::function<void(QDialog&)> onPreview;
};

class TFo_Leistung_LL : public ReportWindow {
public:
    explicit TFo_Leistung_LL(LeistungWindowEnv env, QWidget* parent = nullptr);
    ~TFo_Leistung_LL() override;

    // The controls' actions (tests call them as a click would).
    void setStartMonth(int month);  // fetches its text summary, end month follows
    bool saveLimits();              // "Speichern" on "Grenzwerte"
    bool saveLevels(bool sb);       // "Speichern" on "SB-Stufen" / "NB-Stufen"
    bool show_();                   // " Ansicht": false when the run or the print ended early

    LeistungRequest request() const;
    const std::optional<LeistungRun>& lastRun() const { return run_; }

    QComboBox* fromMonth() const { return fromMonth_; }
    QSpinBox* fromYear() const { return fromYear_; }
    QComboBox* toMonth() const { return toMonth_; }
    QSpinBox* toYear() const { return toYear_; }
    QTabWidget* tabs() const { return tabs_; }
    QTableWidget* inflowGrid() const { return inflow_; }
    QTableWidget* sbGrid() const { return sbGrid_; }
    QTableWidget* nbGrid() const { return nbGrid_; }
    QLineEdit* limitEdit(int i) const { return limits_[std::size_t(i)]; }
    QRadioButton* bsbRadio(int i) const { return bsb_[std::size_t(i)]; }
    QRadioButton* nRadio(int i) const { return n_[std::size_t(i)]; }
    QRadioButton* pRadio(int i) const { return p_[std::size_t(i)]; }
    QComboBox* samplingBox(int role) const { return sampling_[std::size_t(role)]; }
    QCheckBox* nSummerBox() const { return nSummer_; }
    QCheckBox* designBox() const { return design_; }
    QPushButton* showButton() const { return show_b_; }

private:
    QWidget* buildMeasurements();
    QWidget* buildSampling();
    QWidget* buildLimits();
    QWidget* buildLevels(bool sb);
    void fillFromSettings();
    void fillInflowGrid(const MonthTextSummary* s);
    bool allowed();
    void storeChoices();

    LeistungWindowEnv env_;
    LeistungSettings settings_;
    std::optional<LeistungRun> run_;
    QComboBox *fromMonth_ = nullptr, *toMonth_ = nullptr;
    QSpinBox *fromYear_ = nullptr, *toYear_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QTableWidget *inflow_ = nullptr, *sbGrid_ = nullptr, *nbGrid_ = nullptr;
    std::array<QLineEdit*, 4> limits_{};
    std::array<QRadioButton*, 2> bsb_{}, n_{}, p_{};
    std::array<QComboBox*, 7> sampling_{};
    QCheckBox *nSummer_ = nullptr, *design_ = nullptr;
    QPushButton* show_b_ = nullptr;
};

}  // namespace orv::ui
