#pragma once
// TPasswordDlg, the login dialog "  Sicherheitsabfrage": user, password and (when
// changing the password) the new password, echoed as "#". It drives LoginSession.
#include <QDialog>

class QLineEdit;
class QLabel;

namespace orv {

class LoginSession;

class TPasswordDlg : public QDialog {
public:
    explicit TPasswordDlg(QWidget* parent = nullptr);

    // Shows the dialog modally for `session` (as its dialog hook does); true when
    // a user is logged in afterwards.
    bool run(LoginSession& session);
    // Installs run() as the session's dialog.
    void attach(LoginSession& session);

    QLineEdit* userField() const { return user_; }
    QLineEdit* passwordField() const { return password_; }
    QLineEdit* newPasswordField() const { return newPassword_; }

private:
    QLineEdit* user_;
    QLineEdit* password_;
    QLineEdit* newPassword_;
    QLabel* newLabel_;
};

}  // namespace orv
