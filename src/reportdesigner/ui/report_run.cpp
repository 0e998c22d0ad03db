/*
 * Implements the two steps before a report job: reportTemplatePath makes sure the configured
 * template exists and optionally lets the user pick another, starting in its folder, and
 * askPrintOptions builds the Drucker einstellen dialog that returns a PrintChoice for a printer or
 * a PDF file. Both return nullopt on cancel, which runReportJob treats as the end of the job.
 */
#include "reportdesigner/ui/report_run.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSpinBox>

#include <filesystem>

#include "core/config.h"
#include "core/prompter.h"
#include "reportdesigner/job_schemas.h"

namespace orv::ui {

std::optional<std::string> reportTemplatePath(const rd::JobSchema& schema, const std::string& programDir,
                                              const ProgramSettings& settings, bool chooseTemplate,
                                              Prompter& prompter, MessageLog& log) {
    // The configured template is ensured even when another one is chosen, so the dialog opens in
    // its folder with its file name preselected.
    const std::string path = rd::ensureTemplate(programDir, rd::templateFileName(schema, settings), schema, log);
    if (!chooseTemplate) return path;
    const std::filesystem::path p(path);
    return prompter.chooseFile(schema.title, p.parent_path().string(), p.filename().string(),
                               "Vorlagen (*.lst *.json);;Alle Dateien (*)");
}

std::optional<PrintChoice> askPrintOptions(const std::string& jobTitle, QWidget* parent) {
    QDialog dlg(parent);
    dlg.setObjectName(QStringLiteral("TFo_DruckerEinstellen"));
    dlg.setWindowTitle(QStringLiteral("Drucker einstellen"));
    auto* form = new QFormLayout(&dlg);
    auto* printer = new QComboBox(&dlg);
    printer->setObjectName(QStringLiteral("CB_Drucker"));
    const QString defaultName = QPrinterInfo::defaultPrinterName();
    // With no default printer the first item reads Standarddrucker and its data is empty, which
    // PrintChoice treats as the default printer.
    printer->addItem(defaultName.isEmpty() ? QStringLiteral("Standarddrucker") : defaultName, defaultName);
    for (const QString& n : QPrinterInfo::availablePrinterNames())
        if (n != defaultName) printer->addItem(n, n);
    // The PDF entry carries a marker data value that toPdf compares against, which tells it apart
    // from the printer entries.
    printer->addItem(QStringLiteral("PDF-Datei"), QStringLiteral("\x01pdf"));
    auto* copies = new QSpinBox(&dlg);
    copies->setRange(1, 99);
    auto* file = new QLineEdit(QString::fromStdString(jobTitle) + ".pdf", &dlg);
    file->setObjectName(QStringLiteral("E_PdfDatei"));
    auto* browse = new QPushButton(QStringLiteral("&Durchsuchen ..."), &dlg);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file, 1);
    fileRow->addWidget(browse);
    form->addRow(QStringLiteral("&Drucker :"), printer);
    form->addRow(QStringLiteral("&Exemplare :"), copies);
    form->addRow(QStringLiteral("PDF-Datei :"), fileRow);
    dlg.setMinimumWidth(480);
    auto toPdf = [printer] { return printer->currentData().toString() == QStringLiteral("\x01pdf"); };
    // Copies apply only to printers; the file field and its button only to PDF output.
    auto update = [=] {
        file->setEnabled(toPdf());
        browse->setEnabled(toPdf());
        copies->setEnabled(!toPdf());
    };
    QObject::connect(printer, &QComboBox::currentIndexChanged, &dlg, update);
    QObject::connect(browse, &QPushButton::clicked, &dlg, [&dlg, file] {
        const QString f = QFileDialog::getSaveFileName(&dlg, QStringLiteral("PDF-Datei"), file->text(),
                                                       QStringLiteral("PDF-Dateien (*.pdf)"), nullptr,
                                                       QFileDialog::DontUseNativeDialog);
        // A cancelled file dialog keeps the name already entered.
        if (!f.isEmpty()) file->setText(f);
    });
    // Run once so the enabled states match the first entry before any index change.
    update();
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    QObject::connect(box, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    form->addRow(box);
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    PrintChoice c;
    if (toPdf()) {
        c.pdfFile = file->text().trimmed().toStdString();
        // A PDF target with a blank file name counts as cancelled, like Abbrechen.
        if (c.pdfFile.empty()) return std::nullopt;
    } else {
        // Copies are only read for a printer; a PDF choice keeps the default of 1.
        c.printer = printer->currentData().toString().toStdString();
        c.copies = copies->value();
    }
    return c;
}

}  // namespace orv::ui
