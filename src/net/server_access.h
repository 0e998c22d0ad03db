#pragma once
// The one way every part of the client talks to the data server: one request,
// one reply (several independent ones may go out together: sendAll). The
// command link implements it (ServerLink), tests use a fake that behaves alike (tests/model/fake_server.h; both pass the same contract).
//
// Payload both ways: "DW"/"DZ" send the day record given here, "WM"/"WJ" the
// record, "WX"/"WB" the file's bytes, "PP" the encoded password (user in
// `name`). Replies carry their data in `payload`: the day record of "DR"/"HR",
// the 21 bytes of "DI", the record of "RM"/"RJ", a fetched file's bytes. The
// link also stores file replies ("CA", "CN", "CG", "CJ", "C1", "C2", "CX",
// "RX", "RB") in the program directory under `name` (or the command's fixed
// file name); an empty file reply leaves the local file as it was.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace orv {

struct ServerRequest {
    std::string command;  // "CN", "CX", "RX", "WX", "DI", "DR", ...
    std::string plant;    // "@_ANL1", "@_ANL0" for the server scope
    double date = 0;      // date Double (the day part is sent)
    std::string name;     // file name ("CX", "RX", "WX", ...) or user ("PP")
    std::vector<std::uint8_t> payload;
};

struct ServerReply {
    bool error = false;    // the request failed: refused, no answer, bad reply, held back
    bool skipped = false;  // held back: the date lies outside the plant's data range
    std::string status;    // "OK", "NO", ... as the server answered ("" when none arrived)
    std::string name;      // the reply's Name field
    std::vector<std::uint8_t> payload;
    bool ok() const { return !error; }
};

class ServerAccess {
public:
    virtual ~ServerAccess() = default;
    // Sends the request and returns once its reply is handled (or it failed).
    virtual ServerReply send(const ServerRequest& request) = 0;
    // Takes each reply of sendAll as soon as it is in, in request order (it may
    // move the payload out); false: the requests behind it are not handled.
    using ReplyHandler = std::function<bool(std::size_t index, ServerReply& reply)>;
    // Independent requests at once: one reply per request, in order, each as
    // send would give it. With stopAtFailure the requests after the first that
    // failed (an error that is not "skipped") are not handled: their replies
    // only carry the error, and the handler does not see them. This form sends
    // one after the other; the command link sends them all before reading the
    // replies (pipelined).
    virtual std::vector<ServerReply> sendAll(std::span<const ServerRequest> requests, bool stopAtFailure = false,
                                             const ReplyHandler& onReply = {}) {
        std::vector<ServerReply> replies;
        replies.reserve(requests.size());
        bool stopped = false;
        for (const ServerRequest& request : requests) {
            replies.push_back(stopped ? ServerReply{} : send(request));
            ServerReply& reply = replies.back();
            if (stopped) {
                reply.error = true;
                continue;
            }
            const bool failed = reply.error && !reply.skipped;
            stopped = (onReply && !onReply(replies.size() - 1, reply)) || (stopAtFailure && failed);
        }
        return replies;
    }
    // Whether a user is logged in (the server refuses anonymous writes).
    virtual bool loggedIn() const = 0;
};

}  // namespace orv
