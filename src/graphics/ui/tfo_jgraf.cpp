/*
 * Shows the daily values of up to seven parameters for one month, or for the whole year, as the
 * "Jahresgrafik". load fetches the period with loadGraphPeriod and builds view_. redraw copies the
 * checkbox and spinbox states into view_. drawOn passes a copy of view_ to WertGrafik and keeps
 * the result, whose legend becomes the context menu. Tooltips, zoom and pan rebuild the layout on
 * a RecordingCanvas with the screen font, so day positions match what is on screen.
 * firstDay/lastDay of 0 means the whole period, and drawn_ blocks all drawing and navigation until
 * a load succeeds.
 */
#include "graphics/ui/tfo_jgraf.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

#include "core/dates.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/numtext.h"
#include "core/prompter.h"
#include "core/recording_canvas.h"
#include "core/text.h"
#include "shell/window_font.h"
#include "graphics/graph_limits.h"
#include "model/plant_model.h"

namespace orv::ui {

namespace {
constexpr const char* kSection = "Jahresgrafik";
}  // namespace

TFo_JGraf::TFo_JGraf(PlantModel& model, Prompter& prompter, IniFile& programIni, std::vector<int> curves,
                     double journalDate, JGrafOptions options, QWidget* parent)
    : GraphWindow(prompter, &programIni, "Fo_JGraf", options.report, parent), model_(model), ini_(programIni),
      curves_(std::move(curves)), options_(std::move(options)) {
    // Parameters beyond the seventh are dropped.
    if (curves_.size() > 7) curves_.resize(7);
    setWindowTitle(QStringLiteral("Jahresgrafik"));
    setModal(true);
    applyWindowFont(this, options_.windowFont, options_.windowFontSize);
    const CivilDate today = decodeDate(journalDate);
    year_ = today.year;

    tools()->addWidget(new QLabel(QStringLiteral("Monat")));
    addPageBox(QStringLiteral("Monat"), QStringLiteral("Wählen Sie einen Monat oder das ganze Jahr"));
    QStringList months;
    for (int m = 1; m <= 12; ++m) months << QString::fromStdString(Monatsname(m));
    // Thirteen entries, with "Alle" last; choosePage maps "Alle" to month 0, the whole year.
    setPageItems(months << QStringLiteral("Alle"));
    scale_ = new QCheckBox(QStringLiteral("Skala ein"));
    scale_->setChecked(true);
    lines_ = new QCheckBox(QStringLiteral("Liniengrafik"));
    lines_->setChecked(true);
    limits_ = new QCheckBox(QStringLiteral("Grenzwerte"));
    // The limit setting is read from the ini here and written back on every toggle.
    limits_->setChecked(ini_.readBool(kSection, "Grenzwerte", false));
    limits_->setToolTip(QStringLiteral("Warngrenzen grau, Bescheidswert rot gestrichelt"));
    tools()->addWidget(scale_);
    tools()->addWidget(lines_);
    tools()->addWidget(limits_);
    tools()->addWidget(new QLabel(QStringLiteral("Punktstärke")));
    points_ = new QSpinBox;
    points_->setRange(2, 50);
    points_->setValue(10);
    tools()->addWidget(points_);
    QPushButton* print = addButton(QStringLiteral("Drucken"));
    QPushButton* image = addButton(QStringLiteral("Bild speichern"));
    QPushButton* pdf = addButton(QStringLiteral("PDF speichern"));
    QPushButton* reset = addButton(QStringLiteral("Neuansicht"));
    addCloseButton(QStringLiteral(" &Zurück"));

    // The screen page follows "Grafikhintergrund weiß": white, else the window's colour with a grey grid.
    area()->setBaseFont(this->options().reportFont, screenFontSize());
    area()->setDraw([this](Canvas& c) { drawOn(c, false); });
    area()->setTip([this](double x, double y) { return tipAt(x, y); });
    area()->setNavigation([this](double f, double x) { zoom(f, x); }, [this](double dx) { pan(dx); },
                          [this] { resetView(); });

    connect(scale_, &QCheckBox::toggled, this, [this] { redraw(); });
    connect(lines_, &QCheckBox::toggled, this, [this] { redraw(); });
    connect(points_, &QSpinBox::valueChanged, this, [this] { redraw(); });
    connect(limits_, &QCheckBox::toggled, this, [this](bool on) {
        ini_.writeBool(kSection, "Grenzwerte", on);
        redraw();
    });
    connect(print, &QPushButton::clicked, this, [this] { this->print(); });
    connect(image, &QPushButton::clicked, this, [this] { askImage(); });
    connect(pdf, &QPushButton::clicked, this, [this] { savePdfAndTell(); });
    connect(reset, &QPushButton::clicked, this, [this] { resetView(); });

    resize(1200, 760);
    restoreWindowGeometry();
    view_.plantName = graphPlantTitle(model_);
    view_.year = year_;
    // Runs last, after every control and view_ field is set, because it triggers load and the
    // first redraw.
    chooseMonth(today.month);
}

TFo_JGraf::~TFo_JGraf() = default;

void TFo_JGraf::chooseMonth(int month) {
    // Any value outside 1..12 becomes 0, the whole year.
    view_.month = month >= 1 && month <= 12 ? month : 0;
    showPageItem(view_.month ? QString::fromStdString(Monatsname(view_.month)) : QStringLiteral("Alle"));
    load();
}

void TFo_JGraf::choosePage(const QString& item) {
    // Text that matches no month name leaves 0, so unknown items show the whole year.
    int month = 0;  // "Alle"
    for (int m = 1; m <= 12; ++m)
        if (item == QString::fromStdString(Monatsname(m))) month = m;
    chooseMonth(month);
}

void TFo_JGraf::load() {
    // drawn_ and the zoom are reset first, so a failed load leaves an empty area instead of the
    // previous graph.
    drawn_ = false;
    view_.firstDay = view_.lastDay = 0;
    const int m = view_.month;
    const double from = m ? encodeDate(year_, m, 1) : encodeDate(year_, 1, 1);
    // The period runs from the first to the last day of the chosen month, taken from
    // Tage_im_Monat, or from 1 January to 31 December.
    const double to = m ? encodeDate(year_, m, Tage_im_Monat(m, year_)) : encodeDate(year_, 12, 31);
    const GraphPeriod period = loadGraphPeriod(model_, from, to, curves_);
    // Log lines are passed on even when the load fails.
    for (const auto& line : period.log) messageLog().info(line);
    view_.curves.clear();
    view_.weather.clear();
    if (!period.ok) {
        prompter().message(period.error);
        area()->update();
        return;
    }
    const Catalogue& cat = model_.catalogue();
    const PermitLimits permits = permitLimits(model_.limits(), model_.roles());
    view_.weather = period.days.weather;
    for (std::size_t k = 0; k < curves_.size(); ++k)
        view_.curves.push_back({curves_[k], trim(cat.name(curves_[k])), trim(cat.unit(curves_[k])),
                                period.days.values[k], graphLimits(cat, permits, curves_[k])});
    view_.pumpStation = model_.settings().pumpstation;
    // The weather-key scale is used only when the option is set and the single curve shown is
    // parameter 1.
    view_.weatherKeyScale = options_.weatherKeyPage && curves_.size() == 1 && curves_[0] == 1;
    drawn_ = true;
    redraw();
}

void TFo_JGraf::redraw() {
    view_.scaleOn = scale_->isChecked();
    view_.lineGraph = lines_->isChecked();
    view_.pointWidth = points_->value();
    view_.showLimits = limits_->isChecked();
    area()->update();
}

void TFo_JGraf::drawOn(Canvas& c, bool paper) {
    if (!drawn_ || view_.curves.empty()) return;
    // A copy is drawn, so the paper flag never stays in view_. Printed output is always on white.
    JGrafView v = view_;
    v.paper = paper;
    v.whiteBackground = paper || whiteBackground();
    result_ = WertGrafik(c, v);
}

// The probe uses the same page and font as the screen, with paper off, so dayAt gives the same
// days as the drawn picture.
JGrafLayout TFo_JGraf::layout() const {
    RecordingCanvas probe(kGraphPage);
    probe.setBaseFont(options().reportFont, screenFontSize());
    JGrafView v = view_;
    v.paper = false;
    return jgrafLayout(probe, v);
}

QString TFo_JGraf::tipAt(double x, double) const {
    if (!drawn_ || view_.curves.empty()) return {};
    const JGrafLayout l = layout();
    const int day = l.dayAt(x);
    if (day < 1) return {};
    // day is 1-based within the period. Example: month 3 and day 5 give the first of March plus 4,
    // which is 5 March.
    const double date = (view_.month ? encodeDate(year_, view_.month, 1) : encodeDate(year_, 1, 1)) + day - 1;
    std::string text = formatDate(date);
    for (const auto& cv : view_.curves) {
        const double v = cv.values[static_cast<std::size_t>(day - 1)];
        text += "\n" + cv.name + " : " + (isMissing(v) ? std::string("kein Wert") : formatShortest(v) + " " + cv.unit);
    }
    const int key = view_.weather.empty() ? 0 : view_.weather[static_cast<std::size_t>(day - 1)];
    // A weather key of 0, or no weather data at all, shows as "keiner".
    text += "\nWetterschlüssel : " + (key ? std::to_string(key) : std::string("keiner"));
    return QString::fromStdString(text);
}

void TFo_JGraf::zoom(double factor, double atX) {
    if (!drawn_) return;
    const JGrafLayout l = layout();
    // Zooms around the day under the cursor, within the days and visible range of the current
    // layout.
    const DaySpan s = zoomDays(l.days, l.firstDay, l.lastDay, l.dayAt(atX), factor);
    view_.firstDay = s.first;
    view_.lastDay = s.last;
    area()->update();
}

void TFo_JGraf::pan(double dx) {
    // Panning works only after a zoom has set firstDay.
    if (!drawn_ || view_.firstDay == 0) return;
    const JGrafLayout l = layout();
    // dx is divided by l.C and rounded to whole days. A result of zero moves nothing.
    const int shift = -static_cast<int>(std::lround(dx / l.C));
    if (shift == 0) return;
    const DaySpan s = panDays(l.days, l.firstDay, l.lastDay, shift);
    view_.firstDay = s.first;
    view_.lastDay = s.last;
    area()->update();
}

void TFo_JGraf::resetView() {
    view_.firstDay = view_.lastDay = 0;
    area()->update();
}

std::string TFo_JGraf::documentTitle() const { return "Jahresgrafik " + jgrafPeriodTitle(view_.month, year_); }

std::string TFo_JGraf::fileStem() const {
    std::string stem = "Jahresgrafik_" + std::to_string(year_);
    // The month is padded to two digits, so year 2024 and month 3 give "Jahresgrafik_2024-03".
    if (view_.month) stem += (view_.month < 10 ? "-0" : "-") + std::to_string(view_.month);
    return stem;
}

void TFo_JGraf::contextMenuEvent(QContextMenuEvent* e) {
    // The legend as the context menu of the window.
    QMenu menu(this);
    // Each non-empty legend line becomes a disabled entry. With no entries, no menu opens.
    for (const std::string& entry : result_.legend)
        if (!entry.empty()) menu.addAction(QString::fromStdString(entry))->setEnabled(false);
    if (!menu.isEmpty()) menu.exec(e->globalPos());
}

}  // namespace orv::ui
