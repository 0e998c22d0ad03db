#pragma once
// The narrow view of the data server link that the model needs: one request,
// one reply, and the error flag of that request. The link stores file replies
// ("CN", "CG", "CJ", "C1", "C2", "CX", "RX") in the program directory itself;
// an empty file reply leaves the local file as it was.
#include <cstdint>
#include <string>
#include <vector>

namespace orv {

struct ServerRequest {
    std::string command;  // "CN", "CX", "RX", "WX", "DI", ...
    std::string plant;    // "@_ANL1", "@_ANL0" for the server scope
    double date = 0;      // date Double
    std::string name;     // the requested file name ("CX", "RX", "WX")
    std::vector<std::uint8_t> payload;  // "WX": the file's bytes
};

struct ServerReply {
    bool error = false;   // the error flag after the command
    std::string status;   // "OK", "NO", ... as the server answered ("" when none arrived)
    std::string name;     // the reply's Name field
    std::vector<std::uint8_t> payload;  // non-file replies ("DI")
};

class ServerAccess {
public:
    virtual ~ServerAccess() = default;
    virtual ServerReply send(const ServerRequest& request) = 0;
    // Whether a user is logged in (the server refuses anonymous writes).
    virtual bool loggedIn() const = 0;
};

}  // namespace orv
