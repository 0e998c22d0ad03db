#pragma once
// The frame of the data server protocol: a fixed 93-byte header followed by a
// payload of `Length` bytes. One codec for both sides of the connection.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

inline constexpr std::size_t kFrameHeaderSize = 93;
// A request frame (header + payload) is at most this long.
inline constexpr std::size_t kMaxRequestFrame = 164000;
inline constexpr std::size_t kMaxRequestPayload = kMaxRequestFrame - kFrameHeaderSize;
// A reply payload is at most this long (the receive buffer of the client).
inline constexpr std::size_t kMaxReplyPayload = 164000;
// A received checksum is accepted within this distance of the computed one.
inline constexpr double kChecksumTolerance = 0.0001;
// Fixed payload sizes of the record commands, shared by client and server.
inline constexpr std::size_t kMonthOverviewSize = 11881;  // "RM"/"WM"
inline constexpr std::size_t kAnnualStatSize = 11132;     // "RJ"/"WJ"

// Field offsets and ShortString capacities of the header.
namespace frame_layout {
inline constexpr std::size_t kStartMark = 0, kStartMarkLen = 4;
inline constexpr std::size_t kPlant = 5, kPlantLen = 7;
inline constexpr std::size_t kDate = 13, kDateLen = 10;
inline constexpr std::size_t kCommand = 24, kCommandLen = 2;
inline constexpr std::size_t kStatus = 27, kStatusLen = 2;
inline constexpr std::size_t kLength = 30, kLengthLen = 8;
inline constexpr std::size_t kName = 39, kNameLen = 40;
inline constexpr std::size_t kChecksum = 80;
inline constexpr std::size_t kEndMark = 88, kEndMarkLen = 4;
static_assert(kEndMark + 1 + kEndMarkLen == kFrameHeaderSize);
static_assert(kChecksum + 8 == kEndMark);
static_assert(kName + 1 + kNameLen == kChecksum);
}  // namespace frame_layout

// The header as text fields (UTF-8 inside the program, Windows-1252 on the wire).
struct FrameHeader {
    std::string plant;    // "@_ANL0", "@_ANL1", ... (cut to 7 characters on the wire)
    std::string date;     // "dd.mm.yyyy"
    std::string command;  // two letters
    std::string status;   // replies: "OK" or a failure; requests: empty
    std::string length;   // 8 decimal digits, e.g. "00002024"
    std::string name;     // file name, user name or text (cut to 40 on the wire)
    double checksum = 0;

    bool statusOk() const { return status == "OK"; }
    // The decimal value of `length`: nullopt when it holds anything but digits.
    // An empty field counts as 0.
    std::optional<std::size_t> payloadLength() const;

    friend bool operator==(const FrameHeader&, const FrameHeader&) = default;
};

using HeaderBytes = std::array<std::uint8_t, kFrameHeaderSize>;

// "00002024": the length field for a payload of n bytes.
std::string formatFrameLength(std::size_t n);

// Writes the header: marks, every ShortString with zero bytes after its text.
HeaderBytes encodeHeader(const FrameHeader& h);
void encodeHeader(const FrameHeader& h, std::uint8_t* out);
// Reads the text fields of 93 bytes; does not check the marks.
FrameHeader decodeHeader(const std::uint8_t* p);
// The same into a header that is there already.
void decodeHeader(const std::uint8_t* p, FrameHeader& into);
// True when StartMark is length 4 + "$US$" and EndMark is length 4 + "$BD$".
bool headerMarksValid(const std::uint8_t* p);

// What a text field reads back as after the wire: cut to `capacity` bytes in
// Windows-1252. Replies echo these, so requests are matched against them.
std::string wireField(std::string_view utf8, std::size_t capacity);

// The sum of all bytes taken unsigned; 0 for an empty payload.
double byteChecksum(std::span<const std::uint8_t> payload);
// The sum of the little-endian Doubles of the payload (253 in a day record).
double valueChecksum(std::span<const std::uint8_t> payload);
// |computed - received| <= 0.0001; NaN never matches.
bool checksumMatches(double computed, double received);

// A whole frame: header with `length` set from the payload, then the payload.
// The checksum is taken from the header as given.
std::vector<std::uint8_t> encodeFrame(const FrameHeader& h, std::span<const std::uint8_t> payload);

// A request header: empty status, length and byte checksum of the payload.
FrameHeader requestHeader(std::string_view command, std::string_view plant, std::string_view date,
                          std::string_view name, std::span<const std::uint8_t> payload);
// encodeFrame(requestHeader(...), payload).
std::vector<std::uint8_t> encodeRequestFrame(std::string_view command, std::string_view plant, std::string_view date,
                                             std::string_view name, std::span<const std::uint8_t> payload);

}  // namespace orv
