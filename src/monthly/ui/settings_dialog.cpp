/*
 * Builds the plant's monthly report settings in four tabs, all read from the "Monatsbericht"
 * section of limits_. The kSwitches table becomes check boxes on the first three tabs, and the
 * RGM1 to RGM4 and RG14 values become radio groups. A read-only table shows the six comparison
 * indices, and the last tab holds three free texts and an editor for the extra overview
 * parameters. That editor works on list_, which is loaded from optionFile_ at construction. Every
 * list edit goes through list_ and is then redrawn by refreshList. saveList writes the list file,
 * and saveAndClose refuses to run until the list is saved; it then writes all settings to limits_
 * and accepts. "Beenden ohne Sichern" only rejects and writes nothing.
 */
#include "monthly/ui/settings_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/ini.h"
#include "core/prompter.h"
#include "core/text.h"
#include "model/catalogue.h"

namespace orv::ui {

namespace {
// The section that holds every key this dialog reads and writes.
constexpr const char* kMb = "Monatsbericht";
// Shown as the parameter name when the catalogue has no such number. addToList compares the label
// against this text to refuse the entry.
constexpr const char* kMissing = "NICHT VORHANDEN !";

// One display or evaluation switch: its key in the settings file, the box label, the value used
// when the key is missing, and the tab it sits on.
struct Switch {
    const char* key;
    const char* text;
    bool def;
    int tab;  // 0 Monatsüberblick, 1 Tagesfrachten, 2 Zulauf-Messungen
};
// The table order is the order of the boxes on their tabs. CB16 is the only entry for the
// "Zulauf-Messungen" tab.
constexpr Switch kSwitches[] = {
    {"CB1", " TW-Tage", true, 0},           {"CB2", " Tages-TW-Mittel", true, 0},
    {"CB3", " Max. Trockenwetterzulauf", true, 0}, {"CB4", " Gesamtzulauf", true, 0},
    {"CB5", " Monatsschmutzwasser", true, 0}, {"CB6", " Fremdwasser", true, 0},
    {"CB61", "Fremdwasser manuell eingeben", false, 0}, {"CB7", " Einwohnerwerte", true, 0},
    {"CB8", " Auslastung", true, 0},          {"CB9", " Summe Zulauf TW-Tage", true, 0},
    {"CB11", " BSB Abbauleistung", true, 1},  {"CB12", " P-Ges Abbauleistung", true, 1},
    {"CB13", " N-Ges Abbauleistung", true, 1}, {"CB15", " CSB Abbauleistung", false, 1},
    {"CB16", " Einstellungen für Leistungsvergleich in den Monatsbericht ", false, 2},
};
// The order in which "Speichern und Ende" writes the switches.
constexpr const char* kWriteOrder[] = {"CB1", "CB2", "CB3", "CB4", "CB5", "CB6", "CB61", "CB7", "CB8",
                                       "CB9", "CB11", "CB12", "CB13"};
}  // namespace

TFo_MonBerEinstell::TFo_MonBerEinstell(IniFile& limits, const Catalogue& catalogue, Prompter& prompter,
                                       std::string optionFile, const std::array<int, 6>& perfIndices,
                                       QWidget* parent)
    : QDialog(parent), limits_(limits), catalogue_(catalogue), prompter_(prompter), optionFile_(std::move(optionFile)) {
    setWindowTitle(QStringLiteral(" Monatsbericht einstellen"));
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    layout->addWidget(tabs);
    QWidget* pages[4];
    QVBoxLayout* pageLayouts[4];
    const char* names[] = {" Monatsüberblick ", " Tagesfrachten ", " Zulauf-Messungen ", " Optional "};
    for (int i = 0; i < 4; ++i) {
        pages[i] = new QWidget;
        pageLayouts[i] = new QVBoxLayout(pages[i]);
        tabs->addTab(pages[i], QString::fromUtf8(names[i]));
    }
    auto* show = new QGroupBox(QStringLiteral(" Diese Werte anzeigen : "));
    auto* showLayout = new QVBoxLayout(show);
    pageLayouts[0]->addWidget(show);
    auto* compute = new QGroupBox(QStringLiteral(" Diese Werte berechnen und anzeigen : "));
    compute->setToolTip(QStringLiteral("Einstellung hat Einfluß auf den Leistungsvergleich !"));
    auto* computeLayout = new QVBoxLayout(compute);
    pageLayouts[1]->addWidget(compute);
    // Each box starts from its stored value, or from the table default when the key is absent.
    for (const Switch& s : kSwitches) {
        auto* box = new QCheckBox(QString::fromUtf8(s.text));
        box->setChecked(limits_.readBool(kMb, s.key, s.def));
        if (std::string(s.key) == "CB61")
            box->setToolTip(QStringLiteral("Alle Parameter zur Fremdwasserberechnung werden manuell eingeben"));
        // Every switch is kept under its key so that saveAndClose and checkBox() can find it. Both
        // use at(), which throws for a key not in the table.
        boxes_[s.key] = box;
        (s.tab == 0 ? showLayout : s.tab == 1 ? computeLayout : pageLayouts[2])->addWidget(box);
    }

    // Zulauf-Messungen: where the inflow concentrations are taken, and the performance comparison.
    auto* inflow = new QGroupBox(QStringLiteral(" Zulauf-Messungen "));
    auto* inflowLayout = new QHBoxLayout(inflow);
    const char* rgmNames[] = {" BSB ", " CSB ", " Nges ", " Pges "};
    const int rgmDefaults[] = {0, 1, 1, 1};
    for (int i = 0; i < 4; ++i) {
        auto* g = new QGroupBox(QString::fromUtf8(rgmNames[i]));
        auto* gl = new QVBoxLayout(g);
        // Button ids are 0 for " Zulauf" and 1 for " Zul.Biol."; these ids are what saveAndClose
        // stores.
        rgm_[static_cast<std::size_t>(i)] = new QButtonGroup(this);
        const char* items[] = {" Zulauf", " Zul.Biol."};
        for (int k = 0; k < 2; ++k) {
            auto* r = new QRadioButton(QString::fromUtf8(items[k]));
            rgm_[static_cast<std::size_t>(i)]->addButton(r, k);
            gl->addWidget(r);
        }
        // The keys are RGM1 to RGM4, for BSB, CSB, Nges and Pges in that order. BSB defaults to 0
        // and the other three default to 1.
        const int v = limits_.readInteger(kMb, "RGM" + std::to_string(i + 1), rgmDefaults[i]);
        // Any stored value other than 0, including one out of range, selects the second button.
        if (auto* b = rgm_[static_cast<std::size_t>(i)]->button(v == 0 ? 0 : 1)) b->setChecked(true);
        inflowLayout->addWidget(g);
    }
    pageLayouts[2]->addWidget(inflow);
    auto* perf = new QGroupBox(QStringLiteral(" Leistungsvergleich (Zulaufwerte) ermitteln bei : "));
    auto* perfLayout = new QVBoxLayout(perf);
    rg14_ = new QButtonGroup(this);
    const char* rg14Items[] = {" Nur Trockenwetter-Messungen berücksichtigen",
                               " TW-Messungen (falls vorhanden), sonst andere", " Immer alle Messungen berücksichtigen"};
    for (int k = 0; k < 3; ++k) {
        auto* r = new QRadioButton(QString::fromUtf8(rg14Items[k]));
        rg14_->addButton(r, k);
        perfLayout->addWidget(r);
    }
    // A stored value outside 0 to 2 is clamped, so one of the three buttons is always checked. The
    // default, 1, is the middle option.
    if (auto* b = rg14_->button(std::clamp(limits_.readInteger(kMb, "RG14", 1), 0, 2))) b->setChecked(true);
    pageLayouts[2]->addWidget(perf);
    pageLayouts[2]->addWidget(new QLabel(QStringLiteral("Benutzte Indizes für den Leistungsvergleich :  ")));
    // The indices are only shown here; nothing in this dialog writes them back.
    auto* idx = new QTableWidget(1, 6);
    idx->setHorizontalHeaderLabels({"BSB", "CSB", "N-Ges", "P-Ges", "BSB-Bio", "NH4-N"});
    for (int i = 0; i < 6; ++i) idx->setItem(0, i, new QTableWidgetItem(QString::number(perfIndices[static_cast<std::size_t>(i)])));
    idx->setEditTriggers(QAbstractItemView::NoEditTriggers);
    idx->verticalHeader()->hide();
    idx->setMaximumHeight(70);
    pageLayouts[2]->addWidget(idx);

    // Optional: free texts and the additional parameters.
    for (int i = 0; i < 3; ++i) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("Text %1").arg(i + 1)));
        texts_[static_cast<std::size_t>(i)] =
            new QLineEdit(QString::fromStdString(limits_.readString(kMb, "Textzusatz" + std::to_string(i + 1), "")));
        row->addWidget(texts_[static_cast<std::size_t>(i)]);
        pageLayouts[3]->addLayout(row);
    }
    auto* extra = new QGroupBox(QStringLiteral(" Zusätzlich in Übersicht anzeigen "));
    auto* el = new QVBoxLayout(extra);
    auto* pick = new QHBoxLayout;
    pick->addWidget(new QLabel(QStringLiteral("Parameter Nr.")));
    paramNo_ = new QSpinBox;
    // Parameter numbers outside 2 to 180 cannot be picked.
    paramNo_->setRange(2, 180);
    pick->addWidget(paramNo_);
    paramName_ = new QLabel;
    pick->addWidget(paramName_, 1);
    el->addLayout(pick);
    listBox_ = new QListWidget;
    el->addWidget(listBox_);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(new QLabel(QStringLiteral(" Typ ")));
    type_ = new QComboBox;
    type_->addItems({"Min.", "Max.", "Anz.", "Sum.", "Mit."});
    // The type box starts empty and only shows a type once a list row with a type is selected.
    type_->setCurrentIndex(-1);
    typeRow->addWidget(type_);
    el->addLayout(typeRow);
    auto* listButtons = new QHBoxLayout;
    auto* take = new QPushButton(QStringLiteral("In die Liste übernehmen"));
    auto* drop = new QPushButton(QStringLiteral("Aus der Liste entfernen"));
    auto* save = new QPushButton(QStringLiteral("Sichern"));
    listButtons->addWidget(take);
    listButtons->addWidget(drop);
    listButtons->addWidget(save);
    el->addLayout(listButtons);
    pageLayouts[3]->addWidget(extra);

    for (auto* l : pageLayouts) l->addStretch();
    auto* bottom = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("Speichern und Ende"));
    auto* cancel = new QPushButton(QStringLiteral("Beenden ohne Sichern"));
    bottom->addStretch();
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    layout->addLayout(bottom);

    // Shows the trimmed catalogue name, or the missing marker, for the number in the spin box. It
    // also clears the type box, since no list row is being edited.
    auto nameOf = [this](int p) {
        paramName_->setText(catalogue_.exists(p) ? QString::fromStdString(trim(catalogue_.name(p)))
                                                 : QString::fromUtf8(kMissing));
        type_->setCurrentIndex(-1);
    };
    connect(paramNo_, &QSpinBox::valueChanged, this, nameOf);
    // The label is then set explicitly, so it is right whether or not setValue emitted
    // valueChanged.
    paramNo_->setValue(5);
    nameOf(5);
    connect(listBox_, &QListWidget::currentRowChanged, this, [this](int row) {
        // A selected row with a type shows that type in the combo. A row without one, or no
        // selection, clears it.
        const auto t = row >= 0 ? list_.type(static_cast<std::size_t>(row)) : std::nullopt;
        QSignalBlocker block(type_);
        type_->setCurrentIndex(t ? *t : -1);
    });
    // activated fires only on user choices, so setting the index from code does not call
    // chooseType.
    connect(type_, &QComboBox::activated, this, [this](int t) { chooseType(t); });
    connect(take, &QPushButton::clicked, this, [this] { addToList(); });
    connect(drop, &QPushButton::clicked, this, [this] { removeFromList(); });
    connect(save, &QPushButton::clicked, this, [this] { saveList(); });
    connect(ok, &QPushButton::clicked, this, [this] { saveAndClose(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The list is loaded after all widgets exist and is first shown with no row selected.
    list_.load(optionFile_);
    refreshList(-1);
}

void TFo_MonBerEinstell::refreshList(int select) {
    // Blocking keeps clear() and setCurrentRow() from emitting currentRowChanged, so a redraw does
    // not overwrite the type box. Callers set the box themselves where needed.
    QSignalBlocker block(listBox_);
    listBox_->clear();
    for (const auto& e : list_.entries()) listBox_->addItem(QString::fromStdString(e));
    listBox_->setCurrentRow(select);
}

void TFo_MonBerEinstell::addToList() {
    if (paramName_->text() == QString::fromUtf8(kMissing)) return;
    list_.add(paramNo_->value(), paramName_->text().toStdString());
    // Selects the last entry of the refreshed list.
    refreshList(static_cast<int>(list_.entries().size()) - 1);
}

void TFo_MonBerEinstell::removeFromList() {
    const int row = listBox_->currentRow();
    if (row < 0) return;
    list_.remove(static_cast<std::size_t>(row));
    refreshList(-1);
}

void TFo_MonBerEinstell::chooseType(int type) {
    const int row = listBox_->currentRow();
    if (row < 0) return;
    // The type is the combo index, 0 to 4 for "Min." through "Mit.".
    list_.setType(static_cast<std::size_t>(row), type);
    refreshList(row);
    // The blocked refresh left the combo untouched, so it is set again to the type just chosen.
    QSignalBlocker block(type_);
    type_->setCurrentIndex(type);
}

void TFo_MonBerEinstell::saveList() {
    // save returns a failure text, or nothing on success; on failure the text is shown as a
    // warning.
    if (auto failure = list_.save(optionFile_)) {
        prompter_.message(*failure, MessageKind::Warning);
        return;
    }
    prompter_.message("Zusatzparameter gesichert.");
}

void TFo_MonBerEinstell::saveAndClose() {
    // Until the extra-parameter list has been saved, nothing is written and the dialog stays open.
    if (!list_.saved()) {
        prompter_.message("Sichern Sie zuerst die Liste der Zusatzparameter !", MessageKind::Warning);
        return;
    }
    // This notice is shown on every save, before anything is written.
    prompter_.message(
        "Achtung bei Veränderungen in <Tagesfrachten> und <Zulauf-Messungen> :\r\nDie Daten für den "
        "Leistungsvergleich werden im Monatsbericht ermittelt.\r\nSie müssen neue Monatsberichte erstellen, um "
        "Ihre Änderung wirksam\r\nwerden zu lassen !");
    // All writes below happen while this IniFile::Batch object is alive, and it lives until the
    // function returns.
    IniFile::Batch batch(limits_);
    for (int i = 0; i < 3; ++i)
        limits_.writeString(kMb, "Textzusatz" + std::to_string(i + 1),
                            texts_[static_cast<std::size_t>(i)]->text().toStdString());
    // kWriteOrder together with the CB15 and CB16 writes covers all fifteen switches of kSwitches.
    for (const char* key : kWriteOrder) limits_.writeBool(kMb, key, boxes_.at(key)->isChecked());
    // checkedId() is -1 when no button is checked; max turns that into 0.
    limits_.writeInteger(kMb, "RG14", std::max(0, rg14_->checkedId()));
    limits_.writeBool(kMb, "CB15", boxes_.at("CB15")->isChecked());
    limits_.writeBool(kMb, "CB16", boxes_.at("CB16")->isChecked());
    for (int i = 0; i < 4; ++i)
        limits_.writeInteger(kMb, "RGM" + std::to_string(i + 1), std::max(0, rgm_[static_cast<std::size_t>(i)]->checkedId()));
    accept();
}

}  // namespace orv::ui
