#pragma once
// Rich text as the remarks files keep it: RTF in Windows-1252 ("\'xx" for the
// upper half, "\uN?" beyond it), so stored remarks and other clients keep
// working. The writer covers what the remarks editor formats (fonts, sizes,
// colours, bold, italic, underline, alignment, bullets, indents); the reader
// takes any RTF, keeps text and those attributes and skips pictures and
// destinations it does not know. A file that does not start with "{\rtf" is
// plain Windows-1252 text, one paragraph per line.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

class MessageLog;

struct RtfCharFormat {
    std::string font = "Arial";
    int halfPoints = 20;          // \fs: 10 pt
    std::uint32_t colour = 0;     // 0xRRGGBB
    bool bold = false;
    bool italic = false;
    bool underline = false;
    friend bool operator==(const RtfCharFormat&, const RtfCharFormat&) = default;
};

enum class RtfAlign { Left, Center, Right, Justify };

struct RtfRun {
    RtfCharFormat format;
    std::string text;  // UTF-8; "\t" for a tab
    friend bool operator==(const RtfRun&, const RtfRun&) = default;
};

struct RtfParagraph {
    RtfAlign align = RtfAlign::Left;
    bool bullet = false;
    int leftIndent = 0;   // twips (1/1440 inch)
    int firstIndent = 0;  // relative to leftIndent, may be negative
    int rightIndent = 0;
    std::vector<RtfRun> runs;

    std::string text() const;
    friend bool operator==(const RtfParagraph&, const RtfParagraph&) = default;
};

struct RtfDocument {
    std::vector<RtfParagraph> paragraphs;
    // The paragraphs' texts joined by "\n".
    std::string plainText() const;
    friend bool operator==(const RtfDocument&, const RtfDocument&) = default;
};

// The file's bytes (7-bit ASCII).
std::string writeRtf(const RtfDocument& doc);
// Plain text (Windows-1252, CR LF), for files saved as ".TXT".
std::string writePlainText(const RtfDocument& doc);
// Any RTF, or plain text when the bytes do not start with "{\rtf". Skipped
// pictures and unknown destinations are logged (when a log is given).
RtfDocument readRtf(std::string_view bytes, MessageLog* log = nullptr);
bool isRtf(std::string_view bytes);

}  // namespace orv
