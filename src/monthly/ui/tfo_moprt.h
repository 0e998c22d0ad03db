#pragma once
// TFo_MoPrt: the monthly report window. Shows the evaluated month page by page
// on a screen page that imitates the landscape printer page, prints single
// pages or the whole report and saves it as PDF. The month is evaluated once,
// right after the window is shown (its questions are modal), never while painting.
#include <memory>
#include <optional>
#include <string>

#include "model/selections.h"
#include "monthly/report_source.h"
#include "shell/report_window.h"

namespace orv {
class IniFile;
class PlantModel;
class Prompter;
}  // namespace orv

namespace orv::ui {

// An empty export directory is the plant environment's ORVENTIX_EXPORT.
using MoPrtOptions = ReportWindowOptions;

class PageView;

class TFo_MoPrt : public ReportWindow {
public:
    TFo_MoPrt(MonthRun& run, PlantModel& model, IniFile& programIni, Prompter& prompter, const ReportFlags& flags,
              MoPrtOptions options, QWidget* parent = nullptr);
    ~TFo_MoPrt() override;

    // What the user picks in CB_Gruppe ("Übersicht", "Alle", "1", ...).
    void choosePage(const QString& item) override;
    // "Drucken": the current page as one print job.
    void printCurrentPage();
    // "PDF speichern": the whole report into the export directory; the path or nullopt.
    std::optional<std::string> savePdf();
    // "Exportieren": the detail values of the month into "Monatsdetails-" + year +
    // "_" + month + ".txt" in the export directory; the path or nullopt.
    std::optional<std::string> exportDetails();
    const MonthReport* report() const { return report_.get(); }
    int screenPage() const { return page_; }  // 0 overview, 1.. day pages
    bool singleValues() const { return single_; }
    bool statisticsShown() const { return stats_; }
    int screenPages() const;
    bool evaluated() const { return evaluated_; }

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
    std::string documentName() const;

    MonthRun& run_;
    PlantModel& model_;
    IniFile& programIni_;
    Prompter& prompter_;
    ReportFlags flags_;
    std::unique_ptr<MonthReport> report_;
    MonthReportSettings settings_;
    bool evaluated_ = false;
    bool evaluating_ = false;
    int page_ = 0;
    bool single_ = true;
    bool stats_ = false;
    int screenSize_ = 1;
    PageView* view_;
};

}  // namespace orv::ui
