#pragma once
// Packed little-endian codecs for binary files and wire records.
// Never cast a struct onto bytes: read and write field by field.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// Thrown when a read would run past the end of the input.
struct ByteUnderflow : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> data) : data_(data) {}
    ByteReader(const void* data, std::size_t size)
        : data_(static_cast<const std::uint8_t*>(data), size) {}

    std::uint8_t u8();
    std::uint16_t u16();
    std::int32_t i32();
    double f64();
    // Raw bytes, copied.
    std::vector<std::uint8_t> bytes(std::size_t n);
    void skip(std::size_t n);

    std::size_t pos() const { return pos_; }
    void seek(std::size_t pos);
    std::size_t remaining() const { return data_.size() - pos_; }
    std::size_t size() const { return data_.size(); }
    const std::uint8_t* current() const { return data_.data() + pos_; }

private:
    void need(std::size_t n) const;
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
};

class ByteWriter {
public:
    ByteWriter() = default;
    explicit ByteWriter(std::size_t reserve) { buf_.reserve(reserve); }

    void u8(std::uint8_t v) { buf_.push_back(v); }
    void u16(std::uint16_t v);
    void i32(std::int32_t v);
    void f64(double v);
    void bytes(const void* p, std::size_t n);
    void zeros(std::size_t n) { buf_.insert(buf_.end(), n, 0); }

    std::size_t size() const { return buf_.size(); }
    const std::vector<std::uint8_t>& data() const { return buf_; }
    std::vector<std::uint8_t> take() { return std::move(buf_); }

private:
    std::vector<std::uint8_t> buf_;
};

// Single-value helpers on raw memory. Inline: records are read and checked a
// value at a time, and a call per value costs more than the load.
inline double loadF64(const std::uint8_t* p) {
    std::uint64_t u = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&u, p, 8);
    } else {
        for (int i = 7; i >= 0; --i) u = (u << 8) | p[i];
    }
    return std::bit_cast<double>(u);
}

inline void storeF64(std::uint8_t* p, double v) {
    auto u = std::bit_cast<std::uint64_t>(v);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &u, 8);
    } else {
        for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
    }
}

inline std::int32_t loadI32(const std::uint8_t* p) {
    std::uint32_t v = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&v, p, 4);
    } else {
        for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
    }
    return static_cast<std::int32_t>(v);
}

inline void storeI32(std::uint8_t* p, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &u, 4);
    } else {
        for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
    }
}

}  // namespace orv
