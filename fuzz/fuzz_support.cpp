/*
 * Splits one fuzz input into a fixed number of parts and keeps one mkdtemp directory per process,
 * created on the first get() and removed with its contents at exit. put() writes inputs there as
 * unflushed files for readers that take a path.
 */
#include "fuzz_support.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

#include "core/files.h"

namespace orv::fuzz {

std::vector<std::string_view> splitParts(std::string_view input, std::size_t count) {
    std::vector<std::string_view> parts;
    // Cuts at most count - 1 times, so with count 4 anything after the third separator stays whole
    // in the last part.
    while (parts.size() + 1 < count) {
        const auto pos = input.find(kPartSeparator);
        if (pos == std::string_view::npos) break;
        parts.push_back(input.substr(0, pos));
        input.remove_prefix(pos + kPartSeparator.size());
    }
    parts.push_back(input);
    parts.resize(count);
    return parts;
}

ScratchDir& ScratchDir::get() {
    static ScratchDir dir;
    return dir;
}

ScratchDir::ScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "orv-fuzz-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("no scratch directory");
    dir_ = tmpl + "/";
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::string ScratchDir::put(std::string_view name, std::string_view bytes) const {
    const std::string path = dir_ + std::string(name);
    // A scratch copy: no flush to disk.
    if (!writeFileAtomic(path, bytes, nullptr, {.mode = std::nullopt, .durable = false}))
        throw std::runtime_error("cannot write " + path);
    return path;
}

}  // namespace orv::fuzz
