/*
 * Builds the modal login dialog and runs one login through LoginSession. The constructor lays out
 * the user, password and new-password rows and wires OK and Abbrechen to accept and reject. run()
 * clears both password fields and enables the new-password row only in change-password mode, then
 * shows the dialog. Cancelling calls session.cancel(); OK passes the entered texts to
 * session.submit(), whose result run() returns. attach() installs run() as the session's dialog
 * hook.
 */
#include "journal/ui/password_dlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "journal/login.h"

namespace orv {

namespace {
// Both password fields use this helper, so the current password and the new one get the same
// masked echo and width.
QLineEdit* hashEcho(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setEchoMode(QLineEdit::Password);
    // 35 = '#'
    e->setStyleSheet("lineedit-password-character: 35;");
    e->setMinimumWidth(220);
    return e;
}
}  // namespace

TPasswordDlg::TPasswordDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("TPasswordDlg");
    setWindowTitle("  Sicherheitsabfrage");
    setModal(true);
    user_ = new QLineEdit(this);
    user_->setMinimumWidth(220);
    user_->setMaxLength(40);
    password_ = hashEcho(this);
    newPassword_ = hashEcho(this);
    newLabel_ = new QLabel("Neues Kennwort :", this);
    auto* form = new QFormLayout;
    form->addRow("Benutzer :", user_);
    form->addRow("Kennwort :", password_);
    form->addRow(newLabel_, newPassword_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText("OK");
    buttons->button(QDialogButtonBox::Cancel)->setText("Abbrechen");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

bool TPasswordDlg::run(LoginSession& session) {
    session.dialogShown();
    password_->clear();
    newPassword_->clear();
    const bool changing = session.changePasswordMode();
    newPassword_->setEnabled(changing);
    newLabel_->setEnabled(changing);
    // The name is prefilled only into an empty field, so a name already in the field from an
    // earlier run is kept; the name "Gast" is never prefilled.
    if (user_->text().isEmpty() && session.userName() != "Gast") user_->setText(QString::fromStdString(session.userName()));
    user_->setFocus();
    user_->selectAll();
    // On cancel the current password is already empty from the start of run(); only the
    // new-password field still needs clearing and disabling.
    if (exec() != QDialog::Accepted) {
        session.cancel();
        newPassword_->clear();
        newPassword_->setEnabled(false);
        return false;
    }
    // Only the user name is trimmed; leading or trailing blanks in either password are passed on
    // as typed.
    const LoginInput in{user_->text().trimmed().toStdString(), password_->text().toStdString(),
                        newPassword_->text().toStdString()};
    // The fields are emptied as soon as their texts are copied, so no password stays in the dialog
    // until the next run.
    password_->clear();
    newPassword_->clear();
    newPassword_->setEnabled(false);
    return session.submit(in);
}

void TPasswordDlg::attach(LoginSession& session) {
    // The hook keeps `this` and `session` by reference, so the dialog must stay alive for as long
    // as the session may call the hook.
    session.setDialog([this, &session] { return run(session); });
}

}  // namespace orv
