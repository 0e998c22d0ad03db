#pragma once
// The window icon: the motif of data/orventix.svg, drawn here because Qt's SVG
// reader is an optional package.
#include <QIcon>
#include <QImage>

namespace orv {
// The motif at size x size pixels (transparent around the rounded square).
QImage appIconImage(int size);
// The window icon in the sizes 16 to 128.
QIcon appIcon();
}
