// Requests on the wire, the date-range rule, uploads, file replies, login and
// the connection at start-up, against a scripted server.
#include <fstream>

#include "core/bytes.h"
#include "link_fixture.h"

namespace orv::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> bytesOf(std::string_view s) { return {s.begin(), s.end()}; }

// Answers every request "OK": "CX" echoes its name, "R" commands say "RL".
ScriptedPeer::Script answerAll() {
    return [](PeerConn& conn) {
        while (auto req = conn.readFrame()) {
            const std::string& c = req->header.command;
            // The reply name is the requested name for "CX", "RL" for commands starting with 'R',
            // and empty otherwise.
            conn.send(replyTo(req->header, "OK", c == "CX" ? req->header.name : (c[0] == 'R' ? "RL" : ""), {}));
        }
    };
}

// Reads a whole file as bytes; a missing file gives an empty string.
std::string LinkTestReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const fs::path& p, std::string_view content) {
    std::ofstream out(p, std::ios::binary);
    out << content;
}

TEST_F(LinkTest, RequestsCarryExactlyTheirFields) {
    ScriptedPeer peer({answerAll()});
    connectTo(peer.port());
    writeFile(dir / "EXPORT.TXT", "stale file");  // an upload sends its given bytes, never a file
    ByteWriter dayBytes;
    for (std::size_t i = 0; i < 253; ++i) dayBytes.f64(0.5 * static_cast<double>(i));
    // A month record has to be exactly kMonthOverviewSize bytes for "WM" to be sent.
    const std::vector<std::uint8_t> record(kMonthOverviewSize, 3);
    struct Case {
        const char* command;
        const char* plant;
        const char* name;
        std::vector<std::uint8_t> payload;
        const char* wantPlant;
        const char* wantName;
    };
    // The plant is cut to 7 bytes. For "WX" only the file name of the given path is sent, and the
    // "PP" user name goes out in upper case.
    const Case cases[] = {
        {"DW", "@_ANL1", "", dayBytes.data(), "@_ANL1", ""},
        {"DZ", "@_ANL1", "", dayBytes.data(), "@_ANL1", ""},
        {"WM", "@_ANL1", "", record, "@_ANL1", ""},
        {"CX", "@_ANL1", "LIMITS.INI", {}, "@_ANL1", "LIMITS.INI"},
        {"DR", "@_ANL123", "", {}, "@_ANL12", ""},
        {"WX", "@_ANL0", "/elsewhere/EXPORT.TXT", bytesOf("a;b\r\n"), "@_ANL0", "EXPORT.TXT"},
        {"PP", "@_ANL0", "admin", {48, 50, 255, 52}, "@_ANL0", "ADMIN"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ("OK", link->send({c.command, c.plant, day, c.name, c.payload}).status) << c.command;
    }
    auto sent = peer.requests();
    // Each send puts exactly one request on the wire, in order.
    ASSERT_EQ(std::size(cases), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.command);
        const FrameHeader& h = sent[i].header;
        EXPECT_EQ(c.command, h.command);
        EXPECT_EQ(c.wantPlant, h.plant);
        EXPECT_EQ("03.07.2012", h.date);
        EXPECT_EQ("", h.status);
        EXPECT_EQ(c.wantName, h.name);
        // Length and checksum in the header follow the payload as sent, whatever command it is.
        EXPECT_EQ(formatFrameLength(c.payload.size()), h.length);
        EXPECT_EQ(byteChecksum(c.payload), h.checksum);
        EXPECT_EQ(c.payload, sent[i].payload);
    }
}

// The largest upload, sent while the peer does not read yet, arrives byte for byte.
TEST_F(LinkTest, UploadLargerThanTheSocketTakesArrivesWhole) {
    ScriptedPeer peer({[](PeerConn& conn) {
        // The peer reads nothing until its gate opens, so the client's writes back up behind the
        // socket buffer.
        conn.waitGate();
        auto req = conn.readFrame();
        if (req) conn.send(replyTo(req->header, "OK", "", {}));
        conn.readFrame();
    }});
    connectTo(peer.port());
    std::vector<std::uint8_t> largest(kMaxRequestPayload);
    for (std::size_t i = 0; i < largest.size(); ++i) largest[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    bool opened = false;
    // The pump hook runs while send is still waiting, and opens the gate the first time only.
    pump.hook = [&] {
        if (!opened) peer.openGate();
        opened = true;
    };
    const ServerReply reply = link->send({"WX", "@_ANL1", day, "GROSS.TXT", largest});
    EXPECT_TRUE(reply.ok()) << ::testing::PrintToString(log.lines());
    auto sent = peer.requests();
    ASSERT_EQ(1u, sent.size());
    EXPECT_TRUE(sent[0].payload == largest);
    // A fired watchdog would mean send did not finish in the fixture's time limit.
    EXPECT_FALSE(pump.watchdogFired);
}

// A record of the wrong size or an upload without a name or too large is
// refused before anything goes out.
TEST_F(LinkTest, RequestThatCannotBeBuiltSendsNothing) {
    ScriptedPeer peer({answerAll()});
    connectTo(peer.port());
    struct Case {
        const char* command;
        const char* name;
        std::size_t size;
        const char* line;
    };
    // Refused are: a day record of 3 bytes; a month record one byte short; a month-sized record
    // for "WJ"; an upload with no name; a name that is no file; and one byte over the upload
    // limit.
    const Case cases[] = {
        {"DW", "", 3, "DW : Fehler in der Datensatzgröße ! Nichts gesendet."},
        {"WM", "", kMonthOverviewSize - 1, "WM : Datensatz hat die falsche Größe ! Nichts gesendet."},
        {"WJ", "", kMonthOverviewSize, "WJ : Datensatz hat die falsche Größe ! Nichts gesendet."},
        {"WX", "", 5, "Datei wurde nicht gefunden !"},
        {"WB", "/tmp/..", 5, "Datei wurde nicht gefunden !"},
        {"WX", "GROSS.BDV", kMaxRequestPayload + 1, "Stream : Datei ist zu groß ! Datei wurde nicht gesendet."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        log.reset();
        const ServerReply reply = link->send({c.command, "@_ANL1", day, c.name, std::vector<std::uint8_t>(c.size, 1)});
        EXPECT_TRUE(reply.error);
        EXPECT_FALSE(reply.skipped);
        EXPECT_TRUE(logHas(c.line)) << ::testing::PrintToString(log.lines());
    }
    // No connection at all means the refusals came before connecting.
    EXPECT_EQ(0, peer.connections());
}

TEST_F(LinkTest, DateRangeHoldsBackDaysButNotOverlappingMonthsOrYears) {
    ScriptedPeer peer({answerAll()});
    connectTo(peer.port());
    // The range runs from 15 March to 20 July 2012.
    link->session().setDataRange(encodeDate(2012, 3, 15), encodeDate(2012, 7, 20));
    struct Case {
        const char* command;
        const char* plant;
        int y, m, d;
        bool sent;
    };
    // Day requests outside the range are held back, but not for plant "@_ANL0". Month and year
    // requests go out when their month or year overlaps the range: March 1 and July 1 pass,
    // February and August do not; 2012 passes, 2013 does not. "CX" ignores the date.
    const Case cases[] = {
        {"DR", "@_ANL1", 2012, 3, 14, false}, {"DR", "@_ANL1", 2012, 3, 15, true},
        {"DR", "@_ANL1", 2012, 7, 21, false}, {"DR", "@_ANL0", 2011, 1, 1, true},
        {"RX", "@_ANL1", 2012, 3, 1, true},   {"RX", "@_ANL1", 2012, 8, 1, false},
        {"RM", "@_ANL1", 2012, 2, 1, false},  {"WM", "@_ANL1", 2012, 7, 1, true},
        {"RB", "@_ANL1", 2012, 3, 1, true},   {"WJ", "@_ANL1", 2012, 1, 1, true},
        {"WJ", "@_ANL1", 2013, 1, 1, false},  {"CX", "@_ANL1", 2001, 1, 1, true},
    };
    for (const Case& c : cases) {
        const std::string command = c.command;
        // The sizes let "WM" and "WJ" pass the size check, so only the date decides.
        const std::size_t size = command == "WM" ? kMonthOverviewSize : command == "WJ" ? kAnnualStatSize : 0;
        const ServerReply reply =
            link->send({command, c.plant, encodeDate(c.y, c.m, c.d), "X.BDV", std::vector<std::uint8_t>(size)});
        // A held-back request is marked skipped and never gets an "OK".
        EXPECT_EQ(!c.sent, reply.skipped) << c.command << " " << c.d << "." << c.m << "." << c.y;
        EXPECT_EQ(c.sent, reply.status == "OK");
        EXPECT_FALSE(pump.watchdogFired);
    }
}

TEST_F(LinkTest, FileRepliesLandUnderTheirNames) {
    struct Case {
        const char* command;
        const char* plant;
        const char* requested;
        const char* content;
        const char* file;
        const char* line;
    };
    // "CA" for "@_ANL0" replaces SERVER.INI and logs it; for another plant it writes that plant's
    // LIMITS file. "CN" writes XNAM32.BDV, and "RX" the requested name. An empty "CX" reply writes
    // nothing and logs a message. An unknown command lands in TCP_DUMP.BDV and is logged.
    const Case cases[] = {
        {"CA", "@_ANL0", "", "[Multi]", "SERVER.INI", "Datei SERVER.INI gelöscht u. neu geschrieben."},
        {"CA", "@_ANL2", "", "[Anlage]", "LIMITS@_ANL2.INI", nullptr},
        {"CN", "@_ANL1", "", "names", "XNAM32.BDV", nullptr},
        {"RX", "@_ANL1", "localhost_@_ANL1_DATA_3_2012.zzz", "month", "localhost_@_ANL1_DATA_3_2012.zzz", nullptr},
        {"CX", "@_ANL1", "SELEKTION@_ANL1.BDV", "", nullptr, "SELEKTION@_ANL1.BDV ist leer oder nicht vorhanden !"},
        {"CZ", "@_ANL1", "", "dump", "TCP_DUMP.BDV", "Unbekannter Befehl : CZ"},
    };
    writeFile(dir / "SERVER.INI", "old");
    ScriptedPeer peer({[&](PeerConn& conn) {
        for (const Case& c : cases) {
            auto req = conn.readFrame();
            if (!req) return;
            auto content = bytesOf(c.content);
            if (req->header.command == "CX") {
                // A reply for another file first: it must not be stored as this one.
                auto other = bytesOf("other");
                // The reply for an unrequested file comes first, so the link has to match replies
                // to requests by name.
                conn.send(replyTo(req->header, "OK", "OTHER.BDV", other));
            }
            conn.send(replyTo(req->header, "OK", req->header.name, content));
        }
        // The last read keeps the connection open until the client closes it.
        conn.readFrame();
    }});
    connectTo(peer.port());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const ServerReply reply = link->send({c.command, c.plant, day, c.requested, {}});
        if (reply.ok()) {
            EXPECT_EQ(c.content, std::string(reply.payload.begin(), reply.payload.end()));
        }
        if (c.file) {
            EXPECT_EQ(c.content, LinkTestReadFile(dir / c.file));
        } else {
            EXPECT_FALSE(fs::exists(dir / c.requested));
        }
        if (c.line) {
            EXPECT_TRUE(logHas(c.line));
        }
    }
    // The unmatched reply is dropped and logged; it is not written under its own name.
    EXPECT_FALSE(fs::exists(dir / "OTHER.BDV"));
    EXPECT_TRUE(logHas("OTHER.BDV passt zu keiner Anfrage"));
}

// A fetched file already holding the reply is only touched; any other contents
// are replaced, also when another program changed the file to the same length.
TEST_F(LinkTest, FetchedFileIsReplacedExactlyWhenItDiffers) {
    // Longer than the comparison's pieces; `changed` differs in its last piece only.
    const std::string month(40000, 'm');
    std::string changed = month;
    changed[39000] = 'x';
    struct Step {
        std::string reply;
        std::string changedBehind;  // written over the file before the request when not empty
    };
    // Steps: the same reply twice (the file is only touched); the same length but changed behind
    // the link, so it is replaced; a shorter reply twice; then the long one again.
    const Step steps[] = {{month, ""}, {month, ""}, {month, changed}, {"short", ""}, {"short", ""}, {month, ""}};
    const fs::path file = dir / "localhost_@_ANL1_DATA_3_2012.zzz";
    ScriptedPeer peer({[&](PeerConn& conn) {
        for (const Step& st : steps) {
            auto req = conn.readFrame();
            if (!req) return;
            conn.send(replyTo(req->header, "OK", req->header.name, bytesOf(st.reply)));
        }
        conn.readFrame();
    }});
    connectTo(peer.port());
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        if (!steps[i].changedBehind.empty()) writeFile(file, steps[i].changedBehind);
        ASSERT_TRUE(link->send({"RX", "@_ANL1", day, file.filename().string(), {}}).ok());
        // After each step the file holds exactly the reply.
        EXPECT_EQ(steps[i].reply, LinkTestReadFile(file));
    }
}

TEST_F(LinkTest, LoginLevelsAndRefusal) {
    struct Case {
        const char* status;
        std::vector<std::uint8_t> payload;
        bool loggedIn;
        int level;
    };
    // A level byte of 2 gives level 2, while 0 and 7 both give level 4. A refusal ("NO") gives an
    // error, no login and level 5.
    const Case cases[] = {{"OK", {2}, true, 2}, {"OK", {0}, true, 4}, {"OK", {7}, true, 4}, {"NO", {}, false, 5}};
    ScriptedPeer peer({[&](PeerConn& conn) {
        for (const Case& c : cases) {
            auto req = conn.readFrame();
            if (!req) return;
            conn.send(replyTo(req->header, c.status, c.loggedIn ? "" : "Falsches Kennwort", c.payload));
        }
        conn.readFrame();
    }});
    connectTo(peer.port());
    for (const Case& c : cases) {
        EXPECT_EQ(!c.loggedIn, link->send({"PP", "@_ANL0", day, "meier", {1, 2}}).error);
        EXPECT_EQ(c.loggedIn, link->loggedIn());
        EXPECT_EQ(c.level, link->userLevel());
    }
}

// The server forgets a login with its connection: the link logs in again, with
// the new password after a change, before the command that needed the connection.
TEST_F(LinkTest, LoginSurvivesAReconnectAndLogoutClosesTheConnection) {
    bool closedByClient = false;
    // The scripted connections are served in order: the first logs in and closes, the second takes
    // the repeated login and a day request, the third a day request only.
    ScriptedPeer peer({[&](PeerConn& conn) {
                           auto pp = conn.readFrame();
                           if (!pp) return;
                           conn.send(replyTo(pp->header, "OK", "", std::vector<std::uint8_t>{1}));
                           conn.close();  // server restart
                       },
                       [&](PeerConn& conn) {
                           for (int i = 0; i < 2; ++i) {
                               auto req = conn.readFrame();
                               if (!req) return;
                               conn.send(req->header.command == "PP"
                                             ? replyTo(req->header, "OK", "", std::vector<std::uint8_t>{1})
                                             : replyTo(req->header, "OK", "3", dayRecord(2012, 7, 3, 4321.5)));
                           }
                           closedByClient = conn.clientClosed();
                       },
                       [&](PeerConn& conn) {
                           auto req = conn.readFrame();
                           if (req) conn.send(replyTo(req->header, "OK", "3", dayRecord(2012, 7, 3, 5.0)));
                           conn.readFrame();
                       }});
    connectTo(peer.port());
    ASSERT_TRUE(link->send({"PP", "@_ANL0", day, "Admin", {48, 50, 52, 255, 70, 71}}).ok());
    ASSERT_TRUE(link->loggedIn());
    // Waits until the link has seen the server close, so the next send has to reconnect.
    pump.runUntil([&] { return !link->connected(); });

    const ServerReply first = link->send({"DR", "@_ANL1", day, {}, {}});
    ASSERT_TRUE(first.ok());
    // The day value placed by the peer is read back at index 61 of the decoded record.
    EXPECT_EQ(4321.5, DayRecord::decode(first.payload)[61]);
    EXPECT_TRUE(link->loggedIn());

    link->logout();
    EXPECT_FALSE(link->loggedIn());
    // After logout the link reports level 4.
    EXPECT_EQ(4, link->userLevel());
    const ServerReply second = link->send({"DR", "@_ANL1", day, {}, {}});
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(5.0, DayRecord::decode(second.payload)[61]);

    auto sent = peer.requests();
    ASSERT_EQ(4u, sent.size());
    EXPECT_EQ("PP", sent[1].header.command);
    EXPECT_EQ("ADMIN", sent[1].header.name);
    // The repeated login sends the name in upper case, with only the bytes after the 255 in the
    // first login's payload: {70, 71}.
    EXPECT_EQ((std::vector<std::uint8_t>{70, 71}), sent[1].payload);
    EXPECT_EQ("DR", sent[2].header.command);
    EXPECT_EQ("DR", sent[3].header.command) << "no login after logout";
    // Logout closed the second connection from the client side.
    EXPECT_TRUE(closedByClient);
}

// Only the reply kinds "RM" and "RJ" carry a record; one of the wrong size fails
// with the message, and its bytes are not handed out.
TEST_F(LinkTest, RecordReplyKinds) {
    struct Case {
        const char* command;
        const char* kind;
        std::size_t size;
        const char* message;
    };
    // An "RM" reply of exactly kMonthOverviewSize bytes hands out its payload. One byte short or
    // an "RJ" one byte over fails with its message and an empty payload. An "RJ" request answered
    // with kind "RL" is no error.
    const Case cases[] = {{"RM", "RM", kMonthOverviewSize, nullptr},
                          {"RM", "RM", kMonthOverviewSize - 1, "Monatsbericht fehlerhaft !"},
                          {"RJ", "RJ", kAnnualStatSize + 1, "Jahresbericht fehlerhaft !"},
                          {"RJ", "RL", 0, nullptr}};
    ScriptedPeer peer({[&](PeerConn& conn) {
        for (const Case& c : cases) {
            auto req = conn.readFrame();
            if (!req) return;
            conn.send(replyTo(req->header, "OK", c.kind, std::vector<std::uint8_t>(c.size, 9)));
        }
        conn.readFrame();
    }});
    connectTo(peer.port());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        prompter.asked.clear();
        const ServerReply reply = link->send({c.command, "@_ANL1", encodeDate(2012, 3, 1), {}, {}});
        EXPECT_EQ(c.kind, reply.name);
        EXPECT_EQ(c.message != nullptr, reply.error);
        // On failure the payload is dropped; otherwise all its bytes are handed out.
        EXPECT_EQ(c.message ? 0 : c.size, reply.payload.size());
        EXPECT_EQ(c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{}, prompter.messages());
    }
}

TEST_F(LinkTest, ConnectToServerTriesThreeTimesThenGivesUp) {
    struct Case {
        int mode;
        const char* pass1;
        std::vector<std::string> messages;
        bool asked;
        bool ended;
    };
    const std::string down = "Orventix-Server ist nicht aktiv !";
    // Mode 2 gives up after three tries without ending the program. Mode 1 ends it, with the
    // second try's extra message. With pass1 "@|@" the user is asked as well.
    const Case cases[] = {
        {2, "OK", {down, down, down, "Die Verbindung zum Server konnte nicht aufgebaut werden !"}, false, false},
        {1, "OK",
         {down, "Server antwortet nicht ! Evtl. Netzwerkeinstellungen prüfen.  2. Versuch...", down, down,
          "Das Programm wird jetzt beendet."},
         false, true},
        {1, "@|@", {down, down, down, "Das Programm wird jetzt beendet."}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // A closed port means every connection attempt fails.
        connectTo(closedPort());
        int started = 0;
        bool ended = false;
        std::string written;
        auto& cb = link->callbacks();
        cb.Startserver = [&](int mode) { started += mode == 2; };
        cb.readPass1 = [&] { return std::string(c.pass1); };
        cb.writePass1 = [&](const std::string& v) { written = v; };
        cb.endProgram = [&] { ended = true; };
        EXPECT_EQ(-1, link->ConnectToServer(c.mode));
        EXPECT_EQ(c.messages, prompter.messages());
        // "Asked" means the prompter recorded more entries than the messages alone.
        EXPECT_EQ(c.asked, !prompter.asked.empty() && prompter.asked.size() > c.messages.size());
        // In every case Startserver is called three times with mode 2, also when ConnectToServer
        // was given mode 1.
        EXPECT_EQ(3, started);
        EXPECT_EQ(c.ended, ended);
        // When the program is ended, "@|@" is written back as pass1; otherwise nothing is written.
        EXPECT_EQ(c.ended ? "@|@" : "", written);
        // Restarts the fixture so the next case begins with a fresh link and prompter.
        restart();
    }
}

TEST_F(LinkTest, ConnectToServerFetchesServerIniAndTheRights) {
    ScriptedPeer peer({[&](PeerConn& conn) {
        auto ca = conn.readFrame();
        if (!ca) return;
        // The "CA" reply carries the content that ends up in SERVER.INI.
        conn.send(replyTo(ca->header, "OK", "", bytesOf("[Multi]\r\nAnlage1=Musterstadt\r\n")));
        conn.readFrame();
    }});
    connectTo(peer.port());
    int rights = 0;
    link->callbacks().Rechte_senden = [&] { return ++rights, 0; };
    link->setCurrentPlant("@_ANL3");
    // A successful connect returns 0, fetches SERVER.INI, calls the rights callback once and sets
    // the current plant to "@_ANL0", all without asking anything.
    EXPECT_EQ(0, link->ConnectToServer(1));
    EXPECT_EQ(1, rights);
    EXPECT_TRUE(fs::exists(dir / "SERVER.INI"));
    EXPECT_EQ("@_ANL0", link->currentPlant());
    EXPECT_TRUE(prompter.asked.empty());
}

}  // namespace
}  // namespace orv::testing
