/*
 * Converts between the in-memory document of paragraphs and formatted runs and RTF bytes. writeRtf
 * escapes text through appendEscaped and builds its font and colour tables from the runs it meets.
 * readRtf takes plain text line by line, or hands RTF to RtfReader. RtfReader walks the bytes with
 * a stack of group states, gathers Windows-1252 bytes in a buffer and flushes them into runs
 * whenever the format or paragraph changes. Paragraph properties collect in one pending paragraph
 * that is copied into each finished one.
 */
#include "journal/rtf.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

#include "core/log.h"
#include "core/text.h"

namespace orv {

namespace {

// UTF-8 into code points (invalid bytes become U+FFFD).
std::vector<char32_t> codePoints(std::string_view s) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte fixes the length: below 0x80 one byte, 110xxxxx two, 1110xxxx three,
        // 11110xxx four. A stray continuation byte, or a sequence cut off by the end, becomes
        // U+FFFD and consumes only one byte.
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        // Each following byte adds its low six bits: C3 A9 gives (3 << 6) | 0x29 = 0xE9.
        for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
        out.push_back(cp);
        i += static_cast<std::size_t>(len);
    }
    return out;
}


void appendEscaped(std::string& out, std::string_view utf8) {
    char buf[16];
    for (char32_t cp : codePoints(utf8)) {
        // RTF's three special characters are escaped with a backslash.
        if (cp == '\\' || cp == '{' || cp == '}') {
            out += '\\';
            out += static_cast<char>(cp);
        } else if (cp == '\t') {
            out += "\\tab ";
        } else if (cp >= 0x20 && cp < 0x7F) {
            out += static_cast<char>(cp);
        } else if (const int b = cp1252FromCodePoint(cp); b >= 0x80) {
            std::snprintf(buf, sizeof buf, "\\'%02x", b);
            out += buf;
        } else if (cp < 0x20) {
            // Other control characters have no place in a paragraph.
        } else if (cp <= 0xFFFF) {
            std::snprintf(buf, sizeof buf, "\\u%d?", static_cast<int>(static_cast<std::int16_t>(cp)));
            out += buf;
        } else {
            // Beyond the 16-bit range: a surrogate pair.
            const char32_t v = cp - 0x10000;
            // For U+1F600, v = 0xF600, which gives the halves 0xD83D (-10179) and 0xDE00 (-8704).
            std::snprintf(buf, sizeof buf, "\\u%d?", static_cast<int>(static_cast<std::int16_t>(0xD800 + (v >> 10))));
            out += buf;
            std::snprintf(buf, sizeof buf, "\\u%d?", static_cast<int>(static_cast<std::int16_t>(0xDC00 + (v & 0x3FF))));
            out += buf;
        }
    }
}

}  // namespace

// Joins the runs' text without separators; formats are not kept.
std::string RtfParagraph::text() const {
    std::string t;
    for (const RtfRun& r : runs) t += r.text;
    return t;
}

std::string RtfDocument::plainText() const {
    std::string t;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        // Paragraphs are separated by "\n", with none after the last.
        if (i) t += '\n';
        t += paragraphs[i].text();
    }
    return t;
}

// Only the first five bytes decide: "{\rtf" must stand at the very start, with no leading
// whitespace.
bool isRtf(std::string_view bytes) { return bytes.substr(0, 5) == "{\\rtf"; }

// ---- Writing -------------------------------------------------------------------

std::string writeRtf(const RtfDocument& doc) {
    // Tables in order of first use: the same document always gives the same bytes.
    std::vector<std::string> fonts;
    std::vector<std::uint32_t> colours;  // index 1.. (0 = automatic)
    // Font names compare exactly; the index is the position in first-use order.
    auto fontIndex = [&](const std::string& f) {
        auto it = std::find(fonts.begin(), fonts.end(), f);
        if (it != fonts.end()) return static_cast<int>(it - fonts.begin());
        fonts.push_back(f);
        return static_cast<int>(fonts.size() - 1);
    };
    auto colourIndex = [&](std::uint32_t c) {
        // Colour 0 maps to index 0, the empty first entry of the colour table, so no table entry
        // is added for it.
        if (c == 0) return 0;
        auto it = std::find(colours.begin(), colours.end(), c);
        if (it != colours.end()) return static_cast<int>(it - colours.begin()) + 1;
        colours.push_back(c);
        return static_cast<int>(colours.size());
    };
    // Registered first so Arial is font 0, the \deff0 default.
    fontIndex("Arial");
    std::string body;
    for (const RtfParagraph& p : doc.paragraphs) {
        body += "\\pard";
        // The bullet is written both as the displayed text group and as the \pn description;
        // RtfReader reads either back as a bullet.
        if (p.bullet) body += "{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnindent360{\\pntxtb\\'b7}}";
        switch (p.align) {
            case RtfAlign::Left: break;
            case RtfAlign::Center: body += "\\qc"; break;
            case RtfAlign::Right: body += "\\qr"; break;
            case RtfAlign::Justify: body += "\\qj"; break;
        }
        if (p.leftIndent) body += "\\li" + std::to_string(p.leftIndent);
        if (p.firstIndent) body += "\\fi" + std::to_string(p.firstIndent);
        if (p.rightIndent) body += "\\ri" + std::to_string(p.rightIndent);
        // A run whose format equals the previously written run's format is appended without new
        // format words. Empty runs are skipped and do not break that chain.
        const RtfCharFormat* last = nullptr;
        for (const RtfRun& r : p.runs) {
            if (r.text.empty()) continue;
            const RtfCharFormat& f = r.format;
            if (last && *last == f) {
                appendEscaped(body, r.text);
                continue;
            }
            last = &f;
            // \plain resets all character properties before the run's own are set, so a run never
            // inherits the previous run's bold or colour.
            body += "\\plain\\f" + std::to_string(fontIndex(f.font)) + "\\fs" + std::to_string(f.halfPoints);
            if (const int c = colourIndex(f.colour)) body += "\\cf" + std::to_string(c);
            if (f.bold) body += "\\b";
            if (f.italic) body += "\\i";
            if (f.underline) body += "\\ul";
            // The space ends the last control word, so the text cannot run into it.
            body += ' ';
            appendEscaped(body, r.text);
        }
        body += "\\par\r\n";
    }
    // The header is assembled after the body because the tables are only complete once every run
    // has been seen.
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl";
    for (std::size_t i = 0; i < fonts.size(); ++i) {
        out += "{\\f" + std::to_string(i) + "\\fnil\\fcharset0 ";
        appendEscaped(out, fonts[i]);
        out += ";}";
    }
    // The leading ";" is the automatic colour at index 0, matching colourIndex's numbering from 1.
    out += "}\r\n{\\colortbl ;";
    for (std::uint32_t c : colours)
        out += "\\red" + std::to_string((c >> 16) & 0xFF) + "\\green" + std::to_string((c >> 8) & 0xFF) + "\\blue" +
               std::to_string(c & 0xFF) + ";";
    out += "}\r\n" + body + "}\r\n";
    return out;
}

std::string writePlainText(const RtfDocument& doc) {
    std::string utf8;
    // Every paragraph, including the last, ends with CRLF before the conversion to Windows-1252.
    for (const RtfParagraph& p : doc.paragraphs) utf8 += p.text() + "\r\n";
    return utf8ToCp1252(utf8);
}

// ---- Reading -------------------------------------------------------------------

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Deeper nesting than any editor writes ends the reading (the text so far is kept).
constexpr std::size_t kMaxGroupDepth = 200;
// Windows' LF_FACESIZE less its terminator; longer font names are cut.
constexpr std::size_t kMaxFontName = 31;

class RtfReader {
public:
    // The reader keeps only a view, so the bytes must outlive read().
    RtfReader(std::string_view in, MessageLog* log) : in_(in), log_(log) {}

    RtfDocument read() {
        State s;
        // The bottom state is never popped, so a stray "}" cannot empty the stack.
        stack_.push_back(s);
        while (pos_ < in_.size()) {
            const char c = in_[pos_];
            if (c == '{') {
                ++pos_;
                // Bytes gathered so far belong to the format in force before the group, so they
                // are flushed before the stack changes.
                flushBytes();
                // Each open group holds a copy of the state: the depth is bounded.
                if (stack_.size() > kMaxGroupDepth) {
                    if (log_)
                        log_->info("RTF: mehr als " + std::to_string(kMaxGroupDepth) +
                                   " Gruppen geschachtelt, Rest der Datei übersprungen");
                    break;
                }
                // The new group inherits destination and format. groupStart lets its first control
                // word act as a destination, and starred is set only by a "\*" right at the start.
                stack_.push_back(stack_.back());
                stack_.back().groupStart = true;
                stack_.back().starred = false;
            } else if (c == '}') {
                ++pos_;
                flushBytes();
                endGroup();
            } else if (c == '\\') {
                ++pos_;
                controlWord();
            } else if (c == '\r' || c == '\n') {
                // Raw line breaks are not text in RTF; only \par, \line or an escaped break end a
                // paragraph.
                ++pos_;
            } else {
                ++pos_;
                const Dest d = stack_.back().dest;
                if (d == Dest::Text) {
                    if (stack_.back().skipChars > 0) {
                        --stack_.back().skipChars;
                    } else {
                        bytes_ += c;
                    }
                    stack_.back().groupStart = false;
                } else if (d == Dest::FontTable) {
                    if (c == ';') {
                        // The ";" ends a font's name, which is stored under the number from the
                        // last \f and overwrites an earlier font with that number.
                        fonts_[fontNo_] = fontName_;
                        fontName_.clear();
                    } else if ((c != ' ' || !fontName_.empty()) && fontName_.size() < kMaxFontName) {
                        // Every run and open group copies its font's name: a name
                        // longer than any real one is cut.
                        fontName_ += c;
                    }
                } else if (d == Dest::ColourTable && c == ';') {
                    // Each ";" closes one colour table entry, so an entry's index equals its \cf
                    // number.
                    endColour();
                }
            }
        }
        flushBytes();
        // Text after the last \par becomes one more paragraph, and a document with no paragraph at
        // all still gets one empty one.
        if (!current_.runs.empty() || doc_.paragraphs.empty()) finishParagraph();
        return std::move(doc_);
    }

private:
    enum class Dest { Text, Skip, FontTable, ColourTable };
    struct State {
        Dest dest = Dest::Text;
        RtfCharFormat format;
        int uc = 1;
        int skipChars = 0;
        // True until the group's first token; only then do destination words such as fonttbl
        // count.
        bool groupStart = false;
        bool starred = false;
    };

    bool skipping() const { return stack_.back().dest != Dest::Text; }

    void endGroup() {
        // An unmatched "}" at the outermost level is ignored.
        if (stack_.size() <= 1) return;
        const State closed = stack_.back();
        stack_.pop_back();
        // Leaving the font table drops a name not yet ended by ";".
        if (closed.dest == Dest::FontTable && stack_.back().dest != Dest::FontTable) fontName_.clear();
    }

    void flushBytes() {
        if (bytes_.empty()) return;
        // The buffer holds Windows-1252 bytes, including those from \'xx escapes, and is converted
        // only here.
        appendText(cp1252ToUtf8(bytes_));
        bytes_.clear();
    }

    void appendText(const std::string& utf8) {
        if (utf8.empty()) return;
        const RtfCharFormat& f = stack_.back().format;
        // Text in the same format as the last run extends that run, so runs split only where the
        // format changes.
        if (!current_.runs.empty() && current_.runs.back().format == f)
            current_.runs.back().text += utf8;
        else
            current_.runs.push_back({f, utf8});
    }

    void finishParagraph() {
        // The paragraph takes the pending properties (alignment, indents, bullet). All but the
        // bullet carry over to following paragraphs until \pard.
        paragraphProps_.runs = std::move(current_.runs);
        doc_.paragraphs.push_back(paragraphProps_);
        paragraphProps_.runs.clear();
        paragraphProps_.bullet = false;  // a bullet is given per paragraph
        current_ = {};
    }

    void endColour() {
        // An entry without colour words is 0, the automatic colour, so the empty first entry stays
        // index 0. \red255 alone gives 0xFF0000.
        colours_.push_back(colourSet_ ? (red_ << 16 | green_ << 8 | blue_) : 0);
        red_ = green_ = blue_ = 0;
        colourSet_ = false;
    }

    void skipGroup(const std::string& why) {
        if (log_ && !why.empty()) log_->info("RTF: " + why + " übersprungen");
        // Only the current group is skipped: nested groups inherit Skip, and the state reverts
        // when the group closes.
        stack_.back().dest = Dest::Skip;
    }

    void controlWord() {
        if (pos_ >= in_.size()) return;
        const char c = in_[pos_];
        // Control symbols: a backslash followed by one non-letter.
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++pos_;
            const bool wasStart = stack_.back().groupStart;
            stack_.back().groupStart = false;
            switch (c) {
                case '\\':
                case '{':
                case '}':
                    if (!skipping()) bytes_ += c;
                    break;
                case '\'': {
                    // Exactly two hex digits; anything else is no character and is left as text.
                    const int high = pos_ + 2 <= in_.size() ? hexDigit(in_[pos_]) : -1;
                    const int low = high >= 0 ? hexDigit(in_[pos_ + 1]) : -1;
                    if (low >= 0) {
                        // \'e4 gives byte 0xE4, which is decoded with the rest of the buffer at
                        // the next flush.
                        const int v = high * 16 + low;
                        pos_ += 2;
                        if (!skipping()) {
                            if (stack_.back().skipChars > 0)
                                --stack_.back().skipChars;
                            else
                                bytes_ += static_cast<char>(v);
                        }
                    }
                    break;
                }
                case '*':
                    // \* marks the group only when it opens it. groupStart is restored so the next
                    // word still counts as the group's first.
                    if (wasStart) stack_.back().starred = true;
                    stack_.back().groupStart = wasStart;
                    break;
                case '~':
                    // \~ is a non-breaking space, byte 0xA0 in Windows-1252.
                    if (!skipping()) bytes_ += static_cast<char>(0xA0);
                    break;
                case '_':
                    if (!skipping()) bytes_ += '-';
                    break;
                case '\r':
                case '\n':
                    // A backslash before a raw line break ends the paragraph like \par.
                    if (!skipping()) {
                        flushBytes();
                        finishParagraph();
                    }
                    break;
                default: break;  // "\-", "\:" and the like
            }
            return;
        }
        std::size_t start = pos_;
        while (pos_ < in_.size() && std::isalpha(static_cast<unsigned char>(in_[pos_]))) ++pos_;
        const std::string word(in_.substr(start, pos_ - start));
        bool hasParam = false;
        int param = 0;
        {
            std::size_t p = pos_;
            bool neg = false;
            if (p < in_.size() && in_[p] == '-') {
                neg = true;
                ++p;
            }
            std::size_t digits = p;
            long v = 0;
            // At most ten digits are read; any further digits remain in the input as text.
            while (p < in_.size() && std::isdigit(static_cast<unsigned char>(in_[p])) && p - digits < 10)
                v = v * 10 + (in_[p++] - '0');
            if (p > digits) {
                hasParam = true;
                param = static_cast<int>(neg ? -v : v);
                pos_ = p;
            }
        }
        // One space after the word is its delimiter and is consumed: "\b Text" yields "Text".
        if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
        handle(word, hasParam, param);
    }

    void handle(const std::string& w, bool hasParam, int n) {
        State& s = stack_.back();
        const bool start = s.groupStart;
        s.groupStart = false;
        if (s.dest == Dest::Skip) {
            // Inside a skipped \pn group, only the bullet level word is looked at.
            if (inPn_ && w == "pnlvlblt") paragraphProps_.bullet = true;
            return;
        }
        // Destinations first: they decide what the rest of the group is.
        if (start) {
            // Destination words count only as the first word of a group.
            if (w == "fonttbl") {
                flushBytes();
                s.dest = Dest::FontTable;
                return;
            }
            if (w == "colortbl") {
                flushBytes();
                s.dest = Dest::ColourTable;
                return;
            }
            if (w == "pntext" || w == "listtext") {
                flushBytes();
                // The bullet's text itself is not kept; the paragraph is marked as a bullet
                // instead.
                paragraphProps_.bullet = true;
                s.dest = Dest::Skip;
                return;
            }
            if (w == "pn") {
                flushBytes();
                s.dest = Dest::Skip;
                inPn_ = true;
                return;
            }
            if (w == "pict" || w == "object" || w == "shppict" || w == "nonshppict") {
                flushBytes();
                skipGroup("Bild");
                return;
            }
            // Known destinations are skipped without a log line; unknown starred groups, handled
            // below, are logged.
            static const char* const known[] = {"stylesheet", "info", "header", "footer", "headerl", "headerr",
                                                "footerl", "footerr", "footnote", "fldinst", "themedata",
                                                "colorschememapping", "latentstyles", "datastore", "xmlnstbl",
                                                "listtable", "listoverridetable", "rsidtbl", "generator",
                                                "filetbl", "revtbl", "pgdsctbl", "mmathPr"};
            for (const char* k : known)
                if (w == k) {
                    flushBytes();
                    skipGroup("");
                    return;
                }
            if (s.starred) {
                flushBytes();
                skipGroup("Gruppe \\" + w);
                return;
            }
        }
        if (s.dest == Dest::FontTable) {
            // In the font table only \f matters: it starts a new font's name and sets the number
            // the name is stored under.
            if (w == "f") {
                fontName_.clear();
                fontNo_ = n;
            }
            // The name ends at ";": taken when the group of this font closes.
            return;
        }
        if (s.dest == Dest::ColourTable) {
            // Any control word inside the table marks the current entry as set, so that entry is
            // not the automatic colour.
            colourSet_ = true;
            // Components are masked to a byte: \red300 gives 44.
            if (w == "red") red_ = static_cast<std::uint32_t>(n & 0xFF);
            if (w == "green") green_ = static_cast<std::uint32_t>(n & 0xFF);
            if (w == "blue") blue_ = static_cast<std::uint32_t>(n & 0xFF);
            return;
        }
        RtfCharFormat& f = s.format;
        if (w == "par" || w == "line") {
            flushBytes();
            finishParagraph();
        } else if (w == "pard") {
            flushBytes();
            // \pard resets the paragraph's properties but keeps a bullet given before any text of
            // this paragraph, as from a "{\pntext ...}" group ahead of \pard.
            const bool bullet = paragraphProps_.bullet;
            paragraphProps_ = {};
            paragraphProps_.bullet = bullet && current_.runs.empty() && bytes_.empty() ? bullet : false;
            inPn_ = false;
        } else if (w == "plain") {
            flushBytes();
            // The reset format uses font 0's name, or Arial if font 0 is not defined.
            f = RtfCharFormat{};
            f.font = fontFor(0);
        } else if (w == "b" || w == "i" || w == "ul" || w == "ulnone" || w == "f" || w == "fs" || w == "cf") {
            flushBytes();
            // A toggle is on without a parameter or with a non-zero one: \b turns bold on and \b0
            // turns it off.
            const bool on = !hasParam || n != 0;
            if (w == "b") f.bold = on;
            if (w == "i") f.italic = on;
            if (w == "ul") f.underline = on;
            if (w == "ulnone") f.underline = false;
            if (w == "f") f.font = fontFor(n);
            // Sizes of zero or below are ignored and keep the current size.
            if (w == "fs" && n > 0) f.halfPoints = n;
            // Colour number 0, and numbers outside the table, give the automatic colour.
            if (w == "cf") f.colour = n > 0 && n < static_cast<int>(colours_.size()) ? colours_[static_cast<std::size_t>(n)] : 0;
        } else if (w == "ql" || w == "qc" || w == "qr" || w == "qj") {
            paragraphProps_.align = w == "qc" ? RtfAlign::Center : w == "qr" ? RtfAlign::Right
                                  : w == "qj" ? RtfAlign::Justify : RtfAlign::Left;
        } else if (w == "li") {
            paragraphProps_.leftIndent = n;
        } else if (w == "fi") {
            paragraphProps_.firstIndent = n;
        } else if (w == "ri") {
            paragraphProps_.rightIndent = n;
        } else if (w == "ls") {
            paragraphProps_.bullet = true;
        } else if (w == "tab") {
            flushBytes();
            appendText("\t");
        } else if (w == "uc") {
            // Negative counts become 0, so no fallback characters are skipped.
            s.uc = std::max(0, n);
        } else if (w == "u") {
            flushBytes();
            char32_t cp = static_cast<char32_t>(static_cast<std::uint16_t>(static_cast<std::int16_t>(n)));
            if (cp >= 0xD800 && cp < 0xDC00) {
                highSurrogate_ = cp;
            } else {
                if (cp >= 0xDC00 && cp < 0xE000 && highSurrogate_)
                    cp = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (cp - 0xDC00);
                highSurrogate_ = 0;
                std::string u;
                appendUtf8(u, cp);
                appendText(u);
            }
            s.skipChars = s.uc;
        } else if (w == "emdash" || w == "endash") {
            flushBytes();
            appendText(w == "emdash" ? "\u2014" : "\u2013");
        } else if (w == "bullet") {
            flushBytes();
            appendText("\u2022");
        } else if (w == "lquote" || w == "rquote") {
            flushBytes();
            appendText(w == "lquote" ? "\u2018" : "\u2019");
        } else if (w == "ldblquote" || w == "rdblquote") {
            flushBytes();
            appendText(w == "ldblquote" ? "\u201C" : "\u201D");
        }
    }

    std::string fontFor(int n) {
        auto it = fonts_.find(n);
        // An undefined font number reads as Arial.
        return it == fonts_.end() ? std::string("Arial") : it->second;
    }

    std::string_view in_;
    std::size_t pos_ = 0;
    MessageLog* log_;
    std::vector<State> stack_;
    std::string bytes_;  // Windows-1252 text not yet in a run
    RtfDocument doc_;
    RtfParagraph paragraphProps_;
    RtfParagraph current_;
    // Maps font number to name from the font table; a number defined twice keeps the later name.
    std::map<int, std::string> fonts_;
    std::string fontName_;
    int fontNo_ = 0;
    std::vector<std::uint32_t> colours_;
    std::uint32_t red_ = 0, green_ = 0, blue_ = 0;
    bool colourSet_ = false;
    // Set by \pn and cleared by \pard, so pnlvlblt inside a skipped \pn group can still mark the
    // bullet.
    bool inPn_ = false;
    char32_t highSurrogate_ = 0;
};

}  // namespace

RtfDocument readRtf(std::string_view bytes, MessageLog* log) {
    // Input that is not RTF is read as Windows-1252 plain text, one paragraph per line.
    if (!isRtf(bytes)) {
        RtfDocument doc;
        std::string line;
        auto flush = [&] {
            RtfParagraph p;
            if (!line.empty()) p.runs.push_back({RtfCharFormat{}, cp1252ToUtf8(line)});
            doc.paragraphs.push_back(std::move(p));
            line.clear();
        };
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (c == '\r') {
                // CRLF counts as one break; a lone CR or a lone LF also ends a line.
                if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
                flush();
            } else if (c == '\n') {
                flush();
            } else {
                line += c;
            }
        }
        // A final line without a break is kept only if it has text, so "a\r\n" gives one paragraph
        // and empty input gives none.
        if (!line.empty()) flush();
        return doc;
    }
    return RtfReader(bytes, log).read();
}

}  // namespace orv
