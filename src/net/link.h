#pragma once
// The command link to the data server: the ServerAccess of the desktop client
// and orventix-cli. Requests go out as frames on one connection and the
// server answers them in order; pushed "XX" frames may come in between.
//
// One queue holds every request on the wire or about to go (link_queue.cpp).
// send is a queue of one, sendAll a queue of n, sendAhead puts read requests
// on the wire that nobody has asked for yet. A reply answers the oldest
// request on the wire that has none, and only when it echoes that request's
// command, plant and date; anything else is dropped. The connection itself
// (connect on demand, re-login, start-up, server switch) is link_connect.cpp;
// checking and storing a reply is link_reply.cpp.
//
// Only the program that owns the link (app, cli) names ServerLink, for the
// connection's management; every other part gets it as ServerAccess.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "core/log.h"
#include "core/prompter.h"
#include "net/assembler.h"
#include "net/frame.h"
#include "net/server_access.h"
#include "net/server_identity.h"
#include "net/session.h"
#include "net/transport.h"

namespace orv {

// The link's own settings; server and port are the Session's.
struct LinkSettings {
    int timeOut = 20;                  // TCP/IP TimeOut, seconds
    int aktualisierung = 0;            // TCP/IP Aktualisierung, minutes (logged at connect)
    std::string programDir;            // where fetched files go
    bool fastStop = false;             // Schnellstop: no message boxes for connection events
    // The server's identity (net/server_identity.h): an unknown key is asked
    // about (desktop) or taken with a notice (CLI); a demanded key is the only one taken.
    UnknownServerPolicy unknownServer = UnknownServerPolicy::Ask;
    std::string requiredFingerprint;
};

// What the owners of other parts wire in: actions and questions the link needs
// answered. Every member may stay empty. What happened is told through the
// Session's signals instead (pushed messages, new data, rights, data range).
struct LinkCallbacks {
    std::function<int()> Rechte_senden;        // fetch the rights table; < 0 failure
    std::function<void(int mode)> Startserver;  // start the local server (mode 2 after a failure)
    // The server has new QUALIDAT data: may the shown day be read again now?
    // (only on the journal page outside edit mode). When it may,
    // Session::shownDayChanged(true) tells the listeners to read it.
    std::function<bool()> canReloadShownDay;
    // First start of ConnectToServer: the PASS1 marker and the network menus.
    std::function<std::string()> readPass1;
    std::function<void(const std::string&)> writePass1;
    std::function<void()> networkSettings;
    std::function<void()> endProgram;          // ConnectToServer(1) gave up
    // Network progress 0..max, and the busy state (main window disabled, hourglass).
    std::function<void(int value, int max)> progress;
    std::function<void(bool busy)> busy;
};

class ServerLink : public ServerAccess, private TransportListener {
public:
    // The link of `session`: it reads server, port, login and data range there.
    ServerLink(Session& session, Transport& transport, EventPump& pump, Prompter& prompter,
               MessageLog& log = messageLog(), const Clock& clock = orv::clock());
    // A link with a session of its own (tests, tools).
    ServerLink(Transport& transport, EventPump& pump, Prompter& prompter,
               MessageLog& log = messageLog(), const Clock& clock = orv::clock());
    ~ServerLink() override;
    ServerLink(const ServerLink&) = delete;
    ServerLink& operator=(const ServerLink&) = delete;

    Session& session() { return session_; }
    const Session& session() const { return session_; }
    LinkSettings& settings() { return settings_; }
    LinkCallbacks& callbacks() { return callbacks_; }

    // ---- ServerAccess ------------------------------------------------------
    ServerReply send(const ServerRequest& request) override;
    // Pipelined: the frames go out (up to kBatchWindow bytes in flight) before
    // the replies are taken, in order, each checked and stored as send does.
    // A time-out or broken connection fails the rest and drops the connection,
    // so no late reply can answer a later request. A login goes alone.
    std::vector<ServerReply> sendAll(std::span<const ServerRequest> requests, bool stopAtFailure = false,
                                     const ReplyHandler& onReply = {}) override;
    // Sends the read requests ("RJ", "RM", "RX") now, up to kBatchWindow
    // bytes; their replies wait, unread, until send or sendAll asks for the
    // same requests. Asking for anything else first gives them up: the
    // connection is closed with their replies and opened anew, so no reply
    // ever answers a request it was not sent for. Does nothing while a request
    // runs, without a connection, or while earlier ones are still unasked.
    void sendAhead(std::span<const ServerRequest> requests) override;
    bool loggedIn() const override { return session_.loggedIn(); }
    // Forgets the login and closes the connection (the server ties logins to it).
    void logout(int level = 4) override;
    static constexpr std::size_t kBatchWindow = 64 * 1024;

    // ---- the connection (link_connect.cpp) ----------------------------------
    // 0: connected, SERVER.INI and the user rights fetched; -1 otherwise.
    // Mode 1 start-up, mode 2 reconnect after a server switch.
    int ConnectToServer(int mode);
    // Closes the connection (server switch, program end); the next request connects again.
    void closeConnection();
    // Server switch: close, then use this address and port from the next request
    // on (Session::switchServer: the login is forgotten).
    void useServer(const std::string& address, std::uint16_t port);
    bool connected() const;

    // A request is waiting for its reply.
    bool waiting() const { return phase_ == Phase::Waiting; }
    // Requests sent ahead and not yet asked for.
    std::size_t sentAheadCount() const;

    // Plant and journal date (the Session's); ConnectToServer resets them.
    const std::string& currentPlant() const { return session_.plant(); }
    void setCurrentPlant(std::string plant) { session_.setPlant(std::move(plant)); }
    double journalDate() const { return session_.journalDate(); }
    void setJournalDate(double d) { session_.setJournalDate(d); }
    int userLevel() const { return session_.userLevel(); }

    // The text of the last pushed message.
    const std::string& serverMessage() const { return serverMessage_; }
    int tickCount() const { return ticks_; }

    // The two one-second timers; exposed so that an owner without its own
    // timers can drive them.
    void NetTimerTimer();
    void messageTimerTick();

private:
    // A request checked and framed. Its text fields are as the wire carries
    // them (cut to their fields): the reply echoes them.
    struct Request {
        std::string command, plant, date, name;
        std::string file;                    // a file reply's name as asked for ("CX", "RX", "RB")
        std::vector<std::uint8_t> password;  // "PP": the encoded password sent
    };
    // One request in the queue, in wire order. Its stage:
    //   SentAhead  on the wire, nobody has asked for it yet;
    //   Answered   sent ahead and its reply is in, kept unread until asked for
    //              (then handled first: it answers the oldest request);
    //   Claimed    asked for, waiting for room in the window to go out;
    //   Awaiting   asked for and on the wire.
    // A request asked for leaves the queue when its reply is handled; all of
    // them leave with the connection (time-out, close, a request out of turn).
    enum class Stage { SentAhead, Answered, Claimed, Awaiting };
    static constexpr std::size_t kUnclaimed = static_cast<std::size_t>(-1);
    struct Entry {
        Stage stage = Stage::Claimed;
        Request request;
        std::vector<std::uint8_t> frame;
        std::optional<Frame> reply;  // Answered: the reply, not yet checked
        std::size_t index = kUnclaimed;  // asked for: the place of its reply in the run
    };
    // One call of send or sendAll: the caller's replies, in request order.
    struct Run {
        Run(std::size_t n, bool stop, ReplyHandler handler);
        std::vector<ServerReply> replies;  // unanswered ones carry only the error
        std::vector<bool> settled;         // its reply is final (answered, held back, refused here)
        std::size_t handed = 0;            // replies handed to the caller, in order
        std::size_t answered = 0;          // replies that came from the wire: the wait's progress
        bool stopAtFailure;
        ReplyHandler onReply;
        bool stopped = false;     // nothing more is sent or handled
        bool handedLast = false;  // the caller has taken the last reply it may see
    };
    // Idle; Connecting; Waiting for replies; GaveUp: a time-out or a broken
    // connection ended the wait (the requests still waiting fail).
    enum class Phase { Idle, Connecting, Waiting, GaveUp };
    // A request checked and framed: held back by the data range, refused on
    // this side (the reason is logged), or ready to go.
    enum class Prepared { Ready, Skipped, Failed };

    ServerLink(std::unique_ptr<Session> own, Session* session, Transport& transport, EventPump& pump,
               Prompter& prompter, MessageLog& log, const Clock& clock);

    // TransportListener
    void onConnected(int code) override;
    void onReceived(std::span<const std::uint8_t> bytes) override;
    void onClosed(int code) override;
    void onSocketError(int code) override;

    // link.cpp: checking and framing a request.
    Prepared prepareRequest(const ServerRequest& request, Entry& entry);
    bool rangeAllows(std::string_view command, std::string_view plant, double date) const;
    bool buildPayload(const ServerRequest& request, std::vector<std::uint8_t>& payload, std::string& name);

    // link_queue.cpp: the one entry every request goes through, and its wait.
    std::vector<ServerReply> ServerBefehl(std::span<const ServerRequest> requests, bool stopAtFailure,
                                          const ReplyHandler& onReply);
    // The sent-ahead entries answer the run's first requests when they are the
    // same frames in the same order; otherwise they are given up.
    std::size_t claimSentAhead(std::vector<Entry>& entries);
    // Puts the entries on the wire and waits until each reply is handled, the
    // run stops or gives up.
    void exchange(Run& run, std::vector<Entry> entries);
    // A claimed request whose reply came in before it was asked for: handled now.
    bool takeKeptReply();
    // On the wire what the window allows.
    void sendClaimed();
    // Hands the replies that are in to the caller, in order.
    void handOver(Run& run);
    // A frame that is not a push goes to the oldest request on the wire
    // without a reply: kept when nobody has asked for it yet, handled otherwise.
    void handleFrame(Frame& frame);
    void handleReply(std::deque<Entry>::iterator entry, Frame& frame);
    // A request of the running send/sendAll is still in the queue.
    bool anyAsked() const;

    // link_connect.cpp: the connection.
    // Connects when needed; on a new connection the saved login is sent again
    // first (unless `loginFollows`). False when there is no connection.
    bool ensureConnected(bool loginFollows);
    // Hands the transport the identity check with the current settings; before every connect.
    void armIdentityCheck();
    void relogin();
    void dropConnection();

    // link_reply.cpp: checking and storing a reply (the caller's error flag is failed_).
    struct ReplyRef {
        const Request& request;
        const FrameHeader& header;
        const std::vector<std::uint8_t>& payload;
    };
    void CliSocketDataComplete(const ReplyRef& reply);
    void completeOk(const ReplyRef& reply);
    void completeFailed(const ReplyRef& reply);
    void storeFileReply(const ReplyRef& reply);
    bool writeProgramFile(const std::string& name, std::span<const std::uint8_t> bytes);
    std::string programPath(const std::string& name) const;
    void handlePush(const Frame& frame);

    void setProgress(int value);
    void setBusy(bool on);
    // An error line in the log, and the reply being handled counts as failed.
    void fail(std::string_view text);

    std::unique_ptr<Session> ownSession_;
    Session& session_;
    Transport& transport_;
    EventPump& pump_;
    Prompter& prompter_;
    MessageLog& log_;
    const Clock& clock_;
    LinkSettings settings_;
    LinkCallbacks callbacks_;
    ServerIdentityCheck identity_{prompter_, log_};
    std::unique_ptr<Timer> netTimer_;
    std::unique_ptr<Timer> messageTimer_;

    // The connection and the wait.
    FrameAssembler assembler_;
    Phase phase_ = Phase::Idle;
    int connectResult_ = -1;  // -1 while a connect is pending
    int ticks_ = 0;
    std::string connectedAddress_;

    // The requests on the wire or about to go, in wire order, and the run
    // (send or sendAll) whose replies they carry.
    std::deque<Entry> queue_;
    Run* run_ = nullptr;
    bool failed_ = false;  // the reply being handled failed a check

    // The last accepted login, sent again on a new connection.
    std::string savedUser_;
    std::vector<std::uint8_t> savedPassword_;

    // Pushed frames: their actions wait for the message timer.
    bool pushMessage_ = false, pushNewData_ = false, pushRights_ = false, pushRange_ = false;
    std::string serverMessage_;
    bool inMessageTick_ = false;
};

}  // namespace orv
