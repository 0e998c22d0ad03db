// One set of cases for every ServerAccess: the test fake and the command link
// to a real orventix-server must answer alike, or tests on the fake prove
// nothing about the program.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "core/dates.h"
#include "core/files.h"
#include "core/log.h"
#include "core/prompter.h"
#include "fake_server.h"
#include "net/dayrecord.h"
#include "model/month_cache.h"
#include "support/temp_dir.h"
#include "net/link.h"
#include "platform/qt_link.h"
#include "support/test_server.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// What a case needs from one side of the contract.
struct Backend {
    virtual ~Backend() = default;
    virtual ServerAccess& access() = 0;
    virtual fs::path programDir() const = 0;
    virtual double day() = 0;          // a day inside the plant's journal
    virtual void login() = 0;          // as a user who may write
    virtual void stall(bool on) = 0;   // the server stops answering
};

// Each password byte gets its 1-based position added and 18 taken off, so 'A' in first place
// becomes 65 + 1 - 18 = 48. The resulting bytes are the payload of the PP login request.
std::vector<std::uint8_t> shifted(std::string_view password) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < password.size(); ++i)
        out.push_back(static_cast<std::uint8_t>(password[i] + static_cast<int>(i) + 1 - 18));
    return out;
}

class FakeBackend : public Backend {
public:
    // Plant @_ANL1 gets a minimal LIMITS.INI so that file requests have something to return. Login
    // starts off false, so writing works only after login() is called.
    FakeBackend() : fake_(root_.root(), dir_.root()) {
        fs::create_directories(root_.root() / "@_ANL1");
        std::ofstream(root_.root() / "@_ANL1" / "LIMITS.INI") << "[Anlage]\r\nName=Test\r\n";
        fake_.login = false;
    }
    ServerAccess& access() override { return fake_; }
    fs::path programDir() const override { return dir_.root(); }
    // The fake answers for a fixed date, while the link side asks the real server for one.
    double day() override { return encodeDate(2012, 7, 3); }
    void login() override { fake_.login = true; }
    // Stalling the fake makes only DR requests fail, so every silence case in this suite sends DR.
    void stall(bool on) override {
        if (on)
            fake_.failing.insert("DR");
        else
            fake_.failing.clear();
    }

private:
    testing::TempDir root_, dir_;
    testing::FakeServer fake_;
};

class LinkBackend : public Backend {
public:
    explicit LinkBackend(testing::TestServer& server) : server_(server) {
        // The link is made in the constructor body, after the transport, pump, prompter and log
        // members exist. It is pointed at the suite's shared server host and port and at this
        // backend's own program directory.
        link_ = std::make_unique<ServerLink>(transport_, pump_, prompter_, log_);
        link_->session().setServer(server.host());
        link_->session().setPort(server.port());
        link_->settings().programDir = dir_.path();
        link_->settings().fastStop = true;
    }
    // Resumes the server process if it was stopped, so an assertion that leaves a case early
    // during a stall cannot leave the suite-wide server frozen for later cases.
    ~LinkBackend() override { stall(false); }
    ServerAccess& access() override { return *link_; }
    fs::path programDir() const override { return dir_.root(); }
    double day() override {
        // Asks the server for the plant's data range and takes the day two before its last date,
        // so that day + 1 still lies inside the range. If the reply does not decode, it records a
        // failure and returns 0.
        const ServerReply r = link_->send({"DI", "@_ANL1", link_->journalDate(), "", {}});
        const auto range = decodeDataRange(r.payload);
        EXPECT_TRUE(range.has_value());
        return range ? range->lastDate - 2 : 0;
    }
    void login() override {
        const auto& o = server_.options();
        // Login goes to @_ANL0 with the admin name from the server options and the shifted
        // password.
        const ServerReply r = link_->send({"PP", "@_ANL0", link_->journalDate(), o.adminName, shifted(o.adminPassword)});
        ASSERT_TRUE(r.ok());
    }
    void stall(bool on) override {
        // Setting the same state twice does nothing, so the destructor's stall(false) sends no
        // SIGCONT to a server that is running.
        if (stalled_ == on) return;
        stalled_ = on;
        // A timeOut of 1 keeps the silent case short. SIGSTOP pauses the process instead of ending
        // it, so SIGCONT brings it back with its state intact.
        link_->settings().timeOut = 1;
        ::kill(server_.pid(), on ? SIGSTOP : SIGCONT);
    }

private:
    testing::TestServer& server_;
    testing::TempDir dir_;
    platform::QtTlsTransport transport_;
    platform::QtEventPump pump_;
    ScriptedPrompter prompter_;
    MessageLog log_;
    std::unique_ptr<ServerLink> link_;
    bool stalled_ = false;
};

class ServerAccessContract : public ::testing::TestWithParam<const char*> {
protected:
    // One demo-mode server process serves the whole suite. ensureCoreApplication runs before the
    // server or any link is created.
    static void SetUpTestSuite() {
        platform::ensureCoreApplication();
        testing::TestServerOptions o;
        o.demo = true;
        server_ = new testing::TestServer(o);
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    // The parameter picks the side, so the same case bodies run against both the fake and the
    // server.
    void SetUp() override {
        if (std::string(GetParam()) == "fake")
            backend_ = std::make_unique<FakeBackend>();
        else
            backend_ = std::make_unique<LinkBackend>(*server_);
    }
    ServerReply send(const std::string& command, const std::string& plant, double date, std::string name = {},
                     std::vector<std::uint8_t> payload = {}) {
        return backend_->access().send({command, plant, date, std::move(name), std::move(payload)});
    }
    // Reads the file a reply should have left in the program directory, to compare it with the
    // reply's payload.
    std::string local(const std::string& name) const {
        return readWholeFile((backend_->programDir() / name).string()).bytes;
    }

    static testing::TestServer* server_;
    std::unique_ptr<Backend> backend_;
};

testing::TestServer* ServerAccessContract::server_ = nullptr;

TEST_P(ServerAccessContract, WrittenDayReadsBack) {
    const double day = backend_->day();
    const CivilDate d = decodeDate(day);
    backend_->login();
    DayRecord rec;
    rec.setDate(d);
    rec[1] = 12.5;
    rec[60] = 4321.5;
    // The record is written as encoded bytes and must come back byte for byte from the following
    // DR.
    const ServerReply written = send("DW", "@_ANL1", day, {}, rec.encode());
    ASSERT_TRUE(written.ok());
    EXPECT_EQ("OK", written.status);

    const ServerReply read = send("DR", "@_ANL1", day);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(rec.encode(), read.payload);

    // The day after, never written: an empty record of that date.
    const ServerReply next = send("HR", "@_ANL1", day + 1);
    ASSERT_TRUE(next.ok());
    ASSERT_EQ(kDayRecordSize, next.payload.size());
    const DayRecord empty = DayRecord::decode(next.payload);
    EXPECT_TRUE(isMissing(empty[60]));
    // dateValue equals the day asked for, even though no record was ever written for it.
    EXPECT_EQ(day + 1, empty.dateValue());

    // The month file holds the day at its place and lands under the name asked for.
    const ServerReply month = send("RX", "@_ANL1", day, "MONAT.zzz");
    ASSERT_TRUE(month.ok());
    const std::string file = local("MONAT.zzz");
    ASSERT_EQ(std::string(month.payload.begin(), month.payload.end()), file);
    // The month file must hold whole records and be long enough to contain the day. Day d sits d -
    // 1 records in, so day 3 starts at 2 * kDayRecordSize.
    ASSERT_EQ(0u, file.size() % kDayRecordSize);
    ASSERT_GE(file.size(), static_cast<std::size_t>(d.day) * kDayRecordSize);
    const auto* at = reinterpret_cast<const std::uint8_t*>(file.data()) + (d.day - 1) * kDayRecordSize;
    EXPECT_EQ(4321.5, DayRecord::decode({at, kDayRecordSize})[60]);
}

TEST_P(ServerAccessContract, FilesBothWays) {
    const double day = backend_->day();
    backend_->login();
    const ServerReply limits = send("CA", "@_ANL1", day);
    ASSERT_TRUE(limits.ok());
    EXPECT_FALSE(limits.payload.empty());
    EXPECT_EQ(std::string(limits.payload.begin(), limits.payload.end()), local("LIMITS@_ANL1.INI"));

    const std::string text = "Zeile 1\r\nZeile 2\r\n";
    const ServerReply up = send("WX", "@_ANL1", day, "EigUebOnline2024.TXT", {text.begin(), text.end()});
    ASSERT_TRUE(up.ok());
    EXPECT_EQ("OK", up.status);
    // CX must return exactly what WX stored and also leave a local copy under the same name.
    const ServerReply down = send("CX", "@_ANL1", day, "EigUebOnline2024.TXT");
    ASSERT_TRUE(down.ok());
    EXPECT_EQ(text, std::string(down.payload.begin(), down.payload.end()));
    EXPECT_EQ(text, local("EigUebOnline2024.TXT"));
}

TEST_P(ServerAccessContract, RefusalAndSilence) {
    const double day = backend_->day();
    // An unknown plant is a refusal: error is set, status is NO and the payload is empty. A
    // stalled server differs by giving an empty status.
    const ServerReply unknown = send("DR", "@_ANL9", day);
    EXPECT_TRUE(unknown.error);
    EXPECT_EQ("NO", unknown.status);
    EXPECT_TRUE(unknown.payload.empty());

    backend_->stall(true);
    const ServerReply silent = send("DR", "@_ANL1", day);
    // The server is resumed straight after the send, so the following cases find it answering.
    backend_->stall(false);
    EXPECT_TRUE(silent.error);
    EXPECT_EQ("", silent.status);
    EXPECT_TRUE(silent.payload.empty());
}

// Independent requests at once: one reply per request, in order, each as send
// gives it (the link sends them all before reading a reply). A refused request
// leaves the others answered; a handler that stops, or stopAtFailure, leaves
// nothing behind it handled, and no stale reply answers the next batch; a
// silent server fails the whole batch, and the next request works again.
TEST_P(ServerAccessContract, BatchRepliesInOrder) {
    const double day = backend_->day();
    auto request = [](const char* command, const char* plant, double date, std::string name = {}) {
        return ServerRequest{command, plant, date, std::move(name), {}};
    };
    const std::vector<ServerRequest> batch = {
        request("DR", "@_ANL1", day),      request("RX", "@_ANL1", day, "MONAT.zzz"),
        request("DR", "@_ANL9", day),      request("HR", "@_ANL1", day - 1),
        request("RX", "@_ANL1", day - 40, "VORMONAT.zzz"),
    };
    // Each request alone, for comparison.
    std::vector<ServerReply> single;
    // Replies from single sends are the reference that every batch reply is compared with, field
    // by field.
    for (const ServerRequest& r : batch) single.push_back(backend_->access().send(r));

    const std::vector<ServerReply> replies = backend_->access().sendAll(batch);
    ASSERT_EQ(batch.size(), replies.size());
    for (std::size_t i = 0; i < batch.size(); ++i) {
        SCOPED_TRACE(batch[i].command + " " + batch[i].plant);
        EXPECT_EQ(single[i].error, replies[i].error);
        EXPECT_EQ(single[i].status, replies[i].status);
        EXPECT_EQ(single[i].payload, replies[i].payload);
    }
    EXPECT_EQ(day, DayRecord::decode(replies[0].payload).dateValue());
    EXPECT_EQ("NO", replies[2].status);
    EXPECT_EQ(day - 1, DayRecord::decode(replies[3].payload).dateValue());
    // The fake has no month files; the demo server has this one.
    if (std::string(GetParam()) == "server") {
        EXPECT_FALSE(replies[4].payload.empty());
    }
    EXPECT_EQ(std::string(replies[4].payload.begin(), replies[4].payload.end()), local("VORMONAT.zzz"));

    // The handler takes each reply in order as it comes; false ends the batch there.
    std::vector<std::size_t> seen;
    const std::vector<ServerReply> taken =
        backend_->access().sendAll(batch, false, [&](std::size_t i, ServerReply& reply) {
            seen.push_back(i);
            EXPECT_EQ(single[i].payload, reply.payload);
            return i < 1;
        });
    EXPECT_EQ((std::vector<std::size_t>{0, 1}), seen);
    for (std::size_t i = 2; i < batch.size(); ++i) {
        EXPECT_TRUE(taken[i].error);
        EXPECT_EQ("", taken[i].status);
    }

    // Stopped at the refusal: the requests behind it carry only the error.
    fs::remove(backend_->programDir() / "VORMONAT.zzz");
    // With stopAtFailure true, request 2 is the refusal, so only requests 0 to 2 are answered.
    const std::vector<ServerReply> stopped = backend_->access().sendAll(batch, true);
    EXPECT_TRUE(stopped[1].ok());
    EXPECT_EQ("NO", stopped[2].status);
    for (std::size_t i = 3; i < batch.size(); ++i) {
        EXPECT_TRUE(stopped[i].error);
        EXPECT_EQ("", stopped[i].status);
        EXPECT_TRUE(stopped[i].payload.empty());
    }
    EXPECT_FALSE(fs::exists(backend_->programDir() / "VORMONAT.zzz"));

    backend_->stall(true);
    const std::vector<ServerReply> silent =
        backend_->access().sendAll(std::vector<ServerRequest>{batch[0], request("DR", "@_ANL1", day - 1)});
    backend_->stall(false);
    for (const ServerReply& r : silent) {
        EXPECT_TRUE(r.error);
        EXPECT_EQ("", r.status);
    }
    const ServerReply again = send("DR", "@_ANL1", day);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(single[0].payload, again.payload);
}

// Sent ahead or not, a request gets the same reply; asking for something else
// first never hands it a reply sent for another request.
TEST_P(ServerAccessContract, SentAheadRequestsAnswerAsIfSentNow) {
    const double day = backend_->day();
    std::vector<ServerRequest> months;
    for (int back = 0; back < 3; ++back)
        months.push_back({"RX", "@_ANL1", day - 31.0 * back, "M" + std::to_string(back) + ".zzz", {}});
    months.push_back({"RM", "@_ANL1", day, {}, {}});
    std::vector<ServerReply> single;
    for (const ServerRequest& r : months) single.push_back(backend_->access().send(r));

    // sendAll must claim the replies sent ahead as if the requests were sent now. After the second
    // sendAhead, an unrelated DR and a lone send of months[1] must each still get their own reply.
    backend_->access().sendAhead(months);
    const std::vector<ServerReply> claimed = backend_->access().sendAll(months);
    backend_->access().sendAhead(months);
    const ServerReply other = send("DR", "@_ANL1", day);
    const ServerReply later = backend_->access().send(months[1]);
    for (std::size_t i = 0; i < months.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(single[i].error, claimed[i].error);
        EXPECT_EQ(single[i].name, claimed[i].name);
        EXPECT_EQ(single[i].payload, claimed[i].payload);
    }
    ASSERT_TRUE(other.ok());
    EXPECT_EQ(day, DayRecord::decode(other.payload).dateValue());
    EXPECT_EQ(single[1].payload, later.payload);
}

// The parameter strings become the test name suffixes, fake and server.
INSTANTIATE_TEST_SUITE_P(Both, ServerAccessContract, ::testing::Values("fake", "server"),
                         [](const auto& tp) { return std::string(tp.param); });

}  // namespace
}  // namespace orv
