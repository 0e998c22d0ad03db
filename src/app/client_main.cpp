/*
 * Runs the client: help, the Qt application, the options, the program directory and log, the start
 * checks, the main window and then the event loop. It returns 0 for help or a quit by signal, 2
 * for a bad option, and 1 when the directory cannot be made, the start checks end the run or the
 * window cannot be created; otherwise it returns the event loop's result. A quit signal can arrive
 * at any stage; the quit flag is checked between steps so nothing new begins after it, and once
 * the window exists the signal is handed to it.
 */
#include "app/client_main.h"

#include <QApplication>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/app_icon.h"
#include "app/app_options.h"
#include "app/form1.h"
#include "core/config.h"
#include "core/log.h"
#include "platform/quit_signals.h"
#include "platform/widgets/german_ui.h"
#include "platform/widgets/qt_prompter.h"

namespace orv {

int runClient(int argc, char** argv, const std::function<void(TForm1&)>& started) {
    // Before the application: the help needs no display.
    if (wantsHelp(std::vector<std::string>(argv + 1, argv + argc))) {
        std::cout << clientUsage();
        return 0;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("ORVENTIX 7");
    QApplication::setDesktopFileName("orventix");
    QApplication::setWindowIcon(appIcon());
    // The result only decides a log line, written once the log has its file.
    const bool german = platform::installGermanUi();

    const std::vector<std::string> args(argv + 1, argv + argc);
    AppOptions options;
    std::string error;
    if (!parseAppOptions(args, options, error)) {
        std::cerr << error << "\n" << clientUsage();
        return 2;
    }
    const std::string dir = resolveProgramDir(args);
    // Installed, the program directory is the user's data directory: made at the first start.
    std::error_code dirError;
    // An error from creating the directory is not acted on; only whether the directory exists
    // afterwards decides.
    std::filesystem::create_directories(dir, dirError);
    if (!std::filesystem::is_directory(dir, dirError)) {
        const std::string text = "Programmverzeichnis " + dir + " kann nicht angelegt werden !";
        std::cerr << text << "\n";
        platform::QtPrompter().message(text, MessageKind::Error);
        return 1;
    }
    messageLog().setFilePath(dir + "ORVENTIX_LOG.TXT");
    if (!german) messageLog().info("Deutsche Qt-Texte (qtbase_de) nicht gefunden.");

    platform::QtPrompter prompter;
    ProgramConfig config(dir, executableDir());
    InstanceMarker marker(dir);
    std::unique_ptr<TForm1> form;
    // Log-out, shut-down, Ctrl+C: an orderly close, at any point of the start as well.
    bool quit = false;
    // Only the first signal acts; later ones return at once. Before the window exists, the handler
    // requests the quit, logs it, releases the instance marker and leaves the event loop itself.
    const platform::QuitSignalNotifier quitSignals([&](int signal) {
        if (quit) return;
        quit = true;
        prompter.setQuiet(true);
        if (form) {
            form->quitBySignal(platform::signalName(signal));
        } else {
            platform::setQuitRequested();
            messageLog().timestamped("Programmende durch " + platform::signalName(signal) + ".");
            marker.release();
            QCoreApplication::exit(0);
        }
    });
    // The start checks get a way to start the local server in mode 1; Terminate ends the run with
    // 1.
    if (runStartChecks(config, marker, prompter, [&] { startLocalServer(config, options, prompter, 1); }) ==
        StartResult::Terminate)
        return 1;
    if (quit) return 0;

    form = std::make_unique<TForm1>(config, marker, prompter, options);
    // The prompter takes the window as its parent only while the window exists; it is cleared
    // after the event loop, because form is declared after prompter and is destroyed before it.
    prompter.setParent(form.get());
    // A failed creation ends with 1, or with 0 when a signal caused it.
    if (!form->create()) return quit ? 0 : 1;
    if (!quit) form->firstShow();
    if (!quit) form->show();
    if (!quit && started) started(*form);
    // A signal during the start has closed everything already; exec() would start afresh.
    if (quit) return 0;
    const int rc = app.exec();
    prompter.setParent(nullptr);
    return rc;
}

}  // namespace orv
