/*
 * Edits one report's format section in the ini file at a time. The combo lists the sections of
 * kReportFormatSections and starts with none chosen. Choosing one reads its values through
 * readReportFormat into the spin boxes and the scaling field, and enables "Übernehmen".
 * "Übernehmen" collects the shown values, checks the scaling with parseSkalierung and writes them
 * under the chosen section; "Schließen" writes nothing. Size and position are kept in the ini
 * file.
 */
#include "shell/fo_formate.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/ini.h"
#include "core/prompter.h"
#include "shell/geometry.h"

namespace orv::ui {

namespace {
constexpr const char* kGeometryName = "TFo_Formate";

// QSpinBox clamps any value set outside min..max. A stored font size of 12 therefore shows as 10
// and is written back as 10 by "Übernehmen".
QSpinBox* spin(QWidget* parent, int min, int max) {
    auto* s = new QSpinBox(parent);
    s->setRange(min, max);
    return s;
}
}  // namespace

TFo_Formate::TFo_Formate(IniFile& ini, Prompter& prompter, QWidget* parent)
    : QDialog(parent), ini_(ini), prompter_(prompter) {
    setWindowTitle(QStringLiteral(" Berichtsformate einstellen"));
    bericht_ = new QComboBox(this);
    for (const char* s : kReportFormatSections) bericht_->addItem(QString::fromUtf8(s));
    // No report is chosen at start, so the placeholder shows and nothing is loaded until the user
    // picks one.
    bericht_->setCurrentIndex(-1);
    bericht_->setPlaceholderText(QStringLiteral("Bericht wählen"));

    schriftgroesse_ = spin(this, 3, 10);
    schriftgroesse2_ = spin(this, 3, 10);
    bildspalten_ = spin(this, 1, 15);
    bildzeilen_ = spin(this, 1, 120);
    druckgroesse_ = spin(this, 3, 10);
    druckspalten_ = spin(this, 1, 15);
    druckzeilen_ = spin(this, 1, 120);
    skalierung_ = new QLineEdit(this);

    auto* bild = new QGroupBox(QStringLiteral("Bildschirm"), this);
    auto* bf = new QFormLayout(bild);
    bf->addRow(QStringLiteral("Schriftgröße Übersicht"), schriftgroesse_);
    bf->addRow(QStringLiteral("Schriftgröße Tabelle"), schriftgroesse2_);
    bf->addRow(QStringLiteral("Spalten je Seite"), bildspalten_);
    bf->addRow(QStringLiteral("Zeilen je Seite"), bildzeilen_);
    bf->addRow(QStringLiteral("Skalierung"), skalierung_);
    auto* druck = new QGroupBox(QStringLiteral("Drucker"), this);
    auto* df = new QFormLayout(druck);
    df->addRow(QStringLiteral("Schriftgröße"), druckgroesse_);
    df->addRow(QStringLiteral("Spalten je Seite"), druckspalten_);
    df->addRow(QStringLiteral("Zeilen je Seite"), druckzeilen_);

    uebernehmen_ = new QPushButton(QStringLiteral("Übernehmen"), this);
    schliessen_ = new QPushButton(QStringLiteral("Schließen"), this);
    // Enabled only while a report is chosen, so the button never writes without a section.
    uebernehmen_->setEnabled(false);

    auto* top = new QFormLayout;
    top->addRow(QStringLiteral("Bericht"), bericht_);
    auto* groups = new QHBoxLayout;
    groups->addWidget(bild);
    groups->addWidget(druck, 0, Qt::AlignTop);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(uebernehmen_);
    buttons->addWidget(schliessen_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(groups);
    layout->addLayout(buttons);

    // Fills the fields with ReportFormat's defaults while no report is chosen.
    setShownFormat(ReportFormat{});
    connect(bericht_, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Index -1 comes from choose("") or an unknown section name; the fields keep what they
        // last showed.
        if (i < 0) {
            uebernehmen_->setEnabled(false);
            return;
        }
        // Every switch reloads from the ini file, so edits not taken with "Übernehmen" are
        // dropped.
        setShownFormat(readReportFormat(ini_, bericht_->itemText(i).toStdString()));
        uebernehmen_->setEnabled(true);
    });
    connect(uebernehmen_, &QPushButton::clicked, this, [this] { uebernehmen(); });
    connect(schliessen_, &QPushButton::clicked, this, &QDialog::accept);
}

void TFo_Formate::choose(const std::string& section) {
    // findText gives -1 for an unknown name, which acts like an empty one: no report is chosen and
    // "Übernehmen" is disabled.
    bericht_->setCurrentIndex(section.empty() ? -1 : bericht_->findText(QString::fromStdString(section)));
}

ReportFormat TFo_Formate::shownFormat() const {
    ReportFormat f;
    f.schriftgroesse = schriftgroesse_->value();
    f.schriftgroesse2 = schriftgroesse2_->value();
    f.bildspalten = bildspalten_->value();
    f.bildzeilen = bildzeilen_->value();
    f.druckgroesse = druckgroesse_->value();
    f.druckspalten = druckspalten_->value();
    f.druckzeilen = druckzeilen_->value();
    // Trimmed, so blanks around the number are not written to the ini file.
    f.skalierung = skalierung_->text().trimmed().toStdString();
    return f;
}

void TFo_Formate::setShownFormat(const ReportFormat& f) {
    schriftgroesse_->setValue(f.schriftgroesse);
    schriftgroesse2_->setValue(f.schriftgroesse2);
    bildspalten_->setValue(f.bildspalten);
    bildzeilen_->setValue(f.bildzeilen);
    druckgroesse_->setValue(f.druckgroesse);
    druckspalten_->setValue(f.druckspalten);
    druckzeilen_->setValue(f.druckzeilen);
    skalierung_->setText(QString::fromStdString(f.skalierung));
}

bool TFo_Formate::uebernehmen() {
    // Guards direct calls; the button is already disabled in this state.
    if (bericht_->currentIndex() < 0) return false;
    ReportFormat f = shownFormat();
    // Reports divide by it: a zero or a word would break every later page.
    if (!parseSkalierung(f.skalierung)) {
        prompter_.message("Fehlerhafte Eingabe !", MessageKind::Error);
        // Focus and selection let the user type over the bad value at once; the other fields keep
        // their edits and nothing is written.
        skalierung_->setFocus();
        skalierung_->selectAll();
        return false;
    }
    // Writes under the combo's current text, which is one of the section names from
    // kReportFormatSections.
    writeReportFormat(ini_, bericht_->currentText().toStdString(), f);
    return true;
}

void TFo_Formate::showEvent(QShowEvent* e) {
    orv::ui::restoreGeometry(this, ini_, kGeometryName);
    QDialog::showEvent(e);
}

void TFo_Formate::hideEvent(QHideEvent* e) {
    orv::ui::saveGeometry(this, ini_, kGeometryName);
    QDialog::hideEvent(e);
}

}  // namespace orv::ui
