#include "export/xls_writer.h"

#include "core/bytes.h"
#include "core/text.h"

namespace orv {

namespace {

constexpr std::uint16_t kBof = 0x0809;
constexpr std::uint16_t kCodepage = 0x0042;
constexpr std::uint16_t kLabel = 0x0204;
constexpr std::uint16_t kNumber = 0x0203;
constexpr std::uint16_t kRk = 0x027E;
constexpr std::uint16_t kEof = 0x000A;

ByteWriter header(std::uint16_t id, std::size_t length) {
    ByteWriter w(4 + length);
    w.u16(id);
    w.u16(static_cast<std::uint16_t>(length));
    return w;
}

void cell(ByteWriter& w, int row, int column) {
    w.u16(static_cast<std::uint16_t>(row));
    w.u16(static_cast<std::uint16_t>(column));
    w.u16(0);  // format index
}

}  // namespace

XlsBytes xlsBeginRecord() {
    ByteWriter w = header(kBof, 8);
    w.u16(0x0000);  // version
    w.u16(0x0010);  // worksheet
    w.u16(0);
    w.u16(0);
    return w.take();
}

XlsBytes xlsCodepageRecord() {
    ByteWriter w = header(kCodepage, 2);
    w.u16(1252);
    return w.take();
}

std::optional<XlsBytes> xlsTextRecord(int row, int column, std::string_view utf8) {
    const std::string text = utf8ToCp1252(utf8);
    if (text.size() > kXlsMaxText) return std::nullopt;
    ByteWriter w = header(kLabel, 8 + text.size());
    cell(w, row, column);
    w.u16(static_cast<std::uint16_t>(text.size()));
    w.bytes(text.data(), text.size());
    return w.take();
}

XlsBytes xlsNumberRecord(int row, int column, double value) {
    ByteWriter w = header(kNumber, 14);
    cell(w, row, column);
    w.f64(value);
    return w.take();
}

std::optional<XlsBytes> xlsIntegerRecord(int row, int column, std::int64_t value) {
    if (value < kXlsMinInteger || value > kXlsMaxInteger) return std::nullopt;
    ByteWriter w = header(kRk, 10);
    cell(w, row, column);
    w.i32(static_cast<std::int32_t>(value * 4 + 2));
    return w.take();
}

XlsBytes xlsEndRecord() { return header(kEof, 0).take(); }

XlsWriter::~XlsWriter() {
    if (out_.is_open()) end();
}

bool XlsWriter::begin(const std::string& path) {
    if (out_.is_open()) out_.close();
    out_.open(path, std::ios::binary | std::ios::trunc);
    ok_ = out_.is_open();
    return put(xlsBeginRecord()) && put(xlsCodepageRecord());
}

bool XlsWriter::put(const XlsBytes& record) {
    if (!ok_) return false;
    out_.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
    ok_ = static_cast<bool>(out_);
    return ok_;
}

bool XlsWriter::cellOk(int row, int column) {
    if (row < 0 || row > kXlsMaxRow || column < 0 || column > kXlsMaxColumn) ok_ = false;
    return ok_;
}

bool XlsWriter::text(int row, int column, std::string_view utf8) {
    if (!cellOk(row, column)) return false;
    const auto r = xlsTextRecord(row, column, utf8);
    if (!r) return ok_ = false;
    return put(*r);
}

bool XlsWriter::number(int row, int column, double value) {
    return cellOk(row, column) && put(xlsNumberRecord(row, column, value));
}

bool XlsWriter::integer(int row, int column, std::int64_t value) {
    if (!cellOk(row, column)) return false;
    const auto r = xlsIntegerRecord(row, column, value);
    if (!r) return ok_ = false;
    return put(*r);
}

bool XlsWriter::end() {
    if (!out_.is_open()) return false;
    // The end record goes out even after a failed cell, so readers accept what was written.
    const bool before = ok_;
    ok_ = static_cast<bool>(out_);
    put(xlsEndRecord());
    out_.close();
    ok_ = before && ok_ && !out_.fail();
    return ok_;
}

}  // namespace orv
