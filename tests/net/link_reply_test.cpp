// The link against a scripted server: reply checks, time-outs, closed
// connections, late replies and pushed frames.
#include <atomic>
#include <cmath>

#include "core/files.h"
#include "link_fixture.h"

namespace orv::testing {
namespace {

// One row of the ReplyCheck table. `reply` builds the server's frame from the request header the
// peer read. `errorLine` is text the log must contain when the reply is rejected.
// `dropsConnection` is whether the link must be disconnected afterwards. Two cut offsets, as in
// {50, 700}, give three pieces.
struct ReplyCase {
    const char* what;
    const char* command;
    std::function<std::vector<std::uint8_t>(const FrameHeader&)> reply;
    std::vector<std::size_t> cuts;  // pieces, each released after the previous one was read
    const char* errorLine;          // nullptr: accepted
    bool dropsConnection;
};

// A well-formed OK reply named "5" carrying a 3.7.2012 day record whose value, read back at index
// 61 after decoding, is 4321.5. `offset` is passed on to replyTo; the table's checksum cases set
// it, and 0.00005 must pass while 0.001 must fail.
std::vector<std::uint8_t> goodDay(const FrameHeader& req, double offset = 0) {
    return replyTo(req, "OK", "5", dayRecord(2012, 7, 3, 4321.5), offset);
}

// Each case ends either accepted or with one logged error line. Only a broken header or length
// (EndMark, oversize length) costs the connection; payload faults and refusals keep it.
std::vector<ReplyCase> replyCases() {
    return {
        {"split in three reads", "DR", [](auto& r) { return goodDay(r); }, {50, 700}, nullptr, false},
        {"checksum off by 0.00005", "DR", [](auto& r) { return goodDay(r, 0.00005); }, {}, nullptr, false},
        {"checksum off by 0.001", "DR", [](auto& r) { return goodDay(r, 0.001); }, {}, "Echtdaten : Checksumme falsch !",
         false},
        {"header only, length 00000000", "DW", [](auto& r) { return replyTo(r, "OK", "", {}); }, {}, nullptr, false},
        {"wrong EndMark", "DR",
         [](auto& r) {
             // A frame that is otherwise good, with a single byte at offset 90 overwritten, which
             // the case names the EndMark.
             auto f = goodDay(r);
             f[90] = 'X';
             return f;
         },
         {}, "fehlerhafte Headerbytes empfangen", true},
        {"length beyond the receive buffer", "DR",
         [](auto& r) {
             auto f = goodDay(r);
             // Rewrites only the length field through decode/encode, so the rest of the header
             // stays consistent. The logged error must quote the bad length as sent.
             FrameHeader h = decodeHeader(f.data());
             h.length = "00164001";
             encodeHeader(h, f.data());
             return f;
         },
         {}, "ungültige Länge 00164001", true},
        {"record too short", "DR",
         [](auto& r) {
             // The frame itself is sound, but the record is cut to 2016 bytes, so only the
             // record-size check fails and the connection survives.
             auto rec = dayRecord(2012, 7, 3, 1);
             rec.resize(2016);
             return replyTo(r, "OK", "5", rec);
         },
         {}, "Fehler in der Datensatzgröße !", false},
        {"record without a valid date", "DR", [](auto& r) { return replyTo(r, "OK", "5", dayRecord(2012, 2, 30, 1)); },
         {}, "Fehler im Datensatz !", false},
        {"refused by the server", "DW", [](auto& r) { return replyTo(r, "NO", "Tag ist gesperrt.", {}); }, {},
         "Tag ist gesperrt.", false},
        {"refused with a text payload", "DW",
         [](auto& r) {
             // A refusal that carries a two-byte payload. The logged line must name the command
             // (DW) and the server's text; the payload bytes themselves must not be handed out.
             const std::uint8_t text[] = {'x', 'y'};
             return replyTo(r, "NO", "Abgelehnt", text);
         },
         {}, "Befehl DW --> Abgelehnt", false},
    };
}

// Runs the LinkTest fixture once per ReplyCase.
class ReplyCheck : public LinkTest, public ::testing::WithParamInterface<ReplyCase> {};

// Every outcome is known when the reply is in: the wait ends at once, never by a time-out.
TEST_P(ReplyCheck, EndsTheWaitAtOnceWithTheRightOutcome) {
    const ReplyCase& c = GetParam();
    // Reads one request, sends the reply in pieces and then reads again, which keeps the
    // connection open until the client drops it; that is how dropsConnection can be observed.
    ScriptedPeer peer({[&](PeerConn& conn) {
        auto req = conn.readFrame();
        if (!req) return;
        conn.sendInPieces(c.reply(req->header), c.cuts);
        conn.readFrame();
    }});
    connectTo(peer.port());
    // `released` is the number of reads already answered with an opened gate. Each time the client
    // has read one more chunk, the gate is opened once, so the peer sends the next piece only
    // after the previous one was consumed.
    std::size_t released = 0;
    pump.hook = [&] {
        if (transport.reads > released) {
            released = transport.reads;
            peer.openGate();
        }
    };
    // Only a write carries a record; a DR request goes out with an empty payload.
    const bool write = std::string(c.command) == "DW";
    const std::vector<std::uint8_t> record = write ? dayRecord(2012, 7, 3, 1) : std::vector<std::uint8_t>{};
    const ServerReply reply = link->send({c.command, "@_ANL1", day, {}, record});

    EXPECT_FALSE(pump.watchdogFired);
    EXPECT_FALSE(link->waiting());
    // Nothing in this test fires the network timer, so a count of zero shows the outcome came from
    // the reply itself.
    EXPECT_EQ(0, link->tickCount());
    if (c.errorLine) {
        EXPECT_TRUE(reply.error);
        // On failure, the last log line is printed to show what was logged instead.
        EXPECT_TRUE(logHas(c.errorLine)) << log.lines().back();
        EXPECT_TRUE(reply.payload.empty()) << "a faulty reply's bytes are not handed out";
    } else {
        EXPECT_FALSE(reply.error) << log.lines().back();
        if (std::string(c.command) == "DR") {
            // Checks that the record made it through whole: index 61 holds the value goodDay put
            // in.
            EXPECT_EQ(4321.5, DayRecord::decode(reply.payload)[61]);
        }
    }
    // A link that dropped the connection must report itself disconnected; every other case must
    // still be connected.
    EXPECT_EQ(!c.dropsConnection, link->connected());
}

INSTANTIATE_TEST_SUITE_P(Replies, ReplyCheck, ::testing::ValuesIn(replyCases()),
                         [](const auto& tp) {
                             // Test names may hold only letters, digits and underscores, so every
                             // other character becomes '_'; for example, "checksum off by 0.001"
                             // becomes "checksum_off_by_0_001".
                             std::string n;
                             for (char ch : std::string(tp.param.what)) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return n;
                         });

TEST_F(LinkTest, SilentServerIsGivenUpAfterTimeOutPlusOneTicksAndTheFlagStays) {
    // connectTo sets timeOut to 20, so the override below is what each pass tests.
    for (int timeOut : {10, 20}) {
        SCOPED_TRACE(timeOut);
        // The peer reads the request and then blocks at a gate that is never opened, so no reply
        // ever comes.
        ScriptedPeer peer({[&](PeerConn& conn) {
            conn.readFrame();
            conn.waitGate();
        }});
        connectTo(peer.port());
        link->settings().timeOut = timeOut;
        int ticks = 0;
        // Each turn of the wait fires the network timer until the link stops waiting. With timeOut
        // 10, the link must give up after exactly 11 ticks.
        pump.hook = [&] { ticks += tickUntilDone(); };
        const ServerReply reply = link->send({"DR", "@_ANL1", day, {}, {}});
        EXPECT_EQ(timeOut + 1, ticks);
        EXPECT_TRUE(reply.error);
        // No reply arrived, so there is no status to report.
        EXPECT_EQ("", reply.status);
        EXPECT_TRUE(logHas("Server antwortet nicht. Bitte überprüfen !"));
        // One more fire after the wait: the timer must have been stopped. A stopped ManualTimer
        // ignores fire(), so it stays inactive.
        pump.netTimer().fire();
        EXPECT_FALSE(pump.netTimer().active());
        // Its reply may still come: the connection went with the request.
        EXPECT_FALSE(link->connected());
        // Clears the link, transport, timers, log and prompter so the next time-out value starts
        // from scratch.
        restart();
    }
}

TEST_F(LinkTest, ClosedConnectionFailsTheRequestAndLeavesNoHalfFrame) {
    // bytesBeforeClose is how much of the reply the first connection sends before it is closed:
    // nothing, or 1000 bytes of a longer frame.
    struct Case {
        const char* what;
        std::size_t bytesBeforeClose;
    };
    for (Case c : {Case{"closed without a reply", 0}, Case{"closed in the middle of a frame", 1000}}) {
        SCOPED_TRACE(c.what);
        // First connection: part of a reply, then close. Second connection: a complete good reply.
        // The DR must be answered by the second.
        ScriptedPeer peer({[&](PeerConn& conn) {
                               auto req = conn.readFrame();
                               if (!req) return;
                               auto f = replyTo(req->header, "OK", "5", dayRecord(2012, 7, 3, 1));
                               // first(0) sends nothing at all; first(1000) leaves the client
                               // holding an incomplete frame when the peer closes.
                               conn.send(std::span(f).first(c.bytesBeforeClose));
                               conn.close();
                           },
                           [&](PeerConn& conn) {
                               auto req = conn.readFrame();
                               if (!req) return;
                               auto f = goodDay(req->header);
                               conn.send(f);
                               conn.readFrame();
                           }});
        connectTo(peer.port());
        EXPECT_TRUE(link->send({"DW", "@_ANL1", day, {}, dayRecord(2012, 7, 3, 1)}).error)
            << "a write whose connection dropped must not pass for done";
        EXPECT_FALSE(pump.watchdogFired);

        // Goes out on a new connection. If bytes left over from the cut frame were kept, they
        // would prefix this reply and spoil it.
        const ServerReply reply = link->send({"DR", "@_ANL1", day, {}, {}});
        EXPECT_FALSE(reply.error) << ::testing::PrintToString(log.lines());
        EXPECT_EQ(4321.5, DayRecord::decode(reply.payload)[61]);
        EXPECT_EQ(2, peer.connections());
        restart();
    }
}

// A request that timed out takes its connection along: its late reply can
// never answer the same request asked again.
TEST_F(LinkTest, LateReplyNeverAnswersTheRequestAskedAgain) {
    // The first connection answers only after the gate opens, long after the time-out, with value
    // 111 and name "5". The second answers at once with 222 and "6".
    ScriptedPeer peer({[&](PeerConn& conn) {
                           auto first = conn.readFrame();
                           conn.waitGate();
                           if (first) conn.send(replyTo(first->header, "OK", "5", dayRecord(2012, 7, 3, 111)));
                       },
                       [&](PeerConn& conn) {
                           auto again = conn.readFrame();
                           if (again) conn.send(replyTo(again->header, "OK", "6", dayRecord(2012, 7, 3, 222)));
                           conn.readFrame();
                       }});
    connectTo(peer.port());
    // Ticks the network timer until the first request times out.
    pump.hook = [&] { tickUntilDone(); };
    ASSERT_TRUE(link->send({"DR", "@_ANL1", day, {}, {}}).error);
    // The hook is cleared before the gate opens, so the late reply cannot cause another time-out.
    // It is sent on the connection the link gave up.
    pump.hook = nullptr;
    peer.openGate();

    // Must come from the second connection: value 222 and name "6", never the late 111.
    const ServerReply again = link->send({"DR", "@_ANL1", day, {}, {}});
    ASSERT_FALSE(again.error) << ::testing::PrintToString(log.lines());
    EXPECT_EQ(222.0, DayRecord::decode(again.payload)[61]);
    EXPECT_EQ("6", again.name);
    EXPECT_EQ(2, peer.connections());
}

// "localhost" may name ::1 first, where the peer does not listen: the next address serves.
TEST_F(LinkTest, HostNameIsLookedUpAndEveryAddressTried) {
    ScriptedPeer peer({[&](PeerConn& conn) {
        auto req = conn.readFrame();
        if (!req) return;
        conn.send(goodDay(req->header));
        conn.readFrame();
    }});
    connectTo(peer.port());
    link->session().setServer("localhost");
    const ServerReply reply = link->send({"DR", "@_ANL1", day, {}, {}});
    EXPECT_FALSE(reply.error) << ::testing::PrintToString(log.lines());
    EXPECT_EQ(4321.5, DayRecord::decode(reply.payload)[61]);
}

TEST_F(LinkTest, PushedFramesNeverEndAWaitAndTheirActionsWaitForIt) {
    // Builds an unrequested frame: command XX, plant @_ANL0, status OK. `name` picks the push kind
    // and `text` becomes its payload.
    auto push = [](const char* name, const char* text) {
        FrameHeader h;
        h.command = "XX";
        h.plant = "@_ANL0";
        h.date = "03.07.2012";
        h.status = "OK";
        h.name = name;
        std::string_view t(text);
        return encodeFrame(h, std::span(reinterpret_cast<const std::uint8_t*>(t.data()), t.size()));
    };
    ScriptedPeer peer({[&](PeerConn& conn) {
        auto req = conn.readFrame();
        if (!req) return;
        // All four pushes arrive before the reply, which waits for the gate, so the link reads
        // them while its request is still outstanding.
        conn.send(push("MELDUNG", "Wartung um 18 Uhr"));
        conn.send(push("USER", ""));
        conn.send(push("DATE", ""));
        conn.send(push("AKTU", ""));
        conn.waitGate();
        conn.send(goodDay(req->header));
        conn.readFrame();
    }});
    connectTo(peer.port());
    int rightsFetched = 0;
    // Counts how often the link fetches rights; returning 0 lets it go on.
    link->callbacks().Rechte_senden = [&] {
        ++rightsFetched;
        return 0;
    };
    // The events each party listens to, in the order they were told.
    std::vector<std::string> told;
    ConnectionGroup listening;
    Session& s = link->session();
    listening += s.dataRangeOutdated.connect([&] { told.push_back("range"); });
    listening += s.shownDayChanged.connect([&](bool fresh) { told.push_back(fresh ? "new data" : "day"); });
    bool journalShown = false;  // new data is read again only when the journal may re-read its day
    link->callbacks().canReloadShownDay = [&] { return journalShown; };
    bool released = false;
    // Fires once: after something was read, once the MELDUNG text is stored and before any rights
    // fetch. It fires the message timer mid-wait, then lets the real reply through.
    pump.hook = [&] {
        if (!released && transport.reads > 0 && link->serverMessage().empty() == false && rightsFetched == 0) {
            EXPECT_TRUE(link->waiting());
            pump.messageTimer().fire();  // deferred: a request is outstanding
            released = true;
            peer.openGate();
        }
    };
    const ServerReply reply = link->send({"DR", "@_ANL1", day, {}, {}});
    // The fire during the wait must not have run any action: no prompt, no rights fetch, no
    // events.
    EXPECT_TRUE(released);
    EXPECT_FALSE(reply.error);
    EXPECT_EQ(4321.5, DayRecord::decode(reply.payload)[61]);
    EXPECT_TRUE(prompter.asked.empty());
    EXPECT_EQ(0, rightsFetched);
    EXPECT_TRUE(told.empty()) << ::testing::PrintToString(told);

    // The first fire after the wait runs the stored actions: the message is shown, rights are
    // fetched once and the range is reported outdated. No day event comes yet, because
    // canReloadShownDay returns false.
    pump.messageTimer().fire();
    EXPECT_EQ(std::vector<std::string>{"Nachricht vom Server : Wartung um 18 Uhr"}, prompter.messages());
    EXPECT_EQ(1, rightsFetched);
    EXPECT_EQ(told, (std::vector<std::string>{"range"}));

    // Once the journal may re-read its day, the next fire reports new data.
    journalShown = true;
    pump.messageTimer().fire();
    EXPECT_EQ(told.back(), "new data");
    EXPECT_EQ(told.size(), 2u);
    pump.messageTimer().fire();  // told once
    EXPECT_EQ(told.size(), 2u);
}

// A batch goes out whole before the first reply is read (the peer reads all
// three requests first); the replies are matched in order, a stray reply is
// dropped and a push between them only marks its action for later.
TEST_F(LinkTest, BatchIsSentWholeAndTakesPushesBetweenReplies) {
    const std::vector<std::uint8_t> month = dayRecord(2012, 6, 1, 8);
    // The peer reads all three requests before it answers any. The replies then come as: good DR,
    // a stray DR for 01.01.2012, a DATE push, then the HR and RX replies.
    ScriptedPeer peer({[&](PeerConn& conn) {
        std::vector<Frame> reqs;
        for (int i = 0; i < 3; ++i)
            if (auto f = conn.readFrame()) reqs.push_back(std::move(*f));
        if (reqs.size() != 3) return;
        conn.send(goodDay(reqs[0].header));
        FrameHeader stray = reqs[0].header;
        stray.date = "01.01.2012";
        conn.send(replyTo(stray, "OK", "5", dayRecord(2012, 1, 1, 1)));
        FrameHeader push = reqs[0].header;
        push.command = "XX";
        push.plant = "@_ANL0";
        push.name = "DATE";
        conn.send(replyTo(push, "OK", "DATE", {}));
        conn.send(replyTo(reqs[1].header, "OK", "", dayRecord(2012, 7, 2, 7)));
        conn.send(replyTo(reqs[2].header, "OK", "", month));
        conn.readFrame();
    }});
    connectTo(peer.port());
    std::vector<std::string> told;
    ConnectionGroup listening;
    listening += link->session().dataRangeOutdated.connect([&] { told.push_back("range"); });

    // The RX request names a file, MONAT.zzz; its reply must end up in programDir under that name.
    const std::vector<ServerRequest> batch = {{"DR", "@_ANL1", day, "", {}},
                                              {"HR", "@_ANL1", day - 1, "", {}},
                                              {"RX", "@_ANL1", encodeDate(2012, 6, 1), "MONAT.zzz", {}}};
    const std::vector<ServerReply> replies = link->sendAll(batch);
    ASSERT_EQ(3u, replies.size());
    for (const ServerReply& r : replies) EXPECT_TRUE(r.ok()) << ::testing::PrintToString(log.lines());
    EXPECT_EQ(4321.5, DayRecord::decode(replies[0].payload)[61]);
    EXPECT_EQ(7.0, DayRecord::decode(replies[1].payload)[61]);
    EXPECT_EQ(month, replies[2].payload);
    EXPECT_EQ(std::string(month.begin(), month.end()), readWholeFile((dir / "MONAT.zzz").string()).bytes);
    // The stray reply is only logged; it must neither fail the batch nor take a slot.
    EXPECT_TRUE(logHas("DR @_ANL1 01.01.2012 5 passt zu keiner Anfrage"));
    EXPECT_EQ(3u, peer.requests().size());
    EXPECT_FALSE(pump.watchdogFired);

    EXPECT_TRUE(told.empty());  // the push's action waits for the end of the wait
    pump.messageTimer().fire();
    EXPECT_EQ(std::vector<std::string>{"range"}, told);
}

// Requests sent ahead: their replies come in while nobody asks (nothing is
// stored yet), each is handled when the same request is asked for, and a batch
// that goes on behind them sends only the rest.
TEST_F(LinkTest, PrefetchedRepliesAnswerTheSameRequestsWhenAsked) {
    // Records of the sizes their commands expect, filled with 7 and 9 so each payload is
    // recognizable.
    const std::vector<std::uint8_t> annual(kAnnualStatSize, 7), overview(kMonthOverviewSize, 9);
    const std::vector<std::uint8_t> month = dayRecord(2012, 6, 1, 8);
    // Set on the peer's thread once both sent-ahead requests are answered, so the main thread
    // knows when to stop receiving.
    std::atomic<bool> answered{false};
    // Order on the single connection: the first RJ, the two sent-ahead requests (RJ, RX) and
    // finally the RM that the batch must still send.
    ScriptedPeer peer({[&](PeerConn& conn) {
        auto first = conn.readFrame();
        if (!first) return;
        conn.send(replyTo(first->header, "OK", "RJ", annual));
        auto rj = conn.readFrame(), rx = conn.readFrame();
        if (!rj || !rx) return;
        conn.send(replyTo(rj->header, "OK", "RJ", annual));
        conn.send(replyTo(rx->header, "OK", "", month));
        answered = true;
        if (auto rm = conn.readFrame()) conn.send(replyTo(rm->header, "OK", "RM", overview));
        conn.readFrame();
    }});
    connectTo(peer.port());
    // Opens the connection before anything is sent ahead.
    ASSERT_TRUE(link->send({"RJ", "@_ANL1", encodeDate(2011, 1, 1), "", {}}).ok());

    const std::vector<ServerRequest> year = {{"RJ", "@_ANL1", encodeDate(2012, 1, 1), "", {}},
                                             {"RX", "@_ANL1", encodeDate(2012, 6, 1), "MONAT.zzz", {}},
                                             {"RM", "@_ANL1", encodeDate(2012, 6, 1), "", {}}};
    // Sent ahead under another file name: the reply lands under the asker's.
    std::vector<ServerRequest> ahead(year.begin(), year.begin() + 2);
    ahead[1].name = "VORAB.zzz";
    link->sendAhead(ahead);
    EXPECT_EQ(2u, link->sentAheadCount());
    // Receives until the peer has sent both replies (at most 400 turns), then five more turns so
    // they are read in while no request waits.
    for (int i = 0; i < 400 && !answered; ++i) transport.receiveAwhile();
    for (int i = 0; i < 5; ++i) transport.receiveAwhile();
    EXPECT_FALSE(std::filesystem::exists(dir / "MONAT.zzz")) << "stored only when asked for";

    // The first two requests are claimed from the replies already in; only RM goes out.
    const std::vector<ServerReply> replies = link->sendAll(year);
    ASSERT_EQ(3u, replies.size());
    for (const ServerReply& r : replies) EXPECT_TRUE(r.ok()) << ::testing::PrintToString(log.lines());
    EXPECT_EQ(annual, replies[0].payload);
    EXPECT_EQ(month, replies[1].payload);
    EXPECT_EQ(overview, replies[2].payload);
    EXPECT_EQ(std::string(month.begin(), month.end()), readWholeFile((dir / "MONAT.zzz").string()).bytes);
    EXPECT_FALSE(std::filesystem::exists(dir / "VORAB.zzz"));
    // The first RJ, the two sent ahead and RM; the claimed two are never sent again.
    EXPECT_EQ(4u, peer.requests().size()) << "nothing asked twice";
    EXPECT_EQ(0u, link->sentAheadCount());
    EXPECT_FALSE(logHas("passt zu keiner Anfrage"));
    EXPECT_FALSE(pump.watchdogFired);
}

// Asking for another request first, or a sent-ahead one that times out, gives
// the rest up with the connection: the next request goes out on a new one and
// is never answered by a reply sent for an older request.
TEST_F(LinkTest, PrefetchIsGivenUpWhenSomethingElseIsAskedOrItTimesOut) {
    const std::vector<std::uint8_t> stale(kAnnualStatSize, 1), fresh(kAnnualStatSize, 2);
    // Answers every request; `silent`: not the "RJ".
    auto answer = [](const std::vector<std::uint8_t>& record, bool silent) {
        // Reads until the connection ends. DR is always answered with goodDay; RJ only when not
        // silent.
        return [&record, silent](PeerConn& conn) {
            while (auto f = conn.readFrame()) {
                if (f->header.command == "DR")
                    conn.send(goodDay(f->header));
                else if (!silent)
                    conn.send(replyTo(f->header, "OK", "RJ", record));
            }
        };
    };
    // Three connections in turn: stale RJ answers, silent on RJ, fresh RJ answers.
    ScriptedPeer peer({answer(stale, false), answer(stale, true), answer(fresh, false)});
    connectTo(peer.port());
    const ServerRequest annual{"RJ", "@_ANL1", encodeDate(2012, 1, 1), "", {}};
    ASSERT_TRUE(link->send(annual).ok());

    // Sent ahead on the first connection, then a DR is asked instead, so the link gives up the
    // request and that connection.
    link->sendAhead(std::span(&annual, 1));
    EXPECT_TRUE(link->send({"DR", "@_ANL1", day, "", {}}).ok()) << "answered on a new connection";
    EXPECT_TRUE(logHas("Vorab gestellte Anfragen werden verworfen"));
    EXPECT_EQ(0u, link->sentAheadCount());

    // Sent ahead on the second connection, which never answers RJ. `done` keeps the hook to a
    // single tick-driven time-out.
    link->sendAhead(std::span(&annual, 1));
    bool done = false;
    pump.hook = [&] {
        if (!done && link->waiting()) done = tickUntilDone() > 0;
    };
    // Claims the sent-ahead RJ, which times out, so the second connection goes too.
    EXPECT_TRUE(link->send(annual).error);
    pump.hook = {};
    EXPECT_FALSE(link->connected());

    // Goes out on the third connection and must carry the fresh payload, not the stale one.
    const ServerReply again = link->send(annual);
    ASSERT_TRUE(again.ok()) << ::testing::PrintToString(log.lines());
    EXPECT_EQ(fresh, again.payload);
    EXPECT_FALSE(pump.watchdogFired);
}

// Requests sent ahead are claimed in turn, by one call or several; a call that
// asks out of turn gives them up and is answered on a new connection.
TEST_F(LinkTest, SentAheadRequestsAreClaimedInTurnOrGivenUp) {
    // Each month file's reply carries its date, so a reply shows which request it answers.
    auto answerDates = [](PeerConn& conn) {
        // Each reply's payload is the request's date text, so formatDate of the request date must
        // equal both the reply and the stored file.
        while (auto f = conn.readFrame()) {
            const std::string& date = f->header.date;
            conn.send(replyTo(f->header, "OK", "", std::vector<std::uint8_t>(date.begin(), date.end())));
        }
    };
    // Month m of 2012, stored as M<m>.zzz.
    auto month = [](int m) {
        return ServerRequest{"RX", "@_ANL1", encodeDate(2012, m, 1), "M" + std::to_string(m) + ".zzz", {}};
    };
    auto text = [](const ServerReply& r) { return std::string(r.payload.begin(), r.payload.end()); };
    struct Case {
        const char* what;
        std::vector<int> ahead;
        std::vector<std::vector<int>> asked;  // one send/sendAll per entry
        int connections;
    };
    // Claimed in turn, or asking beyond what was sent ahead, keeps one connection. Asking for 2
    // while 1 is next gives both up, so 2 and then 3 go out on a second connection.
    const Case cases[] = {
        {"one, then the rest together", {1, 2, 3}, {{1}, {2, 3}}, 1},
        {"more than sent ahead", {1, 2}, {{1, 2, 3}}, 1},
        {"out of turn", {1, 2}, {{2}, {3}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPeer peer({answerDates, answerDates});
        connectTo(peer.port());
        // Connects first, so every request sent ahead goes out on an open connection.
        ASSERT_TRUE(link->send(month(12)).ok());  // connected
        std::vector<ServerRequest> ahead;
        for (int m : c.ahead) ahead.push_back(month(m));
        link->sendAhead(ahead);
        for (const auto& asked : c.asked) {
            std::vector<ServerRequest> requests;
            for (int m : asked) requests.push_back(month(m));
            const std::vector<ServerReply> replies = link->sendAll(requests);
            for (std::size_t i = 0; i < replies.size(); ++i) {
                ASSERT_TRUE(replies[i].ok()) << ::testing::PrintToString(log.lines());
                EXPECT_EQ(formatDate(requests[i].date), text(replies[i]));
                EXPECT_EQ(formatDate(requests[i].date), readWholeFile((dir / requests[i].name).string()).bytes);
            }
        }
        EXPECT_EQ(c.connections, peer.connections());
        // The give-up message must appear exactly in the cases that needed a second connection.
        EXPECT_EQ(c.connections > 1, logHas("Vorab gestellte Anfragen werden verworfen"));
        EXPECT_EQ(0u, link->sentAheadCount());
        EXPECT_FALSE(logHas("passt zu keiner Anfrage"));
        EXPECT_FALSE(pump.watchdogFired);
        restart();
    }
}

}  // namespace
}  // namespace orv::testing
