#pragma once
// One drawn page on screen: the page fitted into the widget with a small
// margin, white paper with a grey edge, and the window's own drawing routine on
// a painter canvas. The report windows show their pages through it.
#include <QWidget>

#include <functional>

#include "core/canvas.h"

namespace orv::platform {

class CanvasPageView : public QWidget {
public:
    CanvasPageView(SizeF page, std::function<void(Canvas&)> draw, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    SizeF page_;
    std::function<void(Canvas&)> draw_;
};

}  // namespace orv::platform
