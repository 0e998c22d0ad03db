#pragma once
// INI files as the system stores them: Windows-1252, CR LF, sections and keys
// case-insensitive (ASCII letters and umlauts), unrelated lines (comments, blank
// lines) and the order of everything kept. Inside, texts are UTF-8.
//
// Every write goes to disk at once, atomically (see writeFileAtomic); an
// IniFile::Batch gathers many writes into one. Reads and writes follow changes
// other writers make to the file.
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/files.h"

namespace orv {

class IniFile {
public:
    // An empty file without a path (writes only change memory).
    IniFile() = default;
    // Loads `path`; a missing file reads as empty.
    explicit IniFile(std::string path);
    // From text (UTF-8 or Windows-1252), without a path: e.g. SERVER.INI fetched into memory.
    static IniFile fromText(std::string_view text);

    // Reads the file again. Missing = empty; Unreadable = empty, loadStatus() tells,
    // and the file is protected (see protectFile).
    FileStatus reload();
    FileStatus loadStatus() const { return status_; }
    const std::string& loadError() const { return loadError_; }
    const std::string& path() const { return path_; }

    // Protect the file on disk: every later write changes only memory and logs
    // once "... wird nicht geschrieben: " + reason. Used for a file that exists but
    // could not be read, so that its contents are not replaced by defaults.
    void protectFile(std::string reason);
    bool isProtected() const { return protected_; }

    bool hasSection(std::string_view section) const;
    bool hasKey(std::string_view section, std::string_view key) const;
    std::vector<std::string> sections() const;
    std::vector<std::string> keys(std::string_view section) const;

    // Typed reads with defaults. Values are trimmed; matching quotes around a value
    // are removed. An empty value is an empty text, and the default for the others.
    std::string readString(std::string_view section, std::string_view key, std::string_view def) const;
    // Decimal, or hexadecimal "0x"/"$" (32 bits, so 0x8000000F reads as a colour value).
    int readInteger(std::string_view section, std::string_view key, int def) const;
    // "1"/"0" as written, any other integer (non-zero = true), "True"/"False".
    bool readBool(std::string_view section, std::string_view key, bool def) const;
    // The tolerant number parse (comma or point).
    double readDouble(std::string_view section, std::string_view key, double def) const;

    // Writes return false when the disk was not written (protected or failed);
    // memory holds the new value either way.
    bool writeString(std::string_view section, std::string_view key, std::string_view value);
    bool writeInteger(std::string_view section, std::string_view key, int value);
    bool writeBool(std::string_view section, std::string_view key, bool value);   // "1" / "0"
    bool writeDouble(std::string_view section, std::string_view key, double value);  // "1,5"
    bool eraseKey(std::string_view section, std::string_view key);
    bool eraseSection(std::string_view section);

    // The whole file as UTF-8 text with CR LF (the system-parameter page).
    std::string text() const;
    // Replaces everything with the given text and writes it.
    bool setText(std::string_view utf8);

    // While a batch is open, writes stay in memory; closing the last one writes once.
    class Batch {
    public:
        explicit Batch(IniFile& f) : f_(f) { f_.beginBatch(); }
        ~Batch() { f_.endBatch(); }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        IniFile& f_;
    };

private:
    // Like the Windows profile functions, every read sees the file as it is on disk
    // now and every write changes one entry of the current file, so two IniFile
    // objects on one file (or another program) do not undo each other's writes.
    bool sync() const;  // re-reads when the file changed; true when it did
    void loadFromDisk() const;
    bool edit(std::function<bool()> op);
    bool save();
    void beginBatch();
    void endBatch();
    void parse(std::string_view utf8) const;
    std::string joined() const;
    void reindex() const;
    long findSection(std::string_view section) const;  // line of "[...]", -1
    long findKey(std::string_view section, std::string_view key) const;
    const std::string* rawValue(std::string_view section, std::string_view key) const;
    bool setValue(std::string_view section, std::string_view key, std::string_view value);

    std::string path_;
    mutable std::vector<std::string> lines_;  // UTF-8, without line ends
    // folded section -> line of its header; folded "section\n key" -> line of the key
    mutable std::map<std::string, std::size_t> sectionIndex_;
    mutable std::map<std::string, std::size_t> keyIndex_;
    mutable FileStamp stamp_;
    mutable FileStatus status_ = FileStatus::Missing;
    mutable std::string loadError_;
    mutable bool protected_ = false;
    bool protectLogged_ = false;
    mutable std::string protectReason_;
    int batchDepth_ = 0;
    std::vector<std::function<bool()>> pending_;  // edits of the open batch
};

}  // namespace orv
