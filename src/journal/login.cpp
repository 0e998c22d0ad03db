/*
 * Handles the client login against the server. submit checks and encodes the typed password, may
 * append a new one, sends it all as one "PP" request and then reads the login state back from the
 * session and the server. showLoginDialog either hands over to a desktop dialog set with setDialog
 * or collects the three texts through the prompter and passes them to submit; checkRight and
 * changePassword both go through it. The change-password flag is shared state: changePassword sets
 * it, and submit and cancel clear it, so it lasts for one dialog.
 */
#include "journal/login.h"

#include <algorithm>

#include "core/clock.h"
#include "core/log.h"
#include "core/prompter.h"
#include "core/text.h"
#include "net/server_access.h"
#include "net/session.h"

namespace orv {
namespace {

constexpr const char* kCaption = "  Sicherheitsabfrage";
constexpr const char* kTooShort = "Das Kennwort muß mindestens zwei Zeichen lang sein !";
constexpr const char* kBadCharacter = "Das Kennwort enthält ein unzulässiges Zeichen !";
constexpr const char* kNoRights = "Sie haben keine ausreichenden Rechte !";
constexpr std::size_t kMaxUserChars = 40;
constexpr std::uint8_t kNewPasswordSeparator = 255;

// Counts characters rather than bytes by skipping UTF-8 continuation bytes (10xxxxxx): "Bär" is
// four bytes and three characters.
std::size_t characters(std::string_view utf8) {
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Cuts after n characters without splitting a multi-byte one. The loop stops at the lead byte of
// character n+1, so n = 2 on "abc" stops at index 2 and gives "ab"; a shorter text comes back
// whole.
std::string firstCharacters(std::string_view utf8, std::size_t n) {
    std::size_t count = 0, i = 0;
    for (; i < utf8.size(); ++i) {
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80 && count++ == n) break;
    }
    return std::string(utf8.substr(0, i));
}

// Only upper-case ASCII letters and digits pass, so the caller upper-cases first. An empty text
// would pass, but the length check before it rules that out.
bool onlyDigitsAndLetters(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); });
}

}  // namespace

LoginSession::LoginSession(ServerAccess& server, Session& session, const RightsTable& rights, Prompter& prompter,
                           MessageLog& log, const Clock& clock)
    : server_(server), session_(session), rights_(rights), prompter_(prompter), log_(log), clock_(clock) {}

const std::string& LoginSession::userName() const { return session_.userName(); }
bool LoginSession::loggedIn() const { return session_.loggedIn(); }
int LoginSession::level() const { return session_.userLevel(); }

void LoginSession::dialogShown() { session_.setLoggedOut(session_.userLevel()); }

bool LoginSession::submit(const LoginInput& input) {
    // The flag is read and cleared first, so every OK ends change-password mode, whether it is
    // refused or not.
    const bool change = changePassword_;
    changePassword_ = false;
    if (characters(input.password) < 2) {
        prompter_.message(kTooShort, MessageKind::Warning);
        return false;
    }
    // From here nobody counts as logged in. The current level is kept until the reply below sets
    // the state.
    dialogShown();
    auto encoded = encodePassword(asciiUpper(input.password));
    if (!encoded) {
        prompter_.message(kBadCharacter, MessageKind::Warning);
        return false;
    }
    if (change) {
        const std::string fresh = asciiUpper(input.newPassword);
        // A bad new password is only reported. The request still goes out as a plain login with
        // the current password.
        if (characters(fresh) < 2) {
            prompter_.message(kTooShort, MessageKind::Warning);
        } else if (!onlyDigitsAndLetters(fresh)) {
            prompter_.message("Nur die Zeichen A..Z, 0..9 sind erlaubt !", MessageKind::Warning);
        } else {
            auto encodedNew = encodePassword(fresh);  // A..Z and 0..9 always encode
            // The payload is the encoded password, one 255 byte, then the encoded new password.
            encoded->push_back(kNewPasswordSeparator);
            encoded->insert(encoded->end(), encodedNew->begin(), encodedNew->end());
        }
    }

    ServerRequest req;
    req.command = "PP";
    req.plant = std::string(kServerScope);
    req.date = clock_.now();
    // The server gets the upper-cased name cut to 40 characters, while the session keeps the name
    // exactly as typed.
    req.name = firstCharacters(asciiUpper(input.user), kMaxUserChars);
    req.payload = std::move(*encoded);
    const ServerReply reply = server_.send(req);
    // Success needs both a good reply and the server's own login state.
    if (reply.ok() && server_.loggedIn()) {
        session_.setUserName(input.user);
        log_.timestamped("Benutzer " + userName() + " : Attribut=" + std::to_string(level()));
        if (level() > rights_.requiredLevel(kRightMesswerteEingeben)) {
            // Not allowed to work with the journal: the server forgets the login too;
            // the level stays shown as the server gave it.
            server_.logout(level());
            prompter_.message(kNoRights, MessageKind::Warning);
        }
        return loggedIn();
    }
    // Level 5 is what a refused login leaves, so only then is the password blamed.
    if (level() == 5) {
        prompter_.message("Falsches Kennwort !", MessageKind::Error);
    } else {
        // No answer at all is not a wrong password.
        prompter_.message("Anmeldung nicht möglich: Der Server antwortet nicht !", MessageKind::Error);
    }
    return false;
}

bool LoginSession::showLoginDialog() {
    // A desktop dialog, when set, replaces all of the prompting below.
    if (dialog_) return dialog_();
    dialogShown();
    LoginInput in;
    auto user = prompter_.input(kCaption, "Benutzer :", "");
    auto password = user ? prompter_.input(kCaption, "Kennwort :", "") : std::nullopt;
    // The new password defaults to empty. Outside change mode, only the first two inputs can
    // cancel.
    std::optional<std::string> fresh = std::string();
    if (password && changePassword_) fresh = prompter_.input(kCaption, "Neues Kennwort :", "");
    if (!user || !password || !fresh) {
        cancel();
        return false;
    }
    return submit({*user, *password, *fresh});
}

bool LoginSession::changePassword() {
    changePassword_ = true;
    return showLoginDialog();
}

bool LoginSession::checkRight(int entry) {
    // A cancelled or failed login still falls through to the level check below.
    if (!loggedIn()) showLoginDialog();
    // The level decides first: a guest (4) or a refused login (5) is told that
    // the rights are missing; a cancelled login whose level would do stays silent.
    if (level() > rights_.requiredLevel(entry)) {
        prompter_.message(kNoRights, MessageKind::Warning);
        return false;
    }
    return loggedIn();
}

bool LoginSession::closeRequest() {
    // With nobody logged in, the window may close. Otherwise the user is logged out, told so, and
    // the window stays.
    if (!loggedIn()) return true;
    server_.logout();
    const std::string text = "Benutzer " + userName() + " wurde abgemeldet.";
    log_.timestamped(text);
    prompter_.message(text, MessageKind::Information);
    return false;
}

}  // namespace orv
