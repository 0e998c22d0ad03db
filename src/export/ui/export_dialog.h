#pragma once
// The dialog "Export von Daten" and the small period question before it.
#include <QDialog>
#include <optional>

#include "export/day_export.h"

class QCheckBox;
class QDateEdit;
class QRadioButton;

namespace orv {
class Prompter;
}

namespace orv::ui {

class ExportDialog : public QDialog {
    Q_OBJECT
public:
    ExportDialog(int parameterCount, double from, double to, QWidget* parent = nullptr);

    ExportOptions options() const;
    void setFormat(ExportFormat f);

    QRadioButton* formatButton(ExportFormat f) const;
    QRadioButton* namesButton() const { return names_; }
    QRadioButton* indicesButton() const { return indices_; }
    QCheckBox* dateColumnBox() const { return dateColumn_; }
    QCheckBox* missingBox() const { return missing_; }

private:
    void formatChanged();

    QRadioButton* text_ = nullptr;
    QRadioButton* xls_ = nullptr;
    QRadioButton* xlsx_ = nullptr;
    QRadioButton* csv_ = nullptr;
    QRadioButton* names_ = nullptr;
    QRadioButton* indices_ = nullptr;
    QCheckBox* dateColumn_ = nullptr;
    QCheckBox* missing_ = nullptr;
};

// Start and end day of the export (date Doubles, whole days); a start after the
// end shows "Datumsauswahl ist nicht korrekt !" and keeps the dialog open.
class PeriodDialog : public QDialog {
    Q_OBJECT
public:
    PeriodDialog(double from, double to, Prompter& prompter, QWidget* parent = nullptr);
    double from() const;
    double to() const;
    void setPeriod(double from, double to);
    void accept() override;

private:
    Prompter& prompter_;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
};

}  // namespace orv::ui
