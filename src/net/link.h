#pragma once
// The command link to the data server: one request at a time, answered by one
// reply frame; pushed "XX" frames in between. Callers use it as ServerAccess
// (send: request and reply with their payloads, the error flag in the reply).
// The buffer form ServerBefehl(command, plant, date) with its day and record
// buffers serves the link's own tests and callers not yet moved.
#include <array>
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
#include "net/dayrecord.h"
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
    std::string programDir;            // where fetched files go and sent files come from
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

    // ServerAccess: sends one request and waits until its reply is handled, the
    // time-out strikes or the connection fails. The request's payload is what
    // goes out ("DW"/"DZ" the given day record, "WX" the given bytes, ...).
    ServerReply send(const ServerRequest& request) override;
    // Pipelined: every frame goes out (up to kBatchWindow bytes in flight)
    // before the replies are taken, in order, each checked and stored as send
    // does. A time-out or broken connection fails the rest of the batch and
    // drops the connection, so no late reply can answer a later request.
    std::vector<ServerReply> sendAll(std::span<const ServerRequest> requests, bool stopAtFailure = false,
                                     const ReplyHandler& onReply = {}) override;
    static constexpr std::size_t kBatchWindow = 64 * 1024;
    // Read requests ("RJ", "RM", "RX") that callers are about to make, in this
    // order: they go out now (up to kBatchWindow bytes), and the server works
    // on them while this side does other things. Each reply waits, unread,
    // until send or sendAll asks for the same request; it is then checked and
    // stored exactly as if it had just arrived. Asking for anything else first
    // gives the rest up: the connection is closed with their replies and
    // opened anew, so no reply ever answers a request it was not sent for.
    // Does nothing while a request runs, without a connection, or while
    // earlier ones are still unasked.
    void prefetch(std::span<const ServerRequest> requests);
    // Requests sent ahead by prefetch and not yet asked for.
    std::size_t prefetchedCount() const { return prefetched_.size(); }
    // The buffer form: "DW"/"DZ" send receivedDay(), "WM"/"WJ" the record
    // buffers, "WX"/"WB" read requestedFile() from the program directory, "PP"
    // the login set by setLoginRequest. Clears the error flag at its start.
    void ServerBefehl(std::string_view command, std::string_view plant, double date);
    // 0: connected, SERVER.INI and the user rights fetched; -1 otherwise.
    // Mode 1 start-up, mode 2 reconnect after a server switch.
    int ConnectToServer(int mode);
    // Closes the connection (server switch, program end); the next command connects again.
    void closeConnection();
    // Server switch: close, then use this address and port from the next command
    // on (Session::switchServer: the login is forgotten).
    void useServer(const std::string& address, std::uint16_t port);
    bool connected() const;

    // The last request failed (network, time-out, a refused or broken reply);
    // the same as its ServerReply::error. Cleared when the next request starts.
    bool errorFlag() const { return failed_; }
    bool waiting() const { return waiting_; }
    // The last command was not sent because its date lies outside the data range.
    bool skipped() const { return skipped_; }

    // The name used by "CX", "WX", "WB", "RX", "RB" and their file replies.
    void setRequestedFile(std::string name) { requestedFile_ = std::move(name); }
    const std::string& requestedFile() const { return requestedFile_; }
    // Path of the file the last command's reply stored; empty when none.
    const std::string& storedFile() const { return storedFile_; }

    // The data range of the current plant (the Session's); without one no
    // command is held back.
    void setDataRange(double firstDate, double lastDate) { session_.setDataRange(firstDate, lastDate); }
    void clearDataRange() { session_.clearDataRange(); }
    bool hasDataRange() const { return session_.hasDataRange(); }
    double FirstDate() const { return session_.firstDate(); }
    double LastDate() const { return session_.lastDate(); }
    // The last "DI" reply.
    const DataRange& dataInfo() const { return dataInfo_; }

    // Day buffers of the buffer form: its "DR" fills the received day (and
    // "DW"/"DZ" send it), its "HR" the previous day. A request through
    // ServerAccess::send leaves them alone: its reply carries the record.
    DayRecord& receivedDay() { return receivedDay_; }
    DayRecord& previousDay() { return previousDay_; }
    // The status number of the last "DR" reply.
    int dayStatus() const { return dayStatus_; }

    // Record buffers of "RM"/"WM" and "RJ"/"WJ" (fixed sizes).
    std::vector<std::uint8_t>& monthOverviewRecord() { return monthRecord_; }
    std::vector<std::uint8_t>& annualStatRecord() { return annualRecord_; }
    // "RM", "RJ" or "RL" after an "R" reply; empty when none or when it was faulty.
    const std::string& replyKind() const { return replyKind_; }
    void clearReplyKind() { replyKind_.clear(); }
    // Fetches the monthly overview into "LEIST_" + month + "_" + year + ".zzz";
    // 0, or -1 when writing fails.
    int fetchMonthOverview(int month, int year);
    // The same for the "RM" reply of a batch (sendAll): stores or deletes the
    // local copy as fetchMonthOverview does; 0, or -1 when writing fails.
    int storeMonthOverview(int month, int year, const ServerReply& reply);

    // Login: "PP" sends this user (upper-cased) and the encoded password bytes
    // (optionally 255 and an encoded new password).
    void setLoginRequest(const std::string& user, std::vector<std::uint8_t> encodedPassword);
    // The login state is the Session's.
    bool loggedIn() const override { return session_.loggedIn(); }
    int userLevel() const { return session_.userLevel(); }
    const std::string& userName() const { return session_.userName(); }
    // Forgets the login and closes the connection (the server ties logins to it).
    // `level`: the level the session shows afterwards (4: nobody logged in).
    void logout(int level = 4);

    // Plant and journal date (the Session's); ConnectToServer resets them.
    const std::string& currentPlant() const { return session_.plant(); }
    void setCurrentPlant(std::string plant) { session_.setPlant(std::move(plant)); }
    double journalDate() const { return session_.journalDate(); }
    void setJournalDate(double d) { session_.setJournalDate(d); }

    std::string serverFilePart() const { return session_.serverFilePart(); }
    // The reply header of the last command (its Status is read after "CA" and
    // friends); empty while a command runs and after one that got no reply.
    const FrameHeader& lastHeader() const { return lastHeader_; }
    // The text of the last pushed message.
    const std::string& serverMessage() const { return serverMessage_; }
    int tickCount() const { return ticks_; }

    // The two one-second timers; exposed so that an owner without its own
    // timers can drive them.
    void NetTimerTimer();
    void messageTimerTick();

private:
    struct Request {
        std::string command, plant, date, name;
        std::vector<std::uint8_t> password;  // "PP" only
        bool toBuffers = false;              // the buffer form: its reply fills the day buffers
    };
    enum class Phase { Idle, Connecting, Waiting };
    // A request checked and framed: held back by the data range, refused on
    // this side (the reason is logged), or ready with what its reply must match.
    enum class Prepared { Ready, Skipped, Failed };
    Prepared prepareRequest(const ServerRequest& request, bool fromBuffers, Request& req,
                            std::vector<std::uint8_t>& frame);
    struct Batch;  // link_batch.cpp

    // TransportListener
    void onConnected(int code) override;
    void onReceived(std::span<const std::uint8_t> bytes) override;
    void onClosed(int code) override;
    void onSocketError(int code) override;

    ServerLink(std::unique_ptr<Session> own, Session* session, Transport& transport, EventPump& pump,
               Prompter& prompter, MessageLog& log, const Clock& clock);
    ServerReply run(const ServerRequest& request, bool fromBuffers);
    bool rangeAllows(std::string_view command, std::string_view plant, double date) const;
    bool buildPayload(const ServerRequest& request, bool fromBuffers, std::vector<std::uint8_t>& payload,
                      std::string& name);
    bool checkUploadSize(std::size_t size);
    bool readUploadFile(std::vector<std::uint8_t>& payload);
    // `prefetched`: the request went out ahead and is claimed; only its reply is awaited.
    void transact(Request req, std::span<const std::uint8_t> frame, bool prefetched = false);
    bool ensureConnected();
    // Hands the transport the identity check with the current settings; before every connect.
    void armIdentityCheck();
    void relogin();
    void SendMyData(std::span<const std::uint8_t> frame);
    void dropConnection(bool requestFailed);
    // A frame that is not a push: the reply to a prefetched request that
    // nobody has asked for yet is kept; any other goes to handleReply.
    void handleFrame(Frame& frame);
    void handleReply(Frame& frame);
    // Prefetched requests: claims the first one when its frame is `frame`
    // (its reply then answers the caller's request); gives all up when
    // they do not begin with it.
    bool claimPrefetched(std::span<const std::uint8_t> frame);
    // The claimed first prefetched request's reply, when it is in: handled now.
    bool takePrefetchedReply();
    void abandonPrefetch();
    // sendAll: the head's reply is handled (record it, wait for the next one);
    // its reply taken from the link's state; the next request becomes the head.
    void nextInBatch();
    void recordHead();
    void startHead();
    bool matchesOutstanding(const FrameHeader& h) const;
    void handlePush(const Frame& frame);
    // A reply being handled: its header (already lastHeader_) and payload.
    struct FrameRef {
        const FrameHeader& header;
        const std::vector<std::uint8_t>& payload;
    };
    void CliSocketDataComplete(const FrameRef& frame);
    void completeOk(const FrameRef& frame);
    void completeFailed(const FrameRef& frame);
    void storeFileReply(const FrameRef& frame);
    bool writeProgramFile(const std::string& name, std::span<const std::uint8_t> bytes);
    std::string programPath(const std::string& name) const;
    void setProgress(int value);
    void setBusy(bool on);
    // An error line in the log, and the current request counts as failed.
    [[gnu::cold]] void fail(std::string_view text);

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
    FrameAssembler assembler_;
    std::vector<Frame> frames_;

    Phase phase_ = Phase::Idle;
    bool waiting_ = false;
    bool skipped_ = false;
    bool failed_ = false;  // the error flag of the current or last request
    int ticks_ = 0;
    int connectResult_ = -1;     // -1 while a connect is pending
    bool freshConnection_ = false;
    std::optional<Request> outstanding_;
    // Sent by prefetch, in wire order; the first ones may be claimed by the
    // running request or batch. A reply arriving before its request is asked
    // for waits in its entry.
    struct Prefetched {
        Request request;  // what its reply must match
        std::vector<std::uint8_t> frame;
        std::optional<Frame> reply;
        bool claimed = false;
    };
    std::deque<Prefetched> prefetched_;
    Batch* batch_ = nullptr;  // while sendAll waits: outstanding_ is its oldest unanswered request
    std::string connectedAddress_;

    std::string requestedFile_;
    std::string storedFile_;
    DataRange dataInfo_;
    int dayStatus_ = 0;
    std::vector<std::uint8_t> monthRecord_;
    std::vector<std::uint8_t> annualRecord_;
    std::string replyKind_;
    FrameHeader lastHeader_;
    std::vector<std::uint8_t> replyPayload_;  // of the reply to the running request
    // The running request's frame: one buffer for every request, so a request
    // costs no allocation (kept up to kKeptFrameRoom bytes of room).
    std::vector<std::uint8_t> requestFrame_;
    static constexpr std::size_t kKeptFrameRoom = 64 * 1024;

    std::string requestUser_;
    std::vector<std::uint8_t> requestPassword_;
    std::vector<std::uint8_t> savedPassword_;  // of the last accepted login
    std::string savedUser_;

    bool pushMessage_ = false, pushNewData_ = false, pushRights_ = false, pushRange_ = false;
    std::string serverMessage_;
    bool inMessageTick_ = false;

    // The two day buffers (4 KB) last: the state every request touches above
    // them stays within a few cache lines and one page.
    DayRecord receivedDay_;
    DayRecord previousDay_;
};

}  // namespace orv
