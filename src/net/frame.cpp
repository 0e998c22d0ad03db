/*
 * Encodes and decodes the fixed 93-byte frame header and builds whole frames. Every header write
 * goes through encodeHeaderFields, which places the two marks, the six ShortString fields at their
 * frame_layout offsets and the checksum Double. decodeHeader reads the same fields back without
 * looking at the marks; headerMarksValid checks those separately. The length field is written only
 * through LengthDigits and read back by payloadLength. Requests carry the byte checksum of their
 * payload, while valueChecksum sums the payload's Doubles.
 */
#include "net/frame.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "core/bytes.h"
#include "core/text.h"

namespace orv {

namespace L = frame_layout;

namespace {

// Each mark is stored as a length byte of 4 followed by four characters, so five bytes are written
// and compared.
constexpr std::uint8_t kStartMarkBytes[5] = {4, '$', 'U', 'S', '$'};
constexpr std::uint8_t kEndMarkBytes[5] = {4, '$', 'B', 'D', '$'};

void encodeHeaderFields(std::uint8_t* out, std::string_view plant, std::string_view date, std::string_view command,
                        std::string_view status, std::string_view length, std::string_view name, double checksum) {
    std::memcpy(out + L::kStartMark, kStartMarkBytes, sizeof kStartMarkBytes);
    encodeShortString(out + L::kPlant, plant, L::kPlantLen);
    encodeShortString(out + L::kDate, date, L::kDateLen);
    encodeShortString(out + L::kCommand, command, L::kCommandLen);
    encodeShortString(out + L::kStatus, status, L::kStatusLen);
    encodeShortString(out + L::kLength, length, L::kLengthLen);
    encodeShortString(out + L::kName, name, L::kNameLen);
    storeF64(out + L::kChecksum, checksum);
    std::memcpy(out + L::kEndMark, kEndMarkBytes, sizeof kEndMarkBytes);
}

// The length field of a payload of n bytes: its last eight decimal digits.
struct LengthDigits {
    char text[L::kLengthLen];
    explicit LengthDigits(std::size_t n) {
        // Digits are written from the right and the loop stops after eight, so 2024 gives 00002024
        // and 123456789 keeps only 23456789.
        for (std::size_t i = L::kLengthLen; i-- > 0; n /= 10) text[i] = static_cast<char>('0' + n % 10);
    }
    std::string_view view() const { return {text, sizeof text}; }
};

}  // namespace

std::optional<std::size_t> FrameHeader::payloadLength() const {
    // More than eight characters is refused before the loop, so n stays below 10^8 and cannot
    // overflow.
    if (length.size() > L::kLengthLen) return std::nullopt;
    std::size_t n = 0;
    for (char c : length) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    return n;
}

std::string formatFrameLength(std::size_t n) {
    return std::string(LengthDigits(n).view());
}

void encodeHeader(const FrameHeader& h, std::uint8_t* out) {
    encodeHeaderFields(out, h.plant, h.date, h.command, h.status, h.length, h.name, h.checksum);
}

HeaderBytes encodeHeader(const FrameHeader& h) {
    HeaderBytes b{};
    encodeHeader(h, b.data());
    return b;
}

void decodeHeader(const std::uint8_t* p, FrameHeader& h) {
    h.plant = decodeShortString(p + L::kPlant, L::kPlantLen);
    h.date = decodeShortString(p + L::kDate, L::kDateLen);
    h.command = decodeShortString(p + L::kCommand, L::kCommandLen);
    h.status = decodeShortString(p + L::kStatus, L::kStatusLen);
    h.length = decodeShortString(p + L::kLength, L::kLengthLen);
    h.name = decodeShortString(p + L::kName, L::kNameLen);
    h.checksum = loadF64(p + L::kChecksum);
}

FrameHeader decodeHeader(const std::uint8_t* p) {
    FrameHeader h;
    decodeHeader(p, h);
    return h;
}

std::string wireField(std::string_view utf8, std::size_t capacity) {
    // One byte more than capacity, for the ShortString's length byte, as kName + 1 + kNameLen in
    // frame_layout shows.
    std::vector<std::uint8_t> field(capacity + 1);
    encodeShortString(field.data(), utf8, capacity);
    return decodeShortString(field.data(), capacity);
}

bool headerMarksValid(const std::uint8_t* p) {
    return std::memcmp(p + L::kStartMark, kStartMarkBytes, sizeof kStartMarkBytes) == 0 &&
           std::memcmp(p + L::kEndMark, kEndMarkBytes, sizeof kEndMarkBytes) == 0;
}

double byteChecksum(std::span<const std::uint8_t> payload) {
    // Summed as an integer: exact, and equal to the sender's Double sum for
    // any payload (far below 2^53).
    std::uint64_t sum = 0;
    for (std::uint8_t b : payload) sum += b;
    return static_cast<double>(sum);
}

double valueChecksum(std::span<const std::uint8_t> payload) {
    // One by one, in the sender's order: the same rounding as the sender's sum.
    double sum = 0;
    // Only whole 8-byte groups are summed; up to seven trailing bytes are ignored.
    for (std::size_t i = 0; i + 8 <= payload.size(); i += 8) sum += loadF64(payload.data() + i);
    return sum;
}

bool checksumMatches(double computed, double received) {
    return std::fabs(computed - received) <= kChecksumTolerance;
}

std::vector<std::uint8_t> encodeFrame(const FrameHeader& h, std::span<const std::uint8_t> payload) {
    // Starts as 93 zero bytes so that the payload can be appended before the header is written
    // over the front.
    std::vector<std::uint8_t> out(kFrameHeaderSize);
    out.insert(out.end(), payload.begin(), payload.end());
    // The length field always tells the payload's own size, whatever h says.
    encodeHeaderFields(out.data(), h.plant, h.date, h.command, h.status, LengthDigits(payload.size()).view(), h.name,
                       h.checksum);
    return out;
}

std::vector<std::uint8_t> encodeRequestFrame(std::string_view command, std::string_view plant, std::string_view date,
                                             std::string_view name, std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> out(kFrameHeaderSize);
    // The status is left empty and the checksum is the byte sum, the same fields that
    // requestHeader produces.
    encodeHeaderFields(out.data(), plant, date, command, {}, LengthDigits(payload.size()).view(), name,
                       byteChecksum(payload));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

FrameHeader requestHeader(std::string_view command, std::string_view plant, std::string_view date,
                          std::string_view name, std::span<const std::uint8_t> payload) {
    FrameHeader h;
    h.command = command;
    h.plant = plant;
    h.date = date;
    h.name = name;
    h.length = formatFrameLength(payload.size());
    h.checksum = byteChecksum(payload);
    return h;
}

}  // namespace orv
