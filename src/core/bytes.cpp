/*
 * ByteReader reads little-endian values from a span it does not own. Each read calls need first
 * and advances pos_ only once the bytes are known to be there, so a failed read throws
 * ByteUnderflow and leaves the position unchanged. ByteWriter appends the same encodings to its
 * own buffer.
 */
#include "core/bytes.h"

#include <bit>
#include <limits>

namespace orv {

// The bit_cast in loadF64 and storeF64 copies the raw bits, so the record layout depends on these
// assumptions.
static_assert(sizeof(double) == 8 && std::numeric_limits<double>::is_iec559,
              "records hold IEEE 754 doubles");

void ByteReader::need(std::size_t n) const {
    // Comparing against remaining() never adds to pos_. The message gives the record's length and
    // the total number of bytes the read needed.
    if (n > remaining())
        throw ByteUnderflow("record ends after " + std::to_string(data_.size()) +
                            " bytes, " + std::to_string(pos_ + n) + " needed");
}

std::uint8_t ByteReader::u8() {
    need(1);
    return data_[pos_++];
}

std::uint16_t ByteReader::u16() {
    need(2);
    // Low byte first: the bytes 0x34 0x12 give 0x1234.
    std::uint16_t v = static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
}

std::int32_t ByteReader::i32() {
    need(4);
    std::uint32_t v = 0;
    // Builds from byte 3 down to byte 0. For example, 01 00 00 80 gives 0x80000001, which is
    // -2147483647 as int32.
    for (int i = 3; i >= 0; --i) v = (v << 8) | data_[pos_ + static_cast<std::size_t>(i)];
    pos_ += 4;
    return static_cast<std::int32_t>(v);
}

double ByteReader::f64() {
    need(8);
    double v = loadF64(data_.data() + pos_);
    pos_ += 8;
    return v;
}

std::vector<std::uint8_t> ByteReader::bytes(std::size_t n) {
    need(n);
    std::vector<std::uint8_t> out(data_.begin() + static_cast<std::ptrdiff_t>(pos_),
                                  data_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
    pos_ += n;
    return out;
}

void ByteReader::skip(std::size_t n) {
    need(n);
    pos_ += n;
}

void ByteReader::seek(std::size_t pos) {
    // Seeking to exactly size() is allowed and leaves remaining() at 0.
    if (pos > data_.size())
        throw ByteUnderflow("seek to " + std::to_string(pos) + " beyond " +
                            std::to_string(data_.size()) + " bytes");
    pos_ = pos;
}

void ByteWriter::u16(std::uint16_t v) {
    buf_.push_back(static_cast<std::uint8_t>(v));
    buf_.push_back(static_cast<std::uint8_t>(v >> 8));
}

void ByteWriter::i32(std::int32_t v) {
    // Converted to unsigned so the shifts are well defined for negative values. For example, -1 is
    // written as FF FF FF FF.
    auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) buf_.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

void ByteWriter::f64(double v) {
    std::uint8_t b[8];
    storeF64(b, v);
    buf_.insert(buf_.end(), b, b + 8);
}

void ByteWriter::bytes(const void* p, std::size_t n) {
    auto* b = static_cast<const std::uint8_t*>(p);
    buf_.insert(buf_.end(), b, b + n);
}

}  // namespace orv
