#include "net/frame.h"

#include <cmath>
#include <cstring>

#include "core/bytes.h"
#include "core/text.h"

namespace orv {

namespace L = frame_layout;

namespace {

constexpr std::uint8_t kStartMarkBytes[5] = {4, '$', 'U', 'S', '$'};
constexpr std::uint8_t kEndMarkBytes[5] = {4, '$', 'B', 'D', '$'};

}  // namespace

std::optional<std::size_t> FrameHeader::payloadLength() const {
    if (length.size() > L::kLengthLen) return std::nullopt;
    std::size_t n = 0;
    for (char c : length) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    return n;
}

std::string formatFrameLength(std::size_t n) {
    std::string digits = std::to_string(n);
    if (digits.size() >= L::kLengthLen) return digits.substr(digits.size() - L::kLengthLen);
    return std::string(L::kLengthLen - digits.size(), '0') + digits;
}

void encodeHeader(const FrameHeader& h, std::uint8_t* out) {
    std::memcpy(out + L::kStartMark, kStartMarkBytes, sizeof kStartMarkBytes);
    encodeShortString(out + L::kPlant, h.plant, L::kPlantLen);
    encodeShortString(out + L::kDate, h.date, L::kDateLen);
    encodeShortString(out + L::kCommand, h.command, L::kCommandLen);
    encodeShortString(out + L::kStatus, h.status, L::kStatusLen);
    encodeShortString(out + L::kLength, h.length, L::kLengthLen);
    encodeShortString(out + L::kName, h.name, L::kNameLen);
    storeF64(out + L::kChecksum, h.checksum);
    std::memcpy(out + L::kEndMark, kEndMarkBytes, sizeof kEndMarkBytes);
}

HeaderBytes encodeHeader(const FrameHeader& h) {
    HeaderBytes b{};
    encodeHeader(h, b.data());
    return b;
}

FrameHeader decodeHeader(const std::uint8_t* p) {
    FrameHeader h;
    h.plant = decodeShortString(p + L::kPlant, L::kPlantLen);
    h.date = decodeShortString(p + L::kDate, L::kDateLen);
    h.command = decodeShortString(p + L::kCommand, L::kCommandLen);
    h.status = decodeShortString(p + L::kStatus, L::kStatusLen);
    h.length = decodeShortString(p + L::kLength, L::kLengthLen);
    h.name = decodeShortString(p + L::kName, L::kNameLen);
    h.checksum = loadF64(p + L::kChecksum);
    return h;
}

bool headerMarksValid(const std::uint8_t* p) {
    return std::memcmp(p + L::kStartMark, kStartMarkBytes, sizeof kStartMarkBytes) == 0 &&
           std::memcmp(p + L::kEndMark, kEndMarkBytes, sizeof kEndMarkBytes) == 0;
}

double byteChecksum(std::span<const std::uint8_t> payload) {
    double sum = 0;
    for (std::uint8_t b : payload) sum += b;
    return sum;
}

double valueChecksum(std::span<const std::uint8_t> payload) {
    double sum = 0;
    for (std::size_t i = 0; i + 8 <= payload.size(); i += 8) sum += loadF64(payload.data() + i);
    return sum;
}

bool checksumMatches(double computed, double received) {
    return std::fabs(computed - received) <= kChecksumTolerance;
}

std::vector<std::uint8_t> encodeFrame(FrameHeader h, std::span<const std::uint8_t> payload) {
    h.length = formatFrameLength(payload.size());
    std::vector<std::uint8_t> out(kFrameHeaderSize + payload.size());
    encodeHeader(h, out.data());
    if (!payload.empty()) std::memcpy(out.data() + kFrameHeaderSize, payload.data(), payload.size());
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
