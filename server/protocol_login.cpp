// Users and rights: the login "PP", failed logins, and the check before every write.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/clock.h"
#include "protocol_request.h"
#include "security.h"

namespace orv::server {

void LoginCheck::run() {
    good = verifyPassword(hash, password) && known;
    if (good && newPassword) newHash = hashPassword(*newPassword);
}

double Protocol::nowSeconds() const { return clock_.now() * 86400.0; }

void LoginLimiter::forgetOld(double now) {
    for (auto it = failures_.begin(); it != failures_.end();) {
        const Failures& f = it->second;
        // A clock set back must not prolong a delay.
        const bool old = f.last > now || now - f.last > kLoginFailureMemorySeconds;
        it = old ? failures_.erase(it) : std::next(it);
    }
}

bool LoginLimiter::blocked(const std::string& address, const std::string& user, double now) {
    std::lock_guard lock(mutex_);
    forgetOld(now);
    const auto it = failures_.find({address, user});
    return it != failures_.end() && now < it->second.blockedUntil;
}

void LoginLimiter::failed(const std::string& address, const std::string& user, double now) {
    std::lock_guard lock(mutex_);
    Failures& f = failures_[{address, user}];
    ++f.count;
    f.last = now;
    if (f.count >= kFreeLoginFailures)
        f.blockedUntil = now + std::min(kMaxLoginDelaySeconds, std::ldexp(1.0, f.count - kFreeLoginFailures));
}

void LoginLimiter::succeeded(const std::string& address, const std::string& user) {
    std::lock_guard lock(mutex_);
    failures_.erase({address, user});
}

std::variant<HandleResult, LoginCheck> Protocol::beginLogin(Session& s, const Frame& frame) {
    Request r{frame, frame.header, std::nullopt, false, std::nullopt};
    const auto& payload = frame.payload;
    s.loggedIn = false;
    s.level = 4;
    // An empty "PP" logs out; it is no failed attempt.
    if (r.h.name.empty() && payload.empty()) return r.refuse("Abgemeldet.");
    const std::string name = normaliseName(r.h.name);
    if (limiter_->blocked(s.address, name, nowSeconds())) {
        HandleResult res = r.refuse("Zu viele Fehlversuche ! Bitte warten.");
        res.closeConnection = ++s.failedLogins >= kMaxFailedLogins;
        return res;
    }
    auto login = parseLoginPayload(payload);
    std::optional<UserInfo> user = isValidUserName(name) ? store_.user(name) : std::nullopt;
    LoginCheck check;
    // Same work for an unknown name, so the answer time does not tell names apart.
    static const std::string dummy = hashPassword("ORVENTIX");
    check.known = user.has_value() && login.has_value();
    check.hash = user ? user->hash : dummy;
    if (login) {
        check.password = login->password;
        if (login->newPassword && isValidNewPassword(*login->newPassword)) check.newPassword = login->newPassword;
    }
    return check;
}

HandleResult Protocol::finishLogin(Session& s, const Frame& frame, const LoginCheck& check) {
    Request r{frame, frame.header, std::nullopt, false, std::nullopt};
    const std::string name = normaliseName(r.h.name);
    s.loggedIn = false;
    s.level = 4;
    // Read again: the administrator may have changed the user meanwhile.
    std::optional<UserInfo> user = check.good ? store_.user(name) : std::nullopt;
    if (!check.good || !user || user->hash != check.hash) {
        limiter_->failed(s.address, name, nowSeconds());
        HandleResult res = r.refuse("Benutzername oder Kennwort falsch !");
        res.closeConnection = ++s.failedLogins >= kMaxFailedLogins;
        return res;
    }
    limiter_->succeeded(s.address, name);
    const auto login = parseLoginPayload(frame.payload);
    if (login && login->newPassword) {
        if (check.newHash.empty()) return r.refuse(kNewPasswordWireRule);
        user->hash = check.newHash;
        store_.putUser(*user);
    }
    s.loggedIn = true;
    s.user = user->name;
    s.level = user->level;
    s.failedLogins = 0;
    const std::uint8_t level = static_cast<std::uint8_t>(user->level);
    return r.ok(std::span<const std::uint8_t>(&level, 1));
}

// "PP" in one go; the network layer runs the two steps itself to keep the
// password check off its thread.
HandleResult Protocol::login(Session& s, Request& r) {
    auto begun = beginLogin(s, r.frame);
    if (auto* done = std::get_if<HandleResult>(&begun)) return std::move(*done);
    auto& check = std::get<LoginCheck>(begun);
    check.run();
    return finishLogin(s, r.frame, check);
}

std::optional<HandleResult> Protocol::mayWrite(Session& s, const Request& r, int rightsEntry) {
    if (!s.loggedIn) return r.refuse(kNeedLogin);
    // The administrator may have removed the user or changed the level since
    // the login: a write counts what is stored now.
    const auto current = store_.user(s.user);
    if (!current) {
        s.loggedIn = false;
        s.level = 4;
        return r.refuse(kNeedLogin);
    }
    s.level = current->level;
    if (rightsEntry > 0) {
        const auto rights = store_.file(kServerScope, kRightsFile);
        const int need = rights ? requiredLevel(*rights, rightsEntry) : 1;
        if (s.level > need) return r.refuse(kNoRights);
    }
    return std::nullopt;
}

}  // namespace orv::server
