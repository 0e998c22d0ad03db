// libFuzzer target: any bytes as a report template, then a page with the
// template's own names, must give a template or a reason, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/log.h"
#include "reportdesigner/report_job.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    orv::rd::TemplateRead r = orv::rd::parseTemplate(text);
    if (!r.tpl) return 0;
    orv::MessageLog log;
    orv::rd::ReportJob job(*r.tpl, "fuzz", "fuzz", {nullptr, &log, nullptr});
    const orv::rd::TemplateNames names = orv::rd::templateNames(*r.tpl);
    for (const auto& v : names.variables) job.defineVariable(v, "J");
    for (const auto& f : names.fields) job.defineField(f, "Wert mit einigen Wörtern");
    job.print();
    for (int i = 0; i < 20; ++i) job.printRow();
    job.end();
    return 0;
}
