// The server list: its file and checks, the dialog offscreen, and dial-up
// connections through a fake nmcli on PATH that records its arguments.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "core/files.h"
#include "core/prompter.h"
#include "support/temp_dir.h"
#include "core/text.h"
#include "net/server_identity.h"
#include "net/server_list.h"
#include "net/ui/fo_serverliste.h"
#include "platform/nm_dialup.h"
#include "support/gui_helpers.h"

namespace orv::ui {
namespace {

using orv::testing::saveScreenshot;

// Sets six columns of a ServerRow by their constants; every other column stays value-initialised
// (empty).
ServerRow row(const char* site, const char* type, const char* entry, const char* address, const char* port,
              const char* password = "") {
    ServerRow r{};
    r[kSrvSite] = site;
    r[kSrvType] = type;
    r[kSrvDialEntry] = entry;
    r[kSrvAddress] = address;
    r[kSrvPort] = port;
    r[kSrvPassword] = password;
    return r;
}

// The port must be above 1024 and parse as a number within range: 1025 is stored as typed, while
// an empty port is stored as 28160. "abc", 70000 and -5 all give the same format message. An empty
// address is refused, and so is "localhost" on an "extern" row.
TEST(ServerRowCheck, PortsAddressesAndTheStoredPassword) {
    struct Case {
        const char* address;
        const char* port;
        const char* message;  // empty = taken
        const char* stored;
    } cases[] = {
        {"10.0.0.5", "1024", "Port-Nummer muss > 1024 sein ! (Standard=28160)", ""},
        {"10.0.0.5", "1025", "", "1025"},
        {"10.0.0.5", "", "", "28160"},
        {"10.0.0.5", "abc", "Fehlerhafte Port-Nummer !", ""},
        {"10.0.0.5", "70000", "Fehlerhafte Port-Nummer !", ""},
        {"10.0.0.5", "-5", "Fehlerhafte Port-Nummer !", ""},
        {"", "28160", "Bitte IP-Adresse angeben !", ""},
        {"localhost", "28160", "Bitte korrekte IP-Adresse des externen Servers angeben !", ""},
    };
    for (const auto& c : cases) {
        ServerRowInput in;
        in.fields = row("Nord", c.address == std::string("localhost") ? "extern" : "lokal", "", c.address, c.port);
        const ServerRowCheck r = checkServerRow(in, {});
        // An empty message marks a case that must be accepted.
        EXPECT_EQ(r.ok, *c.message == 0) << c.address << ":" << c.port;
        EXPECT_EQ(r.message, c.message) << c.port;
        if (r.ok) {
            EXPECT_EQ(r.row[kSrvPort], c.stored);
        }
    }
    ServerRowInput noSite;
    // A site made only of a blank counts as missing.
    noSite.fields = row(" ", "lokal", "", "10.0.0.5", "");
    EXPECT_EQ(checkServerRow(noSite, {}).message, "Bitte Standort angeben !");

    // A "lokal" row keeps no dial-up entry; the password follows the edit flag, not the "*".
    const ServerRow stored = row("Nord", "extern", "Büro-VPN", "10.0.0.5", "28160", "alt*geheim");
    ServerRowInput untouched;
    untouched.fields = row("Nord", "lokal", "Büro-VPN", "10.0.0.5", "28160", "**********");
    const ServerRowCheck kept = checkServerRow(untouched, stored);
    EXPECT_EQ(kept.row[kSrvDialEntry], "");
    EXPECT_EQ(kept.row[kSrvPassword], "alt*geheim");
    ServerRowInput typed = untouched;
    typed.fields[kSrvPassword] = "neu*2";
    typed.passwordEdited = true;
    EXPECT_EQ(checkServerRow(typed, stored).row[kSrvPassword], "neu*2");
    // One star per character, not per byte ("ä" is two bytes in UTF-8 and still gives one star);
    // an empty password shows a single blank.
    EXPECT_EQ(maskedPassword("äbc"), "***");
    EXPECT_EQ(maskedPassword(""), " ");
}

// Name and type are split at an unescaped ":". The escapes "\:" and "\\" are resolved, and a CRLF
// ending does not leak into the type ("pppoe"). All four lines are kept, whatever their type.
TEST(NmcliOutput, EscapesAndDialUpTypes) {
    const auto c = parseNmcliConnections("Büro-VPN:vpn\nMobil\\:Netz:gsm\nA\\\\B:pppoe\r\nKabel:802-3-ethernet\n");
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c[1].name, "Mobil:Netz");
    EXPECT_EQ(c[2].name, "A\\B");
    EXPECT_EQ(c[2].type, "pppoe");
    EXPECT_TRUE(isDialUpType("wireguard"));
    EXPECT_FALSE(isDialUpType("802-11-wireless"));
}

// A fake nmcli: answers from files beside it and records every call, one
// argument per "|".
class FakeNmcli {
public:
    // The script appends each call's arguments, each followed by "|", plus a newline to "calls".
    // It prints "active" for --active and "all" for "connection show". An "up" call fails with
    // exit 4 while "up_fails" exists, and a "down" call with exit 10 while "down_fails" exists,
    // writing that file to stderr. Patterns are tried in order, so a call with both --active and
    // "connection show" gets the active file. The defaults list four profiles with only the wired
    // one up.
    explicit FakeNmcli(const std::string& dir) : dir_(dir) {
        std::filesystem::create_directories(dir_);
        const std::string script = dir_ + "/nmcli";
        std::ofstream(script) << "#!/bin/sh\n"
                                 "D=$(dirname \"$0\")\n"
                                 "for a in \"$@\"; do printf '%s|' \"$a\"; done >> \"$D/calls\"; echo >> \"$D/calls\"\n"
                                 "case \"$*\" in\n"
                                 "  *--active*) cat \"$D/active\" 2>/dev/null ;;\n"
                                 "  *'connection show'*) cat \"$D/all\" 2>/dev/null ;;\n"
                                 "  *'connection up'*) if [ -f \"$D/up_fails\" ]; then cat \"$D/up_fails\" >&2; exit 4; fi ;;\n"
                                 "  *'connection down'*) if [ -f \"$D/down_fails\" ]; then cat \"$D/down_fails\" >&2; exit 10; fi ;;\n"
                                 "esac\n";
        // owner_all makes the script executable; the fixture puts its directory first on PATH.
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        set("all", "Büro-VPN:vpn\nMobil\\:Netz:gsm\nKabel:802-3-ethernet\nWLAN:802-11-wireless\n");
        set("active", "Kabel:802-3-ethernet\n");
    }
    // The script reads these files on every run, so set and unset change nmcli's answers between
    // calls.
    void set(const std::string& name, const std::string& text) { std::ofstream(dir_ + "/" + name) << text; }
    void unset(const std::string& name) { std::filesystem::remove(dir_ + "/" + name); }
    std::string calls() const { return readWholeFile(dir_ + "/calls").bytes; }

private:
    std::string dir_;
};

class ServerListDialogTest : public ::testing::Test {
protected:
    // Only one QApplication may exist, so it is made once and kept for the whole process, with
    // static argc/argv that outlive it. PATH gets the temp "bin" directory in front, so the fake
    // nmcli is found first; TearDown restores it.
    void SetUp() override {
        static int argc = 1;
        static char name[] = "orventix";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QApplication(argc, argv);
        oldPath_ = qgetenv("PATH");
        qputenv("PATH", QByteArray::fromStdString(dir_.file("bin")) + ":" + oldPath_);
    }
    void TearDown() override { qputenv("PATH", oldPath_); }

    // Rows are stored at their vector index. ASSERT inside this void helper only leaves the
    // helper, not the test.
    void writeList(const std::vector<ServerRow>& rows) {
        ServerList list;
        for (std::size_t i = 0; i < rows.size(); ++i) list.setRow(static_cast<int>(i), rows[i]);
        ASSERT_TRUE(list.save(dir_.file(kServerListFile)));
    }

    testing::TempDir dir_;
    QByteArray oldPath_;
    ScriptedPrompter prompter_;
    platform::NmcliDialUp dialUp_;
};

// The entry box holds an empty entry plus the vpn and gsm profiles; wired and wireless ones are
// left out. Hang-up is off because no dial-up connection is active. "geheim" shows as six stars.
TEST_F(ServerListDialogTest, EditsSavesTenLinesReadableByTheOwnerOnly) {
    FakeNmcli nm(dir_.file("bin"));
    writeList({row("Zentrale", "lokal", "", "localhost", "28160"),
               row("Außenstelle", "extern", "Büro-VPN", "10.0.0.5", "28161", "geheim")});
    TFo_Serverliste dlg(dir_.path(), dialUp_, prompter_);
    dlg.prepare();
    dlg.show();
    EXPECT_EQ(dlg.dialEntryBox()->count(), 3) << "an empty entry and the two dial-up profiles";
    EXPECT_EQ(dlg.dialEntryBox()->itemText(2), QStringLiteral("Mobil:Netz"));
    EXPECT_FALSE(dlg.auflegenButton()->isEnabled());
    dlg.selectRow(1);
    dlg.credentialsBox()->setChecked(true);
    EXPECT_EQ(dlg.passwordEdit()->text(), QStringLiteral("******"));
    saveScreenshot(&dlg, "tfo_serverliste");

    // Untouched password kept although the site changes.
    dlg.siteEdit()->setText("Außenstelle Süd");
    dlg.uebernehmen();
    EXPECT_EQ(dlg.list().row(1)[kSrvPassword], "geheim");
    EXPECT_EQ(dlg.list().row(1)[kSrvSite], "Außenstelle Süd");
    // A typed password with "*" is stored as typed.
    dlg.selectRow(1);
    dlg.passwordEdit()->clear();
    // Each character is inserted and textEdited is emitted by hand, standing in for typing, so the
    // dialog takes the password as edited.
    for (QChar ch : QStringLiteral("ne*u")) {
        dlg.passwordEdit()->insert(QString(ch));
        emit dlg.passwordEdit()->textEdited(dlg.passwordEdit()->text());
    }
    dlg.uebernehmen();
    EXPECT_EQ(dlg.list().row(1)[kSrvPassword], "ne*u");
    // A refused port leaves the row as it was.
    dlg.selectRow(0);
    // 1024 is refused: the message goes through the prompter and row 0 keeps 28160.
    dlg.portEdit()->setText("1024");
    dlg.uebernehmen();
    EXPECT_EQ(prompter_.messages().back(), "Port-Nummer muss > 1024 sein ! (Standard=28160)");
    EXPECT_EQ(dlg.list().row(0)[kSrvPort], "28160");

    // Closing asks; Yes saves.
    prompter_.yesNoAnswers = {true};
    dlg.close();
    EXPECT_EQ(prompter_.asked.back().text, "Änderungen speichern ?");
    const std::string text = cp1252ToUtf8(readWholeFile(dir_.file(kServerListFile)).bytes);
    int lines = 0;
    for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
    EXPECT_EQ(lines, 10);
    std::size_t firstLine = text.find("\r\n");
    EXPECT_EQ(std::count(text.begin(), text.begin() + static_cast<long>(firstLine), '\t'), 7);
    EXPECT_NE(text.find("Außenstelle Süd\textern\tBüro-VPN\t10.0.0.5\t28161\t\tne*u\t\r\n"), std::string::npos) << text;
    struct stat st {};
    ASSERT_EQ(::stat(dir_.file(kServerListFile).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Each block builds a new dialog, so prepare reads nmcli's state again. Choosing a "lokal" row
// while only a wired network is up gives no reminder. A failed "up" shows nmcli's stderr in
// status2 and leaves no choice. A successful one calls nmcli with "--wait 90" and the stored
// entry.
TEST_F(ServerListDialogTest, ConnectHangUpAndTheLocalReminder) {
    FakeNmcli nm(dir_.file("bin"));
    writeList({row("Zentrale", "lokal", "", "192.168.1.2", "28160"),
               row("Außenstelle", "extern", "Büro-VPN", "10.0.0.5", "28161")});
    {
        // A wired network that is up is no dial-up connection: no reminder.
        TFo_Serverliste dlg(dir_.path(), dialUp_, prompter_);
        dlg.prepare();
        dlg.verbinden();
        EXPECT_EQ(prompter_.messages().back(), "Verbindung im lokalen Netzwerk gewählt.");
        EXPECT_EQ(dlg.choice().address, "192.168.1.2");
    }
    {
        nm.set("up_fails", "Fehler: Aktivierung der Verbindung fehlgeschlagen.");
        TFo_Serverliste dlg(dir_.path(), dialUp_, prompter_);
        dlg.prepare();
        dlg.selectRow(1);
        dlg.verbinden();
        EXPECT_EQ(dlg.status2()->text(), QStringLiteral("Fehler: Aktivierung der Verbindung fehlgeschlagen."));
        EXPECT_EQ(prompter_.messages().back(),
                  "    Fehler beim Verbinden !\r\n     Modem eingeschaltet ?\r\nBenutzername/Kennwort korrekt ?");
        EXPECT_TRUE(dlg.choice().empty());
        nm.unset("up_fails");
    }
    {
        TFo_Serverliste dlg(dir_.path(), dialUp_, prompter_);
        dlg.prepare();
        dlg.selectRow(1);
        dlg.verbinden();
        EXPECT_EQ(prompter_.messages().back(), "Per Modem mit dem externen Netzwerk verbunden.");
        EXPECT_EQ(dlg.choice().address, "10.0.0.5");
        EXPECT_EQ(dlg.choice().port, "28161");
        EXPECT_NE(nm.calls().find("--wait|90|connection|up|id|Büro-VPN|"), std::string::npos) << nm.calls();
    }
    // Once the VPN is listed as active, a new dialog lists it alone (the wired one is not shown)
    // and enables hang-up. A failed "down" keeps the button on; a successful one reports the end.
    // Choosing "lokal" then reminds the user to end the modem connection.
    nm.set("active", "Büro-VPN:vpn\nKabel:802-3-ethernet\n");
    {
        // A later use of the dialog: the listed connection is up, "Auflegen" is there.
        TFo_Serverliste dlg(dir_.path(), dialUp_, prompter_);
        dlg.prepare();
        EXPECT_TRUE(dlg.auflegenButton()->isEnabled());
        EXPECT_EQ(dlg.activeList()->count(), 1);
        nm.set("down_fails", "Fehler: Verbindung ist nicht aktiv.");
        dlg.auflegen();
        EXPECT_EQ(dlg.status2()->text(), QStringLiteral("Fehler: Verbindung ist nicht aktiv."));
        EXPECT_TRUE(dlg.auflegenButton()->isEnabled()) << "still up: try again";
        nm.unset("down_fails");
        dlg.auflegen();
        EXPECT_EQ(dlg.status2()->text(), QStringLiteral("Verbindung beendet."));
        EXPECT_NE(nm.calls().find("connection|down|id|Büro-VPN|"), std::string::npos);
        // "lokal" while the dial-up connection is up: the reminder.
        dlg.selectRow(0);
        dlg.verbinden();
        EXPECT_EQ(prompter_.messages().back(),
                  "     Verbindung im lokalen Netzwerk gewählt.\r\nVergessen Sie nicht, die Modemverbindung zu beenden !");
    }
}

// "Verbinden" closes the dialog; a row taken into the list but not saved
// gets the save question first, and only Yes writes the file.
TEST_F(ServerListDialogTest, ConnectAsksForRowsNotYetSaved) {
    FakeNmcli nm(dir_.file("bin"));
    // The list file is rewritten for each round. Row 1 lies after the single stored row and is
    // filled in as a new row. Connecting then asks two questions, the last being the save
    // question. Only Yes puts the new row in the file, and closing afterwards asks nothing more.
    for (const bool yes : {true, false}) {
        writeList({row("Zentrale", "lokal", "", "192.168.1.2", "28160")});
        TFo_Serverliste dlg(dir_.path(), dialUp_, prompter_);
        dlg.prepare();
        dlg.selectRow(1);
        dlg.siteEdit()->setText("Klärwerk Ost");
        dlg.typeBox()->setCurrentText("lokal");
        dlg.addressBox()->setCurrentText("192.168.1.7");
        dlg.portEdit()->setText("28162");
        dlg.uebernehmen();
        dlg.selectRow(1);
        prompter_.asked.clear();
        prompter_.yesNoAnswers = {yes};
        dlg.verbinden();
        EXPECT_EQ(dlg.choice().address, "192.168.1.7");
        ASSERT_EQ(prompter_.asked.size(), 2u) << yes;
        EXPECT_EQ(prompter_.asked.back().text, "Änderungen speichern ?");
        const std::string text = cp1252ToUtf8(readWholeFile(dir_.file(kServerListFile)).bytes);
        EXPECT_EQ(text.find("Klärwerk Ost\tlokal\t\t192.168.1.7\t28162") != std::string::npos, yes) << text;
        // Nothing asked twice when the dialog then goes away.
        dlg.close();
        EXPECT_EQ(prompter_.asked.size(), 2u);
    }
}

TEST_F(ServerListDialogTest, WithoutNmcliAnExternRowOnlySelectsItsAddress) {
    // PATH holds only an empty directory, so no nmcli is found. The entry box keeps the empty
    // entry plus the stored one. Connecting shows kDialUpUnavailable yet still selects the row's
    // address and port.
    qputenv("PATH", QByteArray::fromStdString(dir_.file("leer")));
    writeList({row("Außenstelle", "extern", "Büro-VPN", "10.0.0.5", "28161")});
    TFo_Serverliste dlg(dir_.path(), dialUp_, prompter_);
    dlg.prepare();
    EXPECT_EQ(dlg.dialEntryBox()->count(), 2) << "the empty entry and the stored one";
    dlg.verbinden();
    EXPECT_EQ(prompter_.messages().back(), kDialUpUnavailable);
    EXPECT_EQ(dlg.choice().address, "10.0.0.5");
    EXPECT_EQ(dlg.choice().port, "28161");
}

// The selected server's pinned key is shown; "Schlüssel vergessen" removes
// that server's line only after a Yes, and only that line.
TEST_F(ServerListDialogTest, ShowsAndForgetsAStoredKey) {
    // Keys are looked up by address and port; the row with an empty port matches the entry stored
    // under 28160. The label shows the key or a placeholder, and the forget button is on only when
    // a key exists.
    const std::string keyA = "SHA256:" + std::string(43, 'A');
    const std::string keyB = "SHA256:" + std::string(43, 'B');
    writeList({row("Klärwerk", "lokal", "", "10.0.0.5", "28161"), row("Pumpwerk", "lokal", "", "10.0.0.6", ""),
               row("Labor", "lokal", "", "10.0.0.7", "28160")});
    KnownServers known;
    known.remember("10.0.0.5", 28161, keyA);
    known.remember("10.0.0.6", 28160, keyB);  // an empty port is the default one
    ASSERT_TRUE(known.save(dir_.file(kKnownServersFile)));
    TFo_Serverliste dlg(dir_.path(), dialUp_, prompter_);
    dlg.prepare();
    dlg.show();
    EXPECT_EQ(dlg.fingerprintLabel()->text().toStdString(), keyA);
    EXPECT_TRUE(dlg.forgetKeyButton()->isEnabled());
    dlg.selectRow(1);
    EXPECT_EQ(dlg.fingerprintLabel()->text().toStdString(), keyB);
    dlg.selectRow(2);
    EXPECT_EQ(dlg.fingerprintLabel()->text().toStdString(), "(kein Schlüssel gespeichert)");
    EXPECT_FALSE(dlg.forgetKeyButton()->isEnabled());
    saveScreenshot(&dlg, "server_list_key");

    dlg.selectRow(0);
    // No leaves the file unchanged. Yes asks a question that contains the key, then removes only
    // that server's entry and updates the label and button.
    prompter_.yesNoAnswers = {false};
    dlg.forgetKeyButton()->click();
    EXPECT_EQ(KnownServers::load(dir_.file(kKnownServersFile)).fingerprint("10.0.0.5", 28161), keyA) << "No keeps it";
    prompter_.yesNoAnswers = {true};
    dlg.forgetKeyButton()->click();
    ASSERT_EQ(prompter_.asked.size(), 2u);
    EXPECT_NE(prompter_.asked[1].text.find(keyA), std::string::npos);
    const KnownServers after = KnownServers::load(dir_.file(kKnownServersFile));
    EXPECT_FALSE(after.fingerprint("10.0.0.5", 28161));
    EXPECT_EQ(after.fingerprint("10.0.0.6", 28160), keyB);
    EXPECT_EQ(dlg.fingerprintLabel()->text().toStdString(), "(kein Schlüssel gespeichert)");
    EXPECT_FALSE(dlg.forgetKeyButton()->isEnabled());
}

}  // namespace
}  // namespace orv::ui
