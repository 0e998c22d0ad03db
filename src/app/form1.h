#pragma once
// TForm1, the main window of orventix: the plant title and chooser, the pages
// "Messwerte" and "Auswahl", the menus, the status bar with the network
// progress, start-up steps 11..17 and the first show, and the close sequence.
#include <QColor>
#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/tablefile.h"
#include "journal/journal_view.h"
#include "journal/login.h"
#include "journal/rights.h"
#include "model/intvar_record.h"
#include "model/plant_model.h"
#include "shell/menu_context.h"
#include "net/link.h"
#include "platform/qt_link.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTabWidget;


namespace orv::ui {
class TFo_Meldungen;
class TFo_Startinfo;
}

namespace orv {

class SystemparameterPage;
class AuswahlPage;
class JournalPage;
class TPasswordDlg;

// One run's choices from the command line: --server/--port replace the
// configured ones for this run only.
struct AppOptions {
    std::optional<std::string> server;
    std::optional<int> port;
};

class TForm1 : public QMainWindow {
public:
    TForm1(ProgramConfig& config, InstanceMarker& marker, Prompter& prompter, AppOptions options = {});
    ~TForm1() override;

    // Creation steps 11..17: connect, load plant 1, open the start day. False
    // when the program must end (no connection, catalogue status above 0).
    bool create();
    // The first show: geometry, plant chooser, export directory, tips, internal variables.
    void firstShow();
    // The activation reminder of a first start.
    void activated();

    // The close request ("  Abmelden / Beenden" and the window's close): true
    // when the window may close now.
    bool closeRequest();
    // SIGTERM, SIGHUP or SIGINT (`signal` names it): closes without asking
    // anybody: the log line, values not saved kept for the next start (never
    // sent), an edited ORVENTIX.INI saved, geometry and INI keys written, the
    // marker removed; then every event loop ends.
    void quitBySignal(const std::string& signal);
    bool terminating() const { return terminating_; }

    // Switches to plant `number` (1-based), asking about unsaved changes first.
    bool choosePlant(int number);
    // "Server wechseln": login, right 9, the server list, then the switch.
    void serverWechseln();
    // Connects to the chosen server and reloads everything; false when nothing
    // was switched (no new choice, cancelled, or the program ends).
    bool Server_umschalten(const std::string& address, const std::string& port);
    // An entry disabled while the journal is edited (Lies_und_Init).
    void registerEditLocked(QAction* action);
    // The menu at a "/"-separated path from the menu bar, created when missing
    // (top-level menus keep the order of kMenuOrder).
    QMenu* menuAt(const QString& path);
    // "Bildschirm drucken": the window scaled onto one page of the current
    // printer; false after "Drucker ungeeignet !".
    bool screenPrint();
    // Tests and "Als PDF": the screen print goes into this PDF file instead.
    void setScreenPrintFile(std::string path) { screenPrintFile_ = std::move(path); }
    // The colour chooser of the colour menus (tests answer it); nullopt = cancelled.
    using ColourChooser = std::function<std::optional<QColor>(const QColor& initial, const QString& title)>;
    void setColourChooser(ColourChooser chooser) { colourChooser_ = std::move(chooser); }
    SystemparameterPage& systemPage() { return *systemPage_; }
    // What subsystems get when they add their menu entries.
    const MenuContext& menuContext() const { return menus_; }

    // Reached by tests and by the first-command check.
    JournalView& view() { return view_; }
    JournalPage& journalPage() { return *journalPage_; }
    AuswahlPage& auswahlPage() { return *auswahlPage_; }
    PlantModel& model() { return model_; }
    LoginSession& login() { return login_; }
    ServerLink& link() { return link_; }
    TPasswordDlg& passwordDialog() { return *passwordDlg_; }
    QTabWidget* pages() const { return pages_; }
    QComboBox* plantChooser() const { return plants_; }
    ui::TFo_Startinfo* startInfo() const { return startInfo_; }
    QLabel* plantTitle() const { return title_; }
    // The menu entries disabled while editing.
    const std::vector<QAction*>& editLocked() const { return editLocked_; }
    QAction* action(const QString& text) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildMenus();
    void registerSubsystemMenus();
    void registerShellMenus();  // settings dialogs, help, server switch (shell_menus.cpp)
    void buildViewMenus(QMenu* view);
    void buildColourMenus(QMenu* colours);
    void applyColours();
    void finishMenus();
    void wireLink();
    void applyDisplaySettings();
    void Anlagen_eintragen();
    void editingChanged(bool editing);
    void onlineData(const std::string& command, const std::string& what);
    void passwortAendern();
    void toggleFastStop(QAction* action);
    bool windowClosing();
    // Values of the shown day not yet saved go to the program directory (kUnsavedDayFile).
    void keepUnsavedDay();
    // At the first show: such values of an earlier run are offered back.
    void offerUnsavedDay();

    ProgramConfig& config_;
    InstanceMarker& marker_;
    Prompter& prompter_;
    AppOptions options_;
    std::string pass1AtStart_;
    bool initialised_ = false;
    bool closeGranted_ = false;
    bool gaveUp_ = false;  // ConnectToServer(1) ended the program
    bool activatedOnce_ = false;
    bool terminating_ = false;  // quitBySignal ran

    platform::QtTlsTransport transport_;
    platform::QtEventPump pump_;
    ServerLink link_;
    PlantModel model_;
    RightsTable rights_;
    LoginSession login_;
    JournalView view_;
    TextTable intVarGrid_;
    IntVarTable intVars_{};

    QLabel* title_ = nullptr;
    QComboBox* plants_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QTabWidget* pages_ = nullptr;
    JournalPage* journalPage_ = nullptr;
    AuswahlPage* auswahlPage_ = nullptr;
    TPasswordDlg* passwordDlg_ = nullptr;
    ui::TFo_Meldungen* meldungen_ = nullptr;
    ui::TFo_Startinfo* startInfo_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* status_ = nullptr;
    bool busy_ = false;
    std::vector<QAction*> editLocked_;
    MenuContext menus_;
    QWidget* topPanel_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    SystemparameterPage* systemPage_ = nullptr;
    QAction* whiteBackground_ = nullptr;
    QAction* rightMouse_ = nullptr;
    std::string screenPrintFile_;
    ColourChooser colourChooser_;
    QAction* fastStop_ = nullptr;
    QAction* warnings_ = nullptr;
    ConnectionGroup sessionEvents_;  // last: disconnected before the members above go
};

}  // namespace orv
