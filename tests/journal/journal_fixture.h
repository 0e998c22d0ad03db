/*
 * Test rig that joins a real server connection, a plant model, a login session and the journal
 * view. It also provides a helper that runs the command-line client against the same server and
 * returns its stdout. CountingAccess sits between the model and the link and records each
 * request's command, so tests can check how many reads or writes an action caused. The constructor
 * wires the login's rights check into the view and the rights callback into the link. open must
 * succeed before any view call; it clears the counted commands and prompts so each test sees only
 * its own.
 */
#pragma once
// The journal of a demo plant on a real orventix-server: link, model, login and
// view wired as the main window wires them, plus a way to ask orventix-cli.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/dates.h"
#include "core/log.h"
#include "core/prompter.h"
#include "journal/journal_view.h"
#include "journal/login.h"
#include "journal/rights.h"
#include "model/plant_model.h"
#include "net/link.h"
#include "platform/qt_link.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace orv::testing {

// Counts the requests that pass, by command.
class CountingAccess : public ServerAccess {
public:
    // Holds only a reference, so the wrapped access must outlive this object. JournalRig ensures
    // this by declaring link before counting.
    explicit CountingAccess(ServerAccess& inner) : inner_(inner) {}
    std::vector<std::string> commands;
    ServerReply send(const ServerRequest& r) override {
        commands.push_back(r.command);
        return inner_.send(r);
    }
    bool loggedIn() const override { return inner_.loggedIn(); }
    void logout(int level) override { inner_.logout(level); }
    // Number of recorded requests with exactly this command, for example 1 for "DW" after one
    // save.
    int count(const std::string& c) const {
        int n = 0;
        for (const auto& x : commands) n += x == c;
        return n;
    }

private:
    ServerAccess& inner_;
};

// Members are built in declaration order: transport, pump and prompter exist before link, and link
// and counting exist before model and login, which refer to them.
struct JournalRig {
    TempDir tmp;
    std::filesystem::path dir = tmp.root();
    platform::QtTlsTransport transport;
    platform::QtEventPump pump;
    ScriptedPrompter prompter;
    ServerLink link;
    ServerAccess& access = link;  // the link is the server access
    CountingAccess counting{link};
    PlantModel model;
    RightsTable rights;
    LoginSession login;
    JournalView view;

    explicit JournalRig(const testing::TestServer& server)
        : link(transport, pump, prompter),
          model(makeEnv()),
          login(link, link.session(), rights, prompter, messageLog(), clock()),
          view(model, messageLog()) {
        link.session().setServer(server.host());
        link.session().setPort(server.port());
        link.settings().programDir = dir.string() + "/";
        link.setJournalDate(clock().now());
        // The view asks the login session for each entry right, so change and new-entry mode
        // depend on who logged in through the prompter.
        view.hooks().checkRight = [this](int entry) { return login.checkRight(entry); };
        // The link's Rechte_senden callback runs the free function of that name with this rig's
        // session, program directory, rights table and prompter.
        link.callbacks().Rechte_senden = [this] {
            return Rechte_senden(link, link.session(), link.settings().programDir, rights, prompter, messageLog());
        };
    }
    // Runs in model's initialiser, when counting and link are already built. The model reaches the
    // server only through counting, so all of its requests are recorded.
    ModelEnv makeEnv() {
        ModelEnv env;
        env.server = &counting;
        env.prompter = &prompter;
        env.programDir = dir.string();
        env.session = &link.session();
        env.quittiereWechsel = false;
        return env;
    }

    // Connects (SERVER.INI and rights), loads the plant and its data range.
    bool open(int plant = 1) {
        // A non-zero result from ConnectToServer or Anlage_wechseln counts as failure. The rig may
        // then be connected but have no plant loaded.
        if (link.ConnectToServer(2) != 0) return false;
        link.setCurrentPlant(plantId(plant));
        if (model.Anlage_wechseln(plant) != 0) return false;
        // Keeps the requests and prompts from connecting and loading the plant out of every test's
        // checks.
        counting.commands.clear();
        prompter.asked.clear();
        return true;
    }

    // Answers for the login dialog through the prompter (user, password).
    void loginAnswers(const std::string& user, const std::string& password) {
        // Answers are consumed by later prompts, so call this before the action that opens the
        // login dialog.
        prompter.inputAnswers.push_back(user);
        prompter.inputAnswers.push_back(password);
    }

    // Linear search over the view's lines. Returns -1 when the parameter is not shown, for example
    // when it lies outside a selective display.
    int lineOf(int index) const {
        const auto& l = view.lines();
        for (std::size_t i = 0; i < l.size(); ++i)
            if (l[i].index == index) return static_cast<int>(i);
        return -1;
    }
    bool shown(const std::string& text) const {
        for (const auto& m : prompter.messages())
            if (m == text) return true;
        return false;
    }
    // Only question prompts with exactly this text count; plain messages are checked through
    // shown.
    bool asked(const std::string& text) const {
        for (const auto& a : prompter.asked)
            if (a.kind == PromptRecord::Question && a.text == text) return true;
        return false;
    }
};

// Today's date with the time of day removed, in the form the view's selected dates are compared
// in.
inline double today() { return dateOnly(clock().now()); }

// Runs orventix-cli against the server in its own program directory; stdout.
inline std::string runCli(const testing::TestServer& server, const std::string& args) {
    // ORV_BIN_DIR, when set, names the folder that holds orventix-cli; otherwise the current
    // directory is used.
    const char* bin = std::getenv("ORV_BIN_DIR");
    // A fresh temporary program directory per call, so the client never shares files with the rig.
    const TempDir dir;
    const std::string cmd = std::string(bin ? bin : ".") + "/orventix-cli --dir " + dir.root().string() + " --server " +
                            server.host() + " --port " + std::to_string(server.port()) + " " + args + " 2>/dev/null";
    std::string out;
    // If popen fails the result is an empty string. The exit status from pclose is not checked, so
    // only the output matters.
    if (FILE* p = popen(cmd.c_str(), "r")) {
        std::array<char, 4096> buf{};
        std::size_t n;
        while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
        pclose(p);
    }
    return out;
}

}  // namespace orv::testing
