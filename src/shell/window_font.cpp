/*
 * Changes a window's font only for a face that is neither empty nor "Arial", or a positive size
 * other than 14; the part that is unchanged keeps the window's current value.
 */
#include "shell/window_font.h"

#include <QFont>
#include <QWidget>

namespace orv::ui {

bool applyWindowFont(QWidget* window, const std::string& face, int size) {
    const bool otherFace = !face.empty() && face != "Arial";
    const bool otherSize = size > 0 && size != 14;
    if (!window || (!otherFace && !otherSize)) return false;
    QFont f = window->font();
    if (otherFace) f.setFamily(QString::fromStdString(face));
    if (otherSize) f.setPointSize(size);
    window->setFont(f);
    return true;
}

}  // namespace orv::ui
