/*
 * Chooses the printer for self-drawn reports, applies it to print jobs and keeps one print setup
 * across jobs. TFo_Drucker lists the installed printers and preselects the stored one. On "OK" it
 * stores the row and name in the config and passes them to applyPrinter. choosePrinter runs that
 * dialog, then a page setup on a QPrinter prepared by setupPrinter. setupPrinter reads the shared
 * current selection and the run-wide setup kept by rememberPrintSetup, and applies that setup only
 * to the printer it was made on.
 */
#include "shell/fo_drucker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

#include "core/config.h"
#include "core/log.h"
#include "core/prompter.h"
#include "core/report_formats.h"
#include "shell/geometry.h"

namespace orv::ui {

namespace {
// Key under which the dialog's size and position are kept in the ini file.
constexpr const char* kGeometryName = "TFo_Drucker";

// The print setup taken after "Drucker", for the printer it was made on.
struct PrintSetup {
    std::string printer;
    QPageSize pageSize;
    QMarginsF margins;
    QPageLayout::Unit unit = QPageLayout::Millimeter;
    QPrinter::PaperSource source = QPrinter::Auto;
    QPrinter::DuplexMode duplex = QPrinter::DuplexAuto;
};

// A function-local static, so the setup lives for the whole run and every job shares it; it stays
// empty until rememberPrintSetup first stores one.
std::optional<PrintSetup>& printSetup() {
    static std::optional<PrintSetup> setup;
    return setup;
}
}  // namespace

std::vector<std::string> installedPrinterNames() {
    std::vector<std::string> out;
    for (const QString& n : QPrinterInfo::availablePrinterNames()) out.push_back(n.toStdString());
    return out;
}

std::string defaultPrinterName() { return QPrinterInfo::defaultPrinterName().toStdString(); }

void applyStoredPrinter(ProgramConfig& config, Prompter& prompter) {
    const auto& s = config.settings();
    // Nothing is stored (negative index and no name), so applyPrinter is not called and the system
    // default stays in use.
    if (s.drucker < 0 && s.druckername.empty()) return;
    applyPrinter(installedPrinterNames(), s.drucker, s.druckername, prompter);
}

void setupPrinter(QPrinter& printer) {
    // This is a reference, so clearing it below changes the shared selection, and later jobs no
    // longer look for the vanished printer.
    PrinterSelection& chosen = currentPrinter();
    if (!chosen.name.empty()) {
        const std::vector<std::string> installed = installedPrinterNames();
        if (std::find(installed.begin(), installed.end(), chosen.name) == installed.end()) {
            messageLog().info("Drucker " + chosen.name + " ist nicht mehr vorhanden. Es wird der Standarddrucker benutzt.");
            chosen = PrinterSelection{};
        }
    }
    if (!chosen.name.empty()) printer.setPrinterName(QString::fromStdString(chosen.name));
    const std::optional<PrintSetup>& setup = printSetup();
    // A setup taken while a different printer was chosen is not applied; the printer keeps its own
    // paper, margins, tray and duplex.
    if (!setup || setup->printer != chosen.name) return;
    printer.setPageSize(setup->pageSize);
    printer.setPageMargins(setup->margins, setup->unit);
    printer.setPaperSource(setup->source);
    printer.setDuplex(setup->duplex);
}

void rememberPrintSetup(const QPrinter& printer) {
    // Orientation is part of the page layout but is not copied, so each report keeps its own.
    const QPageLayout layout = printer.pageLayout();
    printSetup() = PrintSetup{currentPrinter().name, layout.pageSize(), layout.margins(), layout.units(),
                              printer.paperSource(), printer.duplex()};
}

void choosePrinter(ProgramConfig& config, Prompter& prompter, QWidget* parent,
                   const std::function<bool(QPrinter&)>& pageSetup) {
    TFo_Drucker dlg(config, prompter, parent);
    // No printer, a fax refused or the choice cancelled: no print setup either.
    if (dlg.choose() < -1 || dlg.result() != QDialog::Accepted) return;
    QPrinter printer(QPrinter::HighResolution);
    // The page setup opens on the newly chosen printer, starting from any setup already remembered
    // for it.
    setupPrinter(printer);
    bool taken = false;
    if (pageSetup) {
        taken = pageSetup(printer);
    } else {
        QPageSetupDialog setup(&printer, parent);
        taken = setup.exec() == QDialog::Accepted;
    }
    // Only an accepted page setup replaces the remembered one; a cancelled one leaves the previous
    // setup in place.
    if (taken) rememberPrintSetup(printer);
}

TFo_Drucker::TFo_Drucker(ProgramConfig& config, Prompter& prompter, QWidget* parent, NamesFn installed,
                         NameFn defaultName)
    : QDialog(parent),
      config_(config),
      prompter_(prompter),
      installed_(installed ? std::move(installed) : NamesFn(installedPrinterNames)),
      defaultName_(defaultName ? std::move(defaultName) : NameFn(defaultPrinterName)) {
    setWindowTitle(QStringLiteral(" Drucker auswählen"));
    list_ = new QListWidget(this);
    default_ = new QLabel(QStringLiteral("Kein Drucker angeschlossen"), this);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    abbrechen_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    ok_->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(abbrechen_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Installierte Drucker:"), this));
    layout->addWidget(list_);
    auto* def = new QHBoxLayout;
    def->addWidget(new QLabel(QStringLiteral("Standarddrucker:"), this));
    def->addWidget(default_, 1);
    layout->addLayout(def);
    layout->addLayout(buttons);
    resize(420, 300);
    connect(ok_, &QPushButton::clicked, this, &TFo_Drucker::takeSelection);
    connect(abbrechen_, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click on a row takes it just like "OK".
    connect(list_, &QListWidget::itemDoubleClicked, this, &TFo_Drucker::takeSelection);
}

bool TFo_Drucker::prepare() {
    names_ = installed_();
    list_->clear();
    // Set first so that closing without a selection, or by "Abbrechen", reports the stored index
    // unchanged.
    result_ = config_.settings().drucker;
    if (names_.empty()) {
        prompter_.message("Es ist kein Drucker vorhanden !", MessageKind::Error);
        // -2 tells choose() and choosePrinter that there is no printer; the list stays empty and
        // exec() is skipped.
        result_ = -2;
        return false;
    }
    for (const auto& n : names_) list_->addItem(QString::fromStdString(n));
    const auto& s = config_.settings();
    // Preselects only when resolvePrinter finds the stored printer at a valid row; otherwise no
    // row is current and "OK" changes nothing.
    if (auto r = resolvePrinter(names_, s.drucker, s.druckername); r && r->index >= 0)
        list_->setCurrentRow(r->index);
    const std::string def = defaultName_();
    default_->setText(def.empty() ? QStringLiteral("Kein Drucker angeschlossen") : QString::fromStdString(def));
    return true;
}

int TFo_Drucker::choose() {
    if (!prepare()) return -2;
    exec();
    return result_;
}

void TFo_Drucker::takeSelection() {
    const int row = list_->currentRow();
    // With no usable current row, or with the current item deselected, the dialog closes as
    // accepted and result_ keeps the stored index. Testing row >= 0 first keeps currentItem() from
    // being dereferenced when there is no current item.
    if (row < 0 || static_cast<std::size_t>(row) >= names_.size() || !list_->currentItem()->isSelected()) {
        accept();
        return;
    }
    const std::string& name = names_[static_cast<std::size_t>(row)];
    // A fax is refused but the dialog still closes; -2 makes choosePrinter skip the page setup,
    // and the config is not touched.
    if (isFaxPrinter(name)) {
        prompter_.message("Das Fax ist als Drucker nicht zugelassen !", MessageKind::Warning);
        result_ = -2;
        accept();
        return;
    }
    // The config gets the row and name first; result_ then takes the index that applyPrinter
    // resolves for them.
    config_.setDrucker(row, name);
    result_ = applyPrinter(names_, row, name, prompter_).index;
    accept();
}

void TFo_Drucker::showEvent(QShowEvent* e) {
    // Restored before the base class shows the window, so it appears at its saved place.
    orv::ui::restoreGeometry(this, config_.ini(), kGeometryName);
    QDialog::showEvent(e);
}

void TFo_Drucker::hideEvent(QHideEvent* e) {
    orv::ui::saveGeometry(this, config_.ini(), kGeometryName);
    QDialog::hideEvent(e);
}

}  // namespace orv::ui
