#pragma once
// The minimal binary worksheet stream (".XLS"): beginning of file, code page,
// text, number and integer cells, end of file. Every record is a 16-bit id, a
// 16-bit data length and the data, little-endian. There is no compound-document
// container: spreadsheet programs read the bare stream as an old Excel worksheet.
// Records go straight to the file, so memory stays flat however long the sheet.
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

using XlsBytes = std::vector<std::uint8_t>;

// Longest text a text cell holds (after conversion to Windows-1252).
inline constexpr std::size_t kXlsMaxText = 65527;
// Range of the integer cell (v * 4 + 2 in 32 bits).
inline constexpr std::int64_t kXlsMinInteger = -536870912;
inline constexpr std::int64_t kXlsMaxInteger = 536870911;
inline constexpr int kXlsMaxRow = 65535;
inline constexpr int kXlsMaxColumn = 65535;

// The records, one function each. Rows and columns count from 0.
XlsBytes xlsBeginRecord();
// The code page record (1252): readers then decode the texts as Windows-1252
// instead of guessing from the system's locale.
XlsBytes xlsCodepageRecord();
// nullopt when the text is longer than kXlsMaxText bytes in Windows-1252.
std::optional<XlsBytes> xlsTextRecord(int row, int column, std::string_view utf8);
XlsBytes xlsNumberRecord(int row, int column, double value);
// nullopt outside kXlsMinInteger..kXlsMaxInteger.
std::optional<XlsBytes> xlsIntegerRecord(int row, int column, std::int64_t value);
XlsBytes xlsEndRecord();

// Writes a sheet record by record. Any failure (file, refused text, row or
// column out of range) makes the call return false and leaves ok() false.
class XlsWriter {
public:
    XlsWriter() = default;
    XlsWriter(const XlsWriter&) = delete;
    XlsWriter& operator=(const XlsWriter&) = delete;
    ~XlsWriter();

    // Starts the file (a temporary file beside `path`, put in place whole by
    // end()) with the beginning of file and the code page.
    bool begin(const std::string& path);
    bool text(int row, int column, std::string_view utf8);
    bool number(int row, int column, double value);
    bool integer(int row, int column, std::int64_t value);
    // Writes the end of file and closes; true when everything was written.
    bool end();

    bool ok() const { return ok_; }
    bool isOpen() const { return out_.is_open(); }

private:
    bool cellOk(int row, int column);
    bool written();  // flushes a full buffer
    bool flush();

    std::ofstream out_;
    std::string path_, staged_;  // written into staged_, put in place at end()
    XlsBytes buffer_;
    bool ok_ = false;
};

}  // namespace orv
