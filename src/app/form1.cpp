/*
 * Builds the main window and wires the server link, the plant model, the login and the journal
 * view together. The top panel holds the plant chooser and the close button above three tab pages,
 * with a status bar and a progress bar below. Menus are found or made by path through menuAt,
 * which keeps a fixed order on the menu bar; subsystems add their own menus through the menus_
 * bundle. The link, the model and the view talk back through callbacks set in the constructor and
 * in wireLink. Closing runs closeRequest and then windowClosing; a signal goes through
 * quitBySignal instead, which keeps unsaved values in a file that offerUnsavedDay offers again at
 * a later start.
 */
#include "app/form1.h"

#include <QAction>
#include <algorithm>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/app_options.h"
#include "app/startup_window.h"
#include "app/systemparameter_page.h"
#include "app/unsaved_day.h"
#include "core/clock.h"
#include "core/files.h"
#include "core/dates.h"
#include "shell/fo_meldungen.h"
#include "shell/geometry.h"
#include "shell/window_font.h"
#include "core/log.h"
#include "core/prompter.h"
#include "export/ui/export_run.h"
#include "graphics/ui/graphics_menu.h"
#include "journal/ui/fo_bemerkungen.h"
#include "journal/ui/fo_qgrid.h"
#include "journal/ui/fo_verlauf.h"
#include "journal/ui/journal_page.h"
#include "journal/ui/password_dlg.h"
#include "model/month_cache.h"
#include "model/ui/auswahl_page.h"
#include "platform/quit_signals.h"
#include "monthly/ui/month_report_menu.h"
#include "stats/ui/stats_menu.h"
#include "annual/ui/annual_menu.h"
#include "regulatory/ui/ekvo_menu.h"
#include "reportdesigner/ui/report_menu.h"
#include "regulatory/ui/aqs_menu.h"
#include "regulatory/ui/online_menu.h"
#include "regulatory/ui/leistung_menu.h"

namespace orv {

TForm1::TForm1(ProgramConfig& config, InstanceMarker& marker, Prompter& prompter, AppOptions options)
    : config_(config),
      marker_(marker),
      prompter_(prompter),
      options_(std::move(options)),
      link_(transport_, pump_, prompter),
      model_([&] {
          // The model's environment is built in place: it points at the link and its session, so
          // the model reaches the server through link_.
          ModelEnv env;
          env.server = &link_;
          env.session = &link_.session();
          env.prompter = &prompter;
          env.programDir = config.programDir();
          return env;
      }()),
      login_(link_, link_.session(), rights_, prompter, messageLog(), clock()),
      view_(model_, messageLog()) {
    setObjectName("Form1");
    setWindowTitle("ORVENTIX 7");

    // ---- top panel: plant title and chooser, close button ----
    auto* central = new QWidget(this);
    topPanel_ = new QWidget(central);
    topPanel_->setObjectName("Panel4");
    auto* top = new QHBoxLayout(topPanel_);
    top->setContentsMargins(6, 4, 6, 4);
    title_ = new QLabel(topPanel_);
    QFont tf = title_->font();
    tf.setBold(true);
    tf.setPointSize(tf.pointSize() + 6);
    title_->setFont(tf);
    plants_ = new QComboBox(topPanel_);
    plants_->setMinimumWidth(220);
    closeButton_ = new QPushButton("  Abmelden / Beenden", topPanel_);
    top->addWidget(title_);
    top->addStretch();
    top->addWidget(new QLabel("Anlage :", topPanel_));
    top->addWidget(plants_);
    top->addSpacing(12);
    top->addWidget(closeButton_);

    pages_ = new QTabWidget(central);
    journalPage_ = new JournalPage(view_, model_, pages_);
    auswahlPage_ = new AuswahlPage(model_, pages_);
    pages_->addTab(journalPage_, "Messwerte");
    pages_->addTab(auswahlPage_, "Auswahl");
    systemPage_ = new SystemparameterPage(config_, model_, prompter_, pages_);
    pages_->addTab(systemPage_, "Systemparameter");
    systemPage_->checkRight = [this](int entry) { return login_.checkRight(entry); };
    systemPage_->programConfigChanged = [this] { applyDisplaySettings(); };
    // On every tab change the system page learns which page is now in front, so it can act when it
    // is left.
    connect(pages_, &QTabWidget::currentChanged, this, [this] { systemPage_->pageLeft(pages_->currentWidget()); });

    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(topPanel_);
    layout->addWidget(pages_, 1);
    // "Laufleisten": the window scrolls when it is made smaller than its content.
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidget(central);
    setCentralWidget(scroll_);
    // The size the window is laid out for, the screen permitting; a stored
    // geometry replaces it at the first show.
    QSize design(1280, 800);
    // The design size is reduced to the screen's available area, so the window never starts larger
    // than the screen.
    if (QScreen* screen = QGuiApplication::primaryScreen()) design = design.boundedTo(screen->availableGeometry().size());
    resize(design);

    status_ = new QLabel(this);
    progress_ = new QProgressBar(this);
    progress_->setMaximumWidth(160);
    progress_->setTextVisible(false);
    // A starting range only; the progress callback and the time-out setting replace it.
    progress_->setRange(0, 20);
    progress_->setValue(0);
    statusBar()->addWidget(status_, 1);
    statusBar()->addPermanentWidget(progress_);

    startInfo_ = new ui::TFo_Startinfo(this);
    passwordDlg_ = new TPasswordDlg(this);
    meldungen_ = new ui::TFo_Meldungen(messageLog(), &config_.ini(), this);
    passwordDlg_->attach(login_);

    view_.hooks().checkRight = [this](int entry) { return login_.checkRight(entry); };
    view_.hooks().editingChanged = [this](bool editing) { editingChanged(editing); };
    journalPage_->modeChanged = [this] { editingChanged(view_.editing()); };
    registerQuickEntry(*journalPage_, view_, model_, messageLog(), [this] { return plants_->currentText().toStdString(); });
    registerRemarks(*journalPage_, view_, model_, messageLog());
    journalPage_->pageHeightChanged = [this](int lines) { config_.setListboxZeilen(lines); };
    model_.hooks().selectiveDisplayAvailable = [this](bool on) { journalPage_->setSelectiveAvailable(on); };
    model_.hooks().pumpingStation = [this](bool on) { journalPage_->setPumpingStation(on); };
    // activated gives a 0-based index and plant numbers start at 1, so entry 2 means plant 3. A
    // refused switch puts the chooser back on the current plant.
    connect(plants_, &QComboBox::activated, this, [this](int pos) {
        if (!choosePlant(pos + 1)) plants_->setCurrentIndex(model_.plantNumber() - 1);
    });
    connect(closeButton_, &QPushButton::clicked, this, [this] { close(); });

    buildMenus();
    registerSubsystemMenus();
    finishMenus();
    wireLink();
}

TForm1::~TForm1() {
    if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

// Returns the first action, in findChildren order, whose text matches exactly, or nullptr when
// none does.
QAction* TForm1::action(const QString& text) const {
    for (QAction* a : findChildren<QAction*>())
        if (a->text() == text) return a;
    return nullptr;
}

void TForm1::registerEditLocked(QAction* action) {
    editLocked_.push_back(action);
    // The action starts enabled or disabled according to the current editing state, and
    // editingChanged switches it from then on.
    action->setEnabled(!view_.editing());
}

namespace {
// The menu bar's order; a menu registered later takes its place in it.
const QStringList kMenuOrder{"Tagebuch", "Tagebuchdatei", "Berichte", "Grafik", "Einstellungen", "Ansicht",
                             "Online-Daten"};
}  // namespace

// Walks a '/'-separated path, such as "Einstellungen/Farben", and reuses a menu whose title
// matches at each level or creates it. A new submenu goes to the end of its parent; a new
// top-level menu goes before the first existing one that ranks later in kMenuOrder or is not in
// it. Example: with "Tagebuch" (rank 0) and "Ansicht" (rank 5) on the bar, "Berichte" (rank 2)
// lands before "Ansicht". A name not in the order is appended at the end.
QMenu* TForm1::menuAt(const QString& path) {
    const QStringList parts = path.split('/', Qt::SkipEmptyParts);
    QMenu* menu = nullptr;
    for (const QString& part : parts) {
        const QList<QAction*> actions = menu ? menu->actions() : menuBar()->actions();
        QMenu* found = nullptr;
        for (QAction* a : actions)
            if (a->menu() && a->text() == part) found = a->menu();
        if (!found) {
            found = new QMenu(part, menu ? static_cast<QWidget*>(menu) : menuBar());
            if (menu) {
                menu->addMenu(found);
            } else {
                // Before the first existing top-level menu that comes later in the order.
                const int rank = kMenuOrder.indexOf(part);
                QAction* before = nullptr;
                for (QAction* a : actions) {
                    const int r = kMenuOrder.indexOf(a->text());
                    if (rank >= 0 && (r < 0 || r > rank)) {
                        before = a;
                        break;
                    }
                }
                menuBar()->insertMenu(before, found);
            }
        }
        menu = found;
    }
    return menu;
}

void TForm1::registerSubsystemMenus() {
    // The bundle is complete before any subsystem registers, since the register calls below read
    // it.
    menus_.window = this;
    menus_.model = &model_;
    menus_.prompter = &prompter_;
    menus_.config = &config_;
    menus_.auswahl = auswahlPage_;
    menus_.menu = [this](const QString& path) { return menuAt(path); };
    menus_.reportPopup = journalPage_->reportsButton()->menu();
    menus_.editLocked = [this](QAction* a) { registerEditLocked(a); };
    menus_.checkRight = [this](int entry) { return login_.checkRight(entry); };
    menus_.journalDate = [this] { return view_.selectedDate(); };
    menus_.setDateField = [this](const std::string& text) { view_.setDateLabel(text); };
    // Reports false while whiteBackground_ is not yet set.
    menus_.whiteBackground = [this] { return whiteBackground_ && whiteBackground_->isChecked(); };
    menus_.auswahlInFront = [this] { return pages_->currentWidget() == auswahlPage_; };
    menus_.showAuswahl = [this] { pages_->setCurrentWidget(auswahlPage_); };
    menus_.currentParameter = [this] { return view_.currentIndex(); };
    menus_.messwerteInFront = [this] { return pages_->currentWidget() == journalPage_; };
    menus_.activity = [this] { view_.touch(); };
    menus_.listMenu = [this](QAction* a) { journalPage_->list()->addAction(a); };
    menus_.graphChooser = [this] { return journalPage_->graphChooser(); };

    // One line per subsystem.
    ui::registerExportMenus(menus_);
    ui::registerMonthlyMenus(menus_);
    ui::registerGraphicsMenus(menus_);
    ui::registerRemarksMenus(menus_);
    ui::registerStatsMenus(menus_);
    ui::registerEkvoMenus(menus_);
    ui::registerAnnualMenus(menus_, link_);
    ui::registerReportDesignerMenus(menus_);
    ui::registerAqsMenus(menus_);
    ui::registerOnlineMenus(menus_);
    ui::registerLeistungMenus(menus_);
    registerShellMenus();
    // After the graphs in the journal list's context menu.
    registerValueHistory(*journalPage_, view_, model_);
}

void TForm1::finishMenus() {
    // Runs after the subsystems have registered, so "Datensicherung" and "Abmelden / Beenden" come
    // after every entry they added to "Tagebuch".
    QMenu* tagebuch = menuAt("Tagebuch");
    QAction* backup = tagebuch->addAction("Datensicherung", this, [this] {
        // The data live on the server; its backup command works while it serves.
        prompter_.message("Die Datensicherung erfolgt auf dem ORVENTIX-Datenserver :\r\n"
                          "  orventix-server sicherung DIR DATEI\r\n"
                          "sichert die Datenbank bei laufendem Server (mit PostgreSQL: pg_dump).\r\n"
                          "Bewahren Sie zertifikat.pem und schluessel.pem mit der Sicherung auf.");
    });
    registerEditLocked(backup);
    tagebuch->addSeparator();
    tagebuch->addAction("  Abmelden / Beenden", this, [this] { close(); });
}

void TForm1::buildMenus() {
    // The order of creation does not decide where a top-level menu appears; menuAt places it by
    // kMenuOrder.
    QMenu* tagebuch = menuAt("Tagebuch");
    tagebuch->addAction("Lesen", this, [this] { journalPage_->lesen(); });
    tagebuch->addAction("Ändern", this, [this] { journalPage_->aendern(); });
    tagebuch->addAction("Neueingabe", this, [this] { journalPage_->neueingabe(); });
    tagebuch->addAction("Speichern", this, [this] { journalPage_->speichern(); });
    tagebuch->addSeparator();

    QMenu* settings = menuAt("Einstellungen");
    QMenu* basic = settings->addMenu("Grundeinstellungen");
    basic->addAction("Passwort ändern", this, [this] { passwortAendern(); });
    basic->addSeparator();
    basic->addAction("Server-Adresse", this, [this] { menuServerAdresse(config_, prompter_, initialised_); });
    basic->addAction("Server-Port", this, [this] { menuServerPort(config_, prompter_, initialised_); });
    basic->addAction("Max. Wartezeit", this, [this] {
        // A changed time-out reaches the link at once and becomes the progress bar's range.
        if (menuTimeOut(config_, prompter_)) {
            link_.settings().timeOut = config_.settings().timeOut;
            progress_->setRange(0, config_.settings().timeOut);
        }
    });
    basic->addAction("Aktualisierung der Monatsdaten", this, [this] {
        if (menuAktualisierung(config_, prompter_)) model_.env().refreshMinutes = config_.settings().aktualisierung;
    });
    basic->addAction("Exportverzeichnis", this, [this] { menuExportverzeichnis(config_, prompter_); });
    basic->addSeparator();
    fastStop_ = basic->addAction("Beenden ohne Rückfrage");
    fastStop_->setCheckable(true);
    // toggleFastStop runs on triggered, which only a user action emits, so its own setChecked
    // calls do not call it again.
    connect(fastStop_, &QAction::triggered, this, [this] { toggleFastStop(fastStop_); });
    warnings_ = basic->addAction("Systemwarnungen ausgeben");
    warnings_->setCheckable(true);
    // toggled also fires on a setChecked from applyDisplaySettings, which writes the same value
    // back.
    connect(warnings_, &QAction::toggled, this, [this](bool on) {
        config_.settings().warnungen = on;
        model_.env().warnings = on;
        view_.setWarnings(on);
    });
    // Locking the menu's own action disables the whole "Einstellungen" menu while editing.
    registerEditLocked(settings->menuAction());

    QMenu* file = menuAt("Tagebuchdatei");
    file->addAction("Überprüfen", this, [this] {
        prompter_.message("Die Datenprüfung ist nur auf dem Server möglich.\r\nBitte wenden Sie sich an den "
                          "System-Administrator.");
    });
    file->addAction("Neuberechnung", this, [this] {
        prompter_.message("Die Neuberechnung ist nur auf dem Server möglich.\r\nBitte wenden Sie sich an den "
                          "System-Administrator.");
    });
    registerEditLocked(file->menuAction());

    buildViewMenus(menuAt("Ansicht"));
    buildColourMenus(menuAt("Einstellungen/Farben"));

    QMenu* online = menuAt("Online-Daten");
    online->addAction("QUALIDAT-Daten neu abrufen", this, [this] { onlineData("DE", "QUALIDAT-Daten"); });
    online->addAction("Kanaldaten abrufen", this, [this] { onlineData("DK", "Kanal-Daten"); });
    registerEditLocked(online->menuAction());
}

void TForm1::wireLink() {
    LinkSettings& s = link_.settings();
    const ProgramSettings& p = config_.settings();
    // A server and port given on the command line take precedence over ORVENTIX.INI for this run.
    link_.session().setServer(options_.server.value_or(p.server));
    link_.session().setPort(static_cast<std::uint16_t>(options_.port.value_or(p.port)));
    s.timeOut = p.timeOut;
    s.aktualisierung = p.aktualisierung;
    s.programDir = config_.programDir();
    s.fastStop = p.schnellstop;

    LinkCallbacks& c = link_.callbacks();
    c.Rechte_senden = [this] {
        return Rechte_senden(link_, link_.session(), link_.settings().programDir, rights_, prompter_, messageLog());
    };
    // A pushed data range is read again by the model (PlantModel listens to the Session).
    c.canReloadShownDay = [this] { return pages_->currentWidget() == journalPage_ && !view_.editing(); };
    // The connection is kept in sessionEvents_. The shown day is read again only when the push
    // brought new data.
    sessionEvents_ += link_.session().shownDayChanged.connect([this](bool newData) {
        if (!newData) return;
        view_.Lies_und_aktualisiere_ListBox();
    });
    // "@|@" is returned when the key is missing from the file.
    c.readPass1 = [this] { return config_.ini().readString("Security", "PASS1", "@|@"); };
    c.writePass1 = [this](const std::string& v) { config_.setPass1(v); };
    c.networkSettings = [this] {
        menuServerAdresse(config_, prompter_, false);
        menuServerPort(config_, prompter_, false);
    };
    c.Startserver = [this](int mode) { startLocalServer(config_, options_, prompter_, mode); };
    c.progress = [this](int value, int max) {
        // The maximum is at least 1, so the range is never 0..0, and the value is clamped into it.
        // Example: value 25 with max 20 shows a full bar of 20.
        progress_->setRange(0, std::max(1, max));
        progress_->setValue(std::clamp(value, 0, std::max(1, max)));
        if (startInfo_->isVisible()) startInfo_->setWait(value, max);
    };
    // The hourglass while a request is outstanding; the link's pump holds mouse
    // and keys until the reply is handled (platform/qt_link.h), nothing is greyed.
    c.busy = [this](bool busy) {
        // Qt stacks override cursors, so busy_ ensures each cursor that is set is restored exactly
        // once, even when the link reports the same state twice.
        if (busy == busy_) return;
        busy_ = busy;
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else if (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    };
}

void TForm1::applyDisplaySettings() {
    const ProgramSettings& s = config_.settings();
    // Sizes are clamped to 6..30, and 0 or less gives 14. f is used only for the title's family
    // and its size plus 4, in bold.
    QFont f(QString::fromStdString(s.schriftart), s.schriftgroesse > 0 ? std::clamp(s.schriftgroesse, 6, 30) : 14);
    // The window's own font; the journal list keeps its fixed-pitch font.
    setFont(QFont());  // the desktop's font, unless the configuration names another
    ui::applyWindowFont(this, s.schriftart, s.schriftgroesse);
    title_->setFont(QFont(f.family(), f.pointSize() + 4, QFont::Bold));
    applyColours();
    view_.setTimeoutMinutes(s.aendernTimeout);
    view_.setWarnings(s.warnungen);
    warnings_->setChecked(s.warnungen);
    fastStop_->setChecked(s.schnellstop);
    model_.env().warnings = s.warnungen;
    model_.env().fastStop = s.schnellstop;
    model_.env().maxName = s.maxName;
    model_.env().quittiereWechsel = s.quittiereWechsel;
    model_.env().refreshMinutes = s.aktualisierung;
    // SERVER.INI is read again on every call, and the defaults apply when a key or the file is
    // missing.
    const IniFile server(config_.programDir() + "SERVER.INI");
    model_.env().eigenUeberwachung = server.readString("Dateien", "Eigenüberwachung", "EigUebOnline");
    model_.env().eigenBindung = server.readString("Dateien", "Eigenbindung", "EIGENUEB_BINDUNG.BDV");
    model_.env().interneVariable = server.readString("Dateien", "InterneVariable", "ORVENTIX_VARIABLE.BDV");
    title_->setText("Klärwerk " + QString::fromStdString(server.readString("Anlage", "Klaerwerk", "Musterstadt")));
}

void TForm1::editingChanged(bool editing) {
    for (QAction* a : editLocked_) a->setEnabled(!editing);
    journalPage_->reportsButton()->setEnabled(!editing);
    plants_->setEnabled(!editing);
    // The journal's context menu: only when "Rechte Maustaste benutzen" is on, never while editing.
    const bool contextMenu = !editing && rightMouse_ && rightMouse_->isChecked();
    journalPage_->list()->setContextMenuPolicy(contextMenu ? Qt::ActionsContextMenu : Qt::NoContextMenu);
}

bool TForm1::choosePlant(int number) {
    // The same plant that can already be edited needs no switch; any other case first asks
    // confirmUnsaved.
    if (number == model_.plantNumber() && model_.canEdit()) return true;
    if (!view_.confirmUnsaved()) return false;
    bool ok = false;
    guarded("Anlage_wechseln", [&] {
        // initialised_ is false during the switch, and the server address and port menus receive
        // it.
        initialised_ = false;
        // The journal page (with the view) and the page "Auswahl" follow Session::plantSwitched.
        const int status = model_.Anlage_wechseln(number);
        initialised_ = true;
        ok = status == 0;
    });
    return ok;
}

void TForm1::onlineData(const std::string& command, const std::string& what) {
    // The command picks the name passed to guarded: "DE" or the other one.
    guarded(command == "DE" ? "QUALIDAT1Click" : "Kanaldaten1Click", [&] {
        if (!login_.checkRight(kRightOnlineDaten)) return;
        if (!prompter_.askYesNo(what + " ab dem " + formatDateLong(view_.selectedDate()) + " neu abrufen ?")) return;
        // The request carries the command, the plant and the selected date; only an error reply is
        // reported.
        if (link_.send({command, model_.plant(), view_.selectedDate(), {}, {}}).error)
            prompter_.message("Online-Datenerfassung nicht möglich !", MessageKind::Error);
    });
}

void TForm1::passwortAendern() { login_.changePassword(); }

void TForm1::toggleFastStop(QAction* a) {
    const bool wanted = a->isChecked();
    // The action's check mark is put back to the stored value first, so a missing right or a "no"
    // leaves it unchanged. Switching on asks and warns; switching off needs the right but no
    // question.
    a->setChecked(config_.settings().schnellstop);
    if (!login_.checkRight(kRightParameterIndizes)) return;
    if (wanted && !config_.settings().schnellstop) {
        if (!prompter_.askYesNo("Achtung ! Wollen Sie das Tagebuch wirklich immer ohne Rückfrage beenden ?",
                                MessageKind::Warning))
            return;
        prompter_.message("Achten Sie darauf, ihre Daten nach der Eingabe immer zu Speichern !");
        messageLog().timestamped("Schnell-Stop eingeschaltet !");
    }
    config_.settings().schnellstop = wanted;
    model_.env().fastStop = wanted;
    link_.settings().fastStop = wanted;
    a->setChecked(wanted);
}

// ---- closing ------------------------------------------------------------------

bool TForm1::closeRequest() {
    // Decides whether the window may close. With fast stop it always may. Otherwise a logged-in
    // user is logged out, leaving read mode first, and the window stays open, so closing takes a
    // second request once logged out.
    bool granted = false;
    guarded("FormCloseQuery", [&] {
        const bool fast = config_.settings().schnellstop;
        // When the limits cannot be saved to the server, fast stop only logs this and goes on,
        // while otherwise the user chooses whether to close anyway.
        if (model_.canEdit() && !model_.saveLimitsToServer()) {
            // The next start deletes the local copy: closing now loses the settings.
            if (fast)
                messageLog().timestamped("LIMITS.INI wurde nicht gesichert. Beenden im Schnell-Stop.");
            else if (!prompter_.askYesNo("LIMITS.INI wurde nicht gesichert. Trotzdem beenden ?", MessageKind::Warning))
                return;
        }
        if (fast) {
            granted = true;
            return;
        }
        if (login_.loggedIn()) {
            // Read mode first: its save question is answered while still logged in.
            if (view_.editing() && !view_.Lesen1()) return;
            login_.closeRequest();
            // Re-enables the actions that editing had locked.
            editingChanged(false);
            return;
        }
        granted = true;
    });
    return granted;
}

bool TForm1::windowClosing() {
    // Performs the closing itself: it saves the system page and the geometry, offers to save the
    // day, closes the connection and writes the settings. It returns false only when a wanted save
    // fails.
    bool mayClose = true;
    guarded("FormClose", [&] {
        // Closing leaves the page "Systemparameter": an edited ORVENTIX.INI is
        // saved, before the keys below are written into it.
        systemPage_->pageLeft(nullptr);
        if (!config_.settings().schnellstop) {
            ui::saveGeometry(this, config_.ini(), "Form1_v5");
            // Asked before the connection closes: the save needs it (and the login on it).
            if (view_.dirty() && !view_.locked() && prompter_.askYesNo("Änderungen speichern ?") && !view_.saveDay()) {
                mayClose = false;
                return;
            }
        }
        link_.closeConnection();
        config_.setWarnungen(config_.settings().warnungen);
        config_.setSchnellstop(config_.settings().schnellstop);
    });
    return mayClose;
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (terminating_) {  // quitBySignal has done the closing
        event->accept();
        return;
    }
    // A refused windowClosing clears closeGranted_, so the next attempt asks closeRequest again.
    if (!closeGranted_ && !closeRequest()) {
        event->ignore();
        return;
    }
    closeGranted_ = true;
    if (!windowClosing()) {
        closeGranted_ = false;
        event->ignore();
        return;
    }
    // The instance marker is released only when the close is accepted.
    marker_.release();
    event->accept();
}

void TForm1::quitBySignal(const std::string& signal) {
    // Closes without any question: values typed but not saved go to a file, and settings and
    // geometry are written as on a normal close, the geometry only while the window is visible.
    if (terminating_) return;
    terminating_ = true;
    // Reply waits return at once from here on; nothing more reaches the server.
    platform::setQuitRequested();
    messageLog().timestamped("Programmende durch " + signal + ".");
    guarded("FormClose", [&] {
        keepUnsavedDay();
        systemPage_->pageLeft(nullptr);
        if (!config_.settings().schnellstop && isVisible()) ui::saveGeometry(this, config_.ini(), "Form1_v5");
        config_.setWarnungen(config_.settings().warnungen);
        config_.setSchnellstop(config_.settings().schnellstop);
    });
    marker_.release();
    startInfo_->close();
    // Every event loop returns, the modal ones (dialogs, message boxes) as cancelled.
    QCoreApplication::exit(0);
}

void TForm1::keepUnsavedDay() {
    // Nothing is kept for a clean or locked day, nor when the view returns no values, so no empty
    // file is written.
    if (!view_.dirty() || view_.locked()) return;
    UnsavedDay day;
    day.plant = model_.plantNumber();
    day.plantName = plants_->currentText().toStdString();
    day.date = dateOnly(view_.selectedDate());
    day.writtenAt = formatDateTime(clock().now());
    day.values = view_.unsavedValues();
    if (day.values.empty()) return;
    const std::string path = config_.programDir() + kUnsavedDayFile;
    if (writeUnsavedDay(path, day))
        messageLog().timestamped("Ungespeicherte Werte vom " + formatDate(day.date) + " in " + path + " gesichert.");
    else
        messageLog().error("Ungespeicherte Werte vom " + formatDate(day.date) + " konnten nicht in " + path +
                           " gesichert werden !");
}

void TForm1::offerUnsavedDay() {
    // Offers the values kept by keepUnsavedDay. An unreadable file and a refused offer both delete
    // it; a failed restore keeps it for the next start.
    const std::string path = config_.programDir() + kUnsavedDayFile;
    if (!fileExists(path)) return;
    const auto day = readUnsavedDay(path);
    if (!day) {
        messageLog().info("Datei " + path + " enthält keine Werte und wird gelöscht.");
        removeFile(path);
        return;
    }
    const std::string what = "Ungespeicherte Werte vom " + formatDate(day->date) +
                             (day->plantName.empty() ? std::string() : " (" + day->plantName + ")");
    if (!prompter_.askYesNo(what + " wiederherstellen ?")) {
        removeFile(path);
        messageLog().timestamped(what + " verworfen.");
        return;
    }
    // The values go back into their day as typed, not saved: the user saves them.
    pages_->setCurrentWidget(journalPage_);
    // Restoring needs each step to succeed in turn: the plant, then the date, checked to have
    // really been selected, then edit mode, then the values.
    bool restored = day->plant == model_.plantNumber() || choosePlant(day->plant);
    // Chooser entries are 0-based while plant numbers start at 1.
    if (restored) plants_->setCurrentIndex(model_.plantNumber() - 1);
    restored = restored && view_.selectDate(day->date) && dateOnly(view_.selectedDate()) == dateOnly(day->date) &&
               (view_.editing() || view_.Aendern1Click()) && view_.restoreValues(day->values);
    if (!restored) {
        prompter_.message("Die Werte konnten nicht übernommen werden. Sie bleiben in\r\n" + path +
                              "\r\nund werden beim nächsten Start wieder angeboten.",
                          MessageKind::Warning);
        return;
    }
    removeFile(path);
    messageLog().timestamped(what + " wiederhergestellt.");
}

void TForm1::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // activated() runs at the first activation only; activatedOnce_ stops later activations from
    // calling it again.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !activatedOnce_) {
        activatedOnce_ = true;
        activated();
    }
}

}  // namespace orv
