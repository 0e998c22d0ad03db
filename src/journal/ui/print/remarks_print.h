#pragma once
// Remarks on paper: the one routine that prints a month or the annual overview
// on A4 portrait, laid out by Qt's rich-text engine (the report canvas draws
// single lines only), with the footer "plant — Seite n von m". The editor's
// print and PDF buttons and `orventix-cli bemerkungen --pdf` all come here.
// Qt Gui only: the CLI links it without widgets.
#include <optional>
#include <string>

#include "journal/rtf.h"

class QPagedPaintDevice;
class QTextDocument;

namespace orv {

// The remarks as a Qt rich-text document (fonts, colours, alignment, bullets,
// indents as the RTF holds them).
void fillTextDocument(QTextDocument& target, const RtfDocument& doc);
// And back, for the editor's save.
RtfDocument fromTextDocument(const QTextDocument& source);

// Prints on any paged device (printer, PDF writer). Returns the page count.
int printRemarks(const RtfDocument& doc, const std::string& footer, QPagedPaintDevice& device);
// A PDF file; nullopt on success, else the message for the user.
std::optional<std::string> writeRemarksPdf(const RtfDocument& doc, const std::string& footer,
                                           const std::string& path, const std::string& title);

}  // namespace orv
