#pragma once
// The annual report window ("Jahresbericht für " + year): the pages drawn from
// the figures in memory on a screen page shaped like the landscape printer
// page; "Gesamtausdruck" prints everything as one job after its question,
// " Aktuelle Seite drucken" the current page, "PDF speichern" the printout.
#include <QDialog>

#include <functional>
#include <optional>
#include <string>

#include "annual/annual_pages.h"

class QComboBox;
class QLabel;

namespace orv {
class IniFile;
class Prompter;
}  // namespace orv

namespace orv::ui {

class AnnualPageView;

class TFo_JaPrt : public QDialog {
public:
    TFo_JaPrt(AnnualReportData data, AnnualLayout layout, Prompter& prompter, IniFile* programIni,
              std::string exportDir, QWidget* parent = nullptr);
    ~TFo_JaPrt() override;

    // The selector: "Gesamtausdruck" or a page number.
    void choosePage(const QString& item);
    void showPage(int page);
    void previousPage() { showPage(page_ - 1); }
    void nextPage() { showPage(page_ + 1); }
    bool printCurrentPage();
    bool printAll();  // the question, then one job of P pages
    std::optional<std::string> savePdf();
    void setPrintToFile(std::string path) { printFile_ = std::move(path); }

    int page() const { return page_; }
    int screenPages() const;
    QComboBox* pageBox() const { return pageBox_; }
    const AnnualReportData& data() const { return data_; }
    // The current screen page on any canvas (the view paints with it); the
    // failure of the effluent block is logged, never shown from inside a paint.
    void drawScreenPage(Canvas& canvas) const;

    // The height of the screen page in units (at least the paper's).
    double screenExtent() const { return extent_; }
    // "Grafikhintergrund weiß": the screen page on white paper instead of the window's background.
    void setWhiteBackground(bool on);
    bool whiteBackground() const { return white_; }
    QWidget* pageView() const;

protected:
    void done(int r) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    bool printWith(const std::function<void(Canvas&)>& draw);
    void fitView();
    void setStatus(const QString& text);

    AnnualReportData data_;
    AnnualLayout layout_;
    Prompter& prompter_;
    IniFile* programIni_;
    std::string exportDir_;
    bool white_ = false;
    std::string printFile_;
    int page_ = 1;
    double extent_ = 1990;
    bool printing_ = false;
    QComboBox* pageBox_;
    QLabel* statusLabel_;
    AnnualPageView* view_;
};

}  // namespace orv::ui
