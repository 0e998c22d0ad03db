#pragma once
// TFo_Multigrafik ("   Grafik"): one band per series (1..7) over a month, a
// year or a chosen period, the curve coloured by the weather; the cumulative
// frequency view (" Summenhäufigkeit ") with median and upper percentile,
// which also opens the class table window. Menu: "   Gruppe  ", "  Monat  "
// (months, "Jahr " + year, "Zeitraum …"), "   Drucken   ", " Summenhäufigkeit ",
// "Neuansicht", " Einstellungen ", "Skala ändern", "Grenzwerte", "Bild speichern",
// "PDF speichern", "   Zurück   ".
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "graphics/graph_settings.h"
#include "graphics/multigrafik_draw.h"
#include "graphics/ui/graph_view.h"

class QAction;
class QMenu;

namespace orv {
class IniFile;
class PlantModel;
class Prompter;
}  // namespace orv

namespace orv::ui {

struct MultiOptions {
    MultiOptions() { report.whiteBackground = true; }
    ReportWindowOptions report;  // report font, printer, export directory, "Grafikhintergrund weiß"
    // "Zeitraum …": asks for a period (first and last day); unset = the entry is disabled.
    std::function<std::optional<std::pair<double, double>>()> choosePeriod;
    // The cumulative frequency table window, opened with the view's figures.
    std::function<void(const MultiView&, const MultiResult&)> showClasses;
};

class TFo_Multigrafik : public GraphWindow {
public:
    TFo_Multigrafik(PlantModel& model, Prompter& prompter, IniFile& programIni, std::vector<int> series,
                    std::vector<BandSettings> settings, double journalDate, MultiOptions options = {},
                    QWidget* parent = nullptr);
    ~TFo_Multigrafik() override;

    void chooseMonth(int month);               // 1..12, 0 = the year
    void choosePeriod(double from, double to);  // any period (years)
    void setCumulative(bool on);               // " Summenhäufigkeit " / back to the curves
    void askClasses();                         // " Einstellungen " > "Anzahl der Intervalle"
    void askUpper();                           // "Obere Grenze"
    void askUserScale();                       // "Skala ändern" > "Untere Grenze"
    void restoreScale();                       // "Standard wiederherstellen"
    void zoom(double factor, double atX);
    void pan(double dx);
    void resetView();                          // "Neuansicht"

    const MultiView& view() const { return view_; }
    const MultiResult& figures() const { return figures_; }
    QAction* classesAction() const { return classesAction_; }
    QAction* upperAction() const { return upperAction_; }
    QAction* periodAction() const { return periodAction_; }
    QString tipAt(double x, double y) const;
    bool loaded() const { return loaded_; }

protected:
    void showEvent(QShowEvent* e) override;
    bool hasGraph() const override { return loaded_; }
    void drawPaper(Canvas& c) override { drawMultigrafik(c, view_); }
    std::string documentTitle() const override { return "Multigrafik " + view_.periodTitle; }
    std::string fileStem() const override;

private:
    void load(double from, double to, const std::string& title);
    void recompute();

    PlantModel& model_;
    IniFile& ini_;
    std::vector<int> series_;
    std::vector<BandSettings> settings_;
    int year_ = 0;
    MultiOptions options_;
    SumSettings sum_;
    MultiView view_;
    MultiResult figures_;
    bool loaded_ = false;
    QAction* classesAction_ = nullptr;
    QAction* upperAction_ = nullptr;
    QAction* periodAction_ = nullptr;
    QAction* cumulativeAction_ = nullptr;
};

}  // namespace orv::ui
