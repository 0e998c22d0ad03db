#pragma once
// TFo_Stat ("Statistik"): the period statistics page by page on a screen page
// shaped like the landscape printer page; "Drucken" prints "Druckzeilen"
// entries from the screen page's first, "Alle" the whole statistics as one
// print job, "PDF speichern" the whole statistics into the export directory.
#include <QDialog>

#include <functional>
#include <optional>
#include <string>

#include "stats/stat_page.h"

class QComboBox;
class QLabel;

namespace orv::platform {
class CanvasPageView;
}

namespace orv {
class IniFile;
class Prompter;
}  // namespace orv

namespace orv::ui {

struct ReportWindowOptions {
    std::string reportFont = "Arial";
    std::string printerName;  // empty = the default printer
    std::string exportDir;    // where "PDF speichern" writes
    bool whiteBackground = false;  // main menu "Grafikhintergrund weiß": the screen page on white
};


class TFo_Stat : public QDialog {
public:
    TFo_Stat(StatReport report, StatLayout layout, Prompter& prompter, IniFile* programIni,
             ReportWindowOptions options, QWidget* parent = nullptr);
    ~TFo_Stat() override;

    // "Seite": "1" … "n" shows that page, "Alle" prints everything after the question.
    void choosePage(const QString& item);
    void showPage(int page);
    // "Drucken": "Druckzeilen" entries from the current screen page's first.
    bool printCurrentPage();
    // "Alle": the question, then every page as one job; page 1 is shown again.
    bool printAll();
    // "PDF speichern": the path written, or nullopt after a message.
    std::optional<std::string> savePdf();
    // Printing goes to this PDF file instead of the printer (tests).
    void setPrintToFile(std::string path) { printFile_ = std::move(path); }

    int page() const { return page_; }
    int screenPages() const;
    QComboBox* pageBox() const { return pageBox_; }
    const StatReport& report() const { return report_; }
    const QString& lastStatus() const { return status_; }
    platform::CanvasPageView* pageView() const { return view_; }
    // Draws the current screen page (the view paints with it).
    void drawScreenPage(Canvas& canvas) const;

protected:
    void closeEvent(QCloseEvent* e) override;
    void done(int r) override;

private:
    bool printWith(const std::string& title, const std::function<void(Canvas&)>& draw);
    void setStatus(const QString& text);

    StatReport report_;
    StatLayout layout_;
    Prompter& prompter_;
    IniFile* programIni_;
    ReportWindowOptions options_;
    std::string printFile_;
    int page_ = 1;
    QString status_;
    QComboBox* pageBox_;
    QLabel* statusLabel_;
    platform::CanvasPageView* view_;
};

}  // namespace orv::ui
