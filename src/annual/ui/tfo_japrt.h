#pragma once
// The annual report window ("Jahresbericht für " + year): the pages drawn from
// the figures in memory on a screen page shaped like the landscape printer
// page; "Gesamtausdruck" prints everything as one job after its question,
// " Aktuelle Seite drucken" the current page, "PDF speichern" the printout.
#include <optional>
#include <string>

#include "annual/annual_pages.h"
#include "shell/report_window.h"

namespace orv::ui {

class AnnualPageView;

class TFo_JaPrt : public ReportWindow {
public:
    TFo_JaPrt(AnnualReportData data, AnnualLayout layout, Prompter& prompter, IniFile* programIni,
              std::string exportDir, QWidget* parent = nullptr);
    ~TFo_JaPrt() override;

    // The selector: "Gesamtausdruck" or a page number.
    void choosePage(const QString& item) override;
    void showPage(int page);
    void previousPage() { showPage(page_ - 1); }
    void nextPage() { showPage(page_ + 1); }
    bool printCurrentPage();
    bool printAll();  // the question, then one job of P pages
    std::optional<std::string> savePdf();

    int page() const { return page_; }
    int screenPages() const;
    const AnnualReportData& data() const { return data_; }
    // The current screen page on any canvas (the view paints with it); the
    // failure of the effluent block is logged, never shown from inside a paint.
    void drawScreenPage(Canvas& canvas) const;

    // The height of the screen page in units (at least the paper's).
    double screenExtent() const { return extent_; }
    QWidget* pageView() const;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void whiteBackgroundChanged() override;

private:
    void fitView();
    std::string documentName() const { return "Jahresbericht_" + std::to_string(data_.year); }

    AnnualReportData data_;
    AnnualLayout layout_;
    int page_ = 1;
    double extent_ = 1990;
    AnnualPageView* view_;
};

}  // namespace orv::ui
