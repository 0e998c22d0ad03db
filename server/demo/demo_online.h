#pragma once
// The demo's online self-monitoring (Rhineland-Palatinate): the authority's
// empty table "EigUebOnline_neu.TXT" (server scope) and, for the treatment
// plant, the assignment of its rows to internal variables.
#include <cstdint>
#include <vector>

namespace orv::server::demo {

std::vector<std::uint8_t> onlineTemplateBytes();
std::vector<std::uint8_t> onlineBindingBytes();

}  // namespace orv::server::demo
