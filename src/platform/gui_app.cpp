#include "platform/gui_app.h"

#include <QGuiApplication>

namespace orv::platform {

QGuiApplication* ensureGuiApplication() {
    if (auto* app = QCoreApplication::instance()) return qobject_cast<QGuiApplication*>(app);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "orventix";
    static char* argv[] = {name, nullptr};
    // As for the core application: Qt's own dispatcher, unless the environment chose.
    const bool chosen = qEnvironmentVariableIsSet("QT_NO_GLIB");
    if (!chosen) qputenv("QT_NO_GLIB", "1");
    static QGuiApplication app(argc, argv);
    if (!chosen) qunsetenv("QT_NO_GLIB");
    return &app;
}

}  // namespace orv::platform
