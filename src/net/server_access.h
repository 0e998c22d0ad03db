#pragma once
// The one way every part of the client talks to the data server. Three forms,
// one queue behind them:
//   send       one request, one reply (how a window asks for a day);
//   sendAll    several independent requests at once, each reply handed over
//              in request order (the command link puts them all on the wire
//              before it reads the first reply);
//   sendAhead  "send now, claim later": read requests the caller is about to
//              make go out now; the later send/sendAll of the same requests
//              takes their replies.
// The command link implements it (net/link.h); tests use a fake that behaves
// alike (tests/model/fake_server.h; both pass the same contract). Nothing
// above src/net needs to know which one it has.
//
// Payload both ways: "DW"/"DZ" send the day record given here, "WM"/"WJ" the
// record, "WX"/"WB" the file's bytes, "PP" the encoded password (user in
// `name`). Replies carry their data in `payload`: the day record of "DR"/"HR"
// (the day's status number in `name`), the 21 bytes of "DI", the record of
// "RM"/"RJ" (the reply kind in `name`), a fetched file's bytes. The link also
// stores file replies ("CA", "CN", "CG", "CJ", "C1", "C2", "CX", "RX", "RB")
// in the program directory under `name` (or the command's fixed file name);
// an empty file reply leaves the local file as it was.
// "VH" sends only its name ([INDEX][;START]) and gets the rows of a day's
// change history as text (net/value_history.h).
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
    // one after the other.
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
    // Read requests ("RJ", "RM", "RX") the caller is about to make, in this
    // order, so the server works on them while the caller does other things.
    // Only a hint: the replies are handed over by the send or sendAll that
    // asks for the same requests later, exactly as if they had just been sent.
    // This form does nothing; the reply is then simply fetched when asked for.
    virtual void sendAhead(std::span<const ServerRequest> /*requests*/) {}
    // Whether a user is logged in (the server refuses anonymous writes).
    virtual bool loggedIn() const = 0;
    // The server forgets the login too (it ties a login to its connection).
    // `level`: the user level the session shows afterwards (4: nobody).
    virtual void logout(int level = 4) = 0;
};

}  // namespace orv
