#pragma once
// " Drucker auswählen": the printer all self-drawn reports use, among the
// installed (CUPS) printers. Stored as "Drucker" (index) and "Druckername";
// the name decides when the stored printer is applied.
#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPrinter;
class QPushButton;

namespace orv {
class ProgramConfig;
class Prompter;
}

namespace orv::ui {

// The printers Qt knows (QPrinterInfo), in its order.
std::vector<std::string> installedPrinterNames();
// The system's default printer; empty when there is none.
std::string defaultPrinterName();
// Start-up: applies the stored choice (index 0 or more, or a stored name).
void applyStoredPrinter(ProgramConfig& config, Prompter& prompter);
// Every print job goes through here: the chosen printer (the system's default
// when none is chosen) with the paper, tray and duplex of its print setup. A
// chosen printer that has gone away since is dropped for the default printer.
void setupPrinter(QPrinter& printer);
// Keeps the print setup (paper, margins, tray, duplex) of the chosen printer
// for every later job; the orientation stays each report's own.
void rememberPrintSetup(const QPrinter& printer);
// "Drucker": the printer choice, then the system's print setup for that
// printer. pageSetup stands in for the setup dialog in tests (true = taken).
void choosePrinter(ProgramConfig& config, Prompter& prompter, QWidget* parent,
                   const std::function<bool(QPrinter&)>& pageSetup = {});

class TFo_Drucker : public QDialog {
    Q_OBJECT
public:
    using NamesFn = std::function<std::vector<std::string>()>;
    using NameFn = std::function<std::string()>;
    // The printer sources default to QPrinterInfo; tests give their own.
    TFo_Drucker(ProgramConfig& config, Prompter& prompter, QWidget* parent = nullptr, NamesFn installed = {},
                NameFn defaultName = {});

    // Opens the dialog modally. Returns the result index: -2 when there is no
    // printer or a fax was chosen, else the stored index (-1 = default printer).
    int choose();
    // Fills the list and preselects the stored printer; false (message shown)
    // when no printer is installed.
    bool prepare();
    // "OK".
    void takeSelection();
    int resultIndex() const { return result_; }

    QListWidget* printerList() const { return list_; }
    QLabel* defaultLabel() const { return default_; }

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    ProgramConfig& config_;
    Prompter& prompter_;
    NamesFn installed_;
    NameFn defaultName_;
    std::vector<std::string> names_;
    QListWidget* list_;
    QLabel* default_;
    QPushButton* ok_;
    QPushButton* abbrechen_;
    int result_ = -1;
};

}  // namespace orv::ui
