#pragma once
// Starting another program detached from this one (no shell, no arguments
// beyond the list): the DaBay program and the like.
#include <string>
#include <vector>

namespace orv::platform {

// 0 when started; otherwise an error number (1 + the start failure's kind).
int startProgramDetached(const std::string& program, const std::string& workingDir,
                         const std::vector<std::string>& args = {});

}  // namespace orv::platform
