// libFuzzer: hilfe.ini (part 1) through the help index and news-client.csv
// (part 2) as the news window loads it.
#include "core/help_index.h"
#include "core/ini.h"
#include "core/tablefile.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = orv::fuzz::splitParts(orv::fuzz::asText(data, size), 2);
    auto& scratch = orv::fuzz::ScratchDir::get();
    const orv::HelpIndex index =
        orv::readHelpIndex(orv::IniFile(scratch.put("hilfe.ini", parts[0])), scratch.dir());
    for (const auto& t : index.topics) (void)orv::helpFormatOf(t.path);

    orv::TextTable table;
    orv::TableFileOptions opt;
    opt.grow = true;
    opt.skipEmptyRows = true;
    opt.columns = 3;
    (void)orv::loadTable(table, scratch.put("news-client.csv", parts[1]), opt, nullptr);
    return 0;
}
