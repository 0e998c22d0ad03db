/*
 * Dialog that sets up the Hessen self-check report: three tabs of numbered rows, each with a name
 * field, index fields and, on some rows, a choice box. block() builds these controls and keeps
 * them in edits_ and choices_, keyed by row number and field. load() copies an EkvoConfig into the
 * controls, and config() reads them back over loaded_, so rows without controls keep their loaded
 * values. save() checks the config, passes it to store_ and reloads it. Closing always goes
 * through reject(), which offers to save while changed_ is set.
 */
#include "regulatory/ui/tfo_ekvo1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/log.h"
#include "core/prompter.h"
#include "model/ui/fo_ind.h"

namespace orv::ui {

namespace {

// QString::fromStdString reads the bytes as UTF-8.
QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// loaded_ holds defaultEkvoConfig() until load() runs; the controls stay empty until then.
TFo_EKVO1::TFo_EKVO1(std::function<bool(int)> inUse, std::function<std::string(const EkvoConfig&)> store,
                     Prompter& prompter, QWidget* parent)
    : QDialog(parent), inUse_(std::move(inUse)), store_(std::move(store)), prompter_(prompter),
      loaded_(defaultEkvoConfig()) {
    setObjectName(QStringLiteral("Fo_EKVO1"));
    setWindowTitle(QStringLiteral(" Eigenkontrollbericht Hessen einstellen"));
    tabs_ = new QTabWidget(this);

    const QStringList analysis{QStringLiteral("Bezeichnung"), QStringLiteral("2h-Probe /\nqualif. Stichprobe"),
                               QStringLiteral("Analyse"), QStringLiteral("24h - Probe")};
    auto* inout = new QWidget(tabs_);
    auto* l1 = new QHBoxLayout(inout);
    // Row ranges per block: 1..12, 13..24, 49..54, 61..65 and 71..82. Rows between them get no
    // controls, and config() carries them through from loaded_.
    l1->addWidget(block(QStringLiteral(" Zulauf "), 1, 12, analysis, true));
    l1->addWidget(block(QStringLiteral(" Ablauf "), 13, 24, analysis, true));
    tabs_->addTab(inout, QStringLiteral("Zulauf / Ablauf"));

    auto* operation = new QWidget(tabs_);
    auto* l2 = new QHBoxLayout(operation);
    l2->addWidget(block(QStringLiteral(" Betrieb / Verbrauch "), 49, 54,
                        {QStringLiteral("Bezeichnung"), QStringLiteral("Menge")}, false),
                  0, Qt::AlignTop);
    l2->addWidget(block(QStringLiteral(" Zusatzstoffe "), 61, 65,
                        {QStringLiteral("Bezeichnung"), QStringLiteral("zur weitergeh.\nBehandlung"),
                         QStringLiteral("zur Klärschlamm-\nentwässerung")},
                        false),
                  0, Qt::AlignTop);
    tabs_->addTab(operation, QStringLiteral("Betrieb / Verbrauch / Zusatzstoffe"));

    auto* waste = new QWidget(tabs_);
    auto* l3 = new QHBoxLayout(waste);
    l3->addWidget(block(QStringLiteral(" Abfälle "), 71, 82,
                        {QStringLiteral("Bezeichnung"), QStringLiteral("m³"), QStringLiteral("Entsorgung"),
                         QStringLiteral("t"), QStringLiteral("% TS")},
                        false));
    tabs_->addTab(waste, QStringLiteral("Abfälle und Behandlung"));

    const MissingIndexBox mb =
        makeMissingIndexBox(QStringLiteral("Folgende Indizes sind im Tagebuch nicht vorhanden :"), 80, this);
    QGroupBox* missingBox = mb.box;
    missing_ = mb.list;
    missing_->setObjectName(QStringLiteral("Fehlende"));
    zero_ = mb.zero;

    auto* saveButton = new QPushButton(QStringLiteral("&Speichern"), this);
    saveButton->setObjectName(QStringLiteral("Speichern"));
    auto* close = new QPushButton(QStringLiteral("S&chließen"), this);
    close->setObjectName(QStringLiteral("Schließen"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(saveButton);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_, 1);
    layout->addWidget(missingBox);
    layout->addLayout(buttons);
    connect(saveButton, &QPushButton::clicked, this, [this] {
        // The dialog is accepted only when save() succeeded; after a failure it stays open with
        // the message shown.
        if (save()) accept();
    });
    connect(close, &QPushButton::clicked, this, &TFo_EKVO1::reject);
}

QWidget* TFo_EKVO1::block(const QString& title, int first, int last, const QStringList& headings, bool analysis) {
    auto* box = new QGroupBox(title, this);
    auto* grid = new QGridLayout(box);
    grid->setVerticalSpacing(2);
    grid->setHorizontalSpacing(6);
    for (int c = 0; c < headings.size(); ++c) grid->addWidget(new QLabel(headings[c], box), 0, c, Qt::AlignBottom);
    // A block starting at row 71 or later counts as the waste block and gets the disposal choices;
    // all others get the analysis choices.
    const bool waste = first >= 71;
    const std::vector<std::string>& choices = waste ? ekvoDisposalChoices() : ekvoAnalysisChoices();
    for (int r = first; r <= last; ++r) {
        // Grid row 0 holds the headings, so table row r goes to grid row r - first + 1, e.g. row
        // 13 in the block 13..24 lands on grid row 1.
        const int row = r - first + 1;
        int col = 0;
        auto addEdit = [&](EkvoField f, int width) {
            auto* e = new QLineEdit(box);
            e->setObjectName(QStringLiteral("R%1_%2").arg(r).arg(static_cast<int>(f)));
            if (width > 0) e->setFixedWidth(width);
            if (f != EkvoField::Name) e->setToolTip(QStringLiteral("Parameter-Index (0 = nicht vorhanden)"));
            // textEdited fires only on typing, not on setText, so load() does not set changed_
            // through this path.
            connect(e, &QLineEdit::textEdited, this, [this] { changed_ = true; });
            edits_[{r, f}] = e;
            grid->addWidget(e, row, col++);
        };
        auto addChoice = [&] {
            auto* c = new QComboBox(box);
            c->setObjectName(QStringLiteral("R%1_Auswahl").arg(r));
            // The empty first item means "no choice".
            c->addItem(QString());
            for (const auto& s : choices) c->addItem(q(s));
            connect(c, &QComboBox::currentIndexChanged, this, [this] {
                // currentIndexChanged also fires on programmatic changes, so load() guards it with
                // filling_.
                if (!filling_) changed_ = true;
            });
            choices_[r] = c;
            grid->addWidget(c, row, col++);
        };
        // Name width: 270 px for waste rows, 130 px for analysis rows, 220 px otherwise. Columns
        // follow the call order Name, Index1, Choice, Index2, Index3, and ekvoHasField decides
        // which optional ones a row gets.
        addEdit(EkvoField::Name, waste ? 270 : analysis ? 130 : 220);
        addEdit(EkvoField::Index1, 48);
        if (ekvoHasField(r, EkvoField::Choice)) addChoice();
        if (ekvoHasField(r, EkvoField::Index2)) addEdit(EkvoField::Index2, 48);
        if (ekvoHasField(r, EkvoField::Index3)) addEdit(EkvoField::Index3, 48);
    }
    // The stretch row below the last row and the stretch column after the headings push the
    // controls to the top left.
    grid->setRowStretch(last - first + 2, 1);
    grid->setColumnStretch(headings.size(), 1);
    return box;
}

QLineEdit* TFo_EKVO1::edit(int row, EkvoField field) const {
    const auto it = edits_.find({row, field});
    // nullptr when that row has no such field; choice() does the same for rows without a choice
    // box.
    return it == edits_.end() ? nullptr : it->second;
}

QComboBox* TFo_EKVO1::choice(int row) const {
    const auto it = choices_.find(row);
    return it == choices_.end() ? nullptr : it->second;
}

void TFo_EKVO1::load(const EkvoConfig& config) {
    filling_ = true;
    loaded_ = config;
    for (auto& [key, e] : edits_) e->setText(q(config.row(key.first).field(key.second)));
    for (auto& [r, c] : choices_) {
        const QString text = q(config.row(r).choice);
        int i = c->findText(text);
        // Adding the unknown text as an extra item keeps the stored value, and config() writes it
        // back unchanged.
        if (i < 0) {  // a text of another version of the list stays as it is
            c->addItem(text);
            i = c->count() - 1;
        }
        c->setCurrentIndex(i);
    }
    zero_->setChecked(false);
    refreshMissing();
    filling_ = false;
    // changed_ is cleared last, so a freshly loaded config counts as unchanged even if signals set
    // it during the fill.
    changed_ = false;
}

EkvoConfig TFo_EKVO1::config() const {
    EkvoConfig c = loaded_;
    // Edit texts are trimmed; combo boxes give their text as shown, and an empty text means no
    // choice.
    for (const auto& [key, e] : edits_) c.row(key.first).field(key.second) = e->text().trimmed().toStdString();
    for (const auto& [r, box] : choices_) c.row(r).choice = box->currentText().toStdString();
    return c;
}

void TFo_EKVO1::refreshMissing() {
    missing_->clear();
    for (const auto& line : ekvoMissingIndices(config(), inUse_)) missing_->addItem(q(line));
}

bool TFo_EKVO1::save() {
    bool ok = false;
    guarded("TFo_EKVO1.Speichern", [&] {
        EkvoConfig c = config();
        // Missing indices are zeroed only when the list is not empty and the zero box is checked;
        // the list was last filled by load().
        if (missing_->count() > 0 && zero_->isChecked()) ekvoZeroMissing(c, inUse_);
        // A reserved-check message stops the save before store_ is called.
        if (const auto reserved = ekvoReservedCheck(c)) {
            prompter_.message(*reserved, MessageKind::Error);
            return;
        }
        // store_ returns an error text, and an empty text means success; without a store_ the save
        // counts as successful.
        if (const std::string failure = store_ ? store_(c) : std::string(); !failure.empty()) {
            prompter_.message(failure, MessageKind::Error);
            return;
        }
        // Reloading the saved config clears changed_, unchecks the zero box and refreshes the
        // missing list.
        load(c);
        saved_ = true;
        ok = true;
    });
    return ok;
}

void TFo_EKVO1::reject() {
    // Closing asks when something was changed; a refused save keeps the dialog open.
    if (changed_ && prompter_.askYesNo("Änderungen speichern ?") && !save()) return;
    QDialog::reject();
}

void TFo_EKVO1::closeEvent(QCloseEvent* e) {
    // The close event is ignored and handed to reject(), so the title-bar close button asks the
    // same question as "Schließen".
    e->ignore();
    reject();
}

}  // namespace orv::ui
