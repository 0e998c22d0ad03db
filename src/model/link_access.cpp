#include "model/link_access.h"

#include <cstring>

#include "net/link.h"

namespace orv {

ServerReply LinkAccess::send(const ServerRequest& req) {
    if (!req.name.empty()) link_.setRequestedFile(req.name);
    // "WX" uploads the file of the requested name from the program directory:
    // callers pass the same bytes as payload, which the link reads itself.
    // "DW" and "DZ" send the link's received-day buffer: the record given is what goes on the wire.
    if ((req.command == "DW" || req.command == "DZ") && req.payload.size() == kDayRecordBytes)
        std::memcpy(link_.receivedDay().data(), req.payload.data(), kDayRecordBytes);
    link_.ServerBefehl(req.command, req.plant, req.date);
    ServerReply reply;
    reply.error = link_.errorFlag() || link_.skipped();
    // The link keeps the last received header; after a time-out it belongs to an
    // older reply. Only a header of this command and plant speaks for this request.
    const FrameHeader& after = link_.lastHeader();
    if (after.command == req.command && after.plant == req.plant.substr(0, 7)) {
        reply.status = after.status;
        reply.name = after.name;
    }
    if (!reply.error && req.command == "DI") reply.payload = encodeDataInfo(link_.dataInfo());
    if (!reply.error && (req.command == "DR" || req.command == "HR")) {
        const DayValues& v = req.command == "DR" ? link_.receivedDay() : link_.previousDay();
        reply.payload.resize(kDayRecordBytes);
        std::memcpy(reply.payload.data(), v.data(), kDayRecordBytes);
    }
    return reply;
}

bool LinkAccess::loggedIn() const { return link_.loggedIn(); }

}  // namespace orv
