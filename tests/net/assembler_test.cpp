/*
 * Tests FrameAssembler, which takes a byte stream in chunks through feed, appends each complete
 * frame to the caller's output vector and returns an AssemblyError for a broken header. Frames are
 * built with requestHeader and encodeFrame, so every frame is a fixed kFrameHeaderSize header
 * followed by its payload. The tests cover arbitrary cut points, several frames in one chunk,
 * recovery after each kind of header error, the owner's payload limit, and reset dropping a
 * partial frame.
 */
#include "net/assembler.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

// Each payload byte is seed + 7·i modulo 256, so frames with different seeds or sizes carry
// different bytes. The status "OK" is set after the request header is built.
std::vector<std::uint8_t> makeFrame(const char* command, std::size_t payloadSize, std::uint8_t seed = 1) {
    std::vector<std::uint8_t> payload(payloadSize);
    for (std::size_t i = 0; i < payloadSize; ++i) payload[i] = static_cast<std::uint8_t>(seed + i * 7);
    FrameHeader h = requestHeader(command, "@_ANL1", "03.07.2012", "", payload);
    h.status = "OK";
    return encodeFrame(h, payload);
}

std::vector<std::uint8_t> join(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Compares both parts separately: the decoded header, then the payload bytes after the header.
void expectFrameEquals(const std::vector<std::uint8_t>& bytes, const Frame& f) {
    EXPECT_EQ(decodeHeader(bytes.data()), f.header);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + kFrameHeaderSize, bytes.end()), f.payload);
}

// Every way of cutting one frame into three chunks yields exactly that frame,
// on the last chunk, whatever the cut points (inside the header too).
TEST(FrameAssembler, ReassemblesAFrameCutAnywhere) {
    const std::vector<std::uint8_t> frame = makeFrame("DR", 150);
    // The steps 7 and 11 start at 0, so empty first or middle chunks are fed too. Cut points land
    // inside the header as well as inside the payload.
    for (std::size_t a = 0; a <= frame.size(); a += 7) {
        for (std::size_t b = a; b <= frame.size(); b += 11) {
            FrameAssembler as;
            std::vector<Frame> out;
            std::span<const std::uint8_t> all(frame);
            ASSERT_EQ(AssemblyError::None, as.feed(all.subspan(0, a), out));
            ASSERT_EQ(AssemblyError::None, as.feed(all.subspan(a, b - a), out));
            // The frame is only complete after the second chunk when b has reached the end of the
            // frame.
            ASSERT_EQ(b == frame.size() ? 1u : 0u, out.size()) << a << "/" << b;
            ASSERT_EQ(AssemblyError::None, as.feed(all.subspan(b), out));
            ASSERT_EQ(1u, out.size()) << a << "/" << b;
            expectFrameEquals(frame, out[0]);
            EXPECT_FALSE(as.inFrame());
        }
    }
}

TEST(FrameAssembler, SeveralFramesInOneChunkAndAHeaderOnlyFrame) {
    const auto f1 = makeFrame("DR", 2024, 3);
    const auto f2 = makeFrame("OK", 0);
    const auto f3 = makeFrame("CN", 9000, 5);
    const auto all = join({f1, f2, f3});
    FrameAssembler as;
    std::vector<Frame> out;
    // The cut lies 40 bytes into the third header: two frames are out, and those 40 bytes wait in
    // the assembler.
    const std::size_t cut = f1.size() + f2.size() + 40;  // inside the third header
    ASSERT_EQ(AssemblyError::None, as.feed(std::span(all).subspan(0, cut), out));
    ASSERT_EQ(2u, out.size());
    EXPECT_TRUE(as.inFrame());
    EXPECT_EQ(40u, as.buffered());
    ASSERT_EQ(AssemblyError::None, as.feed(std::span(all).subspan(cut), out));
    ASSERT_EQ(3u, out.size());
    expectFrameEquals(f1, out[0]);
    expectFrameEquals(f2, out[1]);
    expectFrameEquals(f3, out[2]);
}

TEST(FrameAssembler, RefusesBrokenHeadersAndStartsAfreshAfterwards) {
    struct Case {
        const char* what;
        std::size_t offset;  // header byte to overwrite, or length text when offset == 0
        std::uint8_t value;
        const char* length;
        AssemblyError want;
    };
    // Offsets 1 and 90 hit the text of the start and end marks, and 88 the end mark's length byte.
    // "00164001" is a length over the default limit, and "0000x024" holds a non-digit.
    const Case cases[] = {
        {"start mark", 1, '#', nullptr, AssemblyError::BadMarks},
        {"end mark", 90, 'X', nullptr, AssemblyError::BadMarks},
        {"end mark length", 88, 5, nullptr, AssemblyError::BadMarks},
        {"length beyond the buffer", 0, 0, "00164001", AssemblyError::TooLong},
        {"length not a number", 0, 0, "0000x024", AssemblyError::BadLength},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto bad = makeFrame("DR", 16);
        if (c.length) {
            FrameHeader h = decodeHeader(bad.data());
            h.length = c.length;
            encodeHeader(h, bad.data());
        } else {
            bad[c.offset] = c.value;
        }
        FrameAssembler as;
        std::vector<Frame> out;
        // A good frame first: it is delivered even though the chunk then fails.
        const auto good = makeFrame("HR", 8);
        // Good and bad frame come in one chunk: the good one is still delivered, the error is
        // returned, and nothing stays buffered.
        EXPECT_EQ(c.want, as.feed(join({good, bad}), out));
        EXPECT_EQ(1u, out.size());
        EXPECT_FALSE(as.inFrame());
        out.clear();
        // After the error, the same assembler reads a good frame again from its first byte.
        EXPECT_EQ(AssemblyError::None, as.feed(good, out));
        ASSERT_EQ(1u, out.size());
        expectFrameEquals(good, out[0]);
    }
}

TEST(FrameAssembler, LimitIsTheOwnersAndResetDropsAPartialFrame) {
    // The limit is given by the owner: a payload of exactly kMaxRequestPayload passes, one byte
    // more is refused as TooLong.
    FrameAssembler server(kMaxRequestPayload);
    std::vector<Frame> out;
    EXPECT_EQ(AssemblyError::TooLong, server.feed(makeFrame("WX", kMaxRequestPayload + 1), out));
    EXPECT_EQ(AssemblyError::None, server.feed(makeFrame("WX", kMaxRequestPayload), out));
    EXPECT_EQ(1u, out.size());

    FrameAssembler as;
    out.clear();
    const auto f = makeFrame("DR", 2024);
    ASSERT_EQ(AssemblyError::None, as.feed(std::span(f).subspan(0, 500), out));
    EXPECT_TRUE(as.inFrame());
    // Without the reset, the 500 buffered bytes would be read as the start of the frame and the
    // full frame fed next would not line up.
    as.reset();
    ASSERT_EQ(AssemblyError::None, as.feed(f, out));
    ASSERT_EQ(1u, out.size());
    expectFrameEquals(f, out[0]);
}

}  // namespace
}  // namespace orv
