/*
 * Keeps an INI file in memory as a vector of UTF-8 lines plus two maps from case-folded section
 * names and section/key pairs to line numbers, rebuilt by reindex after every parse or structural
 * edit. Every lookup goes through findSection or findKey, which first call sync so the lines match
 * the file on disk whenever its stamp has changed. Writes run as closures through edit: the
 * closure changes the lines, then save writes them all atomically as Windows-1252. Inside a batch
 * the closures wait in pending_, so endBatch can replay them onto a version another writer saved
 * meanwhile. A file marked protected, by protectFile or by an unreadable load, changes only in
 * memory.
 */
#include "core/ini.h"

#include "core/log.h"
#include "core/numtext.h"
#include "core/text.h"

#include <cstdint>
#include <optional>

namespace orv {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Leading and trailing blanks and tabs are removed, and a trailing '\r' as well.
std::string_view trimView(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && (isBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// "[name]" -> name; nullopt when the line is no section header.
std::optional<std::string_view> sectionName(std::string_view line) {
    line = trimView(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    line.remove_prefix(1);
    auto close = line.find(']');
    // A header without ']' still counts, and text after ']' is ignored: "[abc" gives "abc", "[a] ;
    // note" gives "a".
    return trimView(close == std::string_view::npos ? line : line.substr(0, close));
}

// "key=value" -> key; nullopt for comments and lines without '='.
std::optional<std::string_view> keyName(std::string_view line) {
    line = trimView(line);
    // Excluding '[' keeps a header from ever being taken as a key, even when it contains '='.
    if (line.empty() || line.front() == ';' || line.front() == '[') return std::nullopt;
    auto eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    auto key = trimView(line.substr(0, eq));
    // A line like "=x" has no key and is skipped.
    if (key.empty()) return std::nullopt;
    return key;
}

// Callers pass only lines reached through keyIndex_, which all contain '='. Quotes are removed
// only when the same quote ends both sides: "\"a\"" gives a, while "'a\"" stays as it is.
std::string valueOf(std::string_view line) {
    auto eq = line.find('=');
    std::string_view v = trimView(line.substr(eq + 1));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

std::optional<int> parseIniInteger(std::string_view s) {
    s = trimView(s);
    if (s.empty()) return std::nullopt;
    std::size_t i = 0;
    bool hex = false;
    if (s.substr(0, 2) == "0x" || s.substr(0, 2) == "0X") {
        hex = true;
        i = 2;
    } else if (s.front() == '$') {
        hex = true;
        i = 1;
    }
    if (hex) {
        // "0x" with no digits, or more than 8 hex digits, is rejected.
        if (i >= s.size() || s.size() - i > 8) return std::nullopt;
        std::uint32_t v = 0;
        for (; i < s.size(); ++i) {
            char c = s[i];
            int d = c >= '0' && c <= '9' ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
            if (d < 0) return std::nullopt;
            v = (v << 4) | static_cast<std::uint32_t>(d);
        }
        // Keeps the 32-bit pattern: 0x8000000F becomes -2147483633 and 0xFFFFFFFF becomes -1.
        return static_cast<int>(static_cast<std::int32_t>(v));
    }
    bool neg = false;
    // A lone "+" or "-" fails at the next check.
    if (s[i] == '+' || s[i] == '-') neg = s[i++] == '-';
    if (i >= s.size()) return std::nullopt;
    long long v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        v = v * 10 + (s[i] - '0');
        // The cap lets exactly 2147483648 through so that "-2147483648" parses; the positive value
        // is rejected after the sign is applied.
        if (v > 2147483648LL) return std::nullopt;
    }
    if (neg) v = -v;
    if (v > 2147483647LL) return std::nullopt;
    return static_cast<int>(v);
}

// '\n' cannot occur inside a line because parse splits on it, so no section/key pair can collide
// with another.
std::string indexKey(std::string_view foldedSection, std::string_view foldedKey) {
    std::string k(foldedSection);
    k += '\n';
    k += foldedKey;
    return k;
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) { reload(); }

IniFile IniFile::fromText(std::string_view text) {
    IniFile f;
    // Without a path, sync never re-reads and save writes nothing.
    f.parse(textFileToUtf8(text));
    f.status_ = FileStatus::Ok;
    return f;
}

FileStatus IniFile::reload() {
    loadFromDisk();
    return status_;
}

void IniFile::loadFromDisk() const {
    // The stamp is taken before the read, so a write that lands in between leaves a stamp that no
    // longer matches and the next sync reads again.
    stamp_ = fileStamp(path_);
    FileContents c = readWholeFile(path_);
    status_ = c.status;
    loadError_ = c.error;
    // Any status other than Ok parses as empty text.
    parse(c.status == FileStatus::Ok ? textFileToUtf8(c.bytes) : std::string());
    // Writing now would replace contents we never saw.
    if (status_ == FileStatus::Unreadable) {
        protected_ = true;
        protectReason_ = "sie konnte nicht gelesen werden (" + loadError_ + ")";
    }
}

bool IniFile::sync() const {
    // A protected file is not re-read, so its in-memory edits stay. Inside a batch a re-read would
    // drop the pending edits, and endBatch handles it instead.
    if (path_.empty() || protected_ || batchDepth_ > 0) return false;
    if (fileStamp(path_) == stamp_) return false;
    loadFromDisk();
    return true;
}

// "a\r\nb\r\n" gives ["a","b"]: a final line end adds no empty line, while "a\n\nb" keeps the
// blank middle line.
void IniFile::parse(std::string_view utf8) const {
    lines_.clear();
    std::size_t start = 0;
    while (start < utf8.size()) {
        auto nl = utf8.find('\n', start);
        std::string_view line =
            utf8.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines_.emplace_back(line);
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    reindex();
}

void IniFile::reindex() const {
    sectionIndex_.clear();
    keyIndex_.clear();
    std::string current;
    bool inSection = false;
    // Key lines before the first header are kept in lines_ but never indexed, so no read finds
    // them.
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (auto sec = sectionName(lines_[i])) {
            current = foldCase(*sec);
            inSection = true;
            // Keys of a later duplicate section are still indexed under this name, and the first
            // occurrence of each key wins.
            sectionIndex_.emplace(current, i);  // the first of duplicate sections wins
        } else if (inSection) {
            if (auto key = keyName(lines_[i])) keyIndex_.emplace(indexKey(current, foldCase(*key)), i);
        }
    }
}

long IniFile::findSection(std::string_view section) const {
    // Reads are const but may reload the file, which is why the line data is mutable.
    sync();
    auto it = sectionIndex_.find(foldCase(trimView(section)));
    return it == sectionIndex_.end() ? -1 : static_cast<long>(it->second);
}

long IniFile::findKey(std::string_view section, std::string_view key) const {
    sync();
    auto it = keyIndex_.find(indexKey(foldCase(trimView(section)), foldCase(trimView(key))));
    return it == keyIndex_.end() ? -1 : static_cast<long>(it->second);
}

const std::string* IniFile::rawValue(std::string_view section, std::string_view key) const {
    long i = findKey(section, key);
    // The pointer stays valid only until lines_ next changes.
    return i < 0 ? nullptr : &lines_[static_cast<std::size_t>(i)];
}

bool IniFile::hasSection(std::string_view section) const { return findSection(section) >= 0; }

bool IniFile::hasKey(std::string_view section, std::string_view key) const {
    return findKey(section, key) >= 0;
}

std::vector<std::string> IniFile::sections() const {
    sync();
    std::vector<std::string> out;
    std::map<std::string, bool> seen;
    for (const auto& l : lines_)
        if (auto sec = sectionName(l))
            if (seen.emplace(foldCase(*sec), true).second) out.emplace_back(*sec);
    return out;
}

std::vector<std::string> IniFile::keys(std::string_view section) const {
    std::vector<std::string> out;
    long s = findSection(section);
    if (s < 0) return out;
    // Only the block under the first header of that name is listed, in file order, duplicates
    // included.
    for (std::size_t i = static_cast<std::size_t>(s) + 1; i < lines_.size(); ++i) {
        if (sectionName(lines_[i])) break;
        if (auto key = keyName(lines_[i])) out.emplace_back(*key);
    }
    return out;
}

std::string IniFile::readString(std::string_view section, std::string_view key,
                                std::string_view def) const {
    const std::string* line = rawValue(section, key);
    return line ? valueOf(*line) : std::string(def);
}

int IniFile::readInteger(std::string_view section, std::string_view key, int def) const {
    const std::string* line = rawValue(section, key);
    if (!line) return def;
    // A value that does not parse, such as "12abc", or an empty value gives def.
    return parseIniInteger(valueOf(*line)).value_or(def);
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool def) const {
    const std::string* line = rawValue(section, key);
    if (!line) return def;
    std::string v = valueOf(*line);
    // Integers are tried first, so "0x10" is true, and "yes" falls back to def.
    if (auto n = parseIniInteger(v)) return *n != 0;
    if (equalsIgnoreCase(v, "true")) return true;
    if (equalsIgnoreCase(v, "false")) return false;
    return def;
}

double IniFile::readDouble(std::string_view section, std::string_view key, double def) const {
    const std::string* line = rawValue(section, key);
    if (!line) return def;
    return parseNumber(valueOf(*line)).value_or(def);
}

bool IniFile::setValue(std::string_view section, std::string_view key, std::string_view value) {
    long k = findKey(section, key);
    if (k >= 0) {
        std::string& line = lines_[static_cast<std::size_t>(k)];
        // The key keeps its spelling in the file, but spaces around '=' and any quotes are
        // dropped. An unchanged line returns false, so edit does not write.
        std::string next = std::string(*keyName(line)) + "=" + std::string(value);  // keeps its spelling
        if (next == line) return false;
        line = std::move(next);
        return true;
    }
    long s = findSection(section);
    if (s < 0) {
        // A blank line separates the new section unless the file is empty or already ends blank.
        if (!lines_.empty() && !trimView(lines_.back()).empty()) lines_.emplace_back();
        lines_.push_back("[" + std::string(section) + "]");
        lines_.push_back(std::string(key) + "=" + std::string(value));
    } else {
        // After the last non-blank line of the section.
        std::size_t end = static_cast<std::size_t>(s) + 1;
        std::size_t insertAt = end;
        // Worked case: ["[a]","x=1","","[b]"] with section "a" gives insertAt 2, so the result is
        // ["[a]","x=1","y=2","","[b]"] and the blank line still separates [b]. Comments count as
        // non-blank.
        for (; end < lines_.size() && !sectionName(lines_[end]); ++end)
            if (!trimView(lines_[end]).empty()) insertAt = end + 1;
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt),
                      std::string(key) + "=" + std::string(value));
    }
    reindex();
    return true;
}

bool IniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
    // The lambda owns copies of its strings because pending_ may keep it and replay it in endBatch
    // after the caller's views are gone.
    return edit([this, s = trim(section), k = trim(key), v = std::string(value)] { return setValue(s, k, v); });
}

bool IniFile::writeInteger(std::string_view section, std::string_view key, int value) {
    return writeString(section, key, std::to_string(value));
}

bool IniFile::writeBool(std::string_view section, std::string_view key, bool value) {
    return writeString(section, key, value ? "1" : "0");
}

bool IniFile::writeDouble(std::string_view section, std::string_view key, double value) {
    return writeString(section, key, formatShortest(value));
}

bool IniFile::eraseKey(std::string_view section, std::string_view key) {
    return edit([this, s = std::string(section), k = std::string(key)] {
        long i = findKey(s, k);
        if (i < 0) return false;
        // Only the key line goes; a section left empty keeps its header.
        lines_.erase(lines_.begin() + i);
        reindex();
        return true;
    });
}

bool IniFile::eraseSection(std::string_view section) {
    return edit([this, sec = std::string(section)] {
        long s = findSection(sec);
        if (s < 0) return false;
        // Removes the header and every line up to the next header, comments and blank lines
        // included, but only in the first section of that name.
        auto first = lines_.begin() + s;
        auto last = first + 1;
        while (last != lines_.end() && !sectionName(*last)) ++last;
        lines_.erase(first, last);
        reindex();
        return true;
    });
}

std::string IniFile::text() const {
    sync();
    return joined();
}

// CR LF follows every line, the last one too.
std::string IniFile::joined() const {
    std::string out;
    for (const auto& l : lines_) {
        out += l;
        out += kCrLf;
    }
    return out;
}

bool IniFile::setText(std::string_view utf8) {
    return edit([this, t = std::string(utf8)] {
        // Always reports a change, so the text is written even when it matches the file.
        parse(t);
        return true;
    });
}

void IniFile::protectFile(std::string reason) {
    protected_ = true;
    protectReason_ = std::move(reason);
}

bool IniFile::edit(std::function<bool()> op) {
    // Syncing first makes the closure edit the file as it is on disk now.
    sync();
    // An unchanged file and a deferred batch edit both return true; otherwise the result is
    // whether save wrote the disk.
    if (!op()) return true;  // nothing changed: nothing to write
    if (batchDepth_ > 0) {
        pending_.push_back(std::move(op));
        return true;
    }
    return save();
}

void IniFile::beginBatch() {
    if (batchDepth_ == 0) sync();
    ++batchDepth_;
}

void IniFile::endBatch() {
    // Only the outermost batch writes, and nothing is written when no edit changed anything.
    if (--batchDepth_ > 0 || pending_.empty()) return;
    // Someone else wrote the file meanwhile: apply our edits to their version.
    if (sync())
        for (auto& op : pending_) op();
    pending_.clear();
    save();
}

bool IniFile::save() {
    // Without a path, memory is the whole file, so this counts as success.
    if (path_.empty()) return true;
    if (protected_) {
        if (!protectLogged_) {
            protectLogged_ = true;
            messageLog().info("Datei " + path_ + " wird nicht geschrieben: " + protectReason_);
        }
        return false;
    }
    std::string error;
    if (!writeFileAtomic(path_, utf8ToCp1252(joined()), &error)) {
        messageLog().info("Datei " + path_ + " konnte nicht geschrieben werden: " + error);
        return false;
    }
    // Taking the new stamp keeps sync from treating our own write as someone else's change.
    stamp_ = fileStamp(path_);
    status_ = FileStatus::Ok;
    return true;
}

}  // namespace orv
