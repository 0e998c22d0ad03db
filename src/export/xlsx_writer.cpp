#include "export/xlsx_writer.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include "core/files.h"
#include "core/text.h"

namespace orv {

XlsxWriter::~XlsxWriter() {
    if (book_) end();
}

bool XlsxWriter::begin(const std::string& path) {
    if (book_) end();
    // The library only finds out at the end that the file cannot be created (and
    // says so on stderr); creating the temporary file finds out first.
    path_ = path;
    const auto staged = createStagedFile(path);
    if (!staged) return ok_ = false;
    tmp_ = *staged;
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    book_ = workbook_new_opt(tmp_.c_str(), &options);
    if (!book_) {
        removeFile(tmp_);
        return ok_ = false;
    }
    sheet_ = workbook_add_worksheet(book_, "Tabelle1");
    bold_ = workbook_add_format(book_);
    date_ = workbook_add_format(book_);
    ok_ = sheet_ && bold_ && date_;
    if (!ok_) return false;
    format_set_bold(bold_);
    format_set_num_format(date_, "d.m.yyyy");
    worksheet_freeze_panes(sheet_, 1, 0);
    return true;
}

lxw_format* XlsxWriter::formatFor(int row) const { return row == 0 ? bold_ : nullptr; }

bool XlsxWriter::text(int row, int column, std::string_view utf8) {
    if (!ok_) return false;
    if (utf8.empty()) return true;  // empty cells are left out
    // Invalid UTF-8 would make the file unreadable; it becomes '?' as in the other formats.
    const std::string clean = isValidUtf8(utf8) ? std::string(utf8) : cp1252ToUtf8(utf8ToCp1252(utf8));
    if (worksheet_write_string(sheet_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column), clean.c_str(),
                               formatFor(row)) != LXW_NO_ERROR)
        ok_ = false;
    // The heading row sets the column's width, so names and dates show whole
    // ("31.12.2012" needs 11); a long title is not allowed to widen it without end.
    if (ok_ && row == 0) {
        double chars = 0;
        for (unsigned char ch : clean) chars += (ch & 0xC0) != 0x80 ? 1 : 0;  // UTF-8 characters
        worksheet_set_column(sheet_, static_cast<lxw_col_t>(column), static_cast<lxw_col_t>(column),
                             std::clamp(chars + 2, 11.0, 30.0), nullptr);
    }
    return ok_;
}

bool XlsxWriter::number(int row, int column, double value) {
    if (!ok_) return false;
    if (!std::isfinite(value)) return ok_ = false;
    if (worksheet_write_number(sheet_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column), value,
                               formatFor(row)) != LXW_NO_ERROR)
        ok_ = false;
    return ok_;
}

bool XlsxWriter::date(int row, int column, double serial) {
    if (!ok_) return false;
    if (worksheet_write_number(sheet_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column), serial,
                               date_) != LXW_NO_ERROR)
        ok_ = false;
    return ok_;
}

bool XlsxWriter::end() {
    if (!book_) return false;
    const lxw_error err = workbook_close(book_);
    book_ = nullptr;
    sheet_ = nullptr;
    ok_ = ok_ && err == LXW_NO_ERROR;
    // Put in place whole: a crash or a full disk leaves the old file.
    if (ok_) ok_ = commitStagedFile(tmp_, path_);
    else removeFile(tmp_);
    return ok_;
}

}  // namespace orv
