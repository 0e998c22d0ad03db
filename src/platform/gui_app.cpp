#include "platform/gui_app.h"

#include <QGuiApplication>
#include <QVariant>

#include "platform/qt_link.h"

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
    // On the heap: orventix-cli destroys it at the end of main() (releaseApplication).
    auto* app = new QGuiApplication(argc, argv);
    app->setProperty(kOwnedApplication, true);
    if (!chosen) qunsetenv("QT_NO_GLIB");
    return app;
}

}  // namespace orv::platform
