// orventix: the desktop client.
#include <QApplication>
#include <QLocale>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/app_icon.h"
#include "app/app_options.h"
#include "app/form1.h"
#include "core/config.h"
#include "core/log.h"
#include "platform/widgets/german_ui.h"
#include "platform/widgets/qt_prompter.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("ORVENTIX 7");
    QApplication::setDesktopFileName("orventix");
    QApplication::setWindowIcon(orv::appIcon());
    const bool german = orv::platform::installGermanUi();

    const std::vector<std::string> args(argv + 1, argv + argc);
    orv::AppOptions options;
    std::string error;
    if (!orv::parseAppOptions(args, options, error)) {
        std::cerr << error << "\n"
                  << "Aufruf : orventix [--dir VERZ] [--server ADRESSE] [--port N]\n";
        return 2;
    }
    const std::string dir = orv::resolveProgramDir(args);
    orv::messageLog().setFilePath(dir + "ORVENTIX_LOG.TXT");
    orv::flushLogAtExit();
    if (!german) orv::messageLog().info("Deutsche Qt-Texte (qtbase_de) nicht gefunden.");

    orv::platform::QtPrompter prompter;
    orv::ProgramConfig config(dir, orv::executableDir());
    orv::InstanceMarker marker(dir);
    if (orv::runStartChecks(config, marker, prompter, [&] { orv::startLocalServer(config, options, prompter, 1); }) ==
        orv::StartResult::Terminate)
        return 1;

    orv::TForm1 form(config, marker, prompter, options);
    prompter.setParent(&form);
    if (!form.create()) {
        orv::messageLog().flush();
        return 1;
    }
    form.firstShow();
    form.show();
    return app.exec();
}
