#pragma once
// Drawing with Qt Gui (fonts, PDF, images) needs a QGuiApplication. Programs
// without a display (orventix-cli, tests) get one on the "offscreen" platform.
class QGuiApplication;

namespace orv::platform {

// Creates the process's QGuiApplication when no application object exists,
// on the offscreen platform unless QT_QPA_PLATFORM chooses one. Call before
// anything creates a QCoreApplication (which cannot become one later);
// returns nullptr when a plain QCoreApplication already exists.
QGuiApplication* ensureGuiApplication();

}  // namespace orv::platform
