#pragma once
// Obsolete: ServerLink is itself a ServerAccess (pass the link). Kept for
// code not yet moved; it only forwards.
#include "net/link.h"

namespace orv {

class LinkAccess : public ServerAccess {
public:
    explicit LinkAccess(ServerLink& link) : link_(link) {}
    ServerReply send(const ServerRequest& request) override { return link_.send(request); }
    bool loggedIn() const override { return link_.loggedIn(); }

private:
    ServerLink& link_;
};

}  // namespace orv
