/*
 * Builds the run dialog with the year and month picker on the left and the run options, the three
 * estimate fields and the buttons on the right. The constructor fills the estimate fields from the
 * "Monatsbericht" section of limits_ and overwrites the automatic switch in the shared
 * currentRunOptions() from the same file, so this happens even if the dialog is later cancelled.
 * fillMonths rebuilds the month list whenever the year changes. create() checks the estimates,
 * fills choice_, writes the settings, copies everything into currentRunOptions() and only then
 * accepts. "Abbrechen" resets the year and month in choice_ to -1 before rejecting.
 */
#include "monthly/ui/run_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/dates.h"
#include "core/ini.h"
#include "core/prompter.h"
#include "monthly/report_options.h"

namespace orv::ui {

namespace {
// Converts a std::string to a QString through QString::fromStdString, which reads the bytes as
// UTF-8.
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

TFo_Monatsbericht_einstellen::TFo_Monatsbericht_einstellen(IniFile& limits, Prompter& prompter,
                                                           const DataRange& range, int reportYear, bool shortMode,
                                                           bool designerAllowed, bool extrapolate,
                                                           std::function<bool()> checkStoreRight, QWidget* parent)
    : QDialog(parent), limits_(limits), prompter_(prompter), range_(range), checkStoreRight_(std::move(checkStoreRight)) {
    setWindowTitle(QStringLiteral("  Monatsbericht einstellen"));
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Jahr")));
    years_ = new QComboBox(this);
    years_->setObjectName(QStringLiteral("Jahr"));
    left->addWidget(years_);
    months_ = new QListWidget(this);
    months_->setObjectName(QStringLiteral("Monate"));
    left->addWidget(months_, 1);
    layout->addLayout(left);

    auto* right = new QVBoxLayout;
    automatic_ = new QCheckBox(QStringLiteral("Fremdwasser automatisch berechnen"), this);
    extrapolate_ = new QCheckBox(QStringLiteral("Unvollständige Gesamtzulauf-Messungen hochrechnen"), this);
    extrapolate_->setEnabled(false);  // a plant setting of the index dialog
    auto* storeRow = new QHBoxLayout;
    store_ = new QCheckBox(QStringLiteral("Monatsberichte speichern und "), this);
    storeRow->addWidget(store_);
    storeRow->addWidget(new QLabel(QStringLiteral("vorhandene Berichte überschreiben")));
    storeRow->addStretch();
    showStored_ = new QCheckBox(QStringLiteral("Bei vorhandenen Berichten die Übersicht anzeigen"), this);
    estimateMissing_ = new QCheckBox(QStringLiteral("Fehlende TW-Tage schätzen"), this);
    right->addWidget(automatic_);
    right->addWidget(extrapolate_);
    right->addLayout(storeRow);
    right->addWidget(showStored_);
    right->addWidget(estimateMissing_);
    auto* group = new QGroupBox(QStringLiteral(" Schätzwerte bei fehlenden TW-Tagen "), this);
    auto* form = new QFormLayout(group);
    night_ = new QLineEdit(this);
    minDry_ = new QLineEdit(this);
    daily_ = new QLineEdit(this);
    form->addRow(QStringLiteral("Geschätzter Nachtzulauf [Liter/s (EW+Ind.)]"), night_);
    form->addRow(QStringLiteral("Minimaler TW-Zulauf [Liter/s]"), minDry_);
    form->addRow(QStringLiteral("Tages-TW-Zulauf [m³ / Tag]"), daily_);
    right->addWidget(group);
    designer_ = new QPushButton(QStringLiteral("Formular-Designer starten"), this);
    designer_->setToolTip(QStringLiteral("Nur für Experten !"));
    // In long mode the button stays hidden, and create() then reports the designer as off even if
    // the button was pressed.
    designer_->setVisible(shortMode);
    designer_->setEnabled(designerAllowed);
    // Being checkable, the button keeps its pressed state; create() reads that state as the
    // designer choice instead of acting on the click.
    designer_->setCheckable(true);
    right->addWidget(designer_);
    right->addStretch();
    auto* buttons = new QHBoxLayout;
    auto* erstellen = new QPushButton(QStringLiteral("Erstellen"), this);
    auto* abbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    buttons->addStretch();
    buttons->addWidget(erstellen);
    buttons->addWidget(abbrechen);
    right->addLayout(buttons);
    layout->addLayout(right, 1);

    // Activation: settings and options.
    night_->setText(q(limits_.readString("Monatsbericht", "Nachtzufluss", "16")));
    // The strings given as the third argument are only used when the key is missing from the file.
    minDry_->setText(q(limits_.readString("Monatsbericht", "Geschätzte_Werte_1_2", "25")));
    daily_->setText(q(limits_.readString("Monatsbericht", "Geschätzte_Werte_1_3", "3000")));
    // The boxes show the current run options (the automatic switch as the plant has it).
    MonthRunOptions& current = currentRunOptions();
    // The plant's stored switch replaces whatever the shared run options held, before the box is
    // set from it.
    current.foreignWaterAutomatic = limits_.readBool("Monatsbericht", "Fremdwasserberechnung_1", true);
    automatic_->setChecked(current.foreignWaterAutomatic);
    extrapolate_->setChecked(extrapolate);
    store_->setChecked(current.storeReports);
    showStored_->setChecked(current.showStoredOverview);
    estimateMissing_->setChecked(current.estimateMissingDryDays);
    // With a known range the combo lists every year from the first to the last data year, for
    // example three entries for 2019 to 2021. Without one, both bounds are reportYear and the
    // combo holds only that year.
    const int firstYear = range_.known ? decodeDate(range_.firstDate).year : reportYear;
    const int lastYear = range_.known ? decodeDate(range_.lastDate).year : reportYear;
    for (int y = firstYear; y <= lastYear; ++y) years_->addItem(QString::number(y));
    const int sel = years_->findText(QString::number(reportYear));
    // If reportYear is not among the entries, findText returns -1 and the latest year is selected.
    years_->setCurrentIndex(sel >= 0 ? sel : years_->count() - 1);
    // The explicit fill is needed because the currentIndexChanged connection is only made below.
    fillMonths();

    connect(years_, &QComboBox::currentIndexChanged, this, [this] { fillMonths(); });
    connect(store_, &QCheckBox::clicked, this, [this](bool on) {
        // Only ticking the box runs the rights check. A missing check or a refusal unticks it
        // again, while unticking needs no check.
        if (on && !(checkStoreRight_ && checkStoreRight_())) store_->setChecked(false);
    });
    connect(erstellen, &QPushButton::clicked, this, [this] { create(); });
    connect(abbrechen, &QPushButton::clicked, this, [this] {
        // -1 matches the "nothing to run" values of RunDialogChoice, so a caller reading choice()
        // after a cancel runs nothing.
        choice_.year = -1;
        choice_.month = -1;
        reject();
    });
}

void TFo_Monatsbericht_einstellen::fillMonths() {
    months_->clear();
    const int year = years_->currentText().toInt();
    // With an unknown range, the chosen year's December stands in as the last data month.
    // runDialogMonths receives the chosen year together with that last year and month.
    const CivilDate last = range_.known ? decodeDate(range_.lastDate) : CivilDate{year, 12, 31};
    for (const auto& m : runDialogMonths(year, last.year, last.month)) months_->addItem(q(m));
    // No row is selected, so "Erstellen" does nothing until the user picks a month.
    months_->setCurrentRow(-1);
}

void TFo_Monatsbericht_einstellen::create() {
    // List row r stands for month r+1. When no row is selected, currentRow() is -1, which gives
    // month 0.
    const int month = months_->currentRow() + 1;
    if (month < 1) return;  // no month chosen: stay open
    const std::string night = night_->text().toStdString(), minDry = minDry_->text().toStdString(),
                      daily = daily_->text().toStdString();
    // An estimate that is no number would run the month with 111: refuse it, stay open, write nothing.
    const RunEstimateCheck check = checkRunEstimates(night, minDry, daily);
    if (check.error) {
        prompter_.message(*check.error, MessageKind::Warning);
        return;
    }
    choice_.foreignAutomatic = automatic_->isChecked();
    choice_.store = store_->isChecked();
    choice_.showStored = showStored_->isChecked();
    choice_.estimateMissing = estimateMissing_->isChecked();
    // The designer flag is only true in short mode, because the button is only visible there.
    choice_.designer = designer_->isVisible() && designer_->isChecked();
    choice_.month = month;
    choice_.year = years_->currentText().toInt();
    // The estimate texts and the automatic switch go to the file before the shared run options are
    // touched, and only after the check has passed.
    writeRunDialogSettings(limits_, night, minDry, daily, choice_.foreignAutomatic);
    MonthRunOptions& current = currentRunOptions();
    current.year = choice_.year;
    current.month = choice_.month;
    current.foreignWaterAutomatic = choice_.foreignAutomatic;
    // The extrapolation box is disabled, so this copies back the value that was passed to the
    // constructor.
    current.extrapolateInflow = extrapolate_->isChecked();
    current.storeReports = choice_.store;
    current.showStoredOverview = choice_.showStored;
    current.estimateMissingDryDays = choice_.estimateMissing;
    // The shared options take the numbers parsed by checkRunEstimates, not the raw field texts.
    current.estNightInflow = check.values.nightInflow;
    current.estMinDryInflow = check.values.minDryInflow;
    current.estDailyDryInflow = check.values.dailyDryInflow;
    accept();
}

}  // namespace orv::ui
