#pragma once
// The help and news files this release ships (UTF-8 here, LF line ends;
// installHelpFiles writes them as Windows-1252 with CR LF).
#include <span>

namespace orv {

struct ShippedFile {
    const char* name;  // relative to the program directory
    const char* utf8;
};

std::span<const ShippedFile> shippedHelpFiles();

}  // namespace orv
