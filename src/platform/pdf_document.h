#pragma once
// A PDF file as a paged canvas: A4 with the printable area of a typical
// printer (284 × 199 mm landscape, 199 × 284 mm portrait) centred on the
// sheet, the page the screen imitates when there is no printer.
#include <memory>
#include <optional>
#include <string>

#include "core/canvas.h"

class QPdfWriter;

namespace orv::platform {

class QtPainterCanvas;

class PdfDocument {
public:
    PdfDocument(const std::string& path, Orientation orientation, const std::string& title);
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    // The printable area a document of this orientation draws on, in 0.1 mm.
    static SizeF printableArea(Orientation orientation);

    Canvas& canvas();
    // Closes the file. nullopt on success, else the message for the user.
    std::optional<std::string> finish();
    int pages() const { return pages_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::unique_ptr<QPdfWriter> writer_;
    std::unique_ptr<QtPainterCanvas> canvas_;
    bool finished_ = false;
    int pages_ = 0;
    std::optional<std::string> result_;
};

}  // namespace orv::platform
