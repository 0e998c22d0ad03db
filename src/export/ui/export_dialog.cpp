/*
 * Builds the export dialog's widgets in the constructor, keeps pointers to the radio buttons and
 * check boxes, and reads them back into ExportOptions when asked. Each format button's toggle runs
 * formatChanged. formatChanged takes the missing-value rule for the new format from
 * missingOptionFor, and it greys out the name heading and the date column while CSV is chosen.
 * options() is the one path from the widgets to the caller. setFormat and the accessors let
 * outside code check or drive the same widgets.
 */
#include "export/ui/export_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/dates.h"
#include "core/prompter.h"

namespace orv::ui {

// from and to are date Doubles, shown through formatDate in the summary label above the option
// groups.
ExportDialog::ExportDialog(int parameterCount, double from, double to, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Export von Daten"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QString::fromStdString(std::to_string(parameterCount) + " Werte vom " +
                                                        formatDate(from) + " bis " + formatDate(to)),
                                 this));

    auto* formatBox = new QGroupBox(QStringLiteral("Format"), this);
    auto* formatLayout = new QVBoxLayout(formatBox);
    text_ = new QRadioButton(QStringLiteral("Textdatei"), formatBox);
    xls_ = new QRadioButton(QStringLiteral("MS-Excel"), formatBox);
    xlsx_ = new QRadioButton(QStringLiteral("MS-Excel (.xlsx)"), formatBox);
    csv_ = new QRadioButton(QStringLiteral("CSV (verlustfrei)"), formatBox);
    // The four buttons share formatBox, so Qt keeps them mutually exclusive. Checking one also
    // emits toggled(false) from the one it replaces, and the `on` filter makes each switch run
    // formatChanged once.
    for (QRadioButton* b : {text_, xls_, xlsx_, csv_}) {
        formatLayout->addWidget(b);
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on) formatChanged();
        });
    }
    layout->addWidget(formatBox);

    auto* headBox = new QGroupBox(QStringLiteral("Erste Zeile mit"), this);
    auto* headLayout = new QVBoxLayout(headBox);
    names_ = new QRadioButton(QStringLiteral("Parameter-Namen"), headBox);
    indices_ = new QRadioButton(QStringLiteral("Parameter-Indizes"), headBox);
    headLayout->addWidget(names_);
    headLayout->addWidget(indices_);
    // names_ and indices_ share headBox, so checking one unchecks the other. Indices is the
    // starting choice.
    indices_->setChecked(true);
    layout->addWidget(headBox);

    dateColumn_ = new QCheckBox(QStringLiteral("mit Datum in 1.Spalte"), this);
    dateColumn_->setChecked(true);
    layout->addWidget(dateColumn_);

    auto* missingBox = new QGroupBox(QStringLiteral("Fehlende Meßwerte"), this);
    auto* missingLayout = new QVBoxLayout(missingBox);
    missing_ = new QCheckBox(QStringLiteral("auf  0.0 setzen"), missingBox);
    missingLayout->addWidget(missing_);
    layout->addWidget(missingBox);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* run = buttons->addButton(QStringLiteral("Exportieren"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Zurück"), QDialogButtonBox::RejectRole);
    run->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // This must come after missing_, names_ and dateColumn_ exist, because the toggle handler
    // reaches all three. The explicit call then applies the Text rule to the missing-value box.
    text_->setChecked(true);
    formatChanged();
}

// Every value not listed, including Text, ends at text_.
QRadioButton* ExportDialog::formatButton(ExportFormat f) const {
    switch (f) {
        case ExportFormat::Xls: return xls_;
        case ExportFormat::Xlsx: return xlsx_;
        case ExportFormat::Csv: return csv_;
        case ExportFormat::Text: break;
    }
    return text_;
}

void ExportDialog::setFormat(ExportFormat f) { formatButton(f)->setChecked(true); }

// The box state is overwritten on every format change, so a tick set by the user does not survive
// switching formats. For CSV, names_ and dateColumn_ are only disabled and keep their checked
// state, which options() still reports as it stands.
void ExportDialog::formatChanged() {
    const MissingOption rule = missingOptionFor(options().format);
    missing_->setChecked(rule.checked);
    missing_->setEnabled(!rule.locked);
    // The lossless file always carries the date and the indices, so the server can read it.
    const bool csv = csv_->isChecked();
    names_->setEnabled(!csv);
    dateColumn_->setEnabled(!csv);
}

ExportOptions ExportDialog::options() const {
    ExportOptions o;
    // When none of the other three buttons is checked, the format falls back to Text.
    o.format = xls_->isChecked()    ? ExportFormat::Xls
               : xlsx_->isChecked() ? ExportFormat::Xlsx
               : csv_->isChecked()  ? ExportFormat::Csv
                                    : ExportFormat::Text;
    o.names = names_->isChecked();
    o.dateColumn = dateColumn_->isChecked();
    o.missingAsZero = missing_->isChecked();
    return o;
}

}  // namespace orv::ui
