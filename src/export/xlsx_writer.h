#pragma once
// ".xlsx" through libxlsxwriter in its constant-memory mode: each row goes to a
// temporary file as soon as the next row begins, so rows must come in order
// (row by row, columns left to right). Row 0 is the heading row: bold and frozen.
#include <string>
#include <string_view>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace orv {

class XlsxWriter {
public:
    XlsxWriter() = default;
    XlsxWriter(const XlsxWriter&) = delete;
    XlsxWriter& operator=(const XlsxWriter&) = delete;
    ~XlsxWriter();

    // Creates the workbook with one sheet "Tabelle1". The library writes it to a
    // temporary file beside `path`; end() puts it in place whole.
    bool begin(const std::string& path);
    bool text(int row, int column, std::string_view utf8);
    bool number(int row, int column, double value);
    // A date Double (days since 30.12.1899, the spreadsheet's own count) shown "d.m.yyyy".
    bool date(int row, int column, double serial);
    // Writes the file; true when every cell and the file were written.
    bool end();

    bool ok() const { return ok_; }

private:
    lxw_format* formatFor(int row) const;

    std::string path_, tmp_;
    lxw_workbook* book_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    lxw_format* bold_ = nullptr;
    lxw_format* date_ = nullptr;
    bool ok_ = false;
};

}  // namespace orv
