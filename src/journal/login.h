#pragma once
// The login state of the client and the login dialog's logic: the "PP" request
// with the optional password change, the rights check of protected functions,
// logout. The dialog's fields come in as texts; `showLoginDialog` asks for them
// through the Prompter (CLI, tests), the desktop dialog calls submit/cancel itself.
#include <functional>
#include <string>

#include "journal/rights.h"

namespace orv {

class Clock;
class MessageLog;
class Prompter;
class ServerAccess;
class Session;

struct LoginInput {
    std::string user;
    std::string password;
    std::string newPassword;  // read only in change-password mode
};

class LoginSession {
public:
    // The login goes to the server through `server`; the login state lives in `session`.
    LoginSession(ServerAccess& server, Session& session, const RightsTable& rights, Prompter& prompter,
                 MessageLog& log, const Clock& clock);

    // These read the session's login state.
    // "Gast" until a login succeeds, then the name typed in the dialog.
    const std::string& userName() const;
    bool loggedIn() const;
    // 1 = most rights ... 4 = fewest; 4 before any login and after logout, 5 after
    // a refused login.
    int level() const;
    bool changePasswordMode() const { return changePassword_; }

    // The dialog is shown: nobody is logged in until OK is processed.
    void dialogShown();
    // OK pressed. True when the user is logged in afterwards.
    bool submit(const LoginInput& input);
    // Cancel pressed.
    void cancel() { changePassword_ = false; }

    // The desktop's login dialog: when set, showLoginDialog() shows it instead of
    // asking through the prompter. It calls dialogShown(), then submit() or
    // cancel(), and returns whether the user is logged in.
    void setDialog(std::function<bool()> dialog) { dialog_ = std::move(dialog); }

    // The whole dialog through the prompter: user name, password and (in
    // change-password mode) the new password; a cancelled input is Cancel.
    bool showLoginDialog();
    // "Passwort ändern": the dialog in change-password mode.
    bool changePassword();

    // The rights check of a protected function (entry 1..20): log in when nobody
    // is, then compare the user's level with the required one. True = may run.
    bool checkRight(int entry);

    // A close request of the main window: a logged-in user is logged out (the
    // connection closes, the window stays: returns false); otherwise true.
    bool closeRequest();

private:
    ServerAccess& server_;
    Session& session_;
    const RightsTable& rights_;
    Prompter& prompter_;
    MessageLog& log_;
    const Clock& clock_;
    bool changePassword_ = false;
    std::function<bool()> dialog_;
};

}  // namespace orv
