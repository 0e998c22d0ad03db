// libFuzzer: JPARM32.BDV through the annual rows' reader.
#include "core/prompter.h"
#include "fuzz_support.h"
#include "model/annual_rows.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& scratch = orv::fuzz::ScratchDir::get();
    orv::ScriptedPrompter prompter;
    orv::ModelEnv env;
    env.prompter = &prompter;
    // The reader takes its prompter and program directory from env, so questions go to the
    // scripted prompter and lookups stay in the scratch directory.
    env.programDir = scratch.dir();
    // readAnnualRows reads from a path, so the whole input is first written out as JPARM32.BDV.
    const std::string path = scratch.put("JPARM32.BDV", orv::fuzz::asText(data, size));
    const orv::AnnualRows rows = orv::readAnnualRows(env, path);
    // Every statistic the file yields goes through the caption lookup.
    for (const auto& r : rows.rows) (void)orv::jparmStatisticCaption(r.statistic);
    return 0;
}
