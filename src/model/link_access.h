#pragma once
// ServerAccess over the real command link.
#include "model/server_access.h"

namespace orv {

class ServerLink;

class LinkAccess : public ServerAccess {
public:
    explicit LinkAccess(ServerLink& link) : link_(link) {}
    ServerReply send(const ServerRequest& request) override;
    bool loggedIn() const override;

private:
    ServerLink& link_;
};

}  // namespace orv
