/*
 * Shows up to seven day series as stacked bands over a month, the year or a chosen period, or
 * switches to a cumulative frequency view. The constructor builds the menu bar and wires each
 * entry to a public method. Every load goes through load(): it fetches the days, fills view_ and
 * calls recompute(), which recalculates figures_ and repaints. Zoom, pan and tooltips lay the page
 * out again on a recording canvas to map positions to days and bands. view_.firstDay and lastDay
 * of 0 mean the whole loaded span, and loaded_ gates drawing and navigation.
 */
#include "graphics/ui/tfo_multigrafik.h"

#include <QAction>
#include <QMenuBar>

#include <algorithm>
#include <cmath>

#include "core/dates.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/numtext.h"
#include "core/prompter.h"
#include "core/recording_canvas.h"
#include "core/text.h"
#include "graphics/graph_data.h"
#include "graphics/graph_limits.h"
#include "model/plant_model.h"

namespace orv::ui {

TFo_Multigrafik::TFo_Multigrafik(PlantModel& model, Prompter& prompter, IniFile& programIni, std::vector<int> series,
                                 std::vector<BandSettings> settings, double journalDate, MultiOptions options,
                                 QWidget* parent)
    : GraphWindow(prompter, &programIni, {}, options.report, parent), model_(model), ini_(programIni),
      series_(std::move(series)), settings_(std::move(settings)), options_(std::move(options)) {
    // Extra series are dropped, and settings_ is sized to match so that settings_[k] in load()
    // always exists; missing settings are default-constructed.
    if (series_.size() > 7) series_.resize(7);
    settings_.resize(series_.size());
    setWindowTitle(QStringLiteral("   Grafik"));
    setModal(true);
    // The month and "Jahr" entries always use the journal date's year; only choosePeriod reaches
    // other years.
    year_ = decodeDate(journalDate).year;
    sum_ = readSumSettings(ini_);

    auto* bar = new QMenuBar(this);
    QMenu* group = bar->addMenu(QStringLiteral("   Gruppe  "));
    // The group entries are disabled because they only list the series and are not commands.
    for (int p : series_)
        group->addAction(QString::fromStdString(std::to_string(p) + " " + trim(model_.catalogue().name(p))))->setEnabled(false);
    QMenu* month = bar->addMenu(QStringLiteral("  Monat  "));
    for (int m = 1; m <= 12; ++m)
        connect(month->addAction(QString::fromStdString(Monatsname(m))), &QAction::triggered, this,
                [this, m] { chooseMonth(m); });
    connect(month->addAction(QString::fromStdString("Jahr " + std::to_string(year_))), &QAction::triggered, this,
            [this] { chooseMonth(0); });
    month->addSeparator();
    periodAction_ = month->addAction(QStringLiteral("Zeitraum …"));
    periodAction_->setEnabled(static_cast<bool>(options_.choosePeriod));
    connect(periodAction_, &QAction::triggered, this, [this] {
        if (!options_.choosePeriod) return;
        // An empty optional from the callback means the period dialog was cancelled, so nothing is
        // loaded.
        if (auto p = options_.choosePeriod()) choosePeriod(p->first, p->second);
    });
    connect(bar->addAction(QStringLiteral("   Drucken   ")), &QAction::triggered, this, [this] { this->print(); });
    cumulativeAction_ = bar->addAction(QStringLiteral(" Summenhäufigkeit "));
    cumulativeAction_->setCheckable(true);
    connect(cumulativeAction_, &QAction::triggered, this, [this](bool on) { setCumulative(on); });
    connect(bar->addAction(QStringLiteral("Neuansicht")), &QAction::triggered, this, [this] { resetView(); });
    QMenu* settingsMenu = bar->addMenu(QStringLiteral(" Einstellungen "));
    connect(settingsMenu->addAction(QStringLiteral("y-Skala Abstand [mm]")), &QAction::triggered, this, [this] {
        // The current gap is truncated to whole millimetres as the prompt's default; a new gap
        // only needs a repaint, not recompute().
        if (auto v = askBandSpacing(this->prompter(), static_cast<int>(view_.bandGap))) {
            view_.bandGap = *v;
            area()->update();
        }
    });
    QMenu* sumMenu = settingsMenu->addMenu(QStringLiteral("Summenhäufigkeit"));
    classesAction_ = sumMenu->addAction(QStringLiteral("Anzahl der Intervalle"));
    upperAction_ = sumMenu->addAction(QStringLiteral("Obere Grenze = 90 %"));
    connect(classesAction_, &QAction::triggered, this, [this] { askClasses(); });
    connect(upperAction_, &QAction::triggered, this, [this] { askUpper(); });
    QMenu* scale = bar->addMenu(QStringLiteral("Skala ändern"));
    // Both entries open the same dialog, which asks for the lower bound and the step together.
    connect(scale->addAction(QStringLiteral("Untere Grenze")), &QAction::triggered, this, [this] { askUserScale(); });
    connect(scale->addAction(QStringLiteral("Schrittweite")), &QAction::triggered, this, [this] { askUserScale(); });
    connect(scale->addAction(QStringLiteral("Standard wiederherstellen")), &QAction::triggered, this,
            [this] { restoreScale(); });
    QAction* limits = bar->addAction(QStringLiteral("Grenzwerte"));
    limits->setCheckable(true);
    // The limits switch is saved under [Multigrafik] Grenzwerte; toggling it only repaints.
    limits->setChecked(ini_.readBool("Multigrafik", "Grenzwerte", false));
    view_.showLimits = limits->isChecked();
    connect(limits, &QAction::triggered, this, [this](bool on) {
        ini_.writeBool("Multigrafik", "Grenzwerte", on);
        view_.showLimits = on;
        area()->update();
    });
    connect(bar->addAction(QStringLiteral("Bild speichern")), &QAction::triggered, this, [this] { askImage(); });
    connect(bar->addAction(QStringLiteral("PDF speichern")), &QAction::triggered, this, [this] { savePdfAndTell(); });
    connect(bar->addAction(QStringLiteral("   Zurück   ")), &QAction::triggered, this, &QDialog::reject);
    setMenuRow(bar);

    area()->setDraw([this](Canvas& c) {
        if (!loaded_) return;
        // The view is drawn from a copy, so the screen's background choice never changes the view_
        // that drawPaper prints.
        MultiView v = view_;
        v.whiteBackground = whiteBackground();
        drawMultigrafik(c, v);
    });
    area()->setTip([this](double x, double y) { return tipAt(x, y); });
    area()->setNavigation([this](double f, double x) { zoom(f, x); }, [this](double dx) { pan(dx); },
                          [this] { resetView(); });
    resize(1200, 760);

    // These are set before the first chooseMonth so that the initial computation already uses the
    // saved class count and upper percentage.
    view_.plantName = graphPlantTitle(model_);
    view_.classes = sum_.classes;
    view_.upperPercent = sum_.upper;
    chooseMonth(decodeDate(journalDate).month);
}

TFo_Multigrafik::~TFo_Multigrafik() = default;

void TFo_Multigrafik::showEvent(QShowEvent* e) {
    // The texts are refreshed from sum_ each time the window is shown; askClasses and askUpper
    // update them after a change.
    classesAction_->setText(QString::fromStdString("Anzahl der Intervalle = " + std::to_string(sum_.classes)));
    upperAction_->setText(QString::fromStdString("2.obere Grenze = " + std::to_string(sum_.upper) + " %"));
    QDialog::showEvent(e);
}

void TFo_Multigrafik::chooseMonth(int m) {
    // Any value outside 1..12, such as 0, loads 1 January to 31 December; February gets 29 days in
    // a leap year through Tage_im_Monat.
    if (m >= 1 && m <= 12)
        load(encodeDate(year_, m, 1), encodeDate(year_, m, Tage_im_Monat(m, year_)), Monatsname(m) + " " + std::to_string(year_));
    else
        load(encodeDate(year_, 1, 1), encodeDate(year_, 12, 31), std::to_string(year_));
}

void TFo_Multigrafik::choosePeriod(double from, double to) {
    // Reversed ends are swapped; floor cuts the time of day, so whole days are loaded.
    if (from > to) std::swap(from, to);
    load(std::floor(from), std::floor(to), formatDate(from) + " - " + formatDate(to));
}

void TFo_Multigrafik::load(double from, double to, const std::string& title) {
    // The state is cleared first, so a failed fetch leaves nothing drawn, no zoom, and no tips or
    // navigation.
    loaded_ = false;
    view_.firstDay = view_.lastDay = 0;
    const GraphPeriod period = loadGraphPeriod(model_, from, to, series_);
    // Fetch log lines are forwarded even when the fetch fails.
    for (const auto& line : period.log) messageLog().info(line);
    if (!period.ok) {
        prompter().message(period.error);
        area()->update();
        return;
    }
    // Only the days that can hold data: the running month is not "incomplete".
    const double shownTo = std::max(from + 1, std::min(to, period.lastDay));
    const int days = static_cast<int>(shownTo - from) + 1;
    view_.periodTitle = title;
    view_.from = from;
    view_.weather.assign(period.days.weather.begin(), period.days.weather.begin() + days);
    view_.series.clear();
    const Catalogue& cat = model_.catalogue();
    // Permit limits are built once and shared by all series.
    const PermitLimits permits = permitLimits(model_.limits(), model_.roles());
    for (std::size_t k = 0; k < series_.size(); ++k) {
        MultiSeries s;
        s.index = series_[k];
        s.name = trim(cat.name(s.index));
        s.unit = trim(cat.unit(s.index));
        s.values.assign(period.days.values[k].begin(), period.days.values[k].begin() + days);
        s.settings = settings_[k];
        s.limits = graphLimits(cat, permits, s.index);
        view_.series.push_back(std::move(s));
    }
    loaded_ = true;
    recompute();
    // When the cumulative view is already on, a new period reopens the class table with the new
    // figures.
    if (view_.cumulative && options_.showClasses) options_.showClasses(view_, figures_);
}

void TFo_Multigrafik::recompute() {
    // Each change to classes, percentage or scale comes through here: the figures are
    // recalculated, their log is written, and the area repaints.
    figures_ = computeMultigrafik(view_);
    for (const auto& line : figures_.log) messageLog().info(line);
    area()->update();
}

void TFo_Multigrafik::setCumulative(bool on) {
    view_.cumulative = on;
    cumulativeAction_->setChecked(on);
    recompute();
    if (on) {
        // Every message box the computation produced is shown each time the cumulative view is
        // switched on.
        for (const auto& box : figures_.boxes) prompter().message(box);
        // The class table only opens when data is loaded; otherwise the figures are from an empty
        // view.
        if (options_.showClasses && loaded_) options_.showClasses(view_, figures_);
    }
}

void TFo_Multigrafik::askClasses() {
    if (auto v = askSumClasses(prompter(), sum_.classes)) {
        sum_.classes = *v;
        writeSumSettings(ini_, sum_);
        classesAction_->setText(QString::fromStdString("Anzahl der Intervalle = " + std::to_string(sum_.classes)));
        view_.classes = sum_.classes;
        recompute();
    }
}

void TFo_Multigrafik::askUpper() {
    if (auto v = askSumUpper(prompter(), sum_.upper)) {
        sum_.upper = *v;
        writeSumSettings(ini_, sum_);
        upperAction_->setText(QString::fromStdString("Obere Grenze = " + std::to_string(sum_.upper) + " %"));
        view_.upperPercent = sum_.upper;
        recompute();
    }
}

void TFo_Multigrafik::askUserScale() {
    // The prompt starts at the current user lower bound, or at 0 when none is set.
    const auto s = orv::askUserScale(prompter(), view_.userLower.value_or(0));
    if (!s) return;
    view_.userLower = s->lower;
    // A step is kept only together with a lower bound.
    view_.userStep = s->lower ? s->step : std::nullopt;
    recompute();
}

void TFo_Multigrafik::restoreScale() {
    view_.userLower.reset();
    view_.userStep.reset();
    recompute();
}

QString TFo_Multigrafik::tipAt(double x, double y) const {
    // The cumulative view has no day tips. The layout is rebuilt on a recording canvas of the
    // graph page so that positions match the drawn page.
    if (!loaded_ || view_.cumulative) return {};
    RecordingCanvas probe(kGraphPage);
    const MultiLayout l = multiLayout(probe, view_);
    const int day = l.dayAt(x);
    const int band = l.bandAt(y);
    // Days count from 1 at view_.from; a day below 1 or a position outside the bands gives no tip.
    if (day < 1 || band < 0 || band >= static_cast<int>(view_.series.size())) return {};
    const MultiSeries& s = view_.series[static_cast<std::size_t>(band)];
    const double v = s.values[static_cast<std::size_t>(day - 1)];
    const int key = view_.weather[static_cast<std::size_t>(day - 1)];
    // A missing value reads "kein Wert", and a weather key of 0 reads "keiner".
    return QString::fromStdString(formatDate(view_.from + day - 1) + "\n" + s.name + " : " +
                                  (isMissing(v) ? std::string("kein Wert") : formatShortest(v) + " " + s.unit) +
                                  "\nWetterschlüssel : " + (key ? std::to_string(key) : std::string("keiner")));
}

void TFo_Multigrafik::zoom(double factor, double atX) {
    // The cumulative view has no time axis to zoom; zoomDays narrows the span around the day under
    // the cursor by the given factor.
    if (!loaded_ || view_.cumulative) return;
    RecordingCanvas probe(kGraphPage);
    const MultiLayout l = multiLayout(probe, view_);
    const DaySpan s = zoomDays(l.days, l.firstDay, l.lastDay, l.dayAt(atX), factor);
    view_.firstDay = s.first;
    view_.lastDay = s.last;
    area()->update();
}

void TFo_Multigrafik::pan(double dx) {
    // Panning only works after a zoom, because firstDay 0 means the whole span is already visible.
    if (!loaded_ || view_.firstDay == 0) return;
    RecordingCanvas probe(kGraphPage);
    const MultiLayout l = multiLayout(probe, view_);
    const int n = l.lastDay - l.firstDay + 1;
    // Pixels become days through the width per day. Example: a plot 600 wide showing 30 days gives
    // 20 per day, so dx = 45 gives lround(2.25) = 2 and shift = -2. Dragging right therefore shows
    // earlier days.
    const int shift = -static_cast<int>(std::lround(dx / ((l.right - l.left) / n)));
    if (shift == 0) return;
    const DaySpan s = panDays(l.days, l.firstDay, l.lastDay, shift);
    view_.firstDay = s.first;
    view_.lastDay = s.last;
    area()->update();
}

void TFo_Multigrafik::resetView() {
    // Zeroes restore the whole loaded span; no reload is needed.
    view_.firstDay = view_.lastDay = 0;
    area()->update();
}

std::string TFo_Multigrafik::fileStem() const {
    // The stem spans the first to the last loaded day. Example: 30 days starting at view_.from end
    // at view_.from + 29.
    return "Multigrafik_" + formatDate(view_.from) + "-" + formatDate(view_.from + view_.days() - 1);
}

}  // namespace orv::ui
