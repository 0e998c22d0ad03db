#pragma once
// The intraday curves: the window "Ganglinie" (the built-in curve display:
// files over date and time, "Öffnen" adds files, zoom and pan in time,
// printing and image/PDF output; "Externes Programm" starts the configured
// program) and the editor TFo_Gangwerte (" Ganglinien-Werte eingeben").
#include <QDialog>

#include <string>
#include <vector>

#include "graphics/ganglinie.h"
#include "graphics/ui/graph_view.h"

class QDateEdit;
class QSpinBox;
class QTableWidget;
class QAction;

namespace orv {
class IniFile;
class Prompter;
}  // namespace orv

namespace orv::ui {

// "Ganglinie-Pfad" of section "Programm" (default program directory + "GANGLINIE.EXE"; written back).
std::string ganglinieProgramPath(IniFile& ini, const std::string& programDir);
// Starts the program detached without arguments; failures go to the message log:
// "Programm " + path + " wurde nicht gefunden !" or "Fehler bei StartGanglinie !".
bool startGanglinieProgram(const std::string& path);

class TFo_Ganglinie : public GraphWindow {
public:
    TFo_Ganglinie(Prompter& prompter, IniFile& programIni, std::string programDir, std::string plantName,
                  std::vector<std::string> files, ReportWindowOptions options = {}, QWidget* parent = nullptr);

    // Adds a file; false (with a message) when it cannot be read.
    bool addFile(const std::string& path);
    void zoom(double factor, double atX);
    void pan(double dx);
    void resetView();
    const std::vector<GangCurve>& curves() const { return curves_; }

protected:
    bool hasGraph() const override { return true; }
    void drawPaper(Canvas& c) override;
    std::string documentTitle() const override { return "Ganglinie"; }
    std::string fileStem() const override { return "Ganglinie"; }

private:
    std::pair<double, double> span() const;
    IniFile& ini_;
    std::string programDir_;
    std::string plantName_;
    std::vector<GangCurve> curves_;
    double viewFrom_ = 0, viewTo_ = 0;
};

// The editor of one parameter's intraday file of the current month.
class TFo_Gangwerte : public QDialog {
public:
    // name and unit of the journal's current parameter; today = the current date.
    TFo_Gangwerte(Prompter& prompter, std::string programDir, const std::string& name, const std::string& unit,
                  double today, QWidget* parent = nullptr);

    const std::string& fileName() const { return fileName_; }
    QTableWidget* table() const { return table_; }
    QDateEdit* datePicker() const { return date_; }
    QSpinBox* intervalBox() const { return interval_; }
    QAction* dateFormatAction() const { return dateFormat_; }
    bool unsaved() const { return unsaved_; }
    GangTable tableContents() const;

    // Enter in a row: the next row at time + "Abstand" (the date picker passes midnight).
    bool addRowAfter(int row);
    // "Datums-Format ändern".
    void convertDates();
    // "Öffnen" of a given file; false when it cannot be loaded.
    bool loadFile(const std::string& path);
    // "Speichern als" to a given path; false after a message (the table stays unsaved).
    bool saveAs(const std::string& path);
    // "Zeile 1 : Name ändern" and friends: row 0..2 of the headings.
    void editHeading(int row);

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void setTable(const GangTable& t);
    void checkLastDate();
    bool confirmClose();
    Prompter& prompter_;
    std::string programDir_;
    std::string fileName_;
    int year_ = 0, month_ = 0;
    bool unsaved_ = false;
    bool filling_ = false;
    QTableWidget* table_ = nullptr;
    QDateEdit* date_ = nullptr;
    QSpinBox* interval_ = nullptr;
    QAction* dateFormat_ = nullptr;
};

}  // namespace orv::ui
