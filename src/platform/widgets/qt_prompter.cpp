/*
 * Implements the Prompter with modal Qt dialogs centred on parent_: message boxes for notices and
 * questions, an input dialog, and Qt's own file dialog. Every call checks quiet_ first; while it
 * is set, nothing is shown and each call returns its refusing answer. Texts pass through shown(),
 * and captions fall back to defaultCaption() for their kind.
 */
#include "platform/widgets/qt_prompter.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QString>

#include "core/log.h"

namespace orv::platform {

namespace {

// Turns every "\r\n" into "\n", so texts written with Windows line ends break where intended.
QString shown(const std::string& text) {
    QString s = QString::fromStdString(text);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

QMessageBox::Icon iconOf(MessageKind kind) {
    switch (kind) {
        case MessageKind::Information: return QMessageBox::Information;
        case MessageKind::Warning: return QMessageBox::Warning;
        case MessageKind::Error: return QMessageBox::Critical;
        case MessageKind::Confirmation: return QMessageBox::Question;
    }
    // Reached only with a value outside the enum's four cases.
    return QMessageBox::NoIcon;
}

QString captionOf(const std::string& caption, MessageKind kind) {
    // An empty caption means the kind's default; for example, Error gives "Fehler".
    return QString::fromStdString(caption.empty() ? QtPrompter::defaultCaption(kind) : caption);
}

}  // namespace

std::string QtPrompter::defaultCaption(MessageKind kind) {
    switch (kind) {
        case MessageKind::Information: return "Information";
        case MessageKind::Warning: return "Warnung";
        case MessageKind::Error: return "Fehler";
        case MessageKind::Confirmation: return "Bestätigen";
    }
    return "ORVENTIX";
}

void QtPrompter::message(const std::string& text, MessageKind kind, const std::string& caption) {
    if (quiet_) {
        // Logged instead of shown, marked as not displayed.
        messageLog().timestamped("Nicht angezeigt : " + text);
        return;
    }
    QMessageBox box(iconOf(kind), captionOf(caption, kind), shown(text), QMessageBox::Ok, parent_);
    box.exec();
}

bool QtPrompter::askYesNo(const std::string& text, MessageKind kind, const std::string& caption) {
    if (quiet_) return false;
    QMessageBox box(iconOf(kind), captionOf(caption, kind), shown(text), QMessageBox::Yes | QMessageBox::No,
                    parent_);
    // Enter answers Yes; Escape, or closing the box, answers No.
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

Answer QtPrompter::askYesNoCancel(const std::string& text, MessageKind kind, const std::string& caption) {
    if (quiet_) return Answer::Cancel;
    QMessageBox box(iconOf(kind), captionOf(caption, kind), shown(text),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent_);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    // Anything other than Yes or No, such as a closed box, counts as Cancel.
    switch (box.exec()) {
        case QMessageBox::Yes: return Answer::Yes;
        case QMessageBox::No: return Answer::No;
        default: return Answer::Cancel;
    }
}

std::optional<std::string> QtPrompter::input(const std::string& caption, const std::string& prompt,
                                             const std::string& initial) {
    if (quiet_) return std::nullopt;
    QInputDialog dlg(parent_);
    dlg.setInputMode(QInputDialog::TextInput);
    dlg.setWindowTitle(QString::fromStdString(caption));
    dlg.setLabelText(shown(prompt));
    dlg.setTextValue(QString::fromStdString(initial));
    // Cancelling yields nullopt. An accepted empty text comes back as an empty string, which is
    // distinct from a cancel.
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return dlg.textValue().toStdString();
}

std::optional<std::string> QtPrompter::chooseFile(const std::string& caption, const std::string& directory,
                                                  const std::string& fileName, const std::string& filter) {
    if (quiet_) return std::nullopt;
    QString dir = QString::fromStdString(directory);
    // An empty or non-existing directory falls back to the user's home directory.
    if (dir.isEmpty() || !QFileInfo(dir).isDir()) dir = QDir::homePath();
    // Qt's own dialog: German through the loaded translations, the same on
    // every desktop, and drivable in tests.
    QFileDialog dlg(parent_, QString::fromStdString(caption), dir, QString::fromStdString(filter));
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    // Only an existing file can be accepted; the chosen path is returned as an absolute path.
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    if (!fileName.empty()) dlg.selectFile(QString::fromStdString(fileName));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    return QFileInfo(dlg.selectedFiles().first()).absoluteFilePath().toStdString();
}

}  // namespace orv::platform
