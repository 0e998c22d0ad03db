#include "model/ui/auswahl_page.h"

#include <QComboBox>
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
    purpose_->addItem("Berichte");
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
    top->addStretch();

    list_ = new QListWidget(this);
    list_->setSelectionMode(QAbstractItemView::MultiSelection);
    QFont f("Courier New", 11, QFont::Bold);
    f.setStyleHint(QFont::TypeWriter);
    list_->setFont(f);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(list_, 1);

    connect(chooser_, &QComboBox::activated, this, [this](int pos) { choose(chooser_->itemText(pos)); });
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        if (!updating_) takeFlagsFromList();
    });
    connect(save_, &QPushButton::clicked, this, [this] { saveSelection(); });
}

void AuswahlPage::reload() {
    updating_ = true;
    list_->clear();
    const Catalogue& c = model_.catalogue();
    for (int index : c.fullDisplayOrder()) {
        auto* item = new QListWidgetItem(QString("%1  %2").arg(index, 3).arg(QString::fromStdString(trim(c.name(index)))));
        item->setData(Qt::UserRole, index);
        list_->addItem(item);
    }
    chooser_->clear();
    chooser_->addItem("Alle");
    chooser_->addItem("Keine");
    for (const std::string& name : readSelectionNames(model_.env().path("CxP.TXT")))
        if (chooser_->findText(QString::fromStdString(name)) < 0) chooser_->addItem(QString::fromStdString(name));
    chooser_->setCurrentIndex(0);
    updating_ = false;
    showFlags();
}

void AuswahlPage::showFlags() {
    updating_ = true;
    const ReportFlags& flags = model_.reportFlags();
    for (int i = 0; i < list_->count(); ++i) {
        const int index = list_->item(i)->data(Qt::UserRole).toInt();
        list_->item(i)->setSelected(index >= 1 && index <= kDayValues && flags[static_cast<std::size_t>(index)] == 1);
    }
    updating_ = false;
}

void AuswahlPage::takeFlagsFromList() {
    ReportFlags& flags = model_.reportFlags();
    for (int i = 0; i < list_->count(); ++i) {
        const int index = list_->item(i)->data(Qt::UserRole).toInt();
        if (index >= 1 && index <= kDayValues) flags[static_cast<std::size_t>(index)] = list_->item(i)->isSelected();
    }
}

void AuswahlPage::choose(const QString& name) {
    const int pos = chooser_->findText(name);
    if (pos >= 0) chooser_->setCurrentIndex(pos);
    if (applyReportSelection(model_.env(), model_.plant(), name.toStdString(), model_.reportFlags())) showFlags();
}

void AuswahlPage::saveSelection() {
    guarded("Bt_SpeichernClick", [&] {
        const auto name = model_.env().prompter->input("Berichtsauswahl speichern", "Auswahl speichern als ?", "");
        if (!name) return;
        const std::string n = trim(*name);
        if (!storeReportSelection(model_.env(), model_.plant(), n, model_.reportFlags())) return;
        const QString q = QString::fromStdString(n);
        if (chooser_->findText(q) < 0) chooser_->addItem(q);
        chooser_->setCurrentIndex(chooser_->findText(q));
    });
}

}  // namespace orv
