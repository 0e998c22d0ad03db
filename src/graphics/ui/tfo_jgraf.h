#pragma once
// TFo_JGraf ("Jahresgrafik"): the daily values of the current parameter, or of
// up to seven parameters of the graph selection, over a month or the whole
// year. Tool bar: "Monat", "Skala ein", "Liniengrafik", "Punktstärke",
// "Grenzwerte", "Drucken", "Bild speichern", "PDF speichern", "Neuansicht",
// " &Zurück". Wheel and drag zoom and pan in time, a double click resets;
// tooltips name day, values and weather key. A failed fetch leaves the tool
// bar working: the next choice loads again.
#include <string>
#include <vector>

#include "graphics/graph_data.h"
#include "graphics/jgraf_draw.h"
#include "graphics/ui/graph_view.h"

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace orv {
class IniFile;
class PlantModel;
class Prompter;
}  // namespace orv

namespace orv::ui {

struct JGrafOptions {
    ReportWindowOptions report;     // report font, printer, export directory, "Grafikhintergrund weiß"
    bool weatherKeyPage = false;    // page "Messwerte" in front: the weather key gets its 1..7 scale
    double screenScale = 1.0;       // jgrafScreenScale([Jahresgrafik] Skalierung, the screen's scale)
    std::string windowFont = "Arial";  // [Programm] Schriftart and Schriftgroesse: the window's font
    int windowFontSize = 14;
};

class TFo_JGraf : public GraphWindow {
public:
    TFo_JGraf(PlantModel& model, Prompter& prompter, IniFile& programIni, std::vector<int> curves, double journalDate,
              JGrafOptions options = {}, QWidget* parent = nullptr);
    ~TFo_JGraf() override;

    // "Monat": 1..12, 0 = "Alle".
    void chooseMonth(int month);
    void zoom(double factor, double atX);
    void pan(double dx);
    void resetView();  // "Neuansicht"

    QComboBox* monthBox() const { return pageBox(); }
    QCheckBox* scaleBox() const { return scale_; }
    QCheckBox* linesBox() const { return lines_; }
    QCheckBox* limitsBox() const { return limits_; }
    QSpinBox* pointBox() const { return points_; }
    const JGrafView& view() const { return view_; }
    const JGrafResult& lastResult() const { return result_; }
    bool drawn() const { return drawn_; }
    // The tooltip at a page position.
    QString tipAt(double x, double y) const;
    JGrafLayout layout() const;
    // The screen canvas's font size (6 at scale 1,0).
    int screenFontSize() const { return jgrafScreenFontSize(options_.screenScale); }

    // The "Monat" chooser: a month name or "Alle".
    void choosePage(const QString& item) override;

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;
    bool hasGraph() const override { return drawn_; }
    void drawPaper(Canvas& c) override { drawOn(c, true); }
    std::string documentTitle() const override;
    std::string fileStem() const override;

private:
    void load();
    void redraw();
    void drawOn(Canvas& c, bool paper);

    PlantModel& model_;
    IniFile& ini_;
    std::vector<int> curves_;
    int year_ = 0;
    JGrafOptions options_;
    JGrafView view_;
    JGrafResult result_;
    bool drawn_ = false;
    QCheckBox* scale_ = nullptr;
    QCheckBox* lines_ = nullptr;
    QCheckBox* limits_ = nullptr;
    QSpinBox* points_ = nullptr;
};

}  // namespace orv::ui
