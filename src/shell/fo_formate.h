#pragma once
// " Berichtsformate einstellen": edits the format sections of the four
// self-drawn reports. Choosing a report loads its eight keys and enables
// "Übernehmen", which writes all eight back.
#include <QDialog>

#include <string>

#include "core/report_formats.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace orv {
class IniFile;
class Prompter;
}

namespace orv::ui {

class TFo_Formate : public QDialog {
    Q_OBJECT
public:
    TFo_Formate(IniFile& ini, Prompter& prompter, QWidget* parent = nullptr);

    // Chooses a report by its section name ("Monatsbericht"); empty = no choice.
    void choose(const std::string& section);
    // "Übernehmen": false (nothing written) when the scaling is no number above 0.
    bool uebernehmen();

    ReportFormat shownFormat() const;
    void setShownFormat(const ReportFormat& f);

    QComboBox* reportChooser() const { return bericht_; }
    QPushButton* uebernehmenButton() const { return uebernehmen_; }
    QLineEdit* skalierungField() const { return skalierung_; }

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    IniFile& ini_;
    Prompter& prompter_;
    QComboBox* bericht_;
    QSpinBox* schriftgroesse_;
    QSpinBox* schriftgroesse2_;
    QSpinBox* bildspalten_;
    QSpinBox* bildzeilen_;
    QSpinBox* druckgroesse_;
    QSpinBox* druckspalten_;
    QSpinBox* druckzeilen_;
    QLineEdit* skalierung_;
    QPushButton* uebernehmen_;
    QPushButton* schliessen_;
};

}  // namespace orv::ui
