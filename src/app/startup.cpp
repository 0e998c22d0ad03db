// TForm1's start-up: creation steps 11..17, the first show and the activation.
#include <QComboBox>
#include <QLabel>

#include "app/form1.h"
#include "app/startup_window.h"
#include "shell/fo_drucker.h"
#include "shell/fo_tips.h"
#include "shell/geometry.h"
#include "core/dates.h"
#include "core/files.h"
#include "core/log.h"
#include "core/prompter.h"
#include "journal/ui/journal_page.h"
#include "model/fetch.h"
#include "model/intvars.h"
#include "model/month_cache.h"
#include "model/ui/auswahl_page.h"

namespace orv {

bool TForm1::create() {
    bool go = false;
    try {
        // 11. Connect; a failure ends the program (the link has said so).
        pass1AtStart_ = config_.ini().readString("Security", "PASS1", "@|@");
        // 10. Placement on the screen (scaled below 1024 x 768).
        guarded("FormCreate", [&] { ui::applyStartPlacement(this); });
        messageLog().timestamped("Mit dem Server verbinden...");
        startInfo_->show();
        startInfo_->setState(QString::fromStdString("Verbindung mit dem Server " + link_.session().server() +
                                                    " (Port " + std::to_string(link_.session().port()) +
                                                    ") wird hergestellt ..."));
        link_.callbacks().endProgram = [this] { gaveUp_ = true; };
        if (link_.ConnectToServer(1) != 0 || gaveUp_) {
            startInfo_->close();
            return false;
        }
        messageLog().timestamped("Verbunden.");
        startInfo_->setState("Verbunden. Die Anlage wird geladen ...");
        config_.setPass1("OK");

        // 12. Plant 1, SERVER.INI and the display settings.
        try {
            model_.setPlant(1);
            link_.setCurrentPlant(model_.plant());
            if (config_.settings().listboxZeilen <= 0) config_.setListboxZeilen(14);
            applyDisplaySettings();
        } catch (...) {
            messageLog().info("Fehler 1 !");
        }

        // 13. A clock before 1900 makes every date wrong.
        const double now = clock().now();
        if (now <= 0) {
            prompter_.message("Datum ist falsch gestellt !", MessageKind::Error);
            return true;
        }
        try {
            // 14. Data range and catalogue of plant 1.
            link_.setJournalDate(now);
            const int status = model_.Init_Names_und_Groups();
            if (status > 0) {
                startInfo_->close();
                prompter_.message("Fehler bei Initialisierung !  Status=" + std::to_string(status), MessageKind::Error);
                return false;
            }
            model_.refreshDataRange();  // the link holds back requests outside it (one Session)
            // 15. Groups, list, initialised.
            journalPage_->fillGroups();
            initialised_ = true;
            // 16. Straight to today - Startverschiebung, one read.
            view_.goToStartDay(now, config_.settings().startverschiebung);
            auswahlPage_->reload();
            // 17. The start-up window goes by itself.
            startInfo_->setState("Bereit.");
            startInfo_->closeAfter(8000);
        } catch (...) {
            messageLog().info("Fehler 2 !");
        }
        go = true;
    } catch (...) {
        messageLog().info("Fehler ! FormCreate");
        go = true;
    }
    return go;
}

void TForm1::Anlagen_eintragen() {
    guarded("Anlagen_eintragen", [&] {
        plants_->clear();
        const IniFile server(config_.programDir() + "SERVER.INI");
        for (int n = 1; n <= 20; ++n) {
            const std::string name = server.readString("Multi", "Anlage" + std::to_string(n), "");
            if (name.empty()) {
                if (n == 1) prompter_.message("Fehler : Basisanlage ist nicht eingetragen !", MessageKind::Error);
                break;
            }
            plants_->addItem(QString::fromStdString(name));
        }
        if (plants_->count() > 0) plants_->setCurrentIndex(0);
    });
}

void TForm1::firstShow() {
    // 1. Geometry.
    guarded("FormShow", [&] { ui::restoreGeometry(this, config_.ini(), "Form1_v5"); });
    // Visible before the tips and messages of the next steps, which belong on top of it.
    show();
    // 2. Plants.
    Anlagen_eintragen();
    // 3. Printer.
    guarded("FormShow_1", [&] { ui::applyStoredPrinter(config_, prompter_); });
    // 4. Export directory. A failure is shown; the internal variables still load
    // (without them the files of this run would lack names, units and decimals).
    guarded("FormShow_1", [&] {
        const std::string dir = config_.settings().exportverzeichnis;
        if (!dir.empty() && !directoryExists(dir)) {
            messageLog().info("Export-Verzeichnis " + dir + " wird erstellt.");
            if (!createDirectory(dir))
                prompter_.message("Export-Verzeichnis  > " + dir + " <  kann nicht erstellt werden !",
                                  MessageKind::Error);
        }
    });
    // 5. Tips.
    guarded("FormShow_1", [&] {
        if (config_.ini().readString("Programm", "Tips", "Ja") == "Ja") {
            ui::TFo_Tips tips(config_, this);
            tips.exec();
        }
    });
    // 6. Internal variables of the server scope.
    guarded("FormShow_2", [&] {
        const std::string name = model_.env().interneVariable;
        fetchFile(model_.env(), "CX", std::string(kServerScope), name, name);
    });
    guarded("FormShow_3", [&] { loadIntVarDefinitions(model_.env(), intVarGrid_, intVars_); });
    // Values an earlier run had to leave unsaved (quitBySignal).
    guarded("FormShow_4", [&] { offerUnsavedDay(); });
}

void TForm1::activated() {
    guarded("FormActivate", [&] {
        if (startInfo_->isVisible()) startInfo_->close();
        // Step 11 already wrote "OK"; the reminder belongs to the start that began with "@|@".
        if (pass1AtStart_ == "@|@")
            prompter_.message("Erster Start von ORVENTIX für Linux.\r\nBitte ändern Sie Ihr Passwort ! (-> Einstellungen)");
    });
}

}  // namespace orv
