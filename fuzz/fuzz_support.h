#pragma once
// Shared by the fuzz targets: one input split into the several files a reader
// takes together, and a scratch directory for readers that open a path.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orv::fuzz {

// Between the files of one input. Seeds are built by joining real files with it.
inline constexpr std::string_view kPartSeparator = "\n#ORV-FUZZ-PART#\n";

// Exactly `count` parts; the last one keeps any further separators, missing
// parts are empty.
std::vector<std::string_view> splitParts(std::string_view input, std::size_t count);

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// One directory per process, removed at exit: readers that take a path read
// the input from a file in it, as the program reads the file it fetched.
class ScratchDir {
public:
    static ScratchDir& get();
    const std::string& dir() const { return dir_; }
    // Writes `bytes` as `name` and returns the full path.
    std::string put(std::string_view name, std::string_view bytes) const;
    ~ScratchDir();

private:
    ScratchDir();
    std::string dir_;
};

}  // namespace orv::fuzz
