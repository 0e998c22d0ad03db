#pragma once
// What the three graph windows share: the drawing area that shows a page drawn
// on the Canvas fitted into the widget (wheel zoom and drag pan in time,
// double click resets, tooltips from the page position), and the outputs of a
// drawn graph: printing, "Bild speichern" (PNG, SVG) and "PDF speichern".
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "core/canvas.h"

namespace orv {
class Prompter;
}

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

struct GraphOutput {
    std::string title;          // document name
    std::string reportFont = "Arial";
    int printFontSize = 6;
    std::string printFile;      // non-empty: "printing" writes this PDF (tests)
};

// The outputs of one window's graph: the window says what its output is and
// how the page is drawn for paper; buttons and menu entries call these.
class GraphExport {
public:
    GraphExport(Prompter& prompter, std::function<GraphOutput()> output, GraphArea::Draw paperDraw)
        : prompter_(prompter), output_(std::move(output)), draw_(std::move(paperDraw)) {}
    bool print() const;
    bool saveImage(const std::string& path) const;
    bool savePdf(const std::string& path) const;
    // "Bild speichern" / "PDF speichern" with the file choice, proposing `proposed`.
    void askImage(QWidget* parent, const std::string& proposed) const;
    void askPdf(QWidget* parent, const std::string& proposed) const;

private:
    Prompter& prompter_;
    std::function<GraphOutput()> output_;
    GraphArea::Draw draw_;
};

// "Drucken": one landscape page on the printer; false after a message.
bool printGraph(const GraphOutput& out, Prompter& prompter, const GraphArea::Draw& draw);
// "Bild speichern": PNG (150 dpi) or SVG by the name's ending; false after a message.
bool saveGraphImage(const std::string& path, const GraphOutput& out, Prompter& prompter, const GraphArea::Draw& draw);
// "PDF speichern".
bool saveGraphPdf(const std::string& path, const GraphOutput& out, Prompter& prompter, const GraphArea::Draw& draw);

}  // namespace orv::ui
