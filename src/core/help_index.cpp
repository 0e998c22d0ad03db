/*
 * Turns the help section of an ini file into a topic list and installs the help files compiled
 * into the program. readHelpIndex pairs each entryN path in [files] with the entryN title in
 * [list] and joins relative paths to the program directory. helpFormatOf and readHelpText then
 * decide how a chosen path is shown and loaded.
 */
#include "core/help_index.h"

#include <algorithm>

#include "core/files.h"
#include "core/help_content.h"
#include "core/ini.h"
#include "core/text.h"

namespace orv {

HelpIndex readHelpIndex(const IniFile& ini, const std::string& programDir) {
    HelpIndex out;
    // Negative counts give no topics, and counts above kMaxHelpTopics are cut to that limit.
    const int number = std::clamp(ini.readInteger("files", "number", 0), 0, kMaxHelpTopics);
    for (int n = 1; n <= number; ++n) {
        const std::string key = "entry" + std::to_string(n);
        const std::string title = ini.readString("list", key, "");
        std::string path = ini.readString("files", key, "");
        if (title.empty() || path.empty()) continue;
        if (path.front() != '/') path = joinPath(programDir, path);
        out.topics.push_back({title, path});
    }
    if (!out.topics.empty()) {
        const int index = ini.readInteger("files", "index", 0);
        // The stored index is clamped to an existing topic, so 7 with three topics selects the
        // last one, 2.
        out.selected = static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(out.topics.size()) - 1));
    }
    return out;
}

HelpFormat helpFormatOf(const std::string& path) {
    const auto dot = path.find_last_of('.');
    // A dot inside a directory part, as in "hilfe.d/readme", is not an extension.
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return HelpFormat::Text;
    const std::string ext = asciiUpper(path.substr(dot));
    return ext == ".HTM" || ext == ".HTML" ? HelpFormat::Html : HelpFormat::Text;
}

std::optional<std::string> readHelpText(const std::string& path) {
    const FileContents f = readWholeFile(path);
    if (f.status != FileStatus::Ok) return std::nullopt;
    return textFileToUtf8(f.bytes);
}

std::vector<std::string> installHelpFiles(const std::string& programDir) {
    std::vector<std::string> written;
    for (const ShippedFile& f : shippedHelpFiles()) {
        const std::string path = joinPath(programDir, f.name);
        // An existing file is left as it is, so local edits survive.
        if (fileExists(path)) continue;
        const std::string dir = directoryOf(path);
        if (!dir.empty() && !directoryExists(dir)) createDirectory(dir);
        // Text files of the program directory: Windows-1252 with CR LF.
        std::string text;
        for (char c : std::string_view(f.utf8)) {
            if (c == '\n') text += '\r';
            text += c;
        }
        if (writeFileAtomic(path, utf8ToCp1252(text))) written.push_back(f.name);
    }
    return written;
}

}  // namespace orv
