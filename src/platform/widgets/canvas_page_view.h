#pragma once
// One drawn page on screen: the page fitted into the widget with a small
// margin, a grey edge, and the window's own drawing routine on a painter
// canvas. The paper is white, or with setWhiteBackground(false) the window's
// own background (the main menu's "Grafikhintergrund weiß" off). The report
// windows show their pages through it.
#include <QWidget>

#include <functional>

#include "core/canvas.h"

namespace orv::platform {

class CanvasPageView : public QWidget {
public:
    CanvasPageView(SizeF page, std::function<void(Canvas&)> draw, QWidget* parent);
    void setWhiteBackground(bool on);
    bool whiteBackground() const { return white_; }
    // Where the page lies inside the widget.
    QRectF pageRect() const;
    // The page in units.
    SizeF page() const { return page_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    SizeF page_;
    std::function<void(Canvas&)> draw_;
    bool white_ = true;
};

}  // namespace orv::platform
