/*
 * Edits a plant's settings on four tab pages whose widgets map field by field to a
 * SettingsDialogInput. load fills them from the model's limits through loadSettingsDialog, plus
 * one program-ini flag per plant number, and input reads them back the same way. speichernUndEnde
 * checks the input through saveSettingsDialog; only when that passes does it write the ini flag,
 * copy the extrapolation flag into the roles, reread the settings with a prompter that swallows
 * everything while keeping the pumpstation flag, upload the limits and accept. The constructor
 * only builds widgets, so load has to run before the dialog is shown; "Beenden ohne Sichern" and
 * Escape reject without writing anything.
 */
#include "model/ui/fo_ini2.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/dates.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/prompter.h"
#include "model/plant_model.h"

namespace orv::ui {
namespace {

// Short converters between std::string and the widgets' QString texts, used by load, input and
// summeBerechnen.
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QLineEdit* e) { return e->text().toStdString(); }

// Swallows the messages of a load: after a save they were either just checked
// by the dialog or belong to the next catalogue load.
class QuietPrompter : public Prompter {
public:
    // Every message is dropped, yes/no gets no, yes/no/cancel gets Cancel, and text input and file
    // choice get nullopt, so a load run with it never blocks on the user.
    void message(const std::string&, MessageKind, const std::string&) override {}
    bool askYesNo(const std::string&, MessageKind, const std::string&) override { return false; }
    Answer askYesNoCancel(const std::string&, MessageKind, const std::string&) override { return Answer::Cancel; }
    std::optional<std::string> input(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::string> chooseFile(const std::string&, const std::string&, const std::string&,
                                          const std::string&) override {
        return std::nullopt;
    }
};

// Combo index 0 is month 1; load subtracts 1 and input adds 1.
QComboBox* monthChooser(QWidget* parent) {
    auto* box = new QComboBox(parent);
    for (int m = 1; m <= 12; ++m) box->addItem(q(Monatsname(m)));
    return box;
}

// Fields default to 110 pixels wide; callers pass a width where a value needs more or less room.
QLineEdit* edit(QWidget* parent, int width = 110) {
    auto* e = new QLineEdit(parent);
    e->setMaximumWidth(width);
    return e;
}

// This order is the row order of bescheid_ and erklaert_ and the index order of in.bescheid and
// in.erklaert.
constexpr const char* kLimitNames[5] = {"BSB", "CSB", "Nges", "NH4", "P"};

}  // namespace

TFo_ini2::TFo_ini2(PlantModel& model, IniFile& programIni, Prompter& prompter, QWidget* parent)
    : QDialog(parent), model_(model), programIni_(programIni), prompter_(prompter) {
    setWindowTitle(QStringLiteral("Einstellungen"));
    pages_ = new QTabWidget(this);
    // All four page names visible at once (the dialog grows to them).
    pages_->setUsesScrollButtons(false);
    // Tab order matters only for display; load always returns to the first page.
    pages_->addTab(buildFremdwasser(), QStringLiteral(" Fremdwasserberechnung "));
    pages_->addTab(buildAblauf(), QStringLiteral(" Ablaufwerte "));
    pages_->addTab(buildBetrieb(), QStringLiteral("Betriebsparameter / Grenzwerte"));
    pages_->addTab(buildSchmutzwasser(), QStringLiteral(" Jahreschmutzwasser"));
    save_ = new QPushButton(QStringLiteral("&Speichern und Ende"), this);
    quit_ = new QPushButton(QStringLiteral("&Beenden ohne Sichern"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save_);
    buttons->addWidget(quit_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addLayout(buttons);
    connect(save_, &QPushButton::clicked, this, [this] { speichernUndEnde(); });
    // Rejecting writes nothing; the values typed stay only in the widgets until the next load.
    connect(quit_, &QPushButton::clicked, this, &QDialog::reject);
}

QWidget* TFo_ini2::buildFremdwasser() {
    auto* page = new QWidget;
    autoDay_ = new QCheckBox(QStringLiteral(" Tag mit minimalem TW-Zulauf automatisch auswählen"), page);
    auto* daysBox = new QGroupBox(QStringLiteral(" Diese Tage für TW-Zulauf berücksichtigen : "), page);
    auto* daysLayout = new QVBoxLayout(daysBox);
    const char* dayTexts[3] = {" Nur Werktage (Montag..Freitag)", " Werktage + Samstag", " Alle Wochentage"};
    // The button ids 0..2 equal the fremdwassertage values that load and input use, and the group
    // keeps the three buttons exclusive.
    auto* group = new QButtonGroup(page);
    for (int i = 0; i < 3; ++i) {
        days_[static_cast<std::size_t>(i)] = new QRadioButton(QString::fromUtf8(dayTexts[i]), daysBox);
        group->addButton(days_[static_cast<std::size_t>(i)], i);
        daysLayout->addWidget(days_[static_cast<std::size_t>(i)]);
    }
    nacht_ = edit(page, 80);
    auto* night = new QHBoxLayout;
    auto* nightLabel = new QLabel(QStringLiteral("Geschätzter &Nachtzufluß :"), page);
    // The buddy lets the mnemonic of the label move focus to the inflow field.
    nightLabel->setBuddy(nacht_);
    night->addWidget(nightLabel);
    night->addWidget(nacht_);
    night->addWidget(new QLabel(QStringLiteral(" l/s"), page));
    night->addWidget(new QLabel(QStringLiteral("(Einwohner & Industrie)"), page));
    night->addStretch();
    hochrechnen_ = new QCheckBox(QStringLiteral("Unvollständige Gesamtzulauf-Messungen hochrechnen"), page);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(autoDay_);
    layout->addWidget(daysBox);
    layout->addLayout(night);
    layout->addWidget(hochrechnen_);
    layout->addStretch();
    return page;
}

QWidget* TFo_ini2::buildAblauf() {
    auto* page = new QWidget;
    auto* box = new QGroupBox(QStringLiteral(" Überschreitungen berücksichtigen "), page);
    monthOption_ = new QRadioButton(QStringLiteral(" während der"), box);
    tempOption_ = new QRadioButton(QStringLiteral(" wenn die Temperatur"), box);
    uebStart_ = monthChooser(box);
    uebEnde_ = monthChooser(box);
    tempIndex_ = new QSpinBox(box);
    // setValue clamps to this range, so a stored index outside 2..180 is shown as the nearest
    // bound.
    tempIndex_->setRange(2, 180);
    tempName_ = new QLabel(box);
    ueberTemp_ = edit(box, 70);
    auto* grid = new QGridLayout(box);
    grid->addWidget(monthOption_, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Sommermonate von"), box), 0, 1);
    grid->addWidget(uebStart_, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("bis einschließlich"), box), 0, 3);
    grid->addWidget(uebEnde_, 0, 4);
    grid->addWidget(tempOption_, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("bei Parameter Nr."), box), 1, 1);
    grid->addWidget(tempIndex_, 1, 2);
    auto* threshold = new QHBoxLayout;
    threshold->addWidget(new QLabel(QStringLiteral(">="), box));
    threshold->addWidget(ueberTemp_);
    threshold->addWidget(new QLabel(QStringLiteral("°C"), box));
    threshold->addWidget(new QLabel(QStringLiteral("beträgt."), box));
    threshold->addStretch();
    grid->addLayout(threshold, 1, 3, 1, 2);
    grid->addWidget(tempName_, 2, 1, 1, 4);
    grid->setColumnStretch(5, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(box);
    layout->addStretch();
    // Both radio buttons share the box as parent and are therefore auto-exclusive, so checking
    // either one toggles monthOption_ and reaching optionChanged through monthOption_ alone is
    // enough.
    connect(monthOption_, &QRadioButton::toggled, this, [this] { optionChanged(); });
    // The name label follows the spin box live, showing "NICHT VORHANDEN !" for indices the
    // catalogue lacks.
    connect(tempIndex_, &QSpinBox::valueChanged, this, [this] { showTempName(); });
    return page;
}

QWidget* TFo_ini2::buildBetrieb() {
    auto* page = new QWidget;
    auto* master = new QFormLayout;
    teilanlage_ = edit(page, 260);
    einwohner_ = edit(page);
    ausbau_ = edit(page);
    qmax_ = edit(page);
    abgabe_ = edit(page, 180);
    nachbarschaft_ = edit(page, 260);
    master->addRow(QStringLiteral("Name der Anlage "), teilanlage_);
    master->addRow(QStringLiteral("Einwohner"), einwohner_);
    master->addRow(QStringLiteral("Ausbaugröße [EW]"), ausbau_);
    master->addRow(QStringLiteral("Qmax [l/s]"), qmax_);
    master->addRow(QStringLiteral("Abgabenummer"), abgabe_);
    master->addRow(QStringLiteral("Nachbarschaft"), nachbarschaft_);

    auto* limitsBox = new QGroupBox(QStringLiteral("Grenzwerte"), page);
    auto* lg = new QGridLayout(limitsBox);
    lg->addWidget(new QLabel(QStringLiteral("Bescheidswerte"), limitsBox), 0, 1);
    lg->addWidget(new QLabel(QStringLiteral("Erklärte Werte"), limitsBox), 0, 2);
    // Row 0 holds the column headers, rows 1..5 the limits in kLimitNames order, and row 6 the
    // note.
    for (int i = 0; i < 5; ++i) {
        const auto k = static_cast<std::size_t>(i);
        bescheid_[k] = edit(limitsBox, 90);
        erklaert_[k] = edit(limitsBox, 90);
        lg->addWidget(new QLabel(QString::fromUtf8(kLimitNames[i]), limitsBox), i + 1, 0);
        lg->addWidget(bescheid_[k], i + 1, 1);
        lg->addWidget(erklaert_[k], i + 1, 2);
    }
    lg->addWidget(new QLabel(QStringLiteral("(999 = kein Grenzwert vorhanden)"), limitsBox), 6, 0, 1, 3);

    auto* inflowBox = new QGroupBox(QStringLiteral("Grenzwerte im Zulauf"), page);
    auto* ig = new QGridLayout(inflowBox);
    const char* inflow[3][2] = {{"TW-Zulauf stündlich", "m³/h"},
                                {"TW-Zulauf täglich", "m³/d"},
                                {"Mischwasserzulauf stündlich", "m³/h"}};
    for (int i = 0; i < 3; ++i) {
        // The units are labels only; the fields carry bare numbers into in.zulaufgrenzen in the
        // same order.
        zulauf_[static_cast<std::size_t>(i)] = edit(inflowBox, 90);
        ig->addWidget(new QLabel(QString::fromUtf8(inflow[i][0]), inflowBox), i, 0);
        ig->addWidget(zulauf_[static_cast<std::size_t>(i)], i, 1);
        ig->addWidget(new QLabel(QString::fromUtf8(inflow[i][1]), inflowBox), i, 2);
    }
    ig->setRowStretch(3, 1);

    auto* boxes = new QHBoxLayout;
    boxes->addWidget(limitsBox);
    boxes->addWidget(inflowBox, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(master);
    layout->addLayout(boxes);
    layout->addStretch();
    return page;
}

QWidget* TFo_ini2::buildSchmutzwasser() {
    auto* page = new QWidget;
    const char* rows[6][2] = {{"Trinkwasserverbrauch kommunales Netz", "m³"},
                              {"Anteil nicht zur KA", "%"},
                              {"Trinkwasserverbrauch Eigenversorgung", "m³"},
                              {"Anteil nicht zur KA", "%"},
                              {"Sonstiges Schmutzwasser", "m³"},
                              {"Gewerbliches und industrielles Schmutzwasser", "m³"}};
    auto* grid = new QGridLayout;
    // schmutz_ follows the row order, which is also the order of in.schmutzwasser and of the texts
    // that summeBerechnen passes to qsInputsFromTexts.
    for (int i = 0; i < 6; ++i) {
        schmutz_[static_cast<std::size_t>(i)] = edit(page, 120);
        grid->addWidget(new QLabel(QString::fromUtf8(rows[i][0]), page), i, 0);
        grid->addWidget(schmutz_[static_cast<std::size_t>(i)], i, 1);
        grid->addWidget(new QLabel(QString::fromUtf8(rows[i][1]), page), i, 2);
    }
    auto* sum = new QPushButton(QStringLiteral("Summe be&rechnen"), page);
    // Filled only by summeBerechnen, that is on load, on the button and before saving.
    qs_ = new QLabel(page);
    QFont f = qs_->font();
    f.setBold(true);
    qs_->setFont(f);
    auto* sumRow = new QHBoxLayout;
    sumRow->addWidget(sum);
    sumRow->addWidget(qs_);
    sumRow->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(grid);
    layout->addLayout(sumRow);
    layout->addStretch();
    connect(sum, &QPushButton::clicked, this, [this] { summeBerechnen(); });
    return page;
}

// One key per plant number in section "Monatsbericht", for example plant 3 gives
// "Fremdwasserberechnung_3"; load reads true when the key is missing.
std::string TFo_ini2::autoDayKey() const { return "Fremdwasserberechnung_" + std::to_string(model_.plantNumber()); }

void TFo_ini2::load() {
    const SettingsDialogInput in = loadSettingsDialog(model_.limits());
    autoDay_->setChecked(programIni_.readBool("Monatsbericht", autoDayKey(), true));
    // fremdwassertage is used directly as an index into days_, so it must be 0, 1 or 2.
    days_[static_cast<std::size_t>(in.fremdwassertage)]->setChecked(true);
    nacht_->setText(q(in.nachtzufluss));
    hochrechnen_->setChecked(in.gesamtzulaufHochrechnen);
    // Months outside 1..12 are shown as the nearest month: 0 becomes January and 14 December.
    uebStart_->setCurrentIndex(std::clamp(in.uebStart, 1, 12) - 1);
    uebEnde_->setCurrentIndex(std::clamp(in.uebEnde, 1, 12) - 1);
    (in.ueberZeit ? monthOption_ : tempOption_)->setChecked(true);
    tempIndex_->setValue(in.tempIndex);
    ueberTemp_->setText(q(in.ueberTemp));
    teilanlage_->setText(q(in.teilanlage));
    // An empty value is shown as the text "nicht angegeben", which input then returns unchanged as
    // the inhabitants value.
    einwohner_->setText(in.einwohner.empty() ? QStringLiteral("nicht angegeben") : q(in.einwohner));
    ausbau_->setText(q(in.ausbaugroesse));
    qmax_->setText(q(in.qmax));
    abgabe_->setText(q(in.abgabenummer));
    nachbarschaft_->setText(q(in.nachbarschaft));
    for (std::size_t i = 0; i < 5; ++i) {
        bescheid_[i]->setText(q(in.bescheid[i]));
        erklaert_[i]->setText(q(in.erklaert[i]));
    }
    for (std::size_t i = 0; i < 3; ++i) zulauf_[i]->setText(q(in.zulaufgrenzen[i]));
    for (std::size_t i = 0; i < 6; ++i) schmutz_[i]->setText(q(in.schmutzwasser[i]));
    // Called explicitly because setChecked and setValue emit nothing when the value does not
    // change, which would leave the enabled state, the name label and the sum stale.
    optionChanged();
    showTempName();
    summeBerechnen();
    pages_->setCurrentIndex(0);
}

// autoDay_ is not part of the input; speichernUndEnde writes it to the program ini on its own.
SettingsDialogInput TFo_ini2::input() const {
    SettingsDialogInput in;
    in.nachtzufluss = s(nacht_);
    in.ueberTemp = s(ueberTemp_);
    in.uebStart = uebStart_->currentIndex() + 1;
    in.uebEnde = uebEnde_->currentIndex() + 1;
    in.ueberZeit = monthOption_->isChecked();
    in.tempIndex = tempIndex_->value();
    in.einwohner = s(einwohner_);
    in.ausbaugroesse = s(ausbau_);
    for (std::size_t i = 0; i < 5; ++i) {
        in.bescheid[i] = s(bescheid_[i]);
        in.erklaert[i] = s(erklaert_[i]);
    }
    for (std::size_t i = 0; i < 3; ++i) in.zulaufgrenzen[i] = s(zulauf_[i]);
    for (std::size_t i = 0; i < 6; ++i) in.schmutzwasser[i] = s(schmutz_[i]);
    in.teilanlage = s(teilanlage_);
    in.qmax = s(qmax_);
    in.abgabenummer = s(abgabe_);
    in.nachbarschaft = s(nachbarschaft_);
    in.gesamtzulaufHochrechnen = hochrechnen_->isChecked();
    // Starts at 0 and the last checked button wins; with the exclusive group at most one is
    // checked.
    in.fremdwassertage = 0;
    for (int i = 0; i < 3; ++i)
        if (days_[static_cast<std::size_t>(i)]->isChecked()) in.fremdwassertage = i;
    return in;
}

void TFo_ini2::optionChanged() {
    // The months apply in month mode, the parameter index and threshold in temperature mode; the
    // inactive pair is disabled but keeps its values, which input still reads.
    const bool month = monthOption_->isChecked();
    uebStart_->setEnabled(month);
    uebEnde_->setEnabled(month);
    tempIndex_->setEnabled(!month);
    ueberTemp_->setEnabled(!month);
}

void TFo_ini2::showTempName() {
    const int i = tempIndex_->value();
    tempName_->setText(model_.catalogue().exists(i) ? q(model_.catalogue().name(i))
                                                    : QStringLiteral("NICHT VORHANDEN !"));
}

void TFo_ini2::summeBerechnen() {
    std::array<std::string, 6> texts;
    for (std::size_t i = 0; i < 6; ++i) texts[i] = s(schmutz_[i]);
    // The sum uses QString::number's default format, so for example 1234567 shows as 1.23457e+06.
    qs_->setText(QStringLiteral("Qs = ") + QString::number(computeQs(qsInputsFromTexts(texts))));
}

bool TFo_ini2::speichernUndEnde() {
    bool saved = false;
    guarded("TFo_ini2.Speichern", [&] {
        // Recomputed first so that the label shows the sum of the values being saved.
        summeBerechnen();
        const SettingsDialogInput in = input();
        const SettingsCheck check = saveSettingsDialog(in, model_.catalogue(), model_.limits());
        if (!check.ok) {
            // When the check asks for it, the month option is selected before the error is shown;
            // the dialog stays open.
            if (check.selectMonthOption) monthOption_->setChecked(true);
            prompter_.message(check.message, MessageKind::Error);
            return;
        }
        // The ini flag and the roles change only after the check has passed.
        programIni_.writeBool("Monatsbericht", autoDayKey(), autoDay_->isChecked());
        model_.roles().gesamtzulaufHochrechnen = in.gesamtzulaufHochrechnen;
        // The evaluations read these values, not the file: take what was just saved.
        QuietPrompter quiet;
        // The pumpstation flag is kept across the reread and restored afterwards, so replacing the
        // settings does not change it.
        const bool pump = model_.settings().pumpstation;
        model_.settings() = readSettingsAtLoad(model_.limits(), quiet, false);
        model_.settings().pumpstation = pump;
        // Uploaded only after the local settings are replaced; saved then reports success to the
        // caller.
        model_.saveLimitsToServer();
        saved = true;
        accept();
    });
    return saved;
}

}  // namespace orv::ui
