// The server's identity: the decision for a presented key, the known servers
// file, and the link and orventix-cli refusing a changed key before a single
// frame goes out.
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include <QSslCertificate>
#include <QSslConfiguration>

#include <algorithm>
#include <fstream>

#include "link_fixture.h"
#include "net/fingerprint.h"
#include "net/server_identity.h"
#include "support/cli_run.h"
#include "test_certificate.h"

namespace orv::testing {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes; a file that is missing gives an empty string.
std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Keeps only the permission bits; if stat fails, st stays zeroed and the result is 0.
unsigned modeOf(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 0777;
}

// Turns the PEM certificate into DER bytes, the form in which accept receives the presented
// certificate.
std::vector<std::uint8_t> derOf(const TestKeyPair& pair) {
    BIO* bio = BIO_new_mem_buf(pair.certificatePem.data(), static_cast<int>(pair.certificatePem.size()));
    X509* x = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    unsigned char* out = nullptr;
    const int n = i2d_X509(x, &out);
    std::vector<std::uint8_t> der(out, out + n);
    OPENSSL_free(out);
    X509_free(x);
    return der;
}

// Each test gets its own directory named after the process id, cleared at the start and removed at
// the end, and two new key pairs: serverKey is the key presented, and otherKey stands for a
// different stored or demanded key.
class IdentityTest : public ::testing::Test {
protected:
    IdentityTest() {
        dir = fs::temp_directory_path() / ("orv_identity_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~IdentityTest() override { fs::remove_all(dir); }
    fs::path knownFile() const { return dir / kKnownServersFile; }

    fs::path dir;
    const TestKeyPair serverKey = makeTestKeyPair();
    const TestKeyPair otherKey = makeTestKeyPair();
};

// Every rule of the decision, on one presented key: what is accepted, what the
// file holds afterwards, and whether the user was asked or told.
TEST_F(IdentityTest, DecisionTable) {
    // Stored and Prompt describe states relative to serverKey, so a single table can state both
    // the file contents before and after and what the user saw.
    enum class Stored { None, Same, Other };
    enum class Prompt { None, Question, Message };
    struct Case {
        const char* name;
        const char* host;
        Stored stored;
        bool systemTrusted;
        UnknownServerPolicy policy;
        const char* required;  // "same", "other" or ""
        bool answerYes;
        bool accepted;
        Stored after;
        Prompt prompt;
    };
    using P = UnknownServerPolicy;
    // Reading the table: a changed key is refused even when the answer would be yes, and the file
    // keeps the old key; a loopback address is pinned without a question; a system-trusted key is
    // accepted but not pinned and leaves an old entry alone; a required fingerprint overrides both
    // the stored key and system trust; AcceptWithNotice pins an unknown key with a message instead
    // of a question.
    const Case cases[] = {
        {"known, same key", "10.0.0.5", Stored::Same, false, P::Ask, "", false, true, Stored::Same, Prompt::None},
        {"known, changed key", "10.0.0.5", Stored::Other, false, P::Ask, "", true, false, Stored::Other, Prompt::Message},
        {"unknown, asked, yes", "10.0.0.5", Stored::None, false, P::Ask, "", true, true, Stored::Same, Prompt::Question},
        {"unknown, asked, no", "10.0.0.5", Stored::None, false, P::Ask, "", false, false, Stored::None, Prompt::Question},
        {"unknown loopback", "127.0.0.1", Stored::None, false, P::Ask, "", false, true, Stored::Same, Prompt::None},
        {"unknown localhost", "LOCALHOST", Stored::None, false, P::Ask, "", false, true, Stored::Same, Prompt::None},
        {"system-trusted, not pinned", "10.0.0.5", Stored::None, true, P::Ask, "", false, true, Stored::None, Prompt::None},
        {"system-trusted, renewed key", "10.0.0.5", Stored::Other, true, P::Ask, "", false, true, Stored::Other, Prompt::None},
        {"required, match", "10.0.0.5", Stored::None, false, P::AcceptWithNotice, "same", false, true, Stored::Same, Prompt::None},
        {"required, match replaces old", "10.0.0.5", Stored::Other, false, P::AcceptWithNotice, "same", false, true, Stored::Same, Prompt::None},
        {"required, mismatch", "10.0.0.5", Stored::None, false, P::AcceptWithNotice, "other", true, false, Stored::None, Prompt::Message},
        {"required beats the system", "10.0.0.5", Stored::None, true, P::Ask, "other", true, false, Stored::None, Prompt::Message},
        {"cli, unknown: notice", "10.0.0.5", Stored::None, false, P::AcceptWithNotice, "", false, true, Stored::Same, Prompt::Message},
        {"cli, changed key", "10.0.0.5", Stored::Other, false, P::AcceptWithNotice, "", true, false, Stored::Other, Prompt::Message},
    };
    // One fixed port for every case; it is only compared with stored entries, and this test opens
    // no socket.
    const std::uint16_t port = 28160;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no file, and the stored key is written only when the case asks for
        // one.
        fs::remove(knownFile());
        if (c.stored != Stored::None) {
            KnownServers k;
            k.remember(c.host, port, c.stored == Stored::Same ? serverKey.fingerprint : otherKey.fingerprint);
            ASSERT_TRUE(k.save(knownFile().string()));
        }
        MessageLog log;
        ScriptedPrompter prompter;
        // An answer is queued even when no question is expected; the prompt check below tells
        // whether it was used.
        prompter.yesNoAnswers.push_back(c.answerYes);
        ServerIdentityCheck check(prompter, log);
        // Points the check's known-servers file into the test directory, where knownFile() reads
        // it back.
        check.settings().programDir = dir.string() + "/";
        check.settings().unknownServer = c.policy;
        const std::string req = c.required;
        check.settings().requiredFingerprint =
            req == "same" ? serverKey.fingerprint : req == "other" ? otherKey.fingerprint : "";

        // serverKey is the key presented in every case; only the stored key, trust, policy and
        // required fingerprint vary.
        EXPECT_EQ(c.accepted, check.accept({c.host, port, derOf(serverKey), c.systemTrusted}));

        const auto stored = KnownServers::load(knownFile().string()).fingerprint(c.host, port);
        // The file is loaded back after accept, so the check sees what was saved and not only what
        // the check held in memory.
        const Stored after = !stored ? Stored::None : *stored == serverKey.fingerprint ? Stored::Same : Stored::Other;
        EXPECT_EQ(c.after, after);
        const Prompt prompt = prompter.asked.empty()                                    ? Prompt::None
                              : prompter.asked[0].kind == PromptRecord::Question ? Prompt::Question
                                                                                 : Prompt::Message;
        EXPECT_EQ(c.prompt, prompt);
        // A single accept may show at most one prompt.
        EXPECT_LE(prompter.asked.size(), 1u);
        if (prompt == Prompt::Question) {
            const std::string& q = prompter.asked[0].text;
            EXPECT_NE(std::string::npos, q.find("Dem Server vertrauen ?"));
            EXPECT_NE(std::string::npos, q.find(c.host));
            EXPECT_NE(std::string::npos, q.find("28160"));
            EXPECT_NE(std::string::npos, q.find(serverKey.fingerprint));
        }
        if (!c.accepted) {
            // The refusal names the key presented.
            bool named = false;
            // A refusal must log a line that contains the presented fingerprint.
            for (const auto& line : log.lines()) named = named || line.find(serverKey.fingerprint) != std::string::npos;
            EXPECT_TRUE(named);
        }
    }
}

TEST_F(IdentityTest, NoCertificateIsRefused) {
    MessageLog log;
    ScriptedPrompter prompter;
    ServerIdentityCheck check(prompter, log);
    check.settings().programDir = dir.string() + "/";
    // An empty certificate and three bytes that are not DER are both refused, the second even
    // though it claims system trust, and that on loopback, where an unknown key would otherwise be
    // pinned.
    EXPECT_FALSE(check.accept({"127.0.0.1", 28160, {}, false}));
    EXPECT_FALSE(check.accept({"127.0.0.1", 28160, {1, 2, 3}, true}));
    // A refusal writes no file.
    EXPECT_FALSE(fs::exists(knownFile()));
}

// The warning names both keys and how to forget the old one; the retries of
// one connect do not repeat the box, the log has every refusal.
TEST_F(IdentityTest, ChangedKeyWarnsOnceNamingBothKeys) {
    KnownServers k;
    k.remember("10.0.0.5", 28160, otherKey.fingerprint);
    ASSERT_TRUE(k.save(knownFile().string()));
    MessageLog log;
    ScriptedPrompter prompter;
    ServerIdentityCheck check(prompter, log);
    check.settings().programDir = dir.string() + "/";
    // Three refusals on the same check produce one message box, while the log gets one line each.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(check.accept({"10.0.0.5", 28160, derOf(serverKey), false}));
    ASSERT_EQ(1u, prompter.messages().size());
    const std::string text = prompter.messages()[0];
    for (const std::string& part : {otherKey.fingerprint, serverKey.fingerprint, std::string("Schlüssel vergessen"),
                                    std::string(kKnownServersFile), std::string("10.0.0.5")})
        EXPECT_NE(std::string::npos, text.find(part)) << part;
    EXPECT_EQ(3, std::count_if(log.lines().begin(), log.lines().end(), [&](const std::string& l) {
                  return l.find(serverKey.fingerprint) != std::string::npos;
              }));
}

// A link without a program directory (a tool, a benchmark) pins in memory:
// a changed key is still refused, and no file lands in the working directory.
TEST_F(IdentityTest, WithoutProgramDirectoryKeysStayInMemory) {
    // kKnownServersFile is relative to the working directory; comparing its existence before and
    // after means a file that was already there does not fail the test.
    const bool before = fs::exists(kKnownServersFile);
    MessageLog log;
    ScriptedPrompter prompter;
    ServerIdentityCheck check(prompter, log);
    EXPECT_TRUE(check.accept({"127.0.0.1", 28160, derOf(serverKey), false}));
    EXPECT_TRUE(check.accept({"127.0.0.1", 28160, derOf(serverKey), false}));
    // otherKey is refused because the first accept kept serverKey in memory for this host and
    // port.
    EXPECT_FALSE(check.accept({"127.0.0.1", 28160, derOf(otherKey), false}));
    EXPECT_EQ(before, fs::exists(kKnownServersFile));
}

TEST_F(IdentityTest, KnownServersFileRoundTripAndMode) {
    const std::string path = knownFile().string();
    {
        std::ofstream out(path);
        // Of the five lines only the first and the last are valid: "kaputt" has one field, port 0
        // is rejected and "SHA256:zu-kurz" is too short, so two entries remain.
        out << "10.0.0.5 28160 " << serverKey.fingerprint << "\n"
            << "kaputt\n"
            << "10.0.0.6 0 " << serverKey.fingerprint << "\n"
            << "10.0.0.7 28160 SHA256:zu-kurz\n"
            << "Klaerwerk.Example 28161 " << otherKey.fingerprint << "\n";
    }
    KnownServers k = KnownServers::load(path);
    ASSERT_EQ(2u, k.entries().size()) << "malformed lines are dropped";
    // The entry was written with capitals but is found under lower case.
    EXPECT_EQ(otherKey.fingerprint, k.fingerprint("klaerwerk.example", 28161)) << "addresses ignore case";
    EXPECT_FALSE(k.fingerprint("10.0.0.5", 28161)) << "the port belongs to the server";
    EXPECT_TRUE(k.forget("10.0.0.5", 28160));
    // A second forget finds nothing and returns false.
    EXPECT_FALSE(k.forget("10.0.0.5", 28160));
    k.remember("10.0.0.8", 4000, serverKey.fingerprint);
    ASSERT_TRUE(k.save(path));
    // Save writes the remaining entries in order, with the host in lower case, followed by the
    // newly remembered one.
    EXPECT_EQ("klaerwerk.example 28161 " + otherKey.fingerprint + "\n10.0.0.8 4000 " + serverKey.fingerprint + "\n",
              readText(path));
    EXPECT_EQ(0600u, modeOf(path));
    // A missing file loads as an empty set and is no error.
    EXPECT_TRUE(KnownServers::load((dir / "fehlt.txt").string()).entries().empty());
}

TEST(LoopbackAddress, Table) {
    // Any 127.x.y.z address and ::1, with or without brackets, count as loopback; a name that only
    // starts with "localhost", the empty string and ::2 do not.
    const std::pair<const char*, bool> cases[] = {
        {"localhost", true}, {"127.0.0.1", true},  {"127.1.2.3", true},   {"::1", true},      {"[::1]", true},
        {"10.0.0.5", false}, {"128.0.0.1", false}, {"localhost.example", false}, {"", false}, {"::2", false},
    };
    for (const auto& [address, loopback] : cases) EXPECT_EQ(loopback, isLoopbackAddress(address)) << address;
}

// A real connection through the link: the first one pins the key (content and
// mode of the file); a second server with another key on the same address and
// port is refused before the login goes out.
TEST_F(LinkTest, FirstConnectionPinsAndAChangedKeyIsRefusedBeforeTheLogin) {
    std::uint16_t port = 0;
    std::string firstKey;
    {
        // Answers every frame with OK until the client closes the connection.
        ScriptedPeer first({[](PeerConn& conn) {
            while (auto req = conn.readFrame()) conn.send(replyTo(req->header, "OK", "", {}));
        }});
        port = first.port();
        firstKey = first.fingerprint();
        connectTo(port);
        // The first send opens the connection and pins the key of the first peer.
        EXPECT_TRUE(link->send({"CA", std::string(kServerScope), day, "", {}}).ok());
        EXPECT_EQ("127.0.0.1 " + std::to_string(port) + " " + firstKey + "\n", readText(dir / kKnownServersFile));
        EXPECT_EQ(0600u, modeOf(dir / kKnownServersFile));
        EXPECT_TRUE(prompter.asked.empty()) << "a loopback server is pinned without a question";
        // Closing the connection makes the next send connect again, after the first peer has given
        // up the port at the end of this scope.
        link->closeConnection();
    }
    // Reads frames until the client closes and never answers, so any frame that arrived would show
    // up in requests().
    ScriptedPeer impostor({[](PeerConn& conn) {
                               while (conn.readFrame()) {
                               }
                           }},
                          makeTestKeyPair(), port);
    // A login sent to the impostor must fail during the identity check, with the connection made
    // but no frame read.
    const ServerReply reply = link->send({"PP", std::string(kServerScope), day, "meier", {48, 50}});
    EXPECT_TRUE(reply.error);
    EXPECT_EQ(1, impostor.connections()) << "the handshake happened";
    EXPECT_TRUE(impostor.requests().empty()) << "not a single frame went out";
    ASSERT_EQ(1u, prompter.messages().size());
    EXPECT_NE(std::string::npos, prompter.messages()[0].find(impostor.fingerprint()));
    EXPECT_NE(std::string::npos, prompter.messages()[0].find(firstKey));
    EXPECT_FALSE(logHas("Orventix-Server ist nicht aktiv")) << "the refusal is no connection failure";
    // The refusal leaves the pinned first key in the file unchanged.
    EXPECT_EQ("127.0.0.1 " + std::to_string(port) + " " + firstKey + "\n", readText(dir / kKnownServersFile));
    EXPECT_FALSE(pump.watchdogFired);
}

// A certificate from a CA the system trusts, naming the address: taken without
// a question and not pinned, so the CA may renew it with another key. The
// test CA joins Qt's default trust store for this case only.
TEST_F(LinkTest, ACertificateTheSystemTrustsIsNotPinned) {
    const TestKeyPair ca = makeTestKeyPair(nullptr, true);
    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = before;
    trusting.addCaCertificate(QSslCertificate(QByteArray::fromStdString(ca.certificatePem)));
    // The test CA is added to the process-wide default configuration, and Restore puts back the
    // previous default on every exit from this test.
    QSslConfiguration::setDefaultConfiguration(trusting);
    struct Restore {
        QSslConfiguration c;
        ~Restore() { QSslConfiguration::setDefaultConfiguration(c); }
    } restore{before};

    const auto answer = [](PeerConn& conn) {
        while (auto req = conn.readFrame()) conn.send(replyTo(req->header, "OK", "", {}));
    };
    std::uint16_t port = 0;
    {
        // The certificate is issued by the test CA, so the system check confirms it.
        ScriptedPeer issued({answer}, makeTestKeyPair(&ca));
        port = issued.port();
        connectTo(port);
        EXPECT_TRUE(link->send({"CA", std::string(kServerScope), day, "", {}}).ok());
        EXPECT_EQ(1u, issued.requests().size());
        link->closeConnection();
    }
    // A new key from the same CA on the same port must be accepted, which would fail if the first
    // key had been pinned.
    ScriptedPeer renewed({answer}, makeTestKeyPair(&ca), port);
    EXPECT_TRUE(link->send({"CA", std::string(kServerScope), day, "", {}}).ok()) << "a new key from the same CA";
    EXPECT_EQ(1u, renewed.requests().size());
    // No file is written when the system vouches for the key.
    EXPECT_FALSE(fs::exists(dir / kKnownServersFile));
    EXPECT_TRUE(prompter.asked.empty());
    EXPECT_TRUE(logHas("Zertifikat vom System bestätigt"));
}

// orventix-cli has nobody to ask: an unknown key is pinned with a notice on
// stderr, a changed one or one other than --fingerabdruck demands is refused
// with an exit status other than 0 and nothing sent.
class CliIdentityTest : public IdentityTest {
protected:
    // Scripts for every connection a run may make (the connect retries).
    static std::vector<ScriptedPeer::Script> answering(int n = 3) {
        // n identical scripts, one for each connection a run may make; each answer echoes the
        // request's name, and a connection with no script left would stay unaccepted.
        return std::vector<ScriptedPeer::Script>(static_cast<std::size_t>(n), [](PeerConn& conn) {
            while (auto req = conn.readFrame()) conn.send(replyTo(req->header, "OK", req->header.name, {}));
        });
    }
    CliRun cli(const ScriptedPeer& peer, std::vector<std::string> more = {}) {
        // --timeout 5 together with any extra options comes before the command "datei RECHTE.BDV",
        // so every option precedes the command.
        std::vector<std::string> args = {"--dir", dir.string(), "--server", "127.0.0.1", "--port",
                                         std::to_string(peer.port()), "--timeout", "5"};
        args.insert(args.end(), more.begin(), more.end());
        args.push_back("datei");
        args.push_back("RECHTE.BDV");
        return runCli(args, dir.string());
    }
};

TEST_F(CliIdentityTest, UnknownKeyPinnedWithNoticeChangedKeyRefused) {
    std::uint16_t port = 0;
    std::string firstKey;
    {
        // One script is enough because this run's first connection succeeds.
        ScriptedPeer first(answering(1));
        port = first.port();
        firstKey = first.fingerprint();
        const CliRun r = cli(first);
        EXPECT_NE(std::string::npos, r.err.find("Neuer Server 127.0.0.1 (Port " + std::to_string(port) + "), Fingerabdruck " +
                                                firstKey))
            << r.err;
        EXPECT_EQ("127.0.0.1 " + std::to_string(port) + " " + firstKey + "\n", readText(knownFile()));
        EXPECT_FALSE(first.requests().empty());
    }
    // The impostor takes the first peer's port and has three scripts, so the refused run's connect
    // attempts are all accepted.
    ScriptedPeer impostor(answering(), makeTestKeyPair(), port);
    const CliRun r = cli(impostor);
    EXPECT_NE(0, r.status);
    EXPECT_TRUE(impostor.requests().empty()) << "nothing sent";
    EXPECT_NE(std::string::npos, r.err.find(firstKey)) << r.err;
    EXPECT_NE(std::string::npos, r.err.find(impostor.fingerprint())) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("Schlüssel vergessen")) << r.err;
}

TEST_F(CliIdentityTest, DemandedFingerprint) {
    // Six scripts are shared by the three runs below.
    ScriptedPeer peer(answering(6));
    // Another key than the one demanded: refused before anything is sent.
    const CliRun wrong = cli(peer, {"--fingerabdruck", otherKey.fingerprint});
    EXPECT_NE(0, wrong.status);
    EXPECT_TRUE(peer.requests().empty());
    EXPECT_NE(std::string::npos, wrong.err.find("Verlangt : " + otherKey.fingerprint)) << wrong.err;
    EXPECT_NE(std::string::npos, wrong.err.find("Vorgelegt : " + peer.fingerprint())) << wrong.err;
    // A refused run pins nothing.
    EXPECT_FALSE(fs::exists(knownFile()));
    // The key demanded: taken (and pinned) without a notice.
    const CliRun right = cli(peer, {"--fingerabdruck=" + peer.fingerprint()});
    EXPECT_FALSE(peer.requests().empty());
    EXPECT_EQ(std::string::npos, right.err.find("Neuer Server")) << right.err;
    EXPECT_EQ(peer.fingerprint(), KnownServers::load(knownFile().string()).fingerprint("127.0.0.1", peer.port()));
    // Not a fingerprint at all.
    const CliRun bad = cli(peer, {"--fingerabdruck", "SHA256:abc"});
    // A malformed fingerprint must exit with exactly 1, while the refusals above only need a
    // non-zero status.
    EXPECT_EQ(1, bad.status);
    EXPECT_NE(std::string::npos, bad.err.find("Ungültiger Fingerabdruck : SHA256:abc")) << bad.err;
}

}  // namespace
}  // namespace orv::testing
