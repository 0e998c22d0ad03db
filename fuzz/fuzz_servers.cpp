// libFuzzer: SERVERS.BDV as the server dialog loads it, then every row shown.
#include "core/prompter.h"
#include "fuzz_support.h"
#include "net/server_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = orv::fuzz::ScratchDir::get().put(orv::kServerListFile, orv::fuzz::asText(data, size));
    orv::ScriptedPrompter prompter;
    orv::ServerList list;
    // Only a list that loads is read further; a refused file ends the input here, before any row
    // is masked or checked.
    if (!list.load(path, &prompter)) return 0;
    for (int r = 0; r < orv::kServerRows; ++r) {
        // Every row index from 0 to kServerRows - 1 is fetched, whatever the file held.
        const orv::ServerRow row = list.row(r);
        (void)orv::maskedPassword(row[orv::kSrvPassword]);
        (void)orv::checkServerRow({row, false}, row);
    }
    return 0;
}
