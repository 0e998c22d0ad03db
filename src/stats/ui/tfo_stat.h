#pragma once
// TFo_Stat ("Statistik"): the period statistics page by page on a screen page
// shaped like the landscape printer page; "Drucken" prints "Druckzeilen"
// entries from the screen page's first, "Alle" the whole statistics as one
// print job, "PDF speichern" the whole statistics into the export directory.
#include <optional>
#include <string>

#include "shell/report_window.h"
#include "stats/stat_page.h"

namespace orv::platform {
class CanvasPageView;
}

namespace orv::ui {

class TFo_Stat : public ReportWindow {
public:
    TFo_Stat(StatReport report, StatLayout layout, Prompter& prompter, IniFile* programIni,
             ReportWindowOptions options, QWidget* parent = nullptr);
    ~TFo_Stat() override;

    // "Seite": "1" … "n" shows that page, "Alle" prints everything after the question.
    void choosePage(const QString& item) override;
    void showPage(int page);
    // "Drucken": "Druckzeilen" entries from the current screen page's first.
    bool printCurrentPage();
    // "Alle": the question, then every page as one job; page 1 is shown again.
    bool printAll();
    // "PDF speichern": the path written, or nullopt after a message.
    std::optional<std::string> savePdf();

    int page() const { return page_; }
    int screenPages() const;
    const StatReport& report() const { return report_; }
    platform::CanvasPageView* pageView() const { return view_; }
    // Draws the current screen page (the view paints with it).
    void drawScreenPage(Canvas& canvas) const;

protected:
    void whiteBackgroundChanged() override;

private:
    bool noRows() const;

    StatReport report_;
    StatLayout layout_;
    int page_ = 1;
    platform::CanvasPageView* view_;
};

}  // namespace orv::ui
