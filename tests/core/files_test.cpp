/*
 * Tests writeFileAtomic, which writes a temporary file and renames it over the target. The tests
 * check the resulting permission bits, that a failed or stopped write leaves no temporary file
 * behind, and that an injected hook can halt both a write and a staged commit just before the
 * rename.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "core/files.h"
#include "support/temp_dir.h"

namespace orv {
namespace {

// Masks st_mode down to the permission bits, setuid, setgid and sticky included, so the file type
// does not enter the comparison.
unsigned modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

TEST(WriteFileAtomic, ModeIsTheOneAskedForOrTheOldFilesOr0644) {
    struct Case {
        const char* what;
        std::optional<unsigned> oldMode;  // unset: no old file
        std::optional<unsigned> asked;
        unsigned expected;
    };
    // A mode that is asked for wins, even over an old file's mode. Without one, the old file's
    // mode is kept, and a new file gets 0644.
    const Case cases[] = {
        {"new file, nothing asked", std::nullopt, std::nullopt, 0644},
        {"new file, secret", std::nullopt, 0600, 0600},
        {"old file's mode kept", 0640, std::nullopt, 0640},
        {"a readable old file becomes secret", 0644, 0600, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempDir dir;
        const std::string path = dir.file("DATEI.TXT");
        if (c.oldMode) {
            dir.write("DATEI.TXT", "alt");
            ASSERT_EQ(::chmod(path.c_str(), *c.oldMode), 0);
        }
        FileWriteOptions options;
        options.mode = c.asked;
        ASSERT_TRUE(writeFileAtomic(path, "neu", nullptr, options));
        EXPECT_EQ(dir.read("DATEI.TXT"), "neu");
        EXPECT_EQ(modeOf(path), c.expected);
    }
}

TEST(WriteFileAtomic, FailedRenameSaysWhyAndLeavesNoTemporaryFile) {
    testing::TempDir dir;
    // The target is a directory: the temporary file is written, the rename fails.
    std::filesystem::create_directory(dir.root() / "VERZ");
    std::string error;
    EXPECT_FALSE(writeFileAtomic(dir.file("VERZ"), "neu", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(std::filesystem::is_directory(dir.root() / "VERZ"));
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.root())) ++entries;
    // One entry means only the directory remains, so the temporary file was removed after the
    // failed rename.
    EXPECT_EQ(entries, 1);
}


// The test hook stops a write where a crash could: the new bytes are on disk
// under a temporary name, the rename has not happened.
bool stopWrite(const std::string&) { return false; }

TEST(WriteFileAtomic, StoppedBeforeTheRenameTheOldFileStaysAndTheWriteFails) {
    testing::TempDir dir;
    dir.write("DATEI.TXT", "alt");
    std::string error;
    // The hook stays installed for the whole process until it is set back to nullptr, so it is
    // cleared before the checks below.
    setAtomicWriteHookForTests(stopWrite);
    EXPECT_FALSE(writeFileAtomic(dir.file("DATEI.TXT"), "neu", &error));
    const auto staged = createStagedFile(dir.file("DATEI.TXT"));
    ASSERT_TRUE(staged);
    // The hook also stops committing a staged file. The single entry counted below shows the
    // staged temporary file is gone too, and the old content is untouched.
    EXPECT_FALSE(commitStagedFile(*staged, dir.file("DATEI.TXT")));
    setAtomicWriteHookForTests(nullptr);
    EXPECT_EQ(error, "unterbrochen");
    EXPECT_EQ(dir.read("DATEI.TXT"), "alt");
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.root())) ++entries;
    EXPECT_EQ(entries, 1);
}

}  // namespace
}  // namespace orv
