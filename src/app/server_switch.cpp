// "Server wechseln" and Server_umschalten: the server list, then the switch to
// the chosen server with a fresh run state and plant 1 of that server.
#include <algorithm>
#include <optional>

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QTimer>

#include "app/form1.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/prompter.h"
#include "core/text.h"
#include "journal/ui/journal_page.h"
#include "model/ui/auswahl_page.h"
#include "net/ui/fo_serverliste.h"
#include "platform/nm_dialup.h"

namespace orv {
namespace {

void pauseMs(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Ports as the list stores them; anything else is no choice.
std::optional<std::uint16_t> portOf(const std::string& text) {
    const std::string t = trim(text);
    if (t.empty() || t.size() > 5) return std::nullopt;
    int v = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (v < 1 || v > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(v);
}

class CursorGuard {
public:
    CursorGuard() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CursorGuard() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

void TForm1::serverWechseln() {
    guarded("Serverwechseln1Click", [&] {
        if (!login_.checkRight(kRightExterneServer)) return;
        platform::NmcliDialUp dialUp;
        ui::ServerListHooks hooks;
        hooks.currentServer = [this] { return link_.session().server(); };
        hooks.releaseServer = [this] {
            if (login_.loggedIn()) model_.saveLimitsToServer();
            if (link_.connected()) {
                link_.closeConnection();
                pauseMs(500);
            }
        };
        ui::TFo_Serverliste list(config_.programDir(), dialUp, prompter_, hooks, this);
        list.prepare();
        list.exec();
        Server_umschalten(list.choice().address, list.choice().port);
    });
}

bool TForm1::Server_umschalten(const std::string& address, const std::string& port) {
    bool switched = false;
    guarded("Server_umschalten", [&] {
        const auto newPort = portOf(port);
        const std::string newAddress = trim(address);
        // 1. Nothing new chosen.
        if (newAddress.empty() || !newPort ||
            (newAddress == link_.session().server() && *newPort == link_.session().port())) {
            prompter_.message("Keine neue Server-Verbindung gewählt.");
            return;
        }
        // Unsaved values of the shown day belong to the server being left.
        if (!view_.confirmUnsaved()) return;
        if (view_.editing() && !view_.Lesen1()) return;
        CursorGuard cursor;
        // 2. The settings go to the server they came from; a failure may stop the switch.
        if (link_.connected() && login_.loggedIn() && model_.canEdit() && !model_.saveLimitsToServer() &&
            !prompter_.askYesNo("LIMITS.INI wurde nicht gesichert. Trotzdem wechseln ?", MessageKind::Warning))
            return;
        // The link would replay the saved login on the next connection: log out
        // first, so that no password reaches the new server.
        if (login_.loggedIn()) login_.closeRequest();
        link_.logout();
        link_.closeConnection();
        pauseMs(500);
        // 3. The new server; month file names follow its address (the model reads the Session)
        // and the model lets go of the plant it loaded from the old one.
        link_.useServer(newAddress, *newPort);
        // 4. Connect, or end the program orderly.
        while (link_.ConnectToServer(2) != 0) {
            if (!prompter_.askYesNo("Noch einmal versuchen ?")) {
                messageLog().timestamped("Serverwechsel nach " + newAddress + " abgebrochen. Programmende.");
                closeGranted_ = true;
                QTimer::singleShot(0, this, [this] { close(); });
                return;
            }
        }
        // 5. A fresh run state (step 1 would set 20 s and 0 min: the configured values apply).
        initialised_ = false;
        link_.settings().timeOut = config_.ini().readInteger("TCP/IP", "TimeOut", 20);
        link_.settings().aktualisierung = std::max(0, config_.ini().readInteger("TCP/IP", "Aktualisierung", 0));
        model_.env().refreshMinutes = link_.settings().aktualisierung;
        const double now = clock().now();
        link_.setJournalDate(now);
        link_.setCurrentPlant("@_ANL1");
        applyDisplaySettings();
        Anlagen_eintragen();
        switched = choosePlant(1);
        plants_->setCurrentIndex(0);
        messageLog().timestamped("Server gewechselt : " + newAddress + ":" + std::to_string(*newPort));
    });
    return switched;
}

}  // namespace orv
