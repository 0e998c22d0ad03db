#pragma once
// Fetching a file reply into the program directory: the local copy is deleted
// first, so a failed or empty reply can never leave another plant's file behind.
#include <string>
#include <string_view>

#include "model/model_env.h"

namespace orv {

enum class FetchResult {
    Ok,           // the file exists locally now
    Empty,        // the reply carried no file (nothing on the server)
    NotKnown,     // Status "NO": the server does not know the plant or file
    NetworkError  // error flag set (time-out, connection, server error)
};

// Deletes env.path(localName), sends `command` for `plant` with the requested
// file name `requestedName` and reports what arrived. Throws when the local copy
// cannot be deleted (the caller must not mistake it for the new file).
FetchResult fetchFile(const ModelEnv& env, std::string_view command, std::string_view plant,
                      std::string_view localName, std::string_view requestedName = {});

}  // namespace orv
