// Login, password change, rights and logout against a real orventix-server.
#include "journal/login.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/log.h"
#include "core/prompter.h"
#include "net/link.h"
#include "platform/qt_link.h"
#include "support/test_server.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// Drives LoginSession against one TestServer that is shared by the whole suite, with two added
// users and entry 6 of the rights table set to level 2. Each test gets its own program directory.
// Through fresh() it also gets a new TLS transport, ServerLink and LoginSession whose rights were
// just fetched with Rechte_senden, so nobody is logged in at the start. Tests act through
// dialogShown() followed by submit() or changePassword(). They judge the result by the session's
// level and user name, the link's connection state and the messages the ScriptedPrompter recorded,
// which are compared with the exact texts held here.
const char* kTooShort = "Das Kennwort muß mindestens zwei Zeichen lang sein !";
const char* kNoRights = "Sie haben keine ausreichenden Rechte !";
const char* kOnlyAZ09 = "Nur die Zeichen A..Z, 0..9 sind erlaubt !";

class LoginTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        platform::ensureCoreApplication();
        server_ = new testing::TestServer();
        server_->addUser("MEIER", 3, "DREI3333");
        server_->addUser("MUELLER", 2, "ALTALT11");
        // "Messwerte eingeben" needs level 2: level 3 users may not log in.
        std::string out;
        // A nonzero exit from the admin tool fails the suite set-up, and its output is printed to
        // show why.
        ASSERT_EQ(server_->admin("rechte", {"6", "2"}, &out), 0) << out;
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        // Naming the directory after the running test keeps each test's files apart, and TearDown
        // removes the whole directory again.
        dir_ = fs::temp_directory_path() /
               ("orv_login_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(dir_);
        fresh();
    }
    void TearDown() override {
        // The session is built from *link_ and the link from *transport_, so they are released in
        // the reverse order of construction.
        session_.reset();
        link_.reset();
        transport_.reset();
        fs::remove_all(dir_);
    }

    // A new connection, rights fetched, nobody logged in.
    void fresh() {
        // Session and link are dropped before the transport is replaced, since both were built on
        // the previous transport.
        session_.reset();
        link_.reset();
        transport_ = std::make_unique<platform::QtTlsTransport>();
        link_ = std::make_unique<ServerLink>(*transport_, pump_, prompter_, log_, clock_);
        link_->session().setServer(server_->host());
        link_->session().setPort(server_->port());
        // The same directory, with its trailing separator, is handed to Rechte_senden below.
        link_->settings().programDir = dir_.string() + "/";
        link_->setJournalDate(clock_.now());
        // Reset before each fetch so that a table from an earlier call of fresh() cannot carry
        // over into the new session.
        rights_ = RightsTable();
        ASSERT_EQ(Rechte_senden(*link_, link_->session(), link_->settings().programDir, rights_, prompter_, log_), 0);
        session_ = std::make_unique<LoginSession>(*link_, link_->session(), rights_, prompter_, log_, clock_);
        // Clears whatever the rights fetch asked, so each test sees only its own prompts.
        prompter_.asked.clear();
    }

    // dialogShown() comes before every submit(). The empty default for the third field sets no new
    // password. Returns what submit() reports for the login.
    bool login(const std::string& user, const std::string& password, const std::string& fresh = "") {
        session_->dialogShown();
        return session_->submit({user, password, fresh});
    }

    static testing::TestServer* server_;
    fs::path dir_;
    FakeClock clock_{45000.5};
    std::unique_ptr<platform::QtTlsTransport> transport_;
    platform::QtEventPump pump_;
    ScriptedPrompter prompter_;
    MessageLog log_;
    RightsTable rights_;
    std::unique_ptr<ServerLink> link_;
    std::unique_ptr<LoginSession> session_;
};

testing::TestServer* LoginTest::server_ = nullptr;

TEST_F(LoginTest, RightsTableComesFromTheServer) {
    // The level 2 expected for kRightMesswerteEingeben is the one that the suite set-up stores.
    EXPECT_EQ(rights_.entry(1).name, "Monatsprotokoll speichern");
    EXPECT_EQ(rights_.requiredLevel(kRightMesswerteEingeben), 2);
    EXPECT_EQ(rights_.requiredLevel(kRightSchnelleingabe), 1);
}

TEST_F(LoginTest, LoginOutcomes) {
    struct Case {
        const char* name;
        const char* user;
        const char* password;
        bool loggedIn;
        int level;
        std::vector<std::string> messages;
        // Defaults to "Gast". In the MEIER case the login is refused, yet the session keeps the
        // typed name.
        const char* userAfter = "Gast";
    };
    // The level after a failure depends on the cause. A wrong password or an unknown user leaves
    // level 5. A password refused before sending, either too short or with a rejected character,
    // leaves level 4. MEIER keeps level 3 but is not logged in. A lower-case "admin" succeeds at
    // level 1 and is expected back exactly as typed.
    const Case cases[] = {
        {"LowerCaseIsUpperCased", "admin", "geheim12", true, 1, {}, "admin"},
        {"WrongPassword", "ADMIN", "FALSCH", false, 5, {"Falsches Kennwort !"}},
        {"UnknownUser", "NIEMAND", "GEHEIM12", false, 5, {"Falsches Kennwort !"}},
        {"OneCharacterSendsNothing", "ADMIN", "G", false, 4, {kTooShort}},
        {"LevelAboveEntrySix", "MEIER", "DREI3333", false, 3, {kNoRights}, "MEIER"},
        {"CharacterWithoutByte", "ADMIN", "\xce\xa9\xce\xa9", false, 4,
         {"Das Kennwort enthält ein unzulässiges Zeichen !"}},
    };
    for (const Case& c : cases) {
        // Each case starts from a new connection, so the level and messages of the previous case
        // cannot leak into it.
        fresh();
        EXPECT_EQ(login(c.user, c.password), c.loggedIn) << c.name;
        EXPECT_EQ(session_->loggedIn(), c.loggedIn) << c.name;
        EXPECT_EQ(session_->level(), c.level) << c.name;
        EXPECT_EQ(prompter_.messages(), c.messages) << c.name;
        EXPECT_EQ(session_->userName(), c.userAfter) << c.name;
    }
}

TEST_F(LoginTest, OneCharacterPasswordDoesNotConnect) {
    // The first attempt is made, the link is closed, and then a second attempt with the same
    // one-character password must leave the link unconnected.
    login("ADMIN", "G");
    link_->closeConnection();
    login("ADMIN", "G");
    EXPECT_FALSE(link_->connected());
}

TEST_F(LoginTest, PasswordChange) {
    // A refused new password still logs in with the old one.
    for (const char* refused : {"\xc3\xbc" "1", "-X"}) {
        // Cleared on each pass so the message check sees only this attempt.
        prompter_.asked.clear();
        session_->dialogShown();
        prompter_.inputAnswers = {"MUELLER", "ALTALT11", refused};
        // The answers are user, old password and the refused new one. changePassword() still
        // returns true, and kOnlyAZ09 is the only message.
        EXPECT_TRUE(session_->changePassword()) << refused;
        EXPECT_EQ(prompter_.messages(), std::vector<std::string>{kOnlyAZ09});
    }
    // Lower-case answers are accepted; the later login with NEU22222 shows that the new password
    // was stored upper-cased. Afterwards the session has left change-password mode.
    prompter_.inputAnswers = {"mueller", "altalt11", "neu22222"};
    EXPECT_TRUE(session_->changePassword());
    EXPECT_FALSE(session_->changePasswordMode());

    EXPECT_FALSE(login("MUELLER", "ALTALT11"));
    EXPECT_TRUE(login("MUELLER", "NEU22222"));
}

TEST_F(LoginTest, RightsCheckLogsInFirst) {
    // A nullopt answer cancels the login dialog that checkRight opens by itself.
    prompter_.inputAnswers = {std::nullopt};
    EXPECT_FALSE(session_->checkRight(kRightMonatsprotokollSpeichern));
    // A cancelled login leaves the guest level, which the entry does not allow.
    EXPECT_EQ(prompter_.messages(), std::vector<std::string>{kNoRights});
    prompter_.asked.clear();

    prompter_.inputAnswers = {"ADMIN", "GEHEIM12"};
    // checkRight uses the two queued answers to log in, and an ADMIN login satisfies the entry.
    EXPECT_TRUE(session_->checkRight(kRightMonatsprotokollSpeichern));
    EXPECT_TRUE(session_->checkRight(kRightSchnelleingabe));  // no second dialog
    EXPECT_TRUE(prompter_.messages().empty());
}

TEST_F(LoginTest, RightsCheckRefusesAHigherLevel) {
    // A copy of the table with changed levels goes to a separate session, so the fixture's table
    // and session_ stay as they were. MEIER, at level 3, passes only the entry raised to 3. The
    // two refused checks add one kNoRights message each.
    RightsTable strict = rights_;
    strict.entry(kRightMesswerteEingeben).level = 3;
    strict.entry(kRightAqsWerte).level = 2;
    LoginSession session(*link_, link_->session(), strict, prompter_, log_, clock_);
    session.dialogShown();
    ASSERT_TRUE(session.submit({"MEIER", "DREI3333", ""}));
    EXPECT_FALSE(session.checkRight(kRightAqsWerte));
    EXPECT_FALSE(session.checkRight(kRightGrenzwerteAendern));
    EXPECT_TRUE(session.checkRight(kRightMesswerteEingeben));
    EXPECT_EQ(prompter_.messages(), (std::vector<std::string>{kNoRights, kNoRights}));
}

TEST_F(LoginTest, LogoutClosesTheConnection) {
    ASSERT_TRUE(login("ADMIN", "GEHEIM12"));
    EXPECT_TRUE(link_->connected());
    // While someone is logged in, closeRequest() logs out, closes the connection, drops the level
    // to 4 and returns false, so the window stays open.
    EXPECT_FALSE(session_->closeRequest());
    EXPECT_FALSE(session_->loggedIn());
    EXPECT_EQ(session_->level(), 4);
    EXPECT_FALSE(link_->connected());
    EXPECT_EQ(prompter_.messages(), std::vector<std::string>{"Benutzer ADMIN wurde abgemeldet."});
    EXPECT_TRUE(session_->closeRequest());  // nobody logged in: the window may close
}

}  // namespace
}  // namespace orv
