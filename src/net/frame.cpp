#include "net/frame.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/bytes.h"
#include "core/text.h"

namespace orv {

namespace L = frame_layout;

namespace {

constexpr std::uint8_t kStartMarkBytes[5] = {4, '$', 'U', 'S', '$'};
constexpr std::uint8_t kEndMarkBytes[5] = {4, '$', 'B', 'D', '$'};

bool isAscii(const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::uint8_t any = 0;
    for (std::size_t i = 0; i < n; ++i) any |= p[i];
    return any < 0x80;
}

// Header fields are plain ASCII in nearly every frame, and ASCII reads the
// same in Windows-1252 and UTF-8: copy those bytes as they are.
void encodeField(std::uint8_t* p, std::string_view utf8, std::size_t n) {
    if (!isAscii(utf8.data(), utf8.size())) {
        encodeShortString(p, utf8, n);
        return;
    }
    const std::size_t len = std::min({utf8.size(), n, std::size_t{255}});
    std::memset(p, 0, n + 1);
    p[0] = static_cast<std::uint8_t>(len);
    if (len > 0) std::memcpy(p + 1, utf8.data(), len);
}

// Into a string that is there already: a received header reuses its fields.
void decodeField(const std::uint8_t* p, std::size_t n, std::string& out) {
    const std::size_t len = std::min<std::size_t>(p[0], n);
    if (!isAscii(p + 1, len))
        out = decodeShortString(p, n);
    else
        out.assign(reinterpret_cast<const char*>(p + 1), len);
}

void encodeHeaderFields(std::uint8_t* out, std::string_view plant, std::string_view date, std::string_view command,
                        std::string_view status, std::string_view length, std::string_view name, double checksum) {
    std::memcpy(out + L::kStartMark, kStartMarkBytes, sizeof kStartMarkBytes);
    encodeField(out + L::kPlant, plant, L::kPlantLen);
    encodeField(out + L::kDate, date, L::kDateLen);
    encodeField(out + L::kCommand, command, L::kCommandLen);
    encodeField(out + L::kStatus, status, L::kStatusLen);
    encodeField(out + L::kLength, length, L::kLengthLen);
    encodeField(out + L::kName, name, L::kNameLen);
    storeF64(out + L::kChecksum, checksum);
    std::memcpy(out + L::kEndMark, kEndMarkBytes, sizeof kEndMarkBytes);
}

// The length field of a payload of n bytes: its last eight decimal digits.
struct LengthDigits {
    char text[L::kLengthLen];
    explicit LengthDigits(std::size_t n) {
        for (std::size_t i = L::kLengthLen; i-- > 0; n /= 10) text[i] = static_cast<char>('0' + n % 10);
    }
    std::string_view view() const { return {text, sizeof text}; }
};

std::vector<std::uint8_t> frameWithHeaderRoom(std::span<const std::uint8_t> payload) {
    // Sized for the header only: the payload is copied in, never zeroed first.
    std::vector<std::uint8_t> out;
    out.reserve(kFrameHeaderSize + payload.size());
    out.resize(kFrameHeaderSize);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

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
    decodeField(p + L::kPlant, L::kPlantLen, h.plant);
    decodeField(p + L::kDate, L::kDateLen, h.date);
    decodeField(p + L::kCommand, L::kCommandLen, h.command);
    decodeField(p + L::kStatus, L::kStatusLen, h.status);
    decodeField(p + L::kLength, L::kLengthLen, h.length);
    decodeField(p + L::kName, L::kNameLen, h.name);
    h.checksum = loadF64(p + L::kChecksum);
}

void clearHeader(FrameHeader& h) {
    for (std::string* field : {&h.plant, &h.date, &h.command, &h.status, &h.length, &h.name}) field->clear();
    h.checksum = 0;
}

FrameHeader decodeHeader(const std::uint8_t* p) {
    FrameHeader h;
    decodeHeader(p, h);
    return h;
}

std::string wireField(std::string_view utf8, std::size_t capacity) {
    if (utf8.size() <= capacity && isAscii(utf8.data(), utf8.size())) return std::string(utf8);
    std::vector<std::uint8_t> field(capacity + 1);
    encodeShortString(field.data(), utf8, capacity);
    return decodeShortString(field.data(), capacity);
}

bool headerMarksValid(const std::uint8_t* p) {
    return std::memcmp(p + L::kStartMark, kStartMarkBytes, sizeof kStartMarkBytes) == 0 &&
           std::memcmp(p + L::kEndMark, kEndMarkBytes, sizeof kEndMarkBytes) == 0;
}

double byteChecksum(std::span<const std::uint8_t> payload) {
    // Summed as an integer: exact and equal to the Double sum for any payload
    // (far below 2^53), and the compiler vectorises it; a chain of Double
    // additions took longer than the round trip for a month file.
    std::uint64_t sum = 0;
    std::size_t i = 0;
    const std::size_t n = payload.size();
    const std::uint8_t* p = payload.data();
#if defined(__SSE2__)
    // Sixteen bytes per step: the sum of absolute differences against zero adds
    // each half's eight bytes into a 64-bit lane (the byte loop is not
    // vectorised at -O2, and month files arrive by the dozen).
    const __m128i zero = _mm_setzero_si128();
    __m128i acc = zero;
    for (; i + 16 <= n; i += 16)
        acc = _mm_add_epi64(acc, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), zero));
    sum = static_cast<std::uint64_t>(_mm_cvtsi128_si64(acc)) +
          static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(acc, acc)));
#endif
    for (; i < n; ++i) sum += p[i];
    return static_cast<double>(sum);
}

double valueChecksum(std::span<const std::uint8_t> payload) {
    double sum = 0;
    for (std::size_t i = 0; i + 8 <= payload.size(); i += 8) sum += loadF64(payload.data() + i);
    return sum;
}

bool checksumMatches(double computed, double received) {
    return std::fabs(computed - received) <= kChecksumTolerance;
}

bool valueChecksumMatches(std::span<const std::uint8_t> payload, double received) {
    // The sender adds the values one by one: a chain of 253 dependent additions
    // that takes longer than the rest of a day's checks. Several running sums (four,
    // or eight with SSE2) take a fraction of the time; their total differs from
    // the one-by-one sum only by rounding, at most 2·n·u·Σ|x| (u = 2^-53). Taken as 4·n·u·Σ|x| for the
    // rounding of the bound itself, plus a hair for the final subtraction. Only
    // a checksum that close to the tolerance (or non-finite values) is decided by
    // the one-by-one sum.
    const std::size_t n = payload.size() / 8;
    const std::uint8_t* p = payload.data();
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0, a = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    // Eight running sums, two to a register: four independent chains of
    // additions, so the loop is not held up by the latency of one add. Any
    // grouping into running sums keeps within the same rounding bound.
    const __m128d zero = _mm_setzero_pd();
    __m128d s01 = zero, s23 = zero, s45 = zero, s67 = zero, abs0 = zero, abs1 = zero;
    const __m128d noSign = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff));
    for (; i + 8 <= n; i += 8) {
        const double* q = reinterpret_cast<const double*>(p + 8 * i);
        const __m128d v01 = _mm_loadu_pd(q), v23 = _mm_loadu_pd(q + 2);
        const __m128d v45 = _mm_loadu_pd(q + 4), v67 = _mm_loadu_pd(q + 6);
        s01 = _mm_add_pd(s01, v01);
        s23 = _mm_add_pd(s23, v23);
        s45 = _mm_add_pd(s45, v45);
        s67 = _mm_add_pd(s67, v67);
        abs0 = _mm_add_pd(abs0, _mm_add_pd(_mm_and_pd(v01, noSign), _mm_and_pd(v23, noSign)));
        abs1 = _mm_add_pd(abs1, _mm_add_pd(_mm_and_pd(v45, noSign), _mm_and_pd(v67, noSign)));
    }
    s01 = _mm_add_pd(s01, s45);
    s23 = _mm_add_pd(s23, s67);
    const __m128d absAll = _mm_add_pd(abs0, abs1);
    s0 = _mm_cvtsd_f64(s01);
    s1 = _mm_cvtsd_f64(_mm_unpackhi_pd(s01, s01));
    s2 = _mm_cvtsd_f64(s23);
    s3 = _mm_cvtsd_f64(_mm_unpackhi_pd(s23, s23));
    a = _mm_cvtsd_f64(absAll) + _mm_cvtsd_f64(_mm_unpackhi_pd(absAll, absAll));
#endif
    for (; i + 4 <= n; i += 4) {
        const double v0 = loadF64(p + 8 * i), v1 = loadF64(p + 8 * i + 8);
        const double v2 = loadF64(p + 8 * i + 16), v3 = loadF64(p + 8 * i + 24);
        s0 += v0;
        s1 += v1;
        s2 += v2;
        s3 += v3;
        a += (std::fabs(v0) + std::fabs(v1)) + (std::fabs(v2) + std::fabs(v3));
    }
    for (; i < n; ++i) {
        const double v = loadF64(p + 8 * i);
        s0 += v;
        a += std::fabs(v);
    }
    const double d = std::fabs(((s0 + s1) + (s2 + s3)) - received);
    const double margin = 4.0 * static_cast<double>(n + 4) * 0x1p-53 * a + kChecksumTolerance * 1e-9;
    if (d + margin <= kChecksumTolerance) return true;
    if (d - margin > kChecksumTolerance) return false;
    return checksumMatches(valueChecksum(payload), received);  // also every NaN and infinity
}

std::vector<std::uint8_t> encodeFrame(const FrameHeader& h, std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> out = frameWithHeaderRoom(payload);
    // The length field always tells the payload's own size, whatever h says.
    encodeHeaderFields(out.data(), h.plant, h.date, h.command, h.status, LengthDigits(payload.size()).view(), h.name,
                       h.checksum);
    return out;
}

std::vector<std::uint8_t> encodeRequestFrame(std::string_view command, std::string_view plant, std::string_view date,
                                             std::string_view name, std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> out;
    encodeRequestFrame(out, command, plant, date, name, payload);
    return out;
}

void encodeRequestFrame(std::vector<std::uint8_t>& out, std::string_view command, std::string_view plant,
                        std::string_view date, std::string_view name, std::span<const std::uint8_t> payload) {
    // Every header byte is written below; the payload is copied in.
    out.resize(kFrameHeaderSize + payload.size());
    if (!payload.empty()) std::memcpy(out.data() + kFrameHeaderSize, payload.data(), payload.size());
    encodeHeaderFields(out.data(), plant, date, command, {}, LengthDigits(payload.size()).view(), name,
                       byteChecksum(payload));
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
