#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/text_output.h"
#include "platform/gui_app.h"
#include "platform/pdf_document.h"
#include "support/cli_run.h"
#include "platform/qt_canvas.h"

namespace orv::platform {
namespace {

namespace fs = std::filesystem;

class QtCanvasTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NE(ensureGuiApplication(), nullptr); }
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("orv_canvas_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(QtCanvasTest, FitPageKeepsAspectRatioCentred) {
    const SizeF page{2840, 1990};
    const QRectF wide = QtPainterCanvas::fitPage(page, QRectF(0, 0, 2000, 500));
    EXPECT_DOUBLE_EQ(wide.height(), 500);
    EXPECT_NEAR(wide.width() / wide.height(), 2840.0 / 1990.0, 1e-9);
    EXPECT_NEAR(wide.center().x(), 1000, 1e-9);
    const QRectF tall = QtPainterCanvas::fitPage(page, QRectF(10, 10, 284, 1000));
    EXPECT_DOUBLE_EQ(tall.width(), 284);
    EXPECT_NEAR(tall.height(), 199, 1e-9);
    EXPECT_NEAR(tall.center().y(), 510, 1e-9);
}

TEST_F(QtCanvasTest, ImageMappingYUpAndCellHeight) {
    // 1 unit = 1 pixel: page positions y <= 0 go downwards from the top edge.
    QImage img(1000, 1000, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    QtPainterCanvas c(p, {1000, 1000}, QRectF(0, 0, 1000, 1000));
    c.fillRect({100, -200, 300, -400}, kRed);
    c.setPen(kBlack, 0);
    c.line(500, -500, 501, -500);  // a dot
    c.pushClip({0, 0, 50, -50});
    c.fillRect({0, 0, 1000, -1000}, Colour{0, 0, 255});
    c.popClip();
    // Cell height 100: width of a text scales with the height.
    const double w100 = c.textWidth("Monatsbericht", FontSpec{"Arial", 100});
    const double w200 = c.textWidth("Monatsbericht", FontSpec{"Arial", 200});
    EXPECT_GT(w100, 400);
    EXPECT_LT(w100, 800);
    EXPECT_NEAR(w200 / w100, 2.0, 0.05);
    EXPECT_TRUE(c.text(600, -900, "Ä", FontSpec{"Arial", 100}, Align::BottomLeft, kBlack));
    p.end();
    EXPECT_EQ(img.pixelColor(200, 300), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(200, 100), QColor(255, 255, 255));
    EXPECT_EQ(img.pixelColor(10, 10), QColor(0, 0, 255));     // inside the clip
    EXPECT_EQ(img.pixelColor(60, 10), QColor(255, 255, 255)); // outside it
    EXPECT_LT(img.pixelColor(500, 500).lightness(), 200);
    // The glyph lies inside its cell: nothing below y = 900 (the cell's bottom).
    bool below = false, inside = false;
    for (int y = 800; y < 1000; ++y)
        for (int x = 600; x < 700; ++x) {
            const bool dark = img.pixelColor(x, y).lightness() < 128;
            if (dark && y > 901) below = true;
            if (dark && y <= 900) inside = true;
        }
    EXPECT_TRUE(inside);
    EXPECT_FALSE(below);
}

// Thin curve lines on screen images are drawn as one-pixel strokes across their
// width: the band must be as wide as the pen in device pixels and without gaps,
// also on a high-density image (device pixel ratio 2) and along a diagonal.
TEST_F(QtCanvasTest, ThinLinesCoverTheirWidthWithoutGaps) {
    struct Case {
        double dpr;
        double width;  // page units; 4 device pixels per unit
        bool diagonal;
    };
    const Case cases[] = {{1, 0.25, false}, {1, 0.5, false}, {1, 0.75, false}, {2, 0.25, false},
                          {2, 0.5, false},  {2, 0.75, false}, {1, 0.75, true},  {2, 0.75, true}};
    for (const Case& c : cases) {
        QImage img(400, 400, QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(c.dpr);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            QtPainterCanvas canvas(p, {100, 100}, QRectF(0, 0, 400 / c.dpr, 400 / c.dpr));
            canvas.setPen(kBlack, c.width);
            // Centred on a row of device pixels (y = 200.5), long enough to be no dot.
            if (c.diagonal)
                canvas.polyline({{10, -10}, {90, -90}});
            else
                canvas.line(10, -50.125, 90, -50.125);
        }
        // Dark device pixels across the line at x = 200 (the diagonal: along the
        // row y = 200 through its centre, which the band crosses 1.41 × as wide).
        std::vector<int> dark;
        for (int t = 180; t < 220; ++t) {
            const QColor px = c.diagonal ? img.pixelColor(t, 200) : img.pixelColor(200, t);
            if (px.lightness() < 200) dark.push_back(t);
        }
        const double want = c.width * 4 * (c.diagonal ? std::sqrt(2.0) : 1.0);
        const std::string what = "dpr " + std::to_string(c.dpr) + " width " + std::to_string(c.width) +
                                 (c.diagonal ? " diagonal" : "");
        ASSERT_FALSE(dark.empty()) << what;
        EXPECT_EQ(dark.back() - dark.front() + 1, static_cast<int>(dark.size())) << what << ": a gap";
        EXPECT_GE(static_cast<double>(dark.size()), std::floor(want)) << what;
        EXPECT_LE(static_cast<double>(dark.size()), std::ceil(want) + 2) << what;
    }
}

TEST_F(QtCanvasTest, PdfPagesTextAndPosition) {
    const std::string path = (dir_ / "Monatsbericht_5_2012.pdf").string();
    PdfDocument pdf(path, Orientation::Landscape, "Monatsbericht");
    Canvas& c = pdf.canvas();
    EXPECT_NEAR(c.pageSize().width, 2840, 0.01);
    EXPECT_NEAR(c.pageSize().height, 1990, 0.01);
    for (int n = 1; n <= 2; ++n) {
        ASSERT_TRUE(c.beginPage());
        DC_Textausgabe(c, 1000, -200, "Monatsübersicht für Mai 2012", 40, false, kBlack, kBold);
        DC_Textausgabe(c, 2800, -300, "Seite " + std::to_string(n) + " von 2", 32, true);
        c.endPage();
    }
    EXPECT_EQ(pdf.finish(), std::nullopt);
    EXPECT_EQ(pdf.pages(), 2);
    const std::string info = testing::shellOutput("pdfinfo '" + path + "'");
    const auto pagesAt = info.find("Pages:");
    ASSERT_NE(pagesAt, std::string::npos) << info;
    EXPECT_EQ(std::stoi(info.substr(pagesAt + 6)), 2) << info;
    EXPECT_NE(info.find("842 x 595"), std::string::npos) << info;  // A4 landscape in points
    const std::string text = testing::shellOutput("pdftotext -layout '" + path + "' -");
    EXPECT_NE(text.find("Monatsübersicht für Mai 2012"), std::string::npos) << text;
    EXPECT_NE(text.find("Seite 2 von 2"), std::string::npos) << text;
    // The title's left edge: 6,5 mm margin + 100 mm.
    const std::string bbox = testing::shellOutput("pdftotext -bbox -f 1 -l 1 '" + path + "' -");
    const auto at = bbox.find(">Monatsübersicht<");
    ASSERT_NE(at, std::string::npos) << bbox;
    const auto xm = bbox.rfind("xMin=\"", at);
    const double xMinPt = std::stod(bbox.substr(xm + 6));
    EXPECT_NEAR(xMinPt * 25.4 / 72.0, 106.5, 0.5);
    EXPECT_NE(testing::shellOutput("pdffonts '" + path + "'").find("LiberationSans"), std::string::npos);
}

TEST_F(QtCanvasTest, PdfThatCannotBeWrittenIsReported) {
    const std::string path = (dir_ / "fehlt" / "x.pdf").string();
    PdfDocument pdf(path, Orientation::Portrait, "x");
    EXPECT_NEAR(pdf.canvas().pageSize().width, 1990, 0.01);
    pdf.canvas().beginPage();
    pdf.canvas().text(10, -10, "x", FontSpec{"Arial", 30}, Align::BottomLeft, kBlack);
    EXPECT_EQ(pdf.finish(), "PDF-Datei " + path + " konnte nicht geschrieben werden !");
}

}  // namespace
}  // namespace orv::platform
