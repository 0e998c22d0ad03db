// Several independent requests at once (pipelined, as HTTP does): every frame
// goes out before the replies are read, and the server answers them in order.
// One request, one wait costs a full round trip per request; with the batch
// the server works on request k+1 while this side checks and stores reply k.
//
// Each reply is matched against the oldest unanswered request (outstanding_)
// and handled exactly as a single request's reply (handleFrame); nextInBatch
// then records it and makes the next request the outstanding one. Pushes
// between replies are handled as always, a reply that matches nothing is
// dropped as always.
#include <filesystem>

#include "core/dates.h"
#include "net/link.h"

namespace orv {

namespace fs = std::filesystem;

struct ServerLink::Batch {
    struct Item {
        std::size_t index;  // into the requests / replies
        Request request;    // as it went out on the wire
        std::vector<std::uint8_t> frame;
    };
    static constexpr std::size_t kNoItem = static_cast<std::size_t>(-1);
    std::span<const ServerRequest> requests;
    std::vector<ServerReply>& replies;
    bool stopAtFailure;
    std::vector<Item> items;         // the requests that go out, in order
    std::vector<std::size_t> itemOf; // per request: its item, kNoItem when answered at once
    std::size_t checked = 0;  // requests checked and framed (the rest not handled)
    std::size_t head = 0;     // the oldest unanswered item
    std::size_t sent = 0;     // items handed to the transport
    std::size_t inFlight = 0; // bytes of the frames sent and not yet answered
    std::size_t taken = 0;    // replies handed to the reply handler
    bool stopped = false;     // a failure or the handler ended the batch early
    bool handedLast = false;  // the handler has taken the last reply it may see

    bool done() const { return stopped || head == items.size(); }
    bool answered(std::size_t i) const {
        return i < checked && (itemOf[i] == kNoItem || itemOf[i] < head);
    }
};

std::vector<ServerReply> ServerLink::sendAll(std::span<const ServerRequest> requests, bool stopAtFailure,
                                             const ReplyHandler& onReply) {
    // A login changes what later requests may do (and is re-sent on a new
    // connection by transact): it goes alone. So does a request from inside a
    // wait, which the single path refuses.
    bool plain = phase_ == Phase::Idle && requests.size() > 1;
    for (const ServerRequest& r : requests) plain = plain && r.command != "PP";
    if (!plain) return ServerAccess::sendAll(requests, stopAtFailure, onReply);

    ServerReply unanswered;
    unanswered.error = true;
    std::vector<ServerReply> replies(requests.size(), unanswered);
    Batch batch{requests, replies, stopAtFailure, {}, std::vector<std::size_t>(requests.size(), Batch::kNoItem)};
    // Each reply goes to the handler as soon as it and those before it are in,
    // outside the frame handling: the handler's work overlaps the server's on
    // the requests behind it.
    auto handOver = [&] {
        while (!batch.handedLast && batch.answered(batch.taken)) {
            ServerReply& reply = replies[batch.taken++];
            const bool failed = reply.error && !reply.skipped;
            if ((onReply && !onReply(batch.taken - 1, reply)) || (stopAtFailure && failed))
                batch.handedLast = batch.stopped = true;
        }
    };
    bool timedOut = false;
    const bool ran = guarded(log_, "ServerBefehl", [&] {
        // Checked and framed as run() does (prepareRequest); what is held back
        // or cannot be built is answered at once and does not go out.
        for (; batch.checked < requests.size(); ++batch.checked) {
            const std::size_t i = batch.checked;
            const ServerRequest& request = requests[i];
            failed_ = false;
            requestedFile_ = request.name;
            Batch::Item item{i, {}, {}};
            const Prepared prepared = prepareRequest(request, false, item.request, item.frame);
            if (prepared == Prepared::Skipped) {
                replies[i].skipped = true;
                continue;
            }
            if (prepared == Prepared::Failed) {
                if (stopAtFailure) {
                    ++batch.checked;
                    break;
                }
                continue;
            }
            batch.itemOf[i] = batch.items.size();
            batch.items.push_back(std::move(item));
        }
        if (batch.items.empty()) return;
        // Requests sent ahead (prefetch) that begin the batch are on the wire
        // already; when the batch begins otherwise, they are given up.
        if (!prefetched_.empty()) {
            std::size_t ahead = 0;
            while (ahead < batch.items.size() && ahead < prefetched_.size() &&
                   prefetched_[ahead].frame == batch.items[ahead].frame)
                ++ahead;
            if (ahead < batch.items.size() && ahead < prefetched_.size()) {
                abandonPrefetch();
                ahead = 0;
            }
            for (std::size_t i = 0; i < ahead; ++i) {
                prefetched_[i].claimed = true;
                batch.inFlight += batch.items[i].frame.size();
            }
            batch.sent = ahead;
        }

        setBusy(true);
        struct Unbusy {
            ServerLink* self;
            ~Unbusy() { self->setBusy(false); }
        } unbusy{this};
        failed_ = false;
        bool up = ensureConnected();
        if (up && freshConnection_) {
            freshConnection_ = false;
            if (session_.loggedIn() && !savedPassword_.empty()) relogin();
            up = connected();
        }
        if (!up) {
            batch.head = batch.items.size();  // every request failed (their replies say so)
            return;
        }
        setProgress(0);
        batch_ = &batch;
        startHead();
        while (!batch.done()) {
            const std::size_t before = batch.head;
            // A reply that came in before it was asked for is handled first.
            if (takePrefetchedReply()) {
                handOver();
                continue;
            }
            // Most replies are there within a fraction of a millisecond: take
            // them as a blocking client would, and pump events only when none came.
            if (waiting_) transport_.receiveAwhile();
            if (batch.head == before && waiting_)
                pump_.runUntil([&] { return batch.head != before || !waiting_ || pump_.terminating(); });
            if (batch.head == before && (!waiting_ || pump_.terminating())) {
                // Time-out, broken connection or program end: the head fails, and so
                // does the rest of the batch.
                failed_ = true;
                recordHead();
                timedOut = batch.stopped = true;
            }
            handOver();
        }
    });
    batch_ = nullptr;
    outstanding_.reset();
    waiting_ = false;
    phase_ = Phase::Idle;
    if (ran) handOver();  // what was answered without going out, behind the last reply
    // Whatever is still in flight must never answer a later request.
    if (!ran || timedOut || batch.sent > batch.head) dropConnection(false);
    // What the handler has not taken was not handled.
    if (onReply || batch.stopped || !ran)
        for (std::size_t i = batch.taken; i < replies.size(); ++i) replies[i] = unanswered;
    // The error flag tells of the last request, as after send.
    failed_ = replies.back().error && !replies.back().skipped;
    skipped_ = replies.back().skipped;
    return replies;
}

// Called by handleFrame once the head's reply is handled.
void ServerLink::nextInBatch() {
    recordHead();
    // With stopAtFailure nothing behind a failure is sent on (handOver ends the batch).
    if (failed_ && batch_->stopAtFailure) batch_->stopped = true;
    if (!batch_->done()) startHead();
}

void ServerLink::recordHead() {
    Batch& b = *batch_;
    const Batch::Item& item = b.items[b.head];
    ServerReply& reply = b.replies[item.index];
    reply.error = failed_;
    reply.status = lastHeader_.status;
    reply.name = lastHeader_.name;
    if (!failed_) reply.payload = std::move(replyPayload_);
    replyPayload_.clear();
    b.inFlight -= item.frame.size();
    ++b.head;
    outstanding_.reset();
    waiting_ = false;
}

// The oldest unanswered request becomes the outstanding one (its reply
// resets the time-out), and the window is filled.
void ServerLink::startHead() {
    Batch& b = *batch_;
    const Batch::Item& head = b.items[b.head];
    outstanding_ = head.request;
    requestedFile_ = b.requests[head.index].name;
    lastHeader_ = FrameHeader{};
    replyPayload_.clear();
    storedFile_.clear();
    failed_ = false;
    ticks_ = 0;
    netTimer_->start();
    phase_ = Phase::Waiting;
    waiting_ = true;
    // A bounded window: neither side ever blocks on a full socket buffer.
    while (b.sent < b.items.size() &&
           (b.sent == b.head || b.inFlight + b.items[b.sent].frame.size() <= kBatchWindow)) {
        const std::vector<std::uint8_t>& frame = b.items[b.sent].frame;
        if (!transport_.send(frame)) {
            dropConnection(true);
            return;
        }
        b.inFlight += frame.size();
        ++b.sent;
    }
}

int ServerLink::storeMonthOverview(int month, int year, const ServerReply& reply) {
    const std::string name = "LEIST_" + std::to_string(month) + "_" + std::to_string(year) + ".zzz";
    // As fetchMonthOverview: afterwards the local copy is the stored record or absent.
    const bool stored = !reply.error && reply.name == "RM";
    int result = 0;
    if (stored && !writeProgramFile(name, reply.payload)) result = -1;
    if (!stored || result != 0) {
        std::error_code ec;
        fs::remove(programPath(name), ec);
    }
    return result;
}

}  // namespace orv
