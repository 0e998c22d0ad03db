#pragma once
// The window icon: the motif of data/orventix.svg, drawn here because Qt's SVG
// reader is an optional package.
#include <QIcon>

namespace orv {
QIcon appIcon();
}
