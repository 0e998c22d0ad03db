/*
 * Installs Qt's German translations and default locale, and creates a widgets application on
 * demand for code that has none.
 */
#include "platform/widgets/german_ui.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>

namespace orv::platform {

bool installGermanUi() {
    // Set before the application check, so the default locale is German even when false is
    // returned.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto* app = QCoreApplication::instance();
    if (!app) return false;
    // Parented to the application: lives as long as it and is installed once.
    if (app->findChild<QTranslator*>(QStringLiteral("orv_qtbase_de"))) return true;
    auto* tr = new QTranslator(app);
    tr->setObjectName(QStringLiteral("orv_qtbase_de"));
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Looks for qtbase_de in Qt's translation directory. On failure the translator is deleted, so
    // findChild finds nothing and a later call tries again.
    if (!tr->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"), QStringLiteral("_"), dir)) {
        delete tr;
        return false;
    }
    QCoreApplication::installTranslator(tr);
    return true;
}

void ensureWidgetsApplication() {
    if (auto* app = QCoreApplication::instance()) {
        if (!qobject_cast<QApplication*>(app)) {
            std::fputs("ensureWidgetsApplication: a non-widgets application already exists\n", stderr);
            std::abort();
        }
        return;
    }
    // Static because QApplication keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "orventix";
    static char* argv[] = {name, nullptr};
    // Lives until exit; widgets tests and benchmarks share it.
    new QApplication(argc, argv);
    installGermanUi();
}

}  // namespace orv::platform
