#pragma once
// Reassembly of frames from a byte stream. TCP may split and join frames
// anywhere: a header may arrive in pieces, one chunk may hold several frames.
// Holds no state beyond the stream itself, so the client and the server share it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "net/frame.h"

namespace orv {

struct Frame {
    FrameHeader header;
    std::vector<std::uint8_t> payload;
};

enum class AssemblyError {
    None,
    BadMarks,      // StartMark or EndMark wrong: the stream is out of step
    BadLength,     // the length field is not a decimal number
    TooLong,       // the length exceeds the payload limit of this side
};

class FrameAssembler {
public:
    explicit FrameAssembler(std::size_t maxPayload = kMaxReplyPayload);

    // Appends every frame completed by `chunk` to `out`, in stream order. On an
    // error the frames completed before it are still in `out`, the rest of the
    // stream is unusable and the state is reset: the owner drops the connection.
    AssemblyError feed(std::span<const std::uint8_t> chunk, std::vector<Frame>& out);

    // Forget a partial frame (connection closed or dropped).
    void reset();

    // True while a header or payload has begun but is not complete.
    bool inFrame() const { return haveHeader_ || !buffer_.empty(); }
    // Bytes of the current partial frame (header included).
    std::size_t buffered() const { return (haveHeader_ ? kFrameHeaderSize : 0) + buffer_.size(); }
    // The header of the last error (valid after BadLength / TooLong).
    const FrameHeader& rejectedHeader() const { return rejected_; }
    std::size_t maxPayload() const { return maxPayload_; }

private:
    // Checks and takes the 93 header bytes; on an error the state is reset.
    AssemblyError takeHeader(const std::uint8_t* bytes, FrameHeader& into);

    std::size_t maxPayload_;
    std::vector<std::uint8_t> buffer_;  // partial frame: header, then payload
    std::size_t expected_ = 0;          // payload length once the header is in
    bool haveHeader_ = false;
    FrameHeader header_;
    FrameHeader rejected_;
};

const char* assemblyErrorText(AssemblyError e);

}  // namespace orv
