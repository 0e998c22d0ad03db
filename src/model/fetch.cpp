/*
 * Fetches one file from the server into the program directory. The local copy is deleted first,
 * and afterwards the outcome is judged from the reply status, the error flag and whether the file
 * exists locally again.
 */
#include "model/fetch.h"

#include <stdexcept>

#include "net/server_access.h"

namespace orv {

FetchResult fetchFile(const ModelEnv& env, std::string_view command, std::string_view plant,
                      std::string_view localName, std::string_view requestedName) {
    const std::string local = env.path(std::string(localName));
    if (fileExists(local) && !removeFile(local))
        throw std::runtime_error(local + " konnte nicht gelöscht werden !");
    ServerRequest req;
    req.command = std::string(command);
    req.plant = std::string(plant);
    req.date = env.journalDate();
    req.name = std::string(requestedName);
    const ServerReply reply = env.server->send(req);
    // Status "NO" is tested before the error flag, so an unknown plant reports NotKnown even when
    // the error flag is set too.
    if (reply.status == "NO") return FetchResult::NotKnown;
    if (reply.error) return FetchResult::NetworkError;
    // With no error, Ok and Empty are told apart only by the file now present at the local path.
    return fileExists(local) ? FetchResult::Ok : FetchResult::Empty;
}

}  // namespace orv
