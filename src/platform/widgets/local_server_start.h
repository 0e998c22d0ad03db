#pragma once
// The platform side of the local server start: a detached process (argument
// list, no shell) and a wait that keeps serving Qt events.
#include <string>

#include "core/local_server.h"

namespace orv::platform {

// The server's own output (stdout, stderr) is appended to `outputFile` (empty:
// discarded), since a detached process has no console to write to. The id of
// the started process goes to *startedPid when given.
LocalServerPlatform qtLocalServerPlatform(std::string outputFile, long long* startedPid = nullptr);

}  // namespace orv::platform
