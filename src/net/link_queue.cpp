// The one request queue. Every request goes through ServerBefehl: checked and
// framed, put on the wire (several at once, pipelined as HTTP does: the server
// works on request k+1 while this side checks and stores reply k), and waited
// for. The server answers in order, so each reply belongs to the oldest request
// on the wire without one; it is taken only when it echoes that request.
//
// The reply wait: while a request waits, the event pump serves socket events,
// timers and repaints, but holds user input and window timers back until the
// wait is over (platform/qt_link.h); the link's own timed actions (pushed
// messages, rights, data range) wait for Phase::Idle. So nothing can start a
// second request inside the wait; ServerBefehl refuses one all the same.
#include <algorithm>

#include "core/dates.h"
#include "net/link.h"

namespace orv {

namespace {
// A reply echoes its request's command, plant and date (a "CX" also its file name).
template <class Request>
bool answers(const FrameHeader& h, const Request& r) {
    if (h.command != r.command || h.plant != r.plant || h.date != r.date) return false;
    if (r.command == "CX" && h.statusOk() && h.name != r.name) return false;
    return true;
}

ServerReply unanswered() {
    ServerReply reply;
    reply.error = true;
    return reply;
}
}  // namespace

ServerLink::Run::Run(std::size_t n, bool stop, ReplyHandler handler)
    : replies(n, unanswered()), settled(n, false), stopAtFailure(stop), onReply(std::move(handler)) {}

ServerReply ServerLink::send(const ServerRequest& request) {
    return std::move(ServerBefehl(std::span(&request, 1), false, {}).front());
}

std::vector<ServerReply> ServerLink::sendAll(std::span<const ServerRequest> requests, bool stopAtFailure,
                                             const ReplyHandler& onReply) {
    // A login changes what later requests may do: it goes alone.
    const bool login = std::any_of(requests.begin(), requests.end(), [](auto& r) { return r.command == "PP"; });
    if (login && requests.size() > 1) return ServerAccess::sendAll(requests, stopAtFailure, onReply);
    return ServerBefehl(requests, stopAtFailure, onReply);
}

std::vector<ServerReply> ServerLink::ServerBefehl(std::span<const ServerRequest> requests, bool stopAtFailure,
                                                  const ReplyHandler& onReply) {
    Run run(requests.size(), stopAtFailure, onReply);
    if (requests.empty()) return run.replies;
    const bool ran = guarded(log_, "ServerBefehl", [&] {
        if (phase_ != Phase::Idle) {
            // A request from inside a wait would take the first one's reply.
            log_.error("ServerBefehl " + requests.front().command + " : eine Anfrage läuft noch !");
            run.stopped = true;
            return;
        }
        // What is held back or cannot be built is answered at once and does not go out.
        std::vector<Entry> entries;
        for (std::size_t i = 0; i < requests.size(); ++i) {
            Entry entry;
            entry.index = i;
            const Prepared prepared = prepareRequest(requests[i], entry);
            if (prepared == Prepared::Ready) {
                entries.push_back(std::move(entry));
                continue;
            }
            run.settled[i] = true;
            run.replies[i].skipped = prepared == Prepared::Skipped;
            if (prepared == Prepared::Failed && stopAtFailure) break;
        }
        if (entries.empty()) return;
        setBusy(true);
        struct Unbusy {
            ServerLink* self;
            ~Unbusy() { self->setBusy(false); }
        } unbusy{this};
        exchange(run, std::move(entries));
    });
    if (!ran) {
        // Whatever is still on the wire must never answer a later request.
        run_ = nullptr;
        if (phase_ != Phase::Idle) dropConnection();
        phase_ = Phase::Idle;
        run.stopped = true;
    } else {
        handOver(run);  // what was answered without going out, behind the last reply
    }
    // What the caller has not taken was not handled.
    if (onReply || run.stopped)
        for (std::size_t i = run.handed; i < run.replies.size(); ++i) run.replies[i] = unanswered();
    return std::move(run.replies);
}

std::size_t ServerLink::claimSentAhead(std::vector<Entry>& entries) {
    std::size_t ahead = 0;
    while (ahead < entries.size() && ahead < queue_.size() && queue_[ahead].frame == entries[ahead].frame) ++ahead;
    if (ahead < entries.size() && ahead < queue_.size()) {
        log_.timestamped("Vorab gestellte Anfragen werden verworfen; die Verbindung wird neu aufgebaut.");
        dropConnection();
        return 0;
    }
    for (std::size_t i = 0; i < ahead; ++i) {
        Entry& e = queue_[i];
        e.index = entries[i].index;
        e.request = std::move(entries[i].request);  // the same on the wire; the file name is the asker's
        if (e.stage == Stage::SentAhead) e.stage = Stage::Awaiting;
    }
    return ahead;
}

void ServerLink::exchange(Run& run, std::vector<Entry> entries) {
    const std::size_t ahead = claimSentAhead(entries);
    // Requests sent ahead live on a connection that is up; the rest may need one.
    if (ahead == 0 && !ensureConnected(entries.front().request.command == "PP")) return;
    for (std::size_t i = ahead; i < entries.size(); ++i) {
        entries[i].stage = Stage::Claimed;
        queue_.push_back(std::move(entries[i]));
    }
    run_ = &run;
    phase_ = Phase::Waiting;
    ticks_ = 0;
    setProgress(0);
    netTimer_->start();
    while (!run.stopped && anyAsked()) {
        if (!takeKeptReply()) {
            sendClaimed();
            const std::size_t before = run.answered;
            // Most replies are there within a fraction of a millisecond: take them
            // as a blocking client would; the pump then serves events until one came.
            if (phase_ == Phase::Waiting) transport_.receiveAwhile();
            pump_.runUntil([&] { return run.answered != before || phase_ != Phase::Waiting || pump_.terminating(); });
            if (run.answered == before) {
                // Time-out, broken connection or program end: the request waited
                // for fails, and so does everything behind it.
                const auto head = std::find(run.settled.begin(), run.settled.end(), false);
                if (head != run.settled.end()) *head = true;
                run.stopped = true;
            }
        }
        handOver(run);
    }
    run_ = nullptr;
    // Requests still asked for were given up: a reply on its way must never
    // answer a later request, so their connection goes with them.
    const bool onWire = std::any_of(queue_.begin(), queue_.end(), [](const Entry& e) {
        return e.index != kUnclaimed && e.stage != Stage::Claimed;
    });
    if (onWire) dropConnection();
    std::erase_if(queue_, [](const Entry& e) { return e.index != kUnclaimed; });
    phase_ = Phase::Idle;
}

std::size_t ServerLink::sentAheadCount() const {
    return static_cast<std::size_t>(
        std::count_if(queue_.begin(), queue_.end(), [](const Entry& e) { return e.index == kUnclaimed; }));
}

bool ServerLink::anyAsked() const {
    return std::any_of(queue_.begin(), queue_.end(), [](const Entry& e) { return e.index != kUnclaimed; });
}

bool ServerLink::takeKeptReply() {
    if (queue_.empty() || queue_.front().stage != Stage::Answered || queue_.front().index == kUnclaimed) return false;
    Frame frame = std::move(*queue_.front().reply);
    handleReply(queue_.begin(), frame);
    return true;
}

void ServerLink::sendClaimed() {
    // A bounded window: neither side ever blocks on a full socket buffer.
    std::size_t inFlight = 0;
    for (const Entry& e : queue_)
        if (e.stage == Stage::SentAhead || e.stage == Stage::Awaiting) inFlight += e.frame.size();
    std::vector<std::uint8_t> out;
    for (Entry& e : queue_) {
        if (e.stage != Stage::Claimed) continue;
        if (inFlight > 0 && inFlight + e.frame.size() > kBatchWindow) break;
        out.insert(out.end(), e.frame.begin(), e.frame.end());
        inFlight += e.frame.size();
        e.stage = Stage::Awaiting;
    }
    if (!out.empty() && !transport_.send(out)) dropConnection();
}

void ServerLink::handOver(Run& run) {
    while (!run.handedLast && run.handed < run.replies.size() && run.settled[run.handed]) {
        ServerReply& reply = run.replies[run.handed++];
        const bool failed = reply.error && !reply.skipped;
        if ((run.onReply && !run.onReply(run.handed - 1, reply)) || (run.stopAtFailure && failed))
            run.handedLast = run.stopped = true;
    }
}

void ServerLink::sendAhead(std::span<const ServerRequest> requests) {
    if (phase_ != Phase::Idle || !queue_.empty() || !connected()) return;
    guarded(log_, "ServerBefehl", [&] {
        std::vector<std::uint8_t> out;
        for (const ServerRequest& r : requests) {
            // Reads only: a request that changes something is never sent unasked.
            if (r.command != "RJ" && r.command != "RM" && r.command != "RX") break;
            Entry entry;
            entry.stage = Stage::SentAhead;
            const Prepared prepared = prepareRequest(r, entry);
            // Held back by the data range: the caller's own request is held back too.
            if (prepared == Prepared::Skipped) continue;
            if (prepared != Prepared::Ready || out.size() + entry.frame.size() > kBatchWindow) break;
            out.insert(out.end(), entry.frame.begin(), entry.frame.end());
            queue_.push_back(std::move(entry));
        }
        if (!out.empty() && !transport_.send(out)) dropConnection();
    });
}

void ServerLink::handleFrame(Frame& frame) {
    if (frame.header.command == "XX" && frame.header.statusOk()) {
        handlePush(frame);  // a push never ends a wait
        return;
    }
    const auto oldest = std::find_if(queue_.begin(), queue_.end(), [](const Entry& e) {
        return e.stage == Stage::SentAhead || e.stage == Stage::Awaiting;
    });
    if (oldest == queue_.end() || !answers(frame.header, oldest->request)) {
        // A late reply to a request given up, or one that answers nothing asked.
        log_.timestamped("Antwort " + frame.header.command + " " + frame.header.plant + " " + frame.header.date +
                         " " + frame.header.name + " passt zu keiner Anfrage und wird verworfen.");
        return;
    }
    if (oldest->stage == Stage::SentAhead) {
        oldest->reply = std::move(frame);
        oldest->stage = Stage::Answered;
        return;
    }
    // A run that has stopped early closes the connection with what is still on it.
    if (run_ && !run_->stopped) handleReply(oldest, frame);
}

void ServerLink::handleReply(std::deque<Entry>::iterator it, Frame& frame) {
    const Entry entry = std::move(*it);
    queue_.erase(it);
    failed_ = false;
    ServerReply reply;
    reply.status = frame.header.status;
    reply.name = frame.header.name;
    const ReplyRef ref{entry.request, frame.header, frame.payload};
    if (!guarded(log_, "CliSocketDataComplete", [&] { CliSocketDataComplete(ref); })) failed_ = true;
    reply.error = failed_;
    if (!failed_) reply.payload = std::move(frame.payload);  // handed out only when no check failed
    Run& run = *run_;
    run.replies[entry.index] = std::move(reply);
    run.settled[entry.index] = true;
    ++run.answered;
    // With stopAtFailure nothing behind a failure is handled.
    if (failed_ && run.stopAtFailure) run.stopped = true;
    // Each reply starts the time-out anew for the next one.
    ticks_ = 0;
    setProgress(0);
}

}  // namespace orv
