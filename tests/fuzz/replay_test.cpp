// Replays, for every fuzz target, its seeds and the inputs that once made it
// crash, hang or leak, through the target's own entry function under the
// sanitizers of this build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/files.h"
#include "fuzz_entries.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> filesIn(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().filename() != "README.md") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

class FuzzReplay : public testing::TestWithParam<FuzzEntry> {};

TEST_P(FuzzReplay, SeedsAndFindingsPass) {
    const FuzzEntry entry = GetParam();
    const auto seeds = filesIn(fs::path(ORV_FUZZ_SEEDS) / entry.name);
    // A target without seeds starts blind: every reader has real files.
    EXPECT_FALSE(seeds.empty()) << "no seeds in fuzz/corpus/" << entry.name;
    auto inputs = seeds;
    for (auto& f : filesIn(fs::path(ORV_FUZZ_FINDINGS) / entry.name)) inputs.push_back(std::move(f));
    for (const fs::path& p : inputs) {
        // Named first: a fault ends the process through the sanitizers.
        std::fprintf(stderr, "replay %s\n", p.c_str());
        const orv::FileContents f = orv::readWholeFile(p.string());
        ASSERT_EQ(f.status, orv::FileStatus::Ok);
        EXPECT_EQ(entry.run(reinterpret_cast<const std::uint8_t*>(f.bytes.data()), f.bytes.size()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, testing::ValuesIn(kFuzzEntries),
                         [](const testing::TestParamInfo<FuzzEntry>& target) { return std::string(target.param.name); });

}  // namespace
