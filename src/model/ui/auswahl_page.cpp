/*
 * Lists every parameter of the plant's catalogue as a multi-selection line that keeps its index in
 * Qt::UserRole, and leaves the meaning of the highlighting to the callbacks of the current
 * Purpose: which chooser entries exist, which indices are highlighted, what a user change writes,
 * and what picking, saving and editing do. purposes_ is kept in the same order as the "Auswahl
 * für" entries, so the combo index selects the purpose. The updating_ flag is raised during
 * changes made by code, so that the Qt signals they emit do not write back into the purpose. A
 * plant switch calls reload, which rebuilds the list first, then the chooser, then the
 * highlighting.
 */
#include "model/ui/auswahl_page.h"

#include <QComboBox>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/log.h"
#include "core/prompter.h"
#include "core/text.h"
#include "model/plant_model.h"
#include "model/selections.h"

namespace orv {

AuswahlPage::AuswahlPage(PlantModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    purpose_ = new QComboBox(this);
    chooser_ = new QComboBox(this);
    chooser_->setMinimumWidth(220);
    save_ = new QPushButton("  Auswahl als Vorlage speichern", this);
    save_->setToolTip("Hiermit können Sie Ihre Auswahl fest speichern");
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Auswahl für", this));
    top->addWidget(purpose_);
    top->addSpacing(20);
    top->addWidget(new QLabel("Auswahl", this));
    top->addWidget(chooser_);
    top->addSpacing(20);
    top->addWidget(save_);
    edit_ = new QPushButton("Vorlage bearbeiten", this);
    edit_->hide();
    top->addWidget(edit_);
    top->addStretch();

    list_ = new QListWidget(this);
    list_->setSelectionMode(QAbstractItemView::MultiSelection);
    QFont f("Courier New", 11, QFont::Bold);
    f.setStyleHint(QFont::TypeWriter);
    list_->setFont(f);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(list_, 1);

    addPurpose(reportPurpose());
    // Skipped while updating_ is set, because the first addItem in addPurpose moves the current
    // index from -1 to 0 and would otherwise refill the chooser for a purpose that is only half
    // registered.
    connect(purpose_, &QComboBox::currentIndexChanged, this, [this] {
        if (updating_) return;
        fillChooser();
        showSelection();
    });
    // activated fires only when the user picks an entry, not when fillChooser clears the chooser
    // or sets its index, so refilling never applies a selection by itself.
    connect(chooser_, &QComboBox::activated, this, [this](int pos) { choose(chooser_->itemText(pos)); });
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        if (!updating_) listChanged();
    });
    connect(save_, &QPushButton::clicked, this, [this] { saveSelection(); });
    connect(edit_, &QPushButton::clicked, this, [this] { editSelection(); });
    // "Vorlage bearbeiten" only where the purpose has it, and while lines are highlighted.
    auto editState = [this] {
        // This lambda has no updating_ guard, so it also runs on the selection changes made by
        // showSelection and keeps the enabled state in line with the highlighting.
        edit_->setVisible(static_cast<bool>(current().edit));
        edit_->setEnabled(!list_->selectedItems().isEmpty());
    };
    connect(purpose_, &QComboBox::currentIndexChanged, this, editState);
    connect(list_, &QListWidget::itemSelectionChanged, this, editState);
    // Another plant, other selections.
    plantSwitched_ = model_.env().session->plantSwitched.connect([this](const std::string&) { reload(); });
}

AuswahlPage::Purpose AuswahlPage::reportPurpose() {
    Purpose p;
    p.name = kReports;
    // "Alle" and "Keine" always come first; saved names from CxP.TXT follow in file order, and a
    // name that is already listed, whether a repeat or one of the two fixed entries, is added only
    // once.
    p.chooserItems = [this] {
        QStringList items{"Alle", "Keine"};
        for (const std::string& name : readSelectionNames(model_.env().path("CxP.TXT")))
            if (!items.contains(QString::fromStdString(name))) items << QString::fromStdString(name);
        return items;
    };
    // Only the flag value exactly 1 counts as selected; index 0 is skipped, so the result lies in
    // 1..kDayValues.
    p.selected = [this] {
        std::vector<int> out;
        const ReportFlags& flags = model_.reportFlags();
        for (int i = 1; i <= kDayValues; ++i)
            if (flags[static_cast<std::size_t>(i)] == 1) out.push_back(i);
        return out;
    };
    // Every index that appears in the list is cleared first and then the highlighted ones are set,
    // so flags of indices not shown keep their value. Example: the list shows 1, 2 and 5, flags 1
    // and 5 are set, and the user highlights only 2; flags 1 and 5 become 0 and flag 2 becomes 1.
    // The empty return leaves the chooser text as it is.
    p.listChanged = [this](const std::vector<int>& highlighted) {
        ReportFlags& flags = model_.reportFlags();
        for (int i = 0; i < list_->count(); ++i) {
            const int index = list_->item(i)->data(Qt::UserRole).toInt();
            if (index >= 1 && index <= kDayValues) flags[static_cast<std::size_t>(index)] = 0;
        }
        for (int index : highlighted)
            if (index >= 1 && index <= kDayValues) flags[static_cast<std::size_t>(index)] = 1;
        return QString();
    };
    p.choose = [this](const QString& name) {
        return applyReportSelection(model_.env(), model_.plant(), name.toStdString(), model_.reportFlags());
    };
    // A cancelled input, or a name that storeReportSelection does not store, yields nullopt, which
    // leaves the chooser unchanged.
    p.save = [this]() -> std::optional<QString> {
        const auto name = model_.env().prompter->input("Berichtsauswahl speichern", "Auswahl speichern als ?", "");
        if (!name) return std::nullopt;
        const std::string n = trim(*name);
        if (!storeReportSelection(model_.env(), model_.plant(), n, model_.reportFlags())) return std::nullopt;
        return QString::fromStdString(n);
    };
    return p;
}

void AuswahlPage::addPurpose(Purpose purpose) {
    // A purpose with a name already known replaces the stored callbacks in place and keeps its
    // position in the combo; the chooser is not refilled here.
    for (auto& p : purposes_)
        if (p.name == purpose.name) {
            p = std::move(purpose);
            return;
        }
    // The previous flag is restored rather than cleared, so a call made during another guarded
    // update does not end that guard early.
    const bool wasUpdating = updating_;
    updating_ = true;
    purpose_->addItem(purpose.name);
    purposes_.push_back(std::move(purpose));
    updating_ = wasUpdating;
}

bool AuswahlPage::setPurpose(const QString& name) {
    const int pos = purpose_->findText(name);
    if (pos < 0) return false;
    // When pos is already the current index, Qt emits no signal and nothing is refilled.
    purpose_->setCurrentIndex(pos);  // refills through currentIndexChanged
    return true;
}

QString AuswahlPage::purposeName() const { return purpose_->currentText(); }

const AuswahlPage::Purpose& AuswahlPage::current() const {
    // An empty combo gives index -1 and is clamped to 0; the constructor always adds the report
    // purpose, so purposes_ has at least one entry to fall back on.
    const int pos = std::max(0, purpose_->currentIndex());
    return purposes_[static_cast<std::size_t>(std::min<int>(pos, static_cast<int>(purposes_.size()) - 1))];
}

void AuswahlPage::reload() {
    updating_ = true;
    list_->clear();
    const Catalogue& c = model_.catalogue();
    for (int index : c.fullDisplayOrder()) {
        // The index is right-aligned to width 3, for example index 7 becomes "  7  " followed by
        // the trimmed name; the index is also stored in UserRole so that later code never has to
        // parse the text.
        auto* item = new QListWidgetItem(QString("%1  %2").arg(index, 3).arg(QString::fromStdString(trim(c.name(index)))));
        item->setData(Qt::UserRole, index);
        list_->addItem(item);
    }
    // The flag is cleared before fillChooser and showSelection, which raise and clear it
    // themselves.
    updating_ = false;
    fillChooser();
    showSelection();
}

void AuswahlPage::fillChooser() {
    updating_ = true;
    chooser_->clear();
    if (current().chooserItems) chooser_->addItems(current().chooserItems());
    // The first entry is only shown, not applied (for reports "Alle"); the flags change only
    // through choose.
    chooser_->setCurrentIndex(chooser_->count() > 0 ? 0 : -1);
    updating_ = false;
}

void AuswahlPage::showSelection() {
    // Each setSelected call emits itemSelectionChanged; with updating_ set, listChanged ignores
    // those signals, so showing a selection never writes it back into the purpose.
    updating_ = true;
    std::vector<int> selected;
    if (current().selected) selected = current().selected();
    for (int i = 0; i < list_->count(); ++i) {
        const int index = list_->item(i)->data(Qt::UserRole).toInt();
        list_->item(i)->setSelected(std::find(selected.begin(), selected.end(), index) != selected.end());
    }
    updating_ = false;
}

void AuswahlPage::listChanged() {
    std::vector<int> highlighted;
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->isSelected()) highlighted.push_back(list_->item(i)->data(Qt::UserRole).toInt());
    if (!current().listChanged) return;
    const QString show = current().listChanged(highlighted);
    if (show.isEmpty()) return;
    updating_ = true;
    // A name the purpose returns that the chooser lacks is appended before it is made current.
    if (chooser_->findText(show) < 0) chooser_->addItem(show);
    chooser_->setCurrentIndex(chooser_->findText(show));
    updating_ = false;
}

void AuswahlPage::choose(const QString& name) {
    const int pos = chooser_->findText(name);
    // The chooser follows the name only when it has that entry, but the purpose's choose still
    // gets the name either way; the lines are highlighted again only when it reports a change.
    if (pos >= 0) chooser_->setCurrentIndex(pos);
    if (current().choose && current().choose(name)) showSelection();
}

void AuswahlPage::saveSelection() {
    guarded("Bt_SpeichernClick", [&] {
        if (!current().save) return;
        const auto name = current().save();
        if (!name) return;
        // A stored name new to the chooser is appended and then shown.
        if (chooser_->findText(*name) < 0) chooser_->addItem(*name);
        chooser_->setCurrentIndex(chooser_->findText(*name));
    });
}

void AuswahlPage::editSelection() {
    // Repeats the button's own conditions, so a call from code while no line is highlighted does
    // nothing.
    if (!current().edit || list_->selectedItems().isEmpty()) return;
    const auto name = current().edit(chooser_->currentText());
    if (!name) return;
    // Raised so that the chooser changes below pass as changes made by code.
    updating_ = true;
    if (chooser_->findText(*name) < 0) chooser_->addItem(*name);
    chooser_->setCurrentIndex(chooser_->findText(*name));
    updating_ = false;
}

}  // namespace orv
