/*
 * Converts remarks between the RtfDocument model and a QTextDocument, in both directions, and
 * prints them page by page. RTF units become Qt units on the way in and back on the way out: twips
 * to points (divide by 20), half-points to points (divide by 2) and a packed 0xRRGGBB colour to
 * QColor. printRemarks lays the text out with fillTextDocument on the device, paints one document
 * slice per page and draws the footer below it. writeRemarksPdf runs printRemarks on a QPdfWriter
 * and turns failure into a user message.
 */
#include "journal/ui/print/remarks_print.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include "platform/gui_app.h"

namespace orv {

namespace {

constexpr double kTwipsPerPoint = 20.0;

// The colour is packed with red in bits 16–23, green in 8–15 and blue in 0–7, so 0xFF8000 gives
// (255, 128, 0); fromQColor packs it back the same way and drops alpha.
QColor toQColor(std::uint32_t c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }
std::uint32_t fromQColor(const QColor& c) {
    return (static_cast<std::uint32_t>(c.red()) << 16) | (static_cast<std::uint32_t>(c.green()) << 8) |
           static_cast<std::uint32_t>(c.blue());
}

// Sizes are stored in half-points, so halfPoints 24 becomes 12 pt; the font is set as a one-entry
// family list.
QTextCharFormat charFormat(const RtfCharFormat& f) {
    QTextCharFormat c;
    c.setFontFamilies({QString::fromStdString(f.font)});
    c.setFontPointSize(f.halfPoints / 2.0);
    c.setFontWeight(f.bold ? QFont::Bold : QFont::Normal);
    c.setFontItalic(f.italic);
    c.setFontUnderline(f.underline);
    c.setForeground(toQColor(f.colour));
    return c;
}

// RtfAlign::Left and any value not listed fall back to left alignment.
Qt::Alignment alignment(RtfAlign a) {
    switch (a) {
        case RtfAlign::Center: return Qt::AlignHCenter;
        case RtfAlign::Right: return Qt::AlignRight;
        case RtfAlign::Justify: return Qt::AlignJustify;
        default: return Qt::AlignLeft;
    }
}

}  // namespace

void fillTextDocument(QTextDocument& target, const RtfDocument& doc) {
    target.clear();
    QTextCursor cur(&target);
    // After clear() the document still holds one empty block, so the first paragraph formats that
    // block; inserting a new block for it would leave an empty first line.
    bool first = true;
    for (const RtfParagraph& p : doc.paragraphs) {
        QTextBlockFormat b;
        b.setAlignment(alignment(p.align));
        // Points on the page: twips / 20.
        b.setLeftMargin(p.leftIndent / kTwipsPerPoint);
        b.setTextIndent(p.firstIndent / kTwipsPerPoint);
        b.setRightMargin(p.rightIndent / kTwipsPerPoint);
        // An empty paragraph takes its block character format from a default RtfCharFormat, so the
        // blank line still gets a font size.
        const QTextCharFormat blockChars = charFormat(p.runs.empty() ? RtfCharFormat{} : p.runs.front().format);
        if (first) {
            cur.setBlockFormat(b);
            cur.setBlockCharFormat(blockChars);
            first = false;
        } else {
            cur.insertBlock(b, blockChars);
        }
        // createList is called for every bulleted paragraph, giving it a disc list of indent 1; on
        // the way back, any block that belongs to a list is read as a bullet.
        if (p.bullet) {
            QTextListFormat lf;
            lf.setStyle(QTextListFormat::ListDisc);
            lf.setIndent(1);
            cur.createList(lf);
            cur.setBlockFormat(b);
        }
        // Each run is inserted with its own format, so formatting changes inside a paragraph are
        // kept.
        for (const RtfRun& r : p.runs) cur.insertText(QString::fromStdString(r.text), charFormat(r.format));
    }
}

RtfDocument fromTextDocument(const QTextDocument& source) {
    RtfDocument out;
    for (QTextBlock block = source.begin(); block.isValid(); block = block.next()) {
        RtfParagraph p;
        const QTextBlockFormat b = block.blockFormat();
        // Only the horizontal bits are kept; centre is tested first, then right, then justify, and
        // anything else is left.
        const Qt::Alignment a = b.alignment() & Qt::AlignHorizontal_Mask;
        p.align = a & Qt::AlignHCenter  ? RtfAlign::Center
                  : a & Qt::AlignRight  ? RtfAlign::Right
                  : a & Qt::AlignJustify ? RtfAlign::Justify
                                         : RtfAlign::Left;
        // Points go back to twips with rounding, so a 36 pt margin becomes 720 twips.
        p.leftIndent = static_cast<int>(std::lround(b.leftMargin() * kTwipsPerPoint));
        p.firstIndent = static_cast<int>(std::lround(b.textIndent() * kTwipsPerPoint));
        p.rightIndent = static_cast<int>(std::lround(b.rightMargin() * kTwipsPerPoint));
        p.bullet = block.textList() != nullptr;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid()) continue;
            const QTextCharFormat c = frag.charFormat();
            // Pasted pictures are not taken: an image is an object character.
            if (c.isImageFormat()) continue;
            QString text = frag.text();
            text.remove(QChar::ObjectReplacementCharacter);
            if (text.isEmpty()) continue;
            RtfCharFormat f;
            const QStringList families = c.fontFamilies().toStringList();
            if (!families.isEmpty()) f.font = families.front().toStdString();
            // A size of zero or less leaves the default halfPoints unchanged; 10.5 pt becomes 21.
            if (c.fontPointSize() > 0) f.halfPoints = static_cast<int>(std::lround(c.fontPointSize() * 2));
            f.bold = c.fontWeight() >= QFont::Bold;
            f.italic = c.fontItalic();
            f.underline = c.fontUnderline();
            // A colour is stored only when the fragment has a foreground brush; otherwise the
            // default colour of RtfCharFormat stays.
            if (c.foreground().style() != Qt::NoBrush) f.colour = fromQColor(c.foreground().color());
            std::string t = text.toStdString();
            // Line separators inside a block (Shift+Enter) stay in the paragraph as blanks.
            for (char& ch : t)
                if (ch == '\n') ch = ' ';
            // Neighbouring fragments with the same format are joined, so "ab" and "cd" in one
            // format give one run "abcd".
            if (!p.runs.empty() && p.runs.back().format == f)
                p.runs.back().text += t;
            else
                p.runs.push_back({f, t});
        }
        out.paragraphs.push_back(std::move(p));
    }
    return out;
}

// The page layout is set before the painter opens the device: A4 portrait with margins of 20 mm on
// the left and 15 mm on the other sides.
int printRemarks(const RtfDocument& doc, const std::string& footer, QPagedPaintDevice& device) {
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 15, 15, 15),
                                     QPageLayout::Millimeter));
    QTextDocument text;
    fillTextDocument(text, doc);
    QPainter painter(&device);
    // A painter that cannot start gives 0 pages, which writeRemarksPdf treats as a failed write.
    if (!painter.isActive()) return 0;
    const QRect page = painter.viewport();
    const double dpi = device.logicalDpiY();
    QFont footerFont("Arial");
    footerFont.setPointSizeF(8);
    // Each page reserves a footer band as high as two lines of 8 pt Arial, and the text area is
    // made shorter by that band.
    const int footerHeight = static_cast<int>(QFontMetricsF(footerFont, &device).height() * 2);
    // Lay the text out in device units: the page size in device pixels, fonts by the device's dpi.
    text.documentLayout()->setPaintDevice(&device);
    text.setPageSize(QSizeF(page.width(), page.height() - footerHeight));
    text.setDocumentMargin(0);
    // Even an empty document gives one page, so the footer is always printed.
    const int pages = std::max(1, text.pageCount());
    (void)dpi;
    for (int n = 0; n < pages; ++n) {
        if (n > 0) device.newPage();
        painter.save();
        // Page n shows the slice that starts at n times the text height: with a height of 3000 and
        // a footer of 100, the second page shows document y 2900 to 5800, shifted up and clipped
        // to that slice.
        const double top = static_cast<double>(n) * (page.height() - footerHeight);
        painter.translate(0, -top);
        const QRectF clip(0, top, page.width(), page.height() - footerHeight);
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.clip = clip;
        painter.setClipRect(clip);
        text.documentLayout()->draw(&painter, ctx);
        painter.restore();
        painter.setFont(footerFont);
        painter.setPen(Qt::black);
        // The footer text sits in the lower half of the band, with a rule a quarter of the band
        // above it; the plant text is on the left and the page count on the right.
        const QRect foot(0, page.height() - footerHeight / 2, page.width(), footerHeight / 2);
        painter.drawLine(0, foot.top() - footerHeight / 4, page.width(), foot.top() - footerHeight / 4);
        painter.drawText(foot, Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(footer));
        painter.drawText(foot, Qt::AlignRight | Qt::AlignVCenter,
                         QString("Seite %1 von %2").arg(n + 1).arg(pages));
    }
    return pages;
}

std::optional<std::string> writeRemarksPdf(const RtfDocument& doc, const std::string& footer,
                                           const std::string& path, const std::string& title) {
    // A GUI application object is needed for fonts and painting, including when called from the
    // command line.
    platform::ensureGuiApplication();
    {
        QPdfWriter writer(QString::fromStdString(path));
        writer.setTitle(QString::fromStdString(title));
        writer.setCreator("ORVENTIX");
        writer.setResolution(300);
        if (printRemarks(doc, footer, writer) == 0)
            return "Die Datei " + path + " konnte nicht geschrieben werden !";
    }
    // The file is checked after the writer is gone, so a missing output is also reported even
    // though painting succeeded.
    if (!QFile::exists(QString::fromStdString(path))) return "Die Datei " + path + " konnte nicht geschrieben werden !";
    return std::nullopt;
}

}  // namespace orv
