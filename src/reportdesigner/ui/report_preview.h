#pragma once
// The preview of a finished report job: its pages one at a time, zoomed,
// printed ("Drucken") or saved as PDF ("PDF speichern").
//
//   rd::ReportJob job(path, "Monatsbericht einrichten", {&prompter, &log, measure.get()});
//   ... job.end();
//   ui::ReportPreview(job, prompter, parent).exec();
#include <QDialog>

#include <memory>
#include <optional>
#include <string>

#include "core/recording_canvas.h"
#include "reportdesigner/ui/report_run.h"

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;

namespace orv {
class Prompter;
}
namespace orv::rd {
class ReportJob;
}

namespace orv::ui {

// A canvas that measures texts with the fonts the printer and the PDF use;
// give it to a ReportJob before its first print().
std::unique_ptr<Canvas> makeReportMeasureCanvas(Orientation orientation);

// One recorded page on white paper, pixelsPerUnit pixels per 0.1 mm.
class ReportPageView : public QWidget {
public:
    explicit ReportPageView(QWidget* parent = nullptr);
    void setPages(const RecordingCanvas* pages, int page);
    void setScale(double pixelsPerUnit);
    double scale() const { return scale_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    static constexpr int kMargin = 12;
    const RecordingCanvas* pages_ = nullptr;
    int page_ = 0;
    double scale_ = 0.2;
};

class ReportPreview : public QDialog {
public:
    ReportPreview(const rd::ReportJob& job, Prompter& prompter, QWidget* parent = nullptr);
    ~ReportPreview() override;

    int pages() const { return static_cast<int>(pages_.pageCount()); }
    int page() const { return page_; }  // 0-based
    void showPage(int page);
    // 0: the whole page fits the window; else the scale (1 = 100 %).
    void setZoom(double zoom);
    double zoom() const { return zoom_; }

    // "Drucken": every page as one print job (printer dialog first, unless a
    // print file is set); false after a message or cancel.
    bool print();
    // "PDF speichern": asks for the file unless path is given; the path written or nullopt.
    std::optional<std::string> savePdf(std::string path = {});
    void setPrintToFile(std::string path) { printFile_ = std::move(path); }
    // The choice of "Drucker einstellen": "Drucken" then prints there without asking again.
    void setPrintChoice(PrintChoice c) { choice_ = std::move(c); }
    const QString& status() const { return status_; }

    const RecordingCanvas& recorded() const { return pages_; }

protected:
    // "Ganze Seite" follows the window's size.
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void updateControls();
    void setStatus(const QString& s);

    RecordingCanvas pages_;
    std::string title_;
    Orientation orientation_;
    Prompter& prompter_;
    int page_ = 0;
    double zoom_ = 0;
    std::string printFile_;
    std::optional<PrintChoice> choice_;
    QString status_;
    ReportPageView* view_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QSpinBox* pageBox_ = nullptr;
    QLabel* pageCount_ = nullptr;
    QComboBox* zoomBox_ = nullptr;
    QPushButton* prev_ = nullptr;
    QPushButton* next_ = nullptr;
    QLabel* statusLabel_ = nullptr;
};

}  // namespace orv::ui
