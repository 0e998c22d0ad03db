/*
 * Turns a finished LeistungRun into a printable form of named variables and tables, and then into
 * either a report job or plain text rows. Builder reads the aggregated LeistungResult, its
 * MonthOverviewRecord and the row texts, and appends to one LeistungForm in the fixed order of
 * build(). That order is also the print order of the tables. printLeistungForm defines every
 * variable before printing the tables one after another. leistungFormTable flattens the same form
 * into rows of cells.
 */
#include "regulatory/leistung_form.h"

#include "annual/annual_pages.h"
#include "core/dates.h"
#include "core/numtext.h"
#include "core/text.h"
#include "model/plant_model.h"

namespace orv {

namespace {

using rd::ValueType;

// Shows "-" instead of a number when the caller says no value exists, so missing data never prints
// as 0.
std::string fig(double v, int decimals, bool hasValue = true) {
    return hasValue ? formatFigure(v, decimals) : std::string("-");
}

// Zero or negative counts give an empty cell rather than "0".
std::string countText(long long n) { return n >= 1 ? std::to_string(n) : std::string(); }

// A permit limit: "-" when none is set (0, or 999 and above for "no limit").
std::string limitText(double v) { return v <= 0 || v >= 999 ? std::string("-") : formatShortest(v); }
// A comparison limit (LeiGr1..4): "-" while it is 0.
std::string comparisonLimit(double v) { return v <= 0 ? std::string("-") : formatShortest(v); }

// Any value other than 2 or 24, including 0, prints as a sample ("SP").
std::string samplingText(int hours) { return hours == 2 ? "2 h" : hours == 24 ? "24 h" : "SP"; }

// r_ dereferences run.result in the initializer, so a Builder may only be built when a result
// exists; buildLeistungForm checks this first.
class Builder {
public:
    Builder(const LeistungRun& run, const LeistungRequest& req, PlantModel& model)
        : run_(run), req_(req), model_(model), r_(*run.result), rec_(r_.record), texts_(run.texts) {}

    // inflowTable3 runs before inflowTable2, so T_Zulauf_3 precedes T_Zulauf_2 in the form and in
    // print. form_ is moved out, so build() is meant to be called once.
    LeistungForm build() {
        plantVariables();
        choiceVariables();
        inflowTable1();
        inflowTable3();
        inflowTable2();
        effluentTable();
        levelTables();
        removalTable();
        return std::move(form_);
    }

private:
    void var(const std::string& name, const std::string& value, ValueType type = ValueType::Text) {
        form_.variables.push_back({name, value, type});
    }
    // The returned reference points into form_.tables and can be invalidated by the next table()
    // call, so each method fills its rows before creating another table.
    FormTable& table(const std::string& name, std::vector<std::string> fields) {
        form_.tables.push_back({name, std::move(fields), {}});
        return form_.tables.back();
    }
    // Text and unit of a code as variables "<name>-txt" / "<name>-einh".
    RowText rowVars(const std::string& name, const std::string& code, const std::string& count = "xxx") {
        // Besides returning the row, this records its text and unit as form variables. Rows read
        // through texts_.row directly get no such variables.
        RowText t = texts_.row(code, count);
        var(name + "-txt", t.text);
        var(name + "-einh", t.unit);
        return t;
    }

    void plantVariables() {
        const LeistungPeriod& p = req_.period;
        // A one-month period prints only the start month and year. For example, 3/2020 to 3/2020
        // gives "Zeitraum : " plus the name of month 3 and "  2020", with no " bis" part.
        const bool one = p.fromMonth == p.toMonth && p.fromYear == p.toYear;
        var("Zeitraum", "Zeitraum : " + Monatsname(p.fromMonth) + "  " + std::to_string(p.fromYear) +
                            (one ? std::string()
                                 : " bis " + Monatsname(p.toMonth) + "  " + std::to_string(p.toYear)));
        // The summer-only note is dated with the period's end year.
        var("N-Verbindungen",
            req_.choices.nSummerOnly ? "Stickstoffverb. im Ablauf nur vom 1.5.-31.10." + std::to_string(p.toYear) : "");
        const PlantSettings& s = model_.settings();
        const AnnualHead head = annualHead(model_);
        var("Betreiber_Gemeinde", s.betreiber.gemeinde);
        std::string plantLine = head.plantName + " / " + head.district;
        // The sub-plant suffix is added only when a sub-plant name exists; the pump station prefix
        // applies only inside that suffix.
        if (!head.subPlant.empty())
            plantLine += " -- Teilanlage : " + std::string(s.pumpstation ? "Pumpwerk - " : "") + head.subPlant;
        var("Betreiber_Klärwerk", plantLine);
        var("Betreiber_Strasse", s.betreiber.strasse);
        var("Betreiber_PLZ", s.betreiber.plz);
        var("Betreiber_Ort", s.betreiber.ort);
        var("Betreiber_Tel", s.betreiber.telefon);
        var("Betreiber_Fax", s.betreiber.fax);
        var("Anlage_Einwohner_Aktuell", "Angeschlossene Einwohner ca. " + formatFigure(s.einwohner, 0));
        var("Anlage_Abgabenummer", "Abgabe-Nr. " + s.abgabenummer);
        var("Betriebsleiter", head.names[0]);
        var("Gewässerschutzbeauftragter", head.names[1]);
        var("Dienstvorgesetzter", head.names[2]);
        var("Bürgermeister", head.mayor);
    }

    // The BSB concentration of row "d" and the load of row "e" follow the BSB choice.
    double bsbValue() const {
        // bsbSource 0 takes perfMeans[0]; any other value takes perfMeans[4], scaled by 1.5 when
        // bsbConverted (120 becomes 180). bsbCount and loadCount follow the same choice, so each
        // value is gated by its own count.
        if (req_.choices.bsbSource == 0) return rec_.perfMeans[0];
        return rec_.perfMeans[4] * (run_.bsbConverted ? 1.5 : 1.0);
    }
    int bsbCount() const { return req_.choices.bsbSource == 0 ? rec_.perfCounts[0] : rec_.perfCounts[4]; }
    double loadValue() const { return req_.choices.bsbSource == 0 ? rec_.bsbInflowLoad : rec_.bsbBioLoad; }
    int loadCount() const { return req_.choices.bsbSource == 0 ? rec_.bsbInflowLoadCount : rec_.bsbBioLoadCount; }
    // P comes from the text summary means (index 5, role P-Ges), not from the record. The biology
    // value is scaled by 1.125 when pConverted (8 becomes 9).
    double pValue() const {
        if (req_.choices.pSource == 0) return r_.inflowMean[5];
        return r_.bioMean[5] * (run_.pConverted ? 1.125 : 1.0);
    }
    int pCount() const { return req_.choices.pSource == 0 ? r_.inflowCount[5] : r_.bioCount[5]; }
    // Choice 0 uses perfMeans[5] and its count; any other value uses perfMeans[2].
    double nValue() const { return req_.choices.nitrogen == 0 ? rec_.perfMeans[5] : rec_.perfMeans[2]; }
    int nCount() const { return req_.choices.nitrogen == 0 ? rec_.perfCounts[5] : rec_.perfCounts[2]; }

    void choiceVariables() {
        const LeistungChoices& c = req_.choices;
        // The load is shown only when its count is positive, and the population value only when
        // the inflow load was counted.
        var("BSBFracht", fig(loadValue(), 1, loadCount() > 0), ValueType::Number);
        var("Ausbau", formatFigure(model_.settings().ausbaugroesse, 0), ValueType::Number);
        var("EinwoWerte", fig(rec_.populationEq, 0, rec_.bsbInflowLoadCount > 0), ValueType::Number);
        // Each pair maps a variable name to a perfMeans index. Indices 4 and 3 get the same
        // conversion factors as bsbValue and pValue.
        const std::pair<const char*, std::size_t> perf[] = {{"BSB", 0},     {"Bio-CSB", 1}, {"Bio-Nges", 2},
                                                            {"Bio-Pges", 3}, {"Bio-BSB", 4}, {"Bio-NH4", 5}};
        for (const auto& [name, i] : perf) {
            double v = rec_.perfMeans[i];
            if (i == 4 && run_.bsbConverted) v *= 1.5;
            if (i == 3 && run_.pConverted) v *= 1.125;
            var(name, fig(v, 1, rec_.perfCounts[i] > 0), ValueType::Number);
        }
        // The counts are exported even when zero, unlike the means, which turn into "-".
        for (const auto& [name, i] : perf)
            var(std::string(name) + "_Anz", std::to_string(rec_.perfCounts[i]), ValueType::Number);
        var("StromGes", fig(r_.energyTotal, 0), ValueType::Number);
        var("StromBio", fig(r_.energyBio, 0), ValueType::Number);
        // Each choice is exported twice: as its raw integer and as a J/N flag for "is source 0".
        var("rg7-BSB/BSBBio", std::to_string(c.bsbSource), ValueType::Integer);
        var("rg8-NH4/NGES", std::to_string(c.nitrogen), ValueType::Integer);
        var("rg9-P/PBio", std::to_string(c.pSource), ValueType::Integer);
        auto yes = [](bool b) { return std::string(b ? "J" : "N"); };
        var("rg7=BSB", yes(c.bsbSource == 0), ValueType::Boolean);
        var("rg8=NH4", yes(c.nitrogen == 0), ValueType::Boolean);
        var("rg9=P", yes(c.pSource == 0), ValueType::Boolean);
        var("BSB-Umrechnung", yes(run_.bsbConverted), ValueType::Boolean);
        var("P-Umrechnung", yes(run_.pConverted), ValueType::Boolean);
    }

    void inflowTable1() {
        FormTable& t = table("T_Zulauf_1", {"Zulauf_1_Text", "Zulauf_1_Einheit", "Zulauf_1_Grenzwert",
                                             "Zulauf_1_Messwerte"});
        const auto& lim = run_.settings.limits;
        // Twelve or more months use codes j1/j2; shorter periods use j1a/j2a with the month count
        // in place of "xxx". For example, 5 months looks up "j1a" with "5".
        const bool dry = rec_.dryDays > 0;
        const bool full = r_.months >= 12;
        const std::string months = std::to_string(r_.months);
        // Row "a" is read without rowVars, so it adds no a-txt/a-einh variables.
        const RowText a = texts_.row("a");
        const RowText b1 = rowVars("b1", "b1");
        const RowText b2 = rowVars("b2", "b2");
        const RowText j1 = rowVars("j1", full ? "j1" : "j1a", months);
        const RowText j2 = rowVars("j2", full ? "j2" : "j2a", months);
        const RowText c = rowVars("c", "c");
        // The maxima need dry days; the foreign-water share is shown only when the work-week
        // inflow is non-zero.
        t.rows = {
            {a.text, a.unit, comparisonLimit(lim[0]), fig(rec_.dryMaxInflowLs, 1, dry)},
            {b1.text, b1.unit, comparisonLimit(lim[1]), fig(rec_.dryMaxDaily, 0, dry)},
            {b2.text, b2.unit, "", fig(rec_.dryDailyMean, 1, rec_.dryInflowCount > 0)},
            {j1.text, j1.unit, "", fig(rec_.totalInflow, 0, rec_.totalInflow > 0)},
            {j2.text, j2.unit, "", fig(rec_.dryMonthVolume, 0, !r_.noDryDays)},
            {c.text, c.unit, comparisonLimit(lim[2]), fig(rec_.foreignPercent, 1, rec_.workWeekInflow != 0)},
        };
    }

    void inflowTable3() {
        FormTable& t = table("T_Zulauf_3", {"Zulauf_3_Text", "Zulauf_3_Einheit", "Zulauf_3_Anzahl",
                                             "Zulauf_3_Grenzwert", "Zulauf_3_Messwerte"});
        const LeistungChoices& c = req_.choices;
        // The text code follows the BSB source and conversion: source 0 gives d1, a converted
        // biology value gives d2, and otherwise d1a.
        const std::string dCode = c.bsbSource == 0 ? "d1" : run_.bsbConverted ? "d2" : "d1a";
        const RowText d = rowVars("d1", dCode, std::to_string(bsbCount()));
        // d1-anz holds the text of row d3 with the BSB count substituted, not the bare number.
        var("d1-anz", texts_.row("d3", std::to_string(bsbCount())).text);
        const RowText e = rowVars("e", "e", std::to_string(loadCount()));
        const std::string iCode = c.pSource == 0 ? "i" : run_.pConverted ? "i2" : "i1";
        const RowText i = rowVars("i", iCode, std::to_string(pCount()));
        var("i-anz", std::to_string(pCount()));
        const RowText g = rowVars("g", "g2", std::to_string(rec_.perfCounts[1]));
        var("g-anz", std::to_string(rec_.perfCounts[1]));
        // Row h is read directly, so only its count (h-anz) becomes a variable.
        const RowText h = texts_.row(c.nitrogen == 0 ? "h" : "ht", std::to_string(nCount()));
        var("h-anz", std::to_string(nCount()));
        const RowText f = rowVars("f", "f", std::to_string(rec_.bsbInflowLoadCount));
        // The design size fills the limit column of row f only when it is positive; otherwise that
        // cell stays empty.
        const double ausbau = model_.settings().ausbaugroesse;
        t.rows = {
            {d.text, d.unit, countText(bsbCount()), "", fig(bsbValue(), 1, bsbCount() > 0)},
            {e.text, e.unit, countText(loadCount()), comparisonLimit(run_.settings.limits[3]),
             fig(loadValue(), 1, loadCount() > 0)},
            {i.text, i.unit, countText(pCount()), "", fig(pValue(), 2, pCount() > 0)},
            {g.text, g.unit, countText(rec_.perfCounts[1]), "", fig(rec_.perfMeans[1], 1, rec_.perfCounts[1] > 0)},
            {h.text, h.unit, countText(nCount()), "", fig(nValue(), 1, nCount() > 0)},
            {f.text, f.unit, countText(rec_.bsbInflowLoadCount), ausbau > 0 ? formatFigure(ausbau, 0) : "",
             fig(rec_.populationEq, 0, rec_.bsbInflowLoadCount > 0)},
        };
    }

    // A row has text, unit and seven cells for k = 0..6 (roles 1..7), which matches the nine names
    // from roleFields.
    std::vector<std::string> roleRow(const std::string& code, const std::function<std::string(std::size_t)>& cell) {
        const RowText t = texts_.row(code);
        std::vector<std::string> row{t.text, t.unit};
        for (std::size_t k = 0; k < 7; ++k) row.push_back(cell(k));
        return row;
    }
    // For example, "Zulauf_2_" yields Zulauf_2_Text, Zulauf_2_Einheit and Zulauf_2_1 through
    // Zulauf_2_7.
    static std::vector<std::string> roleFields(const std::string& prefix) {
        std::vector<std::string> f{prefix + "Text", prefix + "Einheit"};
        for (int k = 1; k <= 7; ++k) f.push_back(prefix + std::to_string(k));
        return f;
    }

    void inflowTable2() {
        FormTable& t = table("T_Zulauf_2", roleFields("Zulauf_2_"));
        // The inflow load needs both the role's count and dry-weather inflow counts, because the
        // load is derived from the dry-weather daily mean.
        t.rows.push_back(roleRow("zf", [&](std::size_t k) { return fig(r_.inflowMean[k], 1, r_.inflowCount[k] > 0); }));
        t.rows.push_back(roleRow("zg", [&](std::size_t k) { return std::to_string(r_.inflowCount[k]); }));
        t.rows.push_back(roleRow("zh", [&](std::size_t k) {
            return fig(r_.inflowLoad[k], 1, r_.inflowCount[k] > 0 && rec_.dryInflowCount > 0);
        }));
        t.rows.push_back(roleRow("zi", [&](std::size_t k) { return fig(r_.bioMean[k], 1, r_.bioCount[k] > 0); }));
    }

    void effluentTable() {
        FormTable& t = table("T_Ablauf_1", roleFields("Ablauf_1_"));
        // has(k) gates the mean, maximum, exceedance and level cells of a role. Counts, limits and
        // sampling always print.
        auto has = [&](std::size_t k) { return rec_.effCount[k] > 0; };
        t.rows.push_back(roleRow("k", [&](std::size_t k) { return std::to_string(rec_.effCount[k]); }));
        t.rows.push_back(roleRow("l", [&](std::size_t k) { return fig(rec_.effMean[k], 2, has(k)); }));
        t.rows.push_back(roleRow("m", [&](std::size_t k) { return fig(rec_.effMax[k], 2, has(k)); }));
        t.rows.push_back(roleRow("n", [&](std::size_t k) { return limitText(r_.permitLimits[k]); }));
        t.rows.push_back(roleRow("o", [&](std::size_t k) { return has(k) ? std::to_string(rec_.effExceed[k]) : "-"; }));
        t.rows.push_back(roleRow("p", [&](std::size_t k) { return samplingText(r_.sampling[k]); }));
        t.rows.push_back(roleRow("q", [&](std::size_t k) {
            // Indices 3 and 4 (NO3-N, NO2-N) get an empty level cell rather than "-".
            if (k == 3 || k == 4) return std::string();
            return has(k) ? std::to_string(r_.levels[k]) : std::string("-");
        }));
        const RowText sb = texts_.row("sb");
        var("SBNB-Text", sb.text);
        // The SB and NB totals print with one decimal, without any count gate.
        var("SB-Gesamt", formatFigure(r_.sbTotal, 1));
        var("NB-Gesamt", formatFigure(r_.nbTotal, 1));
    }

    // Each table lists levels 1 to 5. The SB columns are the BSB, CSB and NH4 tables; the NB
    // columns are the Pges and Nges tables.
    void levelTables() {
        const LevelTableTexts& lt = run_.settings.levelTables;
        FormTable& sb = table("T_SB", {"SB-Stufe", "SB-1", "SB-2", "SB-3"});
        for (int row = 1; row <= 5; ++row)
            sb.rows.push_back({std::to_string(row), levelRangeText(lt.bsb, row), levelRangeText(lt.csb, row),
                               levelRangeText(lt.nh4, row)});
        FormTable& nb = table("T_NB", {"NB-Stufe", "NB-1", "NB-2"});
        for (int row = 1; row <= 5; ++row)
            nb.rows.push_back({std::to_string(row), levelRangeText(lt.pges, row), levelRangeText(lt.nges, row)});
    }

    void removalTable() {
        FormTable& t = table("T_Abbau", {"Abbau_Text", "Abbau_Einheit", "Abbau_Anzahl", "Abbau_Wert"});
        // The removal row labels are fixed here and not taken from the row texts.
        const char* names[] = {"Abbaugrad BSB5", "Abbaugrad CSB", "Abbaugrad Pges", "Abbaugrad Nges"};
        for (std::size_t i = 0; i < 4; ++i)
            t.rows.push_back({names[i], "%", countText(rec_.removalCount[i]),
                              fig(rec_.removal[i], 1, rec_.removalCount[i] > 0)});
    }

    const LeistungRun& run_;
    const LeistungRequest& req_;
    PlantModel& model_;
    const LeistungResult& r_;
    const MonthOverviewRecord& rec_;
    const LeistungTexts& texts_;
    LeistungForm form_;
};

}  // namespace

// Linear search in which the first variable with that name wins; nullptr when the name is absent.
const FormValue* LeistungForm::variable(const std::string& name) const {
    for (const FormValue& v : variables)
        if (v.name == name) return &v;
    return nullptr;
}

// Same first-match lookup for tables; nullptr when absent.
const FormTable* LeistungForm::table(const std::string& name) const {
    for (const FormTable& t : tables)
        if (t.name == name) return &t;
    return nullptr;
}

// Parses the table text with InitStufen and discards its messages. Row 1 (or less) gives
// "0..t[1]", rows 2 to 4 give "t[row-1]..t[row]", and row 5 (or more) gives "> t[4]". For example,
// row 3 gives t[2]..t[3].
std::string levelRangeText(const std::string& tableText, int row) {
    LevelTable t{};
    InitStufen(tableText, t, [](const std::string&) {});
    auto n = [&](int i) { return formatShortest(t[std::size_t(i)]); };
    if (row <= 1) return "0.." + n(1);
    if (row >= 5) return "> " + n(4);
    return n(row - 1) + ".." + n(row);
}

LeistungForm buildLeistungForm(const LeistungRun& run, const LeistungRequest& req, PlantModel& model) {
    // Without a result the form is empty, with no variables and no tables.
    if (!run.result) return {};
    return Builder(run, req, model).build();
}

// All variables are defined before job.print(). For each table, only the object ":"+name is
// enabled and all others are disabled, then its rows print. Cells beyond the shorter of fields and
// row are skipped, and only the two Messwerte columns are typed as numbers.
void printLeistungForm(rd::ReportJob& job, const LeistungForm& form) {
    for (const FormValue& v : form.variables) job.defineVariable(v.name, v.value, v.type);
    job.print();
    for (const FormTable& t : form.tables) {
        for (const FormTable& other : form.tables) job.enableObject(":" + other.name, other.name == t.name);
        for (const auto& row : t.rows) {
            for (std::size_t i = 0; i < t.fields.size() && i < row.size(); ++i) {
                const bool number = t.fields[i] == "Zulauf_1_Messwerte" || t.fields[i] == "Zulauf_3_Messwerte";
                job.defineField(t.fields[i], row[i], number ? rd::ValueType::Number : rd::ValueType::Text);
            }
            job.printRow();
        }
    }
    job.end();
}

// The first row is the title, followed by the period text if that variable exists. Each table then
// gets a blank row, its name, its field names and its rows.
TextTable leistungFormTable(const LeistungForm& form) {
    TextTable out;
    out.push_back({"Leistungsvergleich"});
    if (const FormValue* z = form.variable("Zeitraum")) out.back().push_back(z->value);
    for (const FormTable& t : form.tables) {
        out.push_back({});
        out.push_back({t.name});
        out.push_back(t.fields);
        for (const auto& row : t.rows) out.push_back(row);
    }
    return out;
}

}  // namespace orv
