/*
 * Rebuilds frames from stream chunks of any size. When all 93 header bytes are in the chunk, feed
 * reads the header straight from it; otherwise it stages the header bytes in buffer_ until they
 * are complete. Once takeHeader has checked the marks and the length, the payload is staged in
 * that same buffer_. haveHeader_ and expected_ tell which of the two phases is running. reset
 * returns to the start of a frame after each completed frame and after each error.
 */
#include "net/assembler.h"

#include <algorithm>

namespace orv {

FrameAssembler::FrameAssembler(std::size_t maxPayload) : maxPayload_(maxPayload) {
    // Only up to 8192 payload bytes are reserved up front; a longer payload grows the buffer once
    // its length is known.
    buffer_.reserve(kFrameHeaderSize + std::min<std::size_t>(maxPayload, 8192));
}

void FrameAssembler::reset() {
    buffer_.clear();
    expected_ = 0;
    haveHeader_ = false;
}

AssemblyError FrameAssembler::takeHeader(const std::uint8_t* bytes, FrameHeader& into) {
    if (!headerMarksValid(bytes)) {
        reset();
        return AssemblyError::BadMarks;
    }
    decodeHeader(bytes, into);
    auto len = into.payloadLength();
    // A length field holding non-digits gives nullopt and BadLength, while a number above
    // maxPayload_ gives TooLong, so the header is refused before any payload is read.
    if (!len || *len > maxPayload_) {
        rejected_ = into;
        reset();
        return len ? AssemblyError::TooLong : AssemblyError::BadLength;
    }
    expected_ = *len;
    haveHeader_ = true;
    // From here buffer_ holds only payload; the staged header bytes are dropped once decoded.
    buffer_.clear();
    return AssemblyError::None;
}

AssemblyError FrameAssembler::feed(std::span<const std::uint8_t> chunk, std::vector<Frame>& out) {
    std::size_t pos = 0;
    while (pos < chunk.size()) {
        // Skipped while a frame is part way in, so a header never mixes staged and fresh bytes.
        if (!haveHeader_ && buffer_.empty() && chunk.size() - pos >= kFrameHeaderSize) {
            // The usual case: the header lies whole in this chunk, mostly with
            // its payload; decode both straight into the frame, nothing staged.
            Frame& f = out.emplace_back();
            if (AssemblyError e = takeHeader(chunk.data() + pos, f.header); e != AssemblyError::None) {
                // Removes the placeholder so out holds only complete frames.
                out.pop_back();
                return e;
            }
            pos += kFrameHeaderSize;
            // Example: a 100-byte chunk with length 10 leaves 7 payload bytes, so the header moves
            // to header_ and the 7 bytes are staged below; a following 5-byte chunk adds 3 to
            // finish the frame, and its last 2 start the next header.
            if (chunk.size() - pos >= expected_) {
                const auto begin = chunk.begin() + static_cast<std::ptrdiff_t>(pos);
                f.payload.assign(begin, begin + static_cast<std::ptrdiff_t>(expected_));
                pos += expected_;
                reset();
                continue;
            }
            // The payload follows in later chunks.
            header_ = std::move(f.header);
            out.pop_back();
        }
        if (!haveHeader_) {
            std::size_t take = std::min(kFrameHeaderSize - buffer_.size(), chunk.size() - pos);
            buffer_.insert(buffer_.end(), chunk.begin() + pos, chunk.begin() + pos + take);
            pos += take;
            if (buffer_.size() < kFrameHeaderSize) break;
            if (AssemblyError e = takeHeader(buffer_.data(), header_); e != AssemblyError::None) return e;
        }
        if (buffer_.capacity() < expected_) buffer_.reserve(expected_);
        std::size_t take = std::min(expected_ - buffer_.size(), chunk.size() - pos);
        buffer_.insert(buffer_.end(), chunk.begin() + pos, chunk.begin() + pos + take);
        pos += take;
        if (buffer_.size() == expected_) {
            // The staged payload becomes the frame's (no copy: month files are ~60 KB).
            Frame& f = out.emplace_back();
            f.header = std::move(header_);
            f.payload = std::move(buffer_);
            // A moved-from vector is only valid, not known to be empty; this empties it before the
            // next frame.
            buffer_ = {};
            reset();
        }
    }
    return AssemblyError::None;
}

const char* assemblyErrorText(AssemblyError e) {
    switch (e) {
        case AssemblyError::None: return "";
        case AssemblyError::BadMarks: return "fehlerhafte Headerbytes";
        case AssemblyError::BadLength: return "fehlerhafte Längenangabe";
        case AssemblyError::TooLong: return "Längenangabe zu groß";
    }
    return "";
}

}  // namespace orv
