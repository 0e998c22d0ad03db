#pragma once
// TFo_MoPrt: the monthly report window. Shows the evaluated month page by page
// on a screen page that imitates the landscape printer page, prints single
// pages or the whole report and saves it as PDF. The month is evaluated once,
// right after the window is shown (its questions are modal), never while painting.
#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "model/selections.h"
#include "monthly/report_source.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace orv {
class IniFile;
class PlantModel;
class Prompter;
}  // namespace orv

namespace orv::ui {

struct MoPrtOptions {
    bool whiteBackground = false;   // main menu "Grafikhintergrund weiß"
    std::string reportFont = "Arial";
    std::string printerName;        // ORVENTIX.INI Druckername; empty = the default printer
    std::string exportDir;          // where "PDF speichern" writes
};

class PageView;

class TFo_MoPrt : public QDialog {
public:
    TFo_MoPrt(MonthRun& run, PlantModel& model, IniFile& programIni, Prompter& prompter, const ReportFlags& flags,
              MoPrtOptions options, QWidget* parent = nullptr);
    ~TFo_MoPrt() override;

    // What the user picks in CB_Gruppe ("Übersicht", "Alle", "1", ...).
    void choosePage(const QString& item);
    // "Drucken": the current page as one print job.
    void printCurrentPage();
    // "PDF speichern": the whole report into the export directory; the path or nullopt.
    std::optional<std::string> savePdf();
    // "Exportieren": the detail values of the month into "Monatsdetails-" + year +
    // "_" + month + ".txt" in the export directory; the path or nullopt.
    std::optional<std::string> exportDetails();
    // Printing goes to this PDF file instead of the printer (tests, "Als PDF drucken").
    void setPrintToFile(std::string path) { printFile_ = std::move(path); }

    QComboBox* pageBox() const { return pageBox_; }
    const MonthReport* report() const { return report_.get(); }
    int screenPage() const { return page_; }  // 0 overview, 1.. day pages
    bool singleValues() const { return single_; }
    bool statisticsShown() const { return stats_; }
    int screenPages() const;
    bool evaluated() const { return evaluated_; }
    const QString& lastStatus() const { return status_; }

    // Draws what the screen shows on any canvas (the page view paints with it).
    void drawScreenPage(Canvas& canvas) const;
    // The screen font size in use: the configured one, or smaller when the page would not fit.
    int screenFontSizeInUse() const { return screenSize_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void evaluateOnce();
    void drawScreenPageAt(Canvas& canvas, int fontSize) const;
    int fittedScreenSize() const;
    void fillPageBox();
    void showPage(int page, bool single, bool stats);
    void printAll();
    bool storedOnly() const;
    void setStatus(const QString& text);
    // One print job on the printer (or the print file); false after a message.
    bool printWith(const std::function<void(Canvas&)>& draw);

    MonthRun& run_;
    PlantModel& model_;
    IniFile& programIni_;
    Prompter& prompter_;
    ReportFlags flags_;
    MoPrtOptions options_;
    std::unique_ptr<MonthReport> report_;
    MonthReportSettings settings_;
    std::string printFile_;
    bool evaluated_ = false;
    bool evaluating_ = false;
    bool printing_ = false;
    int page_ = 0;
    bool single_ = true;
    bool stats_ = false;
    int screenSize_ = 1;
    QString status_;

    QComboBox* pageBox_;
    QLabel* statusLabel_;
    PageView* view_;
};

}  // namespace orv::ui
