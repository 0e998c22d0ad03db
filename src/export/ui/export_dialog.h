/*
 * Declares the dialog that collects ExportOptions. The public accessors hand out the widgets so
 * outside code can read or set them directly. formatChanged stays private and runs only from the
 * format toggles and the constructor.
 */
#pragma once
// The dialog "Export von Daten".
#include <QDialog>
#include <optional>

#include "export/day_export.h"

class QCheckBox;
class QRadioButton;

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

    // All of these are null until the constructor creates them. Once created, the dialog owns them
    // through Qt's parent chain.
    QRadioButton* text_ = nullptr;
    QRadioButton* xls_ = nullptr;
    QRadioButton* xlsx_ = nullptr;
    QRadioButton* csv_ = nullptr;
    QRadioButton* names_ = nullptr;
    QRadioButton* indices_ = nullptr;
    QCheckBox* dateColumn_ = nullptr;
    QCheckBox* missing_ = nullptr;
};

}  // namespace orv::ui
