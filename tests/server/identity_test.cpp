// The server's identity and the encrypted channel: the key pair in the data
// directory, the fingerprint the operators compare, a CA's certificate instead,
// and what a client without TLS gets. Driven through the real program.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/files.h"
#include "net/fingerprint.h"
#include "server/certificate.h"
#include "server/server_fixture.h"
#include "support/temp_dir.h"
#include "support/test_server.h"
#include "support/wire_client.h"

namespace orv::testing {
namespace {

namespace fs = std::filesystem;

std::string serverLog(const TestServer& s) {
    std::ifstream f(fs::path(s.dataDir()).parent_path() / "server.log", std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The first line `zertifikat` prints: the fingerprint alone.
std::string printedFingerprint(const TestServer& s, const std::vector<std::string>& args = {}) {
    std::string out;
    EXPECT_EQ(s.admin("zertifikat", args, &out), 0) << out;
    return out.substr(0, out.find('\n'));
}

unsigned modeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777u) : 0u;
}

TEST(ServerIdentity, InitMakesThePairAndZertifikatShowsTheKeyClientsSee) {
    TestServer server;
    const std::string key = server.dataDir() + "/schluessel.pem";
    EXPECT_EQ(modeOf(key), 0600u);
    const std::string printed = printedFingerprint(server);
    EXPECT_TRUE(isFingerprint(printed)) << printed;
    const WireClient c(server.host(), server.port());
    EXPECT_EQ(c.fingerprint(), printed);
    EXPECT_NE(serverLog(server).find("Fingerabdruck des Server-Schlüssels: " + printed), std::string::npos);
}

// A data directory from before has no pair: serve makes one (and logs it); a
// lost certificate is made again for the same key; a lost key is not replaced
// behind the operators' back; `--neu` is the deliberate change.
TEST(ServerIdentity, ServeCompletesTheDirectoryAndNeuChangesTheKey) {
    TestServer server({.start = false});
    fs::remove(server.dataDir() + "/zertifikat.pem");
    fs::remove(server.dataDir() + "/schluessel.pem");
    server.start();
    EXPECT_NE(serverLog(server).find("Neues Schlüsselpaar angelegt"), std::string::npos) << serverLog(server);
    EXPECT_EQ(modeOf(server.dataDir() + "/schluessel.pem"), 0600u);
    const std::string first = WireClient(server.host(), server.port()).fingerprint();
    EXPECT_EQ(printedFingerprint(server), first);

    server.stop();
    fs::remove(server.dataDir() + "/zertifikat.pem");
    server.start();
    EXPECT_EQ(WireClient(server.host(), server.port()).fingerprint(), first);

    server.stop();
    std::string out;
    ASSERT_EQ(server.admin("zertifikat", {"--neu"}, &out), 0) << out;
    EXPECT_NE(out.find("BEKANNTE_SERVER.TXT"), std::string::npos) << out;
    const std::string renewed = out.substr(0, out.find('\n'));
    EXPECT_NE(renewed, first);
    EXPECT_EQ(modeOf(server.dataDir() + "/schluessel.pem"), 0600u);
    server.start();
    EXPECT_EQ(WireClient(server.host(), server.port()).fingerprint(), renewed);

    server.stop();
    fs::remove(server.dataDir() + "/schluessel.pem");
    EXPECT_THROW(server.start(), std::runtime_error);
    EXPECT_NE(serverLog(server).find("fehlt der Schlüssel"), std::string::npos) << serverLog(server);
    EXPECT_FALSE(fs::exists(server.dataDir() + "/schluessel.pem"));
}

TEST(ServerIdentity, CertificateOfTheMunicipalitysCaIsPresented) {
    TempDir files;
    const server::KeyPairPem own = server::makeSelfSignedPair();
    const server::KeyPairPem other = server::makeSelfSignedPair();
    files.write("ca-zertifikat.pem", own.certificate);
    files.write("ca-schluessel.pem", own.key);
    files.write("fremd-schluessel.pem", other.key);
    {
        TestServer server({.serveArgs = {"--zertifikat", files.file("ca-zertifikat.pem"), "--schluessel",
                                         files.file("ca-schluessel.pem")}});
        const std::string wire = WireClient(server.host(), server.port()).fingerprint();
        EXPECT_EQ(wire, certificateFingerprintPem(own.certificate).value_or("?"));
        EXPECT_NE(wire, printedFingerprint(server));
    }
    // A key that does not belong to the certificate: the server does not start.
    TestServer mismatched({.start = false,
                           .serveArgs = {"--zertifikat", files.file("ca-zertifikat.pem"), "--schluessel",
                                         files.file("fremd-schluessel.pem")}});
    EXPECT_THROW(mismatched.start(), std::runtime_error);
    EXPECT_NE(serverLog(mismatched).find("gehören nicht zusammen"), std::string::npos) << serverLog(mismatched);
}

// A client that speaks frames in the clear: no handshake, so no frame comes
// back (not even a refusal with the request's echo) and the connection ends.
TEST(ServerIdentity, PlainTextClientGetsNoFrameAndIsClosed) {
    TestServer server;
    PlainSocket plain("127.0.0.1", server.port());
    ASSERT_TRUE(plain.send(encodeFrame(requestHeader("CA", "@_ANL0", todayText(), {}, {}), {})));
    EXPECT_TRUE(plain.closedWithin(60000));
    const std::string got(plain.received.begin(), plain.received.end());
    EXPECT_EQ(got.find("$US$"), std::string::npos);
    EXPECT_LT(got.size(), kFrameHeaderSize);
    // Everybody else is served as before.
    EXPECT_EQ(WireClient(server.host(), server.port()).request("CA", "@_ANL0", todayText()).header.status, "OK");
}

// One rule for every account, the first administrator's included.
TEST(ServerIdentity, InitRefusesAnAdministratorPasswordShorterThanEight) {
    TempDir dir;
    for (const char* pw : {"KURZ1", "GEHEIM7"}) {
        SCOPED_TRACE(pw);
        dir.write("kennwort", std::string(pw) + "\n");
        std::string out;
        EXPECT_NE(runServerBinary({"init", dir.file("daten"), "--passwort-datei", dir.file("kennwort")}, &out), 0);
        EXPECT_NE(out.find("mindestens 8 Zeichen"), std::string::npos) << out;
        EXPECT_FALSE(fs::exists(dir.file("daten")));
    }
}

}  // namespace
}  // namespace orv::testing
