/*
 * Implements the Systemparameter page: a chooser picks ORVENTIX.INI or LIMITS.INI, and that file's
 * text is shown read-only in a fixed-width editor. shown_ holds the index of the file on display;
 * while the check box is on, switching files is refused and the chooser is set back. Checking the
 * box unlocks only ORVENTIX.INI, and only when checkRight grants the right. Unchecking it, or
 * pageLeft to another page, calls save, which writes the text into the config, reads it again,
 * notifies programConfigChanged and shows the file anew.
 */
#include "app/systemparameter_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "core/config.h"
#include "core/files.h"
#include "core/log.h"
#include "core/prompter.h"
#include "journal/rights.h"
#include "model/plant_model.h"

namespace orv {

SystemparameterPage::SystemparameterPage(ProgramConfig& config, PlantModel& model, Prompter& prompter,
                                         QWidget* parent)
    : QWidget(parent), config_(config), model_(model), prompter_(prompter) {
    file_ = new QComboBox(this);
    file_->addItem("ORVENTIX.INI");
    file_->addItem("LIMITS.INI");
    allow_ = new QCheckBox("  Ändern erlauben", this);
    text_ = new QPlainTextEdit(this);
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Datei für", this));
    top->addWidget(file_);
    top->addSpacing(20);
    top->addWidget(allow_);
    top->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(text_, 1);

    // activated fires only for user choices, so the setCurrentIndex calls inside showFile do not
    // call back into it.
    connect(file_, &QComboBox::activated, this, [this](int pos) { showFile(pos); });
    connect(allow_, &QCheckBox::clicked, this, [this](bool on) { allowChanges(on); });
}

std::string SystemparameterPage::pathOf(int which) const {
    return which == 0 ? config_.path() : config_.limitsIniPath();
}

void SystemparameterPage::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Each showing of the page reloads the chosen file, except while editing, so unsaved edits are
    // not overwritten.
    if (!allow_->isChecked()) showFile(file_->currentIndex());
}

void SystemparameterPage::showFile(int which) {
    guarded("ComboBox_SystemparameterChange", [&] {
        if (allow_->isChecked() && which != shown_) {
            prompter_.message("Speichern Sie erst Ihre Änderungen, indem Sie \r\ndie Karteikarte >Systemparameter< "
                              "verlassen.");
            file_->setCurrentIndex(shown_);
            return;
        }
        shown_ = which;
        file_->setCurrentIndex(which);
        const std::string path = pathOf(which);
        // Only the path is checked for existence; the shown text comes from the loaded config or
        // limits object, not from reading the file.
        if (!fileExists(path)) {
            text_->clear();
            prompter_.message("Datei  " + path + "  nicht gefunden !", MessageKind::Error);
            return;
        }
        const std::string text = which == 0 ? config_.ini().text() : model_.limits().text();
        text_->setPlainText(QString::fromStdString(text));
    });
}

void SystemparameterPage::allowChanges(bool on) {
    guarded("CheckBox_AendernClick", [&] {
        if (!on) {
            // Unchecking writes only when the editor was actually unlocked.
            if (!text_->isReadOnly()) save();
            return;
        }
        // Only the program configuration can be edited here.
        if (shown_ != 0 || !(checkRight && checkRight(kRightGrenzwerteAendern))) {
            allow_->setChecked(false);
            return;
        }
        allow_->setChecked(true);
        text_->setReadOnly(false);
        text_->setFocus();
    });
}

void SystemparameterPage::pageLeft(QWidget* nowShown) {
    // nowShown is the page now visible; only leaving this page while the box is checked saves.
    if (nowShown != this && allow_->isChecked()) {
        allow_->setChecked(false);
        save();
    }
}

void SystemparameterPage::save() {
    // The page is locked again before the write, so a failed write also ends editing; the unsaved
    // text stays in the editor, read-only.
    text_->setReadOnly(true);
    allow_->setChecked(false);
    if (!config_.ini().setText(text_->toPlainText().toStdString())) {
        prompter_.message("Datei  " + config_.path() + "  konnte nicht gespeichert werden !", MessageKind::Error);
        return;
    }
    // After a successful write the configuration is read again, and the page then shows
    // ORVENTIX.INI from the reread configuration.
    config_.read();
    messageLog().timestamped("ORVENTIX.INI geändert.");
    if (programConfigChanged) programConfigChanged();
    showFile(0);
}

}  // namespace orv
