/*
 * Prepares the performance comparison ("Leistungsvergleich"). The constructor builds the period
 * row and five tabs, then fillFromSettings loads the limits, the level tables and the stored
 * source choices from the plant model's limits file into the controls. The two "Speichern" actions
 * check the right and write their texts through storeLeistungLimits or storeLevelTables. They then
 * read settings_ again and upload the limits file. show_ checks the period, stores changed source
 * choices and finds the report template. It then either opens the designer or runs the comparison
 * and shows its form in a preview.
 */
#include "regulatory/ui/tfo_leistung_ll.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/config.h"
#include "core/dates.h"
#include "core/log.h"
#include "core/numtext.h"
#include "core/prompter.h"
#include "journal/rights.h"
#include "model/plant_model.h"
#include "regulatory/leistung_form.h"
#include "reportdesigner/job_schemas.h"
#include "reportdesigner/report_job.h"
#include "reportdesigner/ui/report_designer.h"
#include "reportdesigner/ui/report_preview.h"

namespace orv::ui {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Labels of the seven sampling boxes; index k is also the index into choices.sampling in
// request().
const char* kSamplingNames[7] = {"BSB", "CSB", "NH4", "NO3", "NO2", "Pges", "Nges"};
// Order of the four limit fields, the same as settings_.limits and the texts given to
// storeLeistungLimits.
const char* kLimitTitles[4] = {"Abwasserzufluß bei TW", "Tageszufluß bei TW", "Fremdwasseranteil", "BSB-Fracht"};
const char* kLimitUnits[4] = {"[l/s]", "[m³/d]", "[%]", "[kg/d]"};
// Column titles of the SB grid (level tables 0..2) and the NB grid (tables 3 and 4); saveLevels
// reads these header texts back as the stored titles.
const char* kSbTitles[3] = {"BSB [mg/l]", "CSB [mg/l]", "NH4-N [mg/l]"};
const char* kNbTitles[2] = {"P-Gesamt [mg/l]", "N-Gesamt [mg/l]"};

QTableWidget* levelGrid(const char* const* titles, int columns, QWidget* parent) {
    // Five rows for levels 1..5; column 0 holds the level number and is read-only because its
    // flags lack ItemIsEditable, so data columns start at 1.
    auto* t = new QTableWidget(5, columns + 1, parent);
    QStringList heads{QStringLiteral("    Stufe")};
    for (int c = 0; c < columns; ++c) heads << QString::fromUtf8(titles[c]);
    t->setHorizontalHeaderLabels(heads);
    t->verticalHeader()->hide();
    for (int r = 0; r < 5; ++r) {
        auto* label = new QTableWidgetItem(QStringLiteral("       ") + QString::number(r + 1));
        label->setFlags(Qt::ItemIsEnabled);
        t->setItem(r, 0, label);
    }
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    return t;
}

void fillLevelColumn(QTableWidget* t, int column, const std::string& text) {
    LevelTable v{};
    InitStufen(text, v, [](const std::string&) {});
    // Row r shows v[r + 1], so row 0 holds level 1 and v[0] is never shown.
    for (int r = 0; r < 5; ++r) t->setItem(r, column, new QTableWidgetItem(qs(formatShortest(v[std::size_t(r + 1)]))));
}

}  // namespace

TFo_Leistung_LL::TFo_Leistung_LL(LeistungWindowEnv env, QWidget* parent)
    : ReportWindow(*env.prompter, env.programIni, "Fo_Leistung_LL", {}, parent), env_(std::move(env)) {
    setObjectName(QStringLiteral("TFo_Leistung_LL"));
    setWindowTitle(QStringLiteral("Leistungsvergleich vorbereiten"));
    QVBoxLayout* root = setBodyLayout(ToolRow::Bottom);

    auto* period = new QGroupBox(QStringLiteral("Zeitraum"), this);
    auto* pl = new QHBoxLayout(period);
    auto monthBox = [&] {
        auto* c = new QComboBox(period);
        for (int m = 1; m <= 12; ++m) c->addItem(qs(Monatsname(m)));
        return c;
    };
    auto yearBox = [&] {
        auto* s = new QSpinBox(period);
        s->setRange(1990, 2100);
        return s;
    };
    fromMonth_ = monthBox();
    fromYear_ = yearBox();
    toMonth_ = monthBox();
    toYear_ = yearBox();
    auto* vonLabel = new QLabel(QStringLiteral("&Von"), period);
    vonLabel->setBuddy(fromMonth_);
    auto* bisLabel = new QLabel(QStringLiteral("&Bis"), period);
    bisLabel->setBuddy(toMonth_);
    pl->addWidget(vonLabel);
    pl->addWidget(fromMonth_);
    pl->addWidget(fromYear_);
    pl->addSpacing(24);
    pl->addWidget(bisLabel);
    pl->addWidget(toMonth_);
    pl->addWidget(toYear_);
    pl->addStretch();
    root->addWidget(period);

    tabs_ = new QTabWidget(this);
    tabs_->addTab(buildMeasurements(), QStringLiteral("Messungen"));
    tabs_->addTab(buildSampling(), QStringLiteral("Probennahme"));
    tabs_->addTab(buildLimits(), QStringLiteral("Grenzwerte"));
    tabs_->addTab(buildLevels(true), QStringLiteral("SB-Stufen"));
    tabs_->addTab(buildLevels(false), QStringLiteral("NB-Stufen"));
    root->addWidget(tabs_, 1);
    hideStatusLine();

    // "Formular einrichten" on the left, " Ansicht" and "Zurück" on the right.
    design_ = new QCheckBox(QStringLiteral("Formular einrichten"), this);
    // The designer box is usable only when program settings exist and allow the designer.
    design_->setEnabled(env_.settings && env_.settings->llDesigner);
    tools()->addWidget(design_);
    tools()->addStretch();
    show_b_ = addButton(QStringLiteral(" Ansicht"));
    show_b_->setDefault(true);
    QPushButton* back = addButton(QStringLiteral("Zurück"));
    connect(show_b_, &QPushButton::clicked, this, [this] { show_(); });
    connect(back, &QPushButton::clicked, this, &QDialog::reject);

    // Needs the grids and radio buttons that the tab builders above created.
    fillFromSettings();
    // activated fires only on a user's pick, so fillFromSettings's setCurrentIndex fetches no
    // summary; index 2 calls setStartMonth(3).
    connect(fromMonth_, qOverload<int>(&QComboBox::activated), this, [this](int i) { setStartMonth(i + 1); });
    resize(860, 620);
    restoreWindowGeometry();
}

TFo_Leistung_LL::~TFo_Leistung_LL() = default;

QWidget* TFo_Leistung_LL::buildMeasurements() {
    auto* page = new QWidget(this);
    auto* l = new QVBoxLayout(page);
    auto* groups = new QHBoxLayout;
    // Both radio buttons share one group box, which makes them exclusive; index 0 is the first
    // option, read by request() as choice 0.
    auto group = [&](const QString& title, const QString& a, const QString& b, std::array<QRadioButton*, 2>& out) {
        auto* g = new QGroupBox(title, page);
        auto* v = new QVBoxLayout(g);
        out[0] = new QRadioButton(a, g);
        out[1] = new QRadioButton(b, g);
        v->addWidget(out[0]);
        v->addWidget(out[1]);
        groups->addWidget(g);
    };
    group(QStringLiteral("BSB"), QStringLiteral(" Zulauf"), QStringLiteral("Ablauf Vorklärung"), bsb_);
    group(QStringLiteral("Stickstoff"), QStringLiteral(" NH4-N"), QStringLiteral(" Nges / Ges.N-Total"), n_);
    group(QStringLiteral("P-Ges"), QStringLiteral(" Zulauf"), QStringLiteral("Ablauf Vorklärung"), p_);
    l->addLayout(groups);
    // Checked by default; request() passes it as nSummerOnly.
    nSummer_ = new QCheckBox(QStringLiteral(" Überschreitungen bei N-Verbindungen"), page);
    nSummer_->setChecked(true);
    auto* nRow = new QHBoxLayout;
    nRow->addWidget(nSummer_);
    nRow->addWidget(new QLabel(QStringLiteral("nur vom 1.Mai - 31.Oktober berücksichtigen"), page));
    nRow->addStretch();
    l->addLayout(nRow);
    l->addWidget(new QLabel(QStringLiteral("Erweiterter Monatsbericht des Startmonats:"), page));
    // Five rows (three means, two counts) by seven concentration roles; read-only, filled only by
    // fillInflowGrid.
    inflow_ = new QTableWidget(5, 7, page);
    QStringList heads;
    for (std::string_view n : kConcRoleNames) heads << qs(std::string(n));
    inflow_->setHorizontalHeaderLabels(heads);
    inflow_->setVerticalHeaderLabels({QStringLiteral("Zulauf-Mittel [mg/l]"), QStringLiteral("Abl.Vorklär.-Mittel [mg/l]"),
                                      QStringLiteral("Ablauf-Mittel [mg/l]"), QStringLiteral("Zulauf-Anzahl"),
                                      QStringLiteral("Abl.Vorklär.-Anzahl")});
    inflow_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    inflow_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    l->addWidget(inflow_, 1);
    return page;
}

QWidget* TFo_Leistung_LL::buildSampling() {
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    for (int k = 0; k < 7; ++k) {
        auto* c = new QComboBox(page);
        // request() maps index 0, 1 and 2 to 2, 24 and 0; 24 h is preselected.
        c->addItems({QStringLiteral("  2 h"), QStringLiteral("24 h"), QStringLiteral("SP")});
        c->setCurrentIndex(1);
        sampling_[std::size_t(k)] = c;
        form->addRow(QString::fromUtf8(kSamplingNames[k]), c);
    }
    form->addRow(new QLabel(QStringLiteral("SP = Stichprobe"), page));
    return page;
}

QWidget* TFo_Leistung_LL::buildLimits() {
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(QString::fromUtf8(kLimitTitles[i]), page);
        limits_[std::size_t(i)] = new QLineEdit(page);
        label->setBuddy(limits_[std::size_t(i)]);
        grid->addWidget(label, i, 0);
        grid->addWidget(limits_[std::size_t(i)], i, 1);
        grid->addWidget(new QLabel(QString::fromUtf8(kLimitUnits[i]), page), i, 2);
    }
    auto* save = new QPushButton(QStringLiteral("Speichern"), page);
    grid->addWidget(save, 4, 1);
    grid->setRowStretch(5, 1);
    grid->setColumnStretch(3, 1);
    connect(save, &QPushButton::clicked, this, [this] { saveLimits(); });
    return page;
}

QWidget* TFo_Leistung_LL::buildLevels(bool sb) {
    auto* page = new QWidget(this);
    auto* l = new QVBoxLayout(page);
    QTableWidget* t = sb ? levelGrid(kSbTitles, 3, page) : levelGrid(kNbTitles, 2, page);
    (sb ? sbGrid_ : nbGrid_) = t;
    l->addWidget(t, 1);
    auto* save = new QPushButton(QStringLiteral("Speichern"), page);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(save);
    l->addLayout(row);
    connect(save, &QPushButton::clicked, this, [this, sb] { saveLevels(sb); });
    return page;
}

void TFo_Leistung_LL::fillFromSettings() {
    // env_.model is used without a check and must be set.
    PlantModel& model = *env_.model;
    settings_ = readLeistungSettings(model.limits());
    // Both ends of the period start at the journal date's month and year.
    const CivilDate d = decodeDate(env_.journalDate);
    fromMonth_->setCurrentIndex(d.month - 1);
    toMonth_->setCurrentIndex(d.month - 1);
    fromYear_->setValue(d.year);
    toYear_->setValue(d.year);
    for (int i = 0; i < 4; ++i) limits_[std::size_t(i)]->setText(qs(formatShortest(settings_.limits[std::size_t(i)])));
    const LevelTableTexts& t = settings_.levelTables;
    // SB columns 1..3 take BSB, CSB and NH4, NB columns 1 and 2 take Pges and Nges, matching the
    // table order that saveLevels stores.
    fillLevelColumn(sbGrid_, 1, t.bsb);
    fillLevelColumn(sbGrid_, 2, t.csb);
    fillLevelColumn(sbGrid_, 3, t.nh4);
    fillLevelColumn(nbGrid_, 1, t.pges);
    fillLevelColumn(nbGrid_, 2, t.nges);
    if (settings_.anyLimitZero) env_.prompter->message("Bitte stellen Sie noch Ihre Grenzwerte ein !");

    LeistungChoices c;
    // c is read only after forceSources, which gets the plant's roles and returns messages that
    // are each shown.
    c.bsbSource = settings_.rg7;
    c.nitrogen = settings_.rg8;
    for (const std::string& m : forceSources(model.roles(), c)) env_.prompter->message(m);
    // The choice values index the two-element radio arrays, so they must be 0 or 1; pSource keeps
    // its LeistungChoices default.
    bsb_[std::size_t(c.bsbSource)]->setChecked(true);
    n_[std::size_t(c.nitrogen)]->setChecked(true);
    p_[std::size_t(c.pSource)]->setChecked(true);
    // The inflow grid starts empty; only a chosen start month fills it.
    fillInflowGrid(nullptr);
}

void TFo_Leistung_LL::fillInflowGrid(const MonthTextSummary* s) {
    for (int k = 0; k < 7; ++k) {
        const std::size_t i = std::size_t(k);
        // Without a summary every cell is empty text.
        const QString cells[5] = {
            s ? qs(formatFigure(s->inflowMean[i], 2)) : QString(), s ? qs(formatFigure(s->bioMean[i], 2)) : QString(),
            s ? qs(formatFigure(s->effluentMean[i], 2)) : QString(),
            s ? QString::number(s->inflowCount[i]) : QString(), s ? QString::number(s->bioCount[i]) : QString()};
        for (int r = 0; r < 5; ++r) {
            auto* item = new QTableWidgetItem(cells[r]);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // Column k is role k, the same index as in the summary's arrays.
            inflow_->setItem(r, k, item);
        }
    }
}

// The end month and year follow the start, so the period becomes one month; that month's summary
// is loaded, and without one the grid is cleared and a warning shown.
void TFo_Leistung_LL::setStartMonth(int month) {
    fromMonth_->setCurrentIndex(month - 1);
    toMonth_->setCurrentIndex(month - 1);
    toYear_->setValue(fromYear_->value());
    const auto summary = fetchMonthTextSummary(*env_.model, month, fromYear_->value());
    fillInflowGrid(summary ? &*summary : nullptr);
    if (!summary) env_.prompter->message(missingSummaryMessage(month), MessageKind::Warning);
}

// Without a checkRight callback every change is allowed; with one, the callback shows its own
// refusal.
bool TFo_Leistung_LL::allowed() { return !env_.checkRight || env_.checkRight(kRightGrenzwerteAendern); }

bool TFo_Leistung_LL::saveLimits() {
    if (!allowed()) return false;
    std::array<std::string, 4> texts;
    for (std::size_t i = 0; i < 4; ++i) texts[i] = limits_[i]->text().toStdString();
    // A non-empty result is the message of refused input; nothing is uploaded then.
    const std::string m = storeLeistungLimits(env_.model->limits(), texts);
    if (!m.empty()) {
        env_.prompter->message(m, MessageKind::Warning);
        return false;
    }
    // settings_ is read again so it matches what the limits file now holds.
    settings_ = readLeistungSettings(env_.model->limits());
    return env_.model->saveLimitsToServer();
}

bool TFo_Leistung_LL::saveLevels(bool sb) {
    if (!allowed()) return false;
    QTableWidget* t = sb ? sbGrid_ : nbGrid_;
    // Grid column c + 1 holds level table tables[c]: SB maps to tables 0..2, NB to tables 3 and 4.
    const std::vector<std::size_t> tables = sb ? std::vector<std::size_t>{0, 1, 2} : std::vector<std::size_t>{3, 4};
    std::vector<std::string> titles;
    std::vector<std::array<std::string, 5>> cells;
    for (std::size_t c = 0; c < tables.size(); ++c) {
        // The header text is stored as the table's title.
        titles.push_back(t->horizontalHeaderItem(int(c) + 1)->text().toStdString());
        std::array<std::string, 5> col;
        for (int r = 0; r < 5; ++r) {
            const QTableWidgetItem* item = t->item(r, int(c) + 1);
            // A cell without an item counts as empty text.
            col[std::size_t(r)] = item ? item->text().toStdString() : std::string();
        }
        cells.push_back(col);
    }
    const std::string m = storeLevelTables(env_.model->limits(), tables, titles, cells);
    if (!m.empty()) {
        env_.prompter->message(m, MessageKind::Warning);
        return false;
    }
    settings_ = readLeistungSettings(env_.model->limits());
    return env_.model->saveLimitsToServer();
}

LeistungRequest TFo_Leistung_LL::request() const {
    LeistungRequest r;
    // Combo indices are 0-based, months 1-based.
    r.period = {fromMonth_->currentIndex() + 1, fromYear_->value(), toMonth_->currentIndex() + 1, toYear_->value()};
    r.choices.bsbSource = bsb_[1]->isChecked() ? 1 : 0;
    r.choices.nitrogen = n_[1]->isChecked() ? 1 : 0;
    r.choices.pSource = p_[1]->isChecked() ? 1 : 0;
    r.choices.nSummerOnly = nSummer_->isChecked();
    for (std::size_t k = 0; k < 7; ++k) {
        const int i = sampling_[k]->currentIndex();
        // Index 0 gives 2 (hours), 1 gives 24, and 2 ("SP", Stichprobe) gives 0.
        r.choices.sampling[k] = i == 0 ? 2 : i == 1 ? 24 : 0;
    }
    r.designOnly = design_->isChecked();
    r.exportDir = env_.exportDir;
    return r;
}

// RG7/RG8 follow the window's choice, stored only by someone allowed to.
void TFo_Leistung_LL::storeChoices() {
    const LeistungRequest r = request();
    // Nothing is written when both choices equal the stored ones, so an unchanged window needs
    // neither the right nor an upload.
    if (r.choices.bsbSource == settings_.rg7 && r.choices.nitrogen == settings_.rg8) return;
    // A refused right keeps the stored values, but show_ still runs the comparison with the
    // window's choices.
    if (!allowed()) return;
    IniFile& ini = env_.model->limits();
    ini.writeInteger(kLeistungSection, "RG7", r.choices.bsbSource);
    ini.writeInteger(kLeistungSection, "RG8", r.choices.nitrogen);
    settings_.rg7 = r.choices.bsbSource;
    settings_.rg8 = r.choices.nitrogen;
    env_.model->saveLimitsToServer();
}

bool TFo_Leistung_LL::show_() {
    Prompter& prompter = *env_.prompter;
    const LeistungRequest req = request();
    // An invalid period stops before anything is stored.
    if (const std::string m = checkLeistungPeriod(req.period); !m.empty()) {
        prompter.message(m, MessageKind::Warning);
        return false;
    }
    // Choices are stored before the template lookup, so they persist even when show_ stops later.
    storeChoices();
    const rd::JobSchema& schema = *rd::findJobSchema("leistungsvergleich");
    // Without program settings a default ProgramSettings is used; it is static so the reference
    // stays valid.
    static const ProgramSettings defaults;
    const ProgramSettings& ps = env_.settings ? *env_.settings : defaults;
    const auto path = reportTemplatePath(schema, env_.programDir, ps, ps.llDesigner, prompter, messageLog());
    // Without a template path the action ends; reportTemplatePath gets the prompter and log to
    // report why.
    if (!path) return false;
    // Design mode only opens the designer on the template and skips the comparison.
    if (req.designOnly) {
        runReportDesigner(schema, *path, prompter, this);
        return true;
    }

    // run_ keeps the last run, also a failed one, for lastRun().
    run_ = runLeistungsvergleich(*env_.model, req, prompter);
    if (!run_->ok) return false;
    // Tests supply printOptions; otherwise the print dialog asks, and a cancel ends the action.
    const std::optional<PrintChoice> choice = env_.printOptions ? env_.printOptions() : askPrintOptions(schema.title, this);
    if (!choice) return false;

    rd::ReportJob job(*path, schema.title, {&prompter, &messageLog(), nullptr});
    if (!job.ok()) return false;
    // The measure canvas is held until show_ returns, so it outlives the job's use of it.
    const std::unique_ptr<Canvas> measure = makeReportMeasureCanvas(job.orientation());
    job.setMeasureCanvas(measure.get());
    printLeistungForm(job, buildLeistungForm(*run_, req, *env_.model));
    ReportPreview preview(job, prompter, this);
    preview.setPrintChoice(*choice);
    // A PDF file chosen in the print options is written before the preview is shown.
    if (!choice->pdfFile.empty()) preview.savePdf(choice->pdfFile);
    // Tests take the preview through onPreview instead of its exec().
    if (env_.onPreview)
        env_.onPreview(preview);
    else
        preview.exec();
    return true;
}

}  // namespace orv::ui
