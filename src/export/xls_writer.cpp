/*
 * Builds the little-endian records of the .XLS stream with append helpers shared by the one-record
 * functions and by XlsWriter. XlsWriter collects records in buffer_ and writes them to a staged
 * file whenever the buffer reaches kFlushAt bytes. begin must come first, then the cells; end
 * writes the end record, closes the file, and puts it in place. Once ok_ turns false, every later
 * cell call returns false, yet end still writes the end record and closes the file.
 */
#include "export/xls_writer.h"

#include "core/bytes.h"
#include "core/files.h"
#include "core/text.h"

namespace orv {

namespace {

constexpr std::uint16_t kBof = 0x0809;
constexpr std::uint16_t kCodepage = 0x0042;
constexpr std::uint16_t kLabel = 0x0204;
constexpr std::uint16_t kNumber = 0x0203;
constexpr std::uint16_t kRk = 0x027E;
constexpr std::uint16_t kEof = 0x000A;

// Records are appended to a byte buffer in place: the writer emits one per
// cell, hundreds of thousands for a long export.
void put16(XlsBytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(XlsBytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The length is cut to 16 bits. appendText keeps it in range: 8 + kXlsMaxText = 8 + 65527 = 65535.
void header(XlsBytes& out, std::uint16_t id, std::size_t length) {
    put16(out, id);
    put16(out, static_cast<std::uint16_t>(length));
}

// Every cell record's data starts with these 6 bytes: row, column and a zero format index.
void cell(XlsBytes& out, int row, int column) {
    put16(out, static_cast<std::uint16_t>(row));
    put16(out, static_cast<std::uint16_t>(column));
    put16(out, 0);  // format index
}

void appendBegin(XlsBytes& out) {
    header(out, kBof, 8);
    put16(out, 0x0000);  // version
    put16(out, 0x0010);  // worksheet
    put16(out, 0);
    put16(out, 0);
}

void appendCodepage(XlsBytes& out) {
    header(out, kCodepage, 2);
    put16(out, 1252);
}

// The limit counts bytes after conversion to Windows-1252, so a two-byte UTF-8 "ä" counts as one.
// The data length is 6 cell bytes, 2 length bytes and the text.
bool appendText(XlsBytes& out, int row, int column, std::string_view utf8) {
    const std::string text = utf8ToCp1252(utf8);
    if (text.size() > kXlsMaxText) return false;
    header(out, kLabel, 8 + text.size());
    cell(out, row, column);
    put16(out, static_cast<std::uint16_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
    return true;
}

// 14 = 6 cell bytes + 8 bytes of the double. resize reserves the 8 bytes, and storeF64 fills them
// in place.
void appendNumber(XlsBytes& out, int row, int column, double value) {
    header(out, kNumber, 14);
    cell(out, row, column);
    const std::size_t at = out.size();
    out.resize(at + 8);
    storeF64(out.data() + at, value);
}

bool appendInteger(XlsBytes& out, int row, int column, std::int64_t value) {
    // The range keeps value * 4 + 2 inside 32 bits: 536870911 gives 2147483646 and -536870912
    // gives -2147483646. For example, 15 is stored as 62.
    if (value < kXlsMinInteger || value > kXlsMaxInteger) return false;
    header(out, kRk, 10);
    cell(out, row, column);
    put32(out, static_cast<std::uint32_t>(value * 4 + 2));
    return true;
}

void appendEnd(XlsBytes& out) { header(out, kEof, 0); }

// The buffer is written out once it holds 64 KiB or more.
constexpr std::size_t kFlushAt = 64 * 1024;

}  // namespace

// Each one-record function builds a fresh vector with the same helpers, so its bytes equal what
// XlsWriter emits for that record.
XlsBytes xlsBeginRecord() {
    XlsBytes out;
    appendBegin(out);
    return out;
}

XlsBytes xlsCodepageRecord() {
    XlsBytes out;
    appendCodepage(out);
    return out;
}

std::optional<XlsBytes> xlsTextRecord(int row, int column, std::string_view utf8) {
    XlsBytes out;
    if (!appendText(out, row, column, utf8)) return std::nullopt;
    return out;
}

XlsBytes xlsNumberRecord(int row, int column, double value) {
    XlsBytes out;
    appendNumber(out, row, column, value);
    return out;
}

std::optional<XlsBytes> xlsIntegerRecord(int row, int column, std::int64_t value) {
    XlsBytes out;
    if (!appendInteger(out, row, column, value)) return std::nullopt;
    return out;
}

XlsBytes xlsEndRecord() {
    XlsBytes out;
    appendEnd(out);
    return out;
}

// out_ is still open here only when begin succeeded and end never ran.
XlsWriter::~XlsWriter() {
    // A sheet never ended (an exception on the way) leaves the old file.
    if (out_.is_open()) {
        out_.close();
        removeFile(staged_);
    }
}

// Calling begin on an open writer drops the earlier staged file without putting it in place. The
// begin and code page records are flushed at once, so a write error shows in the return value.
bool XlsWriter::begin(const std::string& path) {
    if (out_.is_open()) {
        out_.close();
        removeFile(staged_);
    }
    buffer_.clear();
    path_ = path;
    const auto staged = createStagedFile(path);
    if (!staged) return ok_ = false;
    staged_ = *staged;
    out_.open(staged_, std::ios::binary | std::ios::trunc);
    ok_ = out_.is_open();
    if (!ok_) {
        removeFile(staged_);
        return false;
    }
    appendBegin(buffer_);
    appendCodepage(buffer_);
    return flush();
}

// An empty buffer returns ok_ untouched. When ok_ is false, the buffer is dropped unwritten.
bool XlsWriter::flush() {
    if (buffer_.empty()) return ok_;
    if (ok_) {
        out_.write(reinterpret_cast<const char*>(buffer_.data()), static_cast<std::streamsize>(buffer_.size()));
        ok_ = static_cast<bool>(out_);
    }
    buffer_.clear();
    return ok_;
}

// An out-of-range cell clears ok_, and since this returns ok_, every later cell call fails as
// well.
bool XlsWriter::cellOk(int row, int column) {
    if (row < 0 || row > kXlsMaxRow || column < 0 || column > kXlsMaxColumn) ok_ = false;
    return ok_;
}

bool XlsWriter::written() {
    // The buffer is flushed only once it has reached kFlushAt.
    return buffer_.size() < kFlushAt || flush();
}

bool XlsWriter::text(int row, int column, std::string_view utf8) {
    if (!cellOk(row, column)) return false;
    // A refused text leaves earlier buffered records pending. end writes them out.
    if (!appendText(buffer_, row, column, utf8)) return ok_ = false;
    return written();
}

bool XlsWriter::number(int row, int column, double value) {
    if (!cellOk(row, column)) return false;
    appendNumber(buffer_, row, column, value);
    return written();
}

bool XlsWriter::integer(int row, int column, std::int64_t value) {
    if (!cellOk(row, column)) return false;
    if (!appendInteger(buffer_, row, column, value)) return ok_ = false;
    return written();
}

bool XlsWriter::end() {
    // Returns false at once when begin never opened a file.
    if (!out_.is_open()) return false;
    // The end record goes out even after a refused cell, so readers accept what was written.
    const bool before = ok_;
    // ok_ is reset from the stream alone, so a refused cell still lets the pending records and the
    // end record be flushed.
    ok_ = static_cast<bool>(out_);
    appendEnd(buffer_);
    flush();
    out_.close();
    // Put in place whole when the stream was written: a crash or a full disk
    // leaves the old file (a refused cell does not stop the rest).
    bool placed = false;
    if (ok_ && !out_.fail()) placed = commitStagedFile(staged_, path_);
    else removeFile(staged_);
    // The result is true only when no cell was refused and the file was put in place.
    ok_ = before && placed;
    return ok_;
}

}  // namespace orv
