#pragma once
// What the three graph windows share: the drawing area that shows a page drawn
// on the Canvas fitted into the widget (wheel zoom and drag pan in time,
// double click resets, tooltips from the page position), and the window
// around it with the outputs of a drawn graph: printing, "Bild speichern"
// (PNG, SVG) and "PDF speichern".
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "core/canvas.h"
#include "shell/report_window.h"

namespace orv::ui {

// The printable area of A4 landscape: the page every graph is laid out on.
inline constexpr SizeF kGraphPage{2840, 1990};

class GraphArea : public QWidget {
public:
    using Draw = std::function<void(Canvas&)>;
    // x in page units -> whatever the window shows as tooltip ("" for none).
    using Tip = std::function<QString(double x, double y)>;
    // Zoom or pan: the factor around the page x (zoom), or the shift in page units (pan).
    using Zoom = std::function<void(double factor, double atX)>;
    using Pan = std::function<void(double dx)>;

    explicit GraphArea(QWidget* parent = nullptr);
    void setDraw(Draw d) { draw_ = std::move(d); update(); }
    void setTip(Tip t) { tip_ = std::move(t); }
    // Wheel zoom, drag pan and the double click's reset.
    void setNavigation(Zoom z, Pan p, std::function<void()> reset) {
        zoom_ = std::move(z);
        pan_ = std::move(p);
        reset_ = std::move(reset);
    }
    void setBaseFont(std::string face, int size) { face_ = std::move(face); size_ = size; update(); }
    void setWhiteBackground(bool on) { white_ = on; update(); }

    // Page coordinates of a widget point.
    std::pair<double, double> toPage(QPointF p) const;
    QPointF toWidget(double x, double y) const;
    QString tipAt(QPointF widgetPos) const { return tip_ ? tip_(toPage(widgetPos).first, toPage(widgetPos).second) : QString(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void wheelEvent(QWheelEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    bool event(QEvent* e) override;

private:
    QRectF target() const;
    Draw draw_;
    Tip tip_;
    Zoom zoom_;
    Pan pan_;
    std::function<void()> reset_;
    std::string face_ = "Arial";
    int size_ = 6;
    bool white_ = true;
    std::optional<QPointF> dragFrom_;
};

// A report window whose page is one graph: the drawing area in place of the
// page, "Bild speichern" (PNG or SVG), and the graph printed or saved as PDF
// on one landscape page. The window itself loads and draws the graph.
class GraphWindow : public ReportWindow {
public:
    // The canvas's base font size on paper and in the saved files.
    static constexpr int kPaperFontSize = 6;

    GraphWindow(Prompter& prompter, IniFile* programIni, std::string geometryName, ReportWindowOptions options,
                QWidget* parent = nullptr);

    GraphArea* area() const { return area_; }
    // "Drucken": false without a graph or after a message.
    bool print();
    // PNG (150 dpi) or SVG by the name's ending; false without a graph or after a message.
    bool saveImage(const std::string& path);
    // "PDF speichern" into the export directory: the path, or nullopt.
    std::optional<std::string> savePdf();

    // The commands as the buttons and menu entries call them: "Bild speichern"
    // asks for the file, "PDF speichern" says where the file went.
    void askImage();
    void savePdfAndTell();

protected:
    // False while there is no graph to put out.
    virtual bool hasGraph() const = 0;
    // The graph on a paper page (printer, PDF, image).
    virtual void drawPaper(Canvas& canvas) = 0;
    // The print job's and the PDF's document name.
    virtual std::string documentTitle() const = 0;
    // The name of the saved files, without the ending.
    virtual std::string fileStem() const = 0;

    void whiteBackgroundChanged() override;

private:
    void drawPage(Canvas& canvas);
    GraphArea* area_;
};

}  // namespace orv::ui
