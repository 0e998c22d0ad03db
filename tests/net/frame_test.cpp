/*
 * Tests the fixed header layout of a frame: length-prefixed text fields at fixed offsets with
 * zero-filled tails, the two marks, and a double checksum. Also tested: how request headers fill
 * in length, checksum and cut fields; how the length text is parsed; and the checksums with their
 * tolerance. encodeHeader and decodeHeader must round-trip, also when decoding into a header that
 * held longer fields.
 */
#include "net/frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/bytes.h"

namespace orv {
namespace {

// A day payload of 253 doubles, fill, fill+1, … fill+252, written through ByteWriter.
std::vector<std::uint8_t> dayPayload(double fill) {
    ByteWriter w;
    for (int i = 0; i < 253; ++i) w.f64(fill + i);
    return w.take();
}

TEST(FrameHeader, BytesSitAtTheirOffsetsWithZeroTails) {
    FrameHeader h;
    h.plant = "@_ANL1";
    h.date = "03.07.2012";
    h.command = "DR";
    h.status = "OK";
    h.length = "00002024";
    h.name = "Größe";
    h.checksum = 1234.5;
    // The checks below give the layout. Start mark at 0–4. Plant length at 5 and text from 6, with
    // byte 12 unused. Date length at 13. Command text reaching byte 25. Status length at 27.
    // Length text 31–38. Name length at 39, text from 40, zero-filled from 45 to 79. Checksum
    // double at 80. End mark at 88–92.
    HeaderBytes b = encodeHeader(h);

    const std::uint8_t start[] = {4, '$', 'U', 'S', '$'};
    const std::uint8_t end[] = {4, '$', 'B', 'D', '$'};
    EXPECT_EQ(0, std::memcmp(b.data(), start, 5));
    EXPECT_EQ(0, std::memcmp(b.data() + 88, end, 5));
    EXPECT_EQ(6, b[5]);
    EXPECT_EQ('@', b[6]);
    EXPECT_EQ(0, b[12]);  // unused byte of Plant
    EXPECT_EQ(10, b[13]);
    EXPECT_EQ('D', b[25]);
    EXPECT_EQ(2, b[27]);
    EXPECT_EQ('0', b[31]);
    EXPECT_EQ('4', b[38]);
    // "Größe" takes 5 bytes because it is stored in Windows-1252, one byte per letter.
    EXPECT_EQ(5, b[39]);
    EXPECT_EQ(0xF6, b[42]);  // "ö" in Windows-1252
    for (std::size_t i = 45; i < 80; ++i) EXPECT_EQ(0, b[i]) << i;
    EXPECT_EQ(1234.5, loadF64(b.data() + 80));

    EXPECT_TRUE(headerMarksValid(b.data()));
    EXPECT_EQ(h, decodeHeader(b.data()));
    // Decoded into a header that held a longer frame before: nothing of it stays.
    FrameHeader reused{"@_ANL99", "31.12.2099", "RX", "Fehler", "99999999", std::string(40, 'z'), 7.0};
    decodeHeader(b.data(), reused);
    EXPECT_EQ(h, reused);
}

TEST(FrameHeader, MarksAreComparedWithTheirLengthByte) {
    HeaderBytes good = encodeHeader(FrameHeader{});
    struct Case { std::size_t offset; std::uint8_t value; };
    // Both the length byte and the text of each mark are checked: the start's length byte, a start
    // text byte, the end's length byte and its last text byte.
    for (Case c : {Case{0, 5}, Case{2, 'X'}, Case{88, 3}, Case{92, '#'}}) {
        HeaderBytes b = good;
        b[c.offset] = c.value;
        EXPECT_FALSE(headerMarksValid(b.data())) << c.offset;
    }
}

TEST(FrameHeader, RequestsCarryLengthChecksumAndCutFields) {
    std::vector<std::uint8_t> day = dayPayload(0.25);
    double sum = 0;
    // The checksum of a request is the sum of its payload bytes, not of the doubles they encode.
    for (auto v : day) sum += v;

    struct Case {
        const char* command;
        const char* plant;
        const char* name;
        std::vector<std::uint8_t> payload;
        const char* wantPlant;
        const char* wantLength;
        double wantChecksum;
    };
    // The plant is cut to 7 bytes ("@_ANL123" becomes "@_ANL12"), and a long name to the name
    // field's length. The length is 8 digits, and {0, 1, 255} gives checksum 256.
    const Case cases[] = {
        {"DW", "@_ANL1", "", day, "@_ANL1", "00002024", sum},
        {"CX", "@_ANL1", "LIMITS.INI", {}, "@_ANL1", "00000000", 0},
        {"DR", "@_ANL123", "", {}, "@_ANL12", "00000000", 0},
        {"PP", "@_SERVER", "MÜLLER-LÜDENSCHEIDT-KLÄRWERKSMEISTERIN-ÖSTLICH", {0, 1, 255}, "@_SERVE", "00000003", 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        std::vector<std::uint8_t> frame =
            encodeFrame(requestHeader(c.command, c.plant, "01.02.2015", c.name, c.payload), c.payload);
        ASSERT_EQ(kFrameHeaderSize + c.payload.size(), frame.size());
        FrameHeader got = decodeHeader(frame.data());
        EXPECT_EQ(c.wantPlant, got.plant);
        EXPECT_EQ(c.wantLength, got.length);
        EXPECT_EQ(c.wantChecksum, got.checksum);
        EXPECT_EQ(wireField(c.name, frame_layout::kNameLen), got.name);
        EXPECT_EQ(frame, encodeRequestFrame(c.command, c.plant, "01.02.2015", c.name, c.payload));
        // An empty status leaves its length byte at 27 and its first text byte at 28 at zero.
        EXPECT_EQ(0, frame[27]) << "a request's Status is empty";
        EXPECT_EQ(0, frame[28]);
        EXPECT_EQ(c.payload, std::vector<std::uint8_t>(frame.begin() + kFrameHeaderSize, frame.end()));
    }
}

TEST(FrameHeader, NameIsCutToFortyBytes) {
    FrameHeader h;
    h.name = std::string(45, 'x');
    EXPECT_EQ(std::string(40, 'x'), decodeHeader(encodeHeader(h).data()).name);
}

TEST(FrameHeader, LengthFieldParsesDigitsOnly) {
    struct Case { const char* text; std::optional<std::size_t> want; };
    // An empty text counts as 0 and fewer than 8 digits still parse. A space, a minus sign or an
    // exponent makes the length unreadable.
    const Case cases[] = {{"00002024", 2024}, {"00000000", 0}, {"", 0}, {"164001", 164001},
                          {"0000 024", std::nullopt}, {"-0000001", std::nullopt}, {"1e3", std::nullopt}};
    for (const Case& c : cases) {
        FrameHeader h;
        h.length = c.text;
        EXPECT_EQ(c.want, h.payloadLength()) << c.text;
    }
    EXPECT_EQ("00002024", formatFrameLength(2024));
    EXPECT_EQ("00164000", formatFrameLength(164000));
}

TEST(FrameChecksum, ToleranceOfOneTenThousandth) {
    std::vector<std::uint8_t> day = dayPayload(-999.0);
    double v = valueChecksum(day);
    // The values are -999 + i for i = 0..252, so the sum is 253·(-999) + 252·253/2 = -252747 +
    // 31878 = -220869.
    EXPECT_DOUBLE_EQ(253 * -999.0 + 252 * 253 / 2.0, v);
    struct Case { double received; bool accepted; };
    // A difference of 0.00005 is inside the tolerance and 0.001 is outside; NaN never matches.
    const Case cases[] = {{v, true}, {v + 0.00005, true}, {v - 0.00005, true},
                          {v + 0.001, false}, {v - 0.001, false}, {std::nan(""), false}};
    for (const Case& c : cases) EXPECT_EQ(c.accepted, checksumMatches(v, c.received)) << c.received - v;

    const std::uint8_t bytes[] = {0, 1, 255, 128};
    // byteChecksum adds the byte values: 0 + 1 + 255 + 128 = 384. No bytes give 0.
    EXPECT_EQ(384.0, byteChecksum(bytes));
    EXPECT_EQ(0.0, byteChecksum({}));
    // Short and month-sized payloads, from an aligned and an odd start: every
    // byte counted once.
    std::vector<std::uint8_t> data(31 * 2024 + 8);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 37 + 250);
    // Lengths around 16 and 32, plus nearly a whole month of day records, each from an even and an
    // odd start, are compared with a plain byte-by-byte sum.
    for (std::size_t start : {0u, 1u})
        for (std::size_t len : {1u, 15u, 16u, 17u, 31u, 33u, 255u, 31u * 2024u + 7u}) {
            const auto part = std::span<const std::uint8_t>(data).subspan(start, len);
            double plain = 0;
            for (std::uint8_t b : part) plain += b;
            EXPECT_EQ(plain, byteChecksum(part)) << start << " " << len;
        }
}

}  // namespace
}  // namespace orv
