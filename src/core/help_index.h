#pragma once
// The help index "hilfe.ini" of the program directory: the topics the help
// window lists and the one it opens with.
#include <optional>
#include <string>
#include <vector>

namespace orv {

class IniFile;

struct HelpTopic {
    std::string title;  // [list] entryN
    std::string path;   // [files] entryN, resolved against the program directory
};

struct HelpIndex {
    std::vector<HelpTopic> topics;  // at most 20, in file order
    // The topic selected on opening: [files] index, limited to the topics;
    // nullopt when there are none.
    std::optional<std::size_t> selected;
};

inline constexpr int kMaxHelpTopics = 20;

// `number` above 20 reads only entries 1..20, a negative one is 0; a topic is
// taken only with both title and file entry.
HelpIndex readHelpIndex(const IniFile& ini, const std::string& programDir);

enum class HelpFormat { Html, Text };
// ".htm" / ".html" (any case) are HTML, everything else plain text.
HelpFormat helpFormatOf(const std::string& path);
// A topic file's text as UTF-8 (Windows-1252 files converted); nullopt when
// the file is missing or unreadable.
std::optional<std::string> readHelpText(const std::string& path);

// The shipped "hilfe.ini", its topic files and "news-client.csv", written into
// the program directory when missing (never over a file the site changed).
// Returns the names written.
std::vector<std::string> installHelpFiles(const std::string& programDir);

}  // namespace orv
