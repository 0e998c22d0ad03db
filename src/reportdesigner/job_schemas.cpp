/*
 * Describes each of the five report jobs as fixed data and connects that data to template files
 * and to a ReportJob. Every JobSchema lists the job's variables, fields and tables with a sample
 * value for each. jobSchemas builds the list once, and findJobSchema looks a job up by its name.
 * templateFileName picks the configured or the fixed template file, and ensureTemplate writes the
 * compiled-in template text when that file does not exist. printSamples runs a ReportJob through
 * define, print, rows for each table and end, and namesNotInSchema lists the names a template uses
 * that the schema lacks.
 */
#include "reportdesigner/job_schemas.h"

#include <filesystem>
#include <set>

#include "core/config.h"
#include "core/files.h"
#include "core/log.h"

namespace orv::rd {

namespace {

// The shipped templates, generated from src/reportdesigner/templates/*.json.
#include "reportdesigner_templates.inc"

using VT = ValueType;

// Builds the plant, signer and operator variables that the monthly and annual schemas share; only
// the Zeitraum sample differs, taken from period. The order of the vector becomes the definition
// order in ReportJob, which dataJson keeps when it writes the variables.
std::vector<SchemaName> plantVariables(const std::string& period) {
    std::vector<SchemaName> v{
        {"Zeitraum", VT::Text, period},
        {"Klärwerk", VT::Text, "Musterstadt"},
        {"Teilanlage", VT::Text, "Hauptanlage"},
    };
    // The two arrays run in parallel: index i holds the name and the position of signer i+1. The
    // loop bound 4 must match the length of both arrays.
    const char* names[] = {"Hans Müller", "Eva Schmidt", "Karl Weber", "Dr. Anna Becker"};
    const char* positions[] = {"Klärwärter", "Betriebsleiter", "Abwassermeister", "Bürgermeister"};
    // i = 0 yields Unterzeichner_Name1 and Unterzeichner_Position1, so the numbering starts at 1,
    // not 0.
    for (int i = 0; i < 4; ++i) {
        v.push_back({"Unterzeichner_Name" + std::to_string(i + 1), VT::Text, names[i]});
        v.push_back({"Unterzeichner_Position" + std::to_string(i + 1), VT::Text, positions[i]});
    }
    // Text1 holds the {Seiten} placeholder. ReportJob::expand turns it into the page-count mark,
    // and end() replaces that mark with the final number of pages.
    v.insert(v.end(), {
                          {"Betreiber_Gemeinde", VT::Text, "Gemeinde Musterstadt"},
                          {"Betreiber_Landkreis", VT::Text, "Musterkreis"},
                          {"Betreiber_Strasse", VT::Text, "Kläranlagenweg 1"},
                          {"Betreiber_PLZ", VT::Text, "12345"},
                          {"Betreiber_Ort", VT::Text, "Musterstadt"},
                          {"Betreiber_Tel", VT::Text, "01234 / 5678-0"},
                          {"Betreiber_Fax", VT::Text, "01234 / 5678-99"},
                          {"Betreiber_Klärwerk", VT::Text, "Musterstadt / Musterkreis"},
                          {"Anlage_Einwohner_Aktuell", VT::Text, "12500"},
                          {"Anlage_Abgabenummer", VT::Text, "4711"},
                          {"Anlage_Qmax", VT::Text, "180"},
                          {"Anlage_Ausbau", VT::Text, "20000"},
                          {"Text1", VT::Text,
                           "Die Unterzeichner bestätigen die Kenntnisnahme der maschinell erstellten Protokolle bis "
                           "Seite {Seiten}."},
                          {"Text2", VT::Text,
                           "Musterstadt, den ___________, Hans Müller  - Klärwärter : ______________________"},
                          {"Text3", VT::Text,
                           "Musterstadt, den ___________, Eva Schmidt  - Betriebsleiter : ______________________"},
                          {"Text4", VT::Text,
                           "Musterstadt, den ___________, Dr. Anna Becker  - Bürgermeister : ______________________"},
                      });
    return v;
}

JobSchema monthlySchema() {
    // The aggregate fills job, title, iniKey and defaultFile in that order, then three empty
    // vectors. sampleRows keeps its default of 3.
    JobSchema s{"monatsbericht", "Monatsbericht einrichten", "Vorlage_Monat", "Monatsbericht_2015.lst", {}, {}, {}};
    // Adds 100 pairs, so 200 variables (Int_Text_1 … Int_Text_100 and Int_Wert_1 … Int_Wert_100)
    // come before any plant variable. The values are text with a decimal comma.
    for (int i = 1; i <= 100; ++i) {
        s.variables.push_back({"Int_Text_" + std::to_string(i), VT::Text, "Interne Variable " + std::to_string(i)});
        s.variables.push_back({"Int_Wert_" + std::to_string(i), VT::Text, "0,00"});
    }
    // "F" counts as false, because booleanValue accepts only J, T, j and t as true.
    s.variables.push_back({"Geschaetzt", VT::Boolean, "F"});
    // Appended after the internal and Geschaetzt variables, so the plant variables come last in
    // definition order.
    for (auto& v : plantVariables("März 2011")) s.variables.push_back(std::move(v));
    // These are the row fields the monthly template's table columns read. They are all text, so no
    // Number type conflict can arise when a caller redefines them as text.
    s.fields = {{"Fracht_Name", VT::Text, "BSB"},   {"Fracht_Zulauf", VT::Text, "1111,00"},
                {"Fracht_Zul-Bio", VT::Text, "666,0"}, {"Fracht_Ablauf", VT::Text, "22,2"},
                {"Fracht_Abbau", VT::Text, "88,8"},  {"Mess_Name", VT::Text, "BSB"},
                {"Mess_Max", VT::Text, "330,00"},    {"Mess_Mit", VT::Text, "220,0"},
                {"Mess_Anz", VT::Text, "4"},         {"Mess_SB", VT::Text, "1"},
                {"Mess_NB", VT::Text, "2"},          {"Wert_Name", VT::Text, "BSB"},
                {"Wert_Einheit", VT::Text, "mg/l"},  {"Wert_Min", VT::Text, "-11,00"},
                {"Wert_Max", VT::Text, "22,00"},     {"Wert_Mit", VT::Text, "11,1"},
                {"Wert_Anz", VT::Text, "30"},        {"Wert_Sum", VT::Text, "0"},
                {"Wert_Ueber", VT::Text, "3"}};
    // Table names have no leading ':'. printSamples adds the ':' and enableObject strips it again.
    s.tables = {"TT_Frachten", "TT_Messungen", "TT_Mess_Ablauf", "TT_Einzelwerte"};
    return s;
}

// The comparison schema lists its operator variables itself instead of using plantVariables,
// because its samples carry labels such as "Abgabe-Nr.". The Number and Integer types here fix the
// type each later define must repeat, or ReportJob reports a type conflict.
JobSchema comparisonSchema() {
    JobSchema s{"leistungsvergleich", "Leistungsvergleich einrichten", "Vorlage_Leistung",
                "Leistungsvergleich_2015.lst", {}, {}, {}};
    s.variables = {
        {"Zeitraum", VT::Text, "Zeitraum : Januar  2011 bis Dezember  2011"},
        {"N-Verbindungen", VT::Text, "Stickstoffverb. im Ablauf nur vom 1.5.-31.10.2011"},
        {"Betreiber_Gemeinde", VT::Text, "Gemeinde Musterstadt"},
        {"Betreiber_Klärwerk", VT::Text, "Musterstadt / Musterkreis"},
        {"Betreiber_Strasse", VT::Text, "Kläranlagenweg 1"},
        {"Betreiber_PLZ", VT::Text, "12345"},
        {"Betreiber_Ort", VT::Text, "Musterstadt"},
        {"Betreiber_Tel", VT::Text, "01234 / 5678-0"},
        {"Betreiber_Fax", VT::Text, "01234 / 5678-99"},
        {"Anlage_Einwohner_Aktuell", VT::Text, "Angeschlossene Einwohner ca. 12500"},
        {"Anlage_Abgabenummer", VT::Text, "Abgabe-Nr. 4711"},
        {"Betriebsleiter", VT::Text, "Eva Schmidt"},
        {"Gewässerschutzbeauftragter", VT::Text, "Karl Weber"},
        {"Dienstvorgesetzter", VT::Text, "Hans Müller"},
        {"Bürgermeister", VT::Text, "Dr. Anna Becker"},
        {"BSBFracht", VT::Number, "15,5"},
        {"Ausbau", VT::Number, "20000"},
        {"EinwoWerte", VT::Number, "14350"},
        {"Bio-BSB", VT::Number, "180,5"},
        {"Bio-CSB", VT::Number, "420,3"},
        {"Bio-Nges", VT::Number, "55,2"},
        {"Bio-Pges", VT::Number, "8,2"},
        {"BSB", VT::Number, "250,1"},
        {"Bio-NH4", VT::Number, "38,4"},
        {"Bio-BSB_Anz", VT::Number, "52"},
        {"Bio-CSB_Anz", VT::Number, "104"},
        {"Bio-Nges_Anz", VT::Number, "52"},
        {"Bio-Pges_Anz", VT::Number, "52"},
        {"BSB_Anz", VT::Number, "52"},
        {"Bio-NH4_Anz", VT::Number, "104"},
        {"StromGes", VT::Number, "512000"},
        {"StromBio", VT::Number, "305000"},
        {"rg7-BSB/BSBBio", VT::Integer, "1"},
        {"rg8-NH4/NGES", VT::Integer, "0"},
        {"rg9-P/PBio", VT::Integer, "1"},
        {"rg7=BSB", VT::Boolean, "N"},
        {"rg8=NH4", VT::Boolean, "J"},
        {"rg9=P", VT::Boolean, "N"},
        {"BSB-Umrechnung", VT::Boolean, "J"},
        {"P-Umrechnung", VT::Boolean, "N"},
    };
    // rows and units are parallel arrays of 10 entries each; units[i] is the unit of rows[i].
    const std::pair<const char*, const char*> rows[] = {
        {"b1", "Höchster Trockenwetter-Tageszufluss"}, {"b2", "Mittlerer Trockenwetter-Tageszufluss"},
        {"j1", "Jahresabwassermenge"},                 {"j2", "Jahresschmutzwassermenge"},
        {"c", "Fremdwasseranteil"},                    {"d1", "BSB5 im Zulauf (xxx Werte)"},
        {"e", "BSB5-Fracht im Zulauf"},                {"f", "Einwohnerwerte"},
        {"i", "Pges im Zulauf (xxx Werte)"},           {"g", "CSB im Zulauf (xxx Werte)"}};
    // The order must match rows: "c" at index 4 pairs with "%", and "f" at index 7 pairs with
    // "EW".
    const char* units[] = {"m³/d", "m³/d", "m³/a", "m³/a", "%", "mg/l", "kg/d", "EW", "mg/l", "mg/l"};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        s.variables.push_back({std::string(rows[i].first) + "-txt", VT::Text, rows[i].second});
        s.variables.push_back({std::string(rows[i].first) + "-einh", VT::Text, units[i]});
        // Only d1, i and g get a count variable. For example, "d1" produces d1-txt, d1-einh and
        // d1-anz, while "e" produces only e-txt and e-einh.
        if (std::string(rows[i].first) == "d1" || std::string(rows[i].first) == "i" || std::string(rows[i].first) == "g")
            s.variables.push_back({std::string(rows[i].first) + "-anz", VT::Text, "52"});
    }
    // h-anz is added on its own, although rows has no "h" entry.
    s.variables.push_back({"h-anz", VT::Text, "104"});
    s.variables.push_back({"SBNB-Text", VT::Text, "Bedarfsstufen nach Abwasserabgabengesetz"});
    s.variables.push_back({"SB-Gesamt", VT::Text, "2,7"});
    s.variables.push_back({"NB-Gesamt", VT::Text, "1,5"});
    s.fields = {{"Zulauf_3_Text", VT::Text, "BSB5-Fracht im Zulauf"},
                {"Zulauf_3_Einheit", VT::Text, "kg/d"},
                {"Zulauf_3_Anzahl", VT::Text, "3"},
                {"Zulauf_3_Grenzwert", VT::Text, "12,5"},
                {"Zulauf_3_Messwerte", VT::Number, "8,2"},
                {"Zulauf_1_Text", VT::Text, "Höchster Trockenwetterzufluss"},
                {"Zulauf_1_Einheit", VT::Text, "l/s"},
                {"Zulauf_1_Grenzwert", VT::Text, "15,5"},
                {"Zulauf_1_Messwerte", VT::Number, "10,5"},
                {"Zulauf_2_Text", VT::Text, "Konzentration im Zulauf"},
                {"Zulauf_2_Einheit", VT::Text, "mg/l"}};
    // Adds Zulauf_2_1 through Zulauf_2_7, one field per column of that table.
    for (int i = 1; i <= 7; ++i) s.fields.push_back({"Zulauf_2_" + std::to_string(i), VT::Text, "12,5"});
    s.fields.push_back({"Ablauf_1_Text", VT::Text, "Mittelwert im Ablauf"});
    s.fields.push_back({"Ablauf_1_Einheit", VT::Text, "mg/l"});
    for (int i = 1; i <= 7; ++i) s.fields.push_back({"Ablauf_1_" + std::to_string(i), VT::Text, "8,2"});
    s.fields.insert(s.fields.end(), {{"SB-Stufe", VT::Text, "1"},
                                     {"SB-1", VT::Text, "0..5"},
                                     {"SB-2", VT::Text, "0..30"},
                                     {"SB-3", VT::Text, "0..1"},
                                     {"NB-Stufe", VT::Text, "1"},
                                     {"NB-1", VT::Text, "0..0,5"},
                                     {"NB-2", VT::Text, "0..8"},
                                     {"Abbau_Text", VT::Text, "Abbaugrad BSB5"},
                                     {"Abbau_Einheit", VT::Text, "%"},
                                     {"Abbau_Anzahl", VT::Text, "52"},
                                     {"Abbau_Wert", VT::Text, "97,5"}});
    // printSamples prints the tables in this order, each one alone.
    s.tables = {"T_Zulauf_1", "T_Zulauf_3", "T_Zulauf_2", "T_Ablauf_1", "T_SB", "T_NB", "T_Abbau"};
    return s;
}

JobSchema annualSchema() {
    // Shares the plant variables with the monthly schema, with "2011" as the sample period.
    JobSchema s{"jahresbericht", "Jahresbericht einrichten", "Vorlage_Jahr", "Jahresbericht_2015.lst", {}, {}, {}};
    s.variables = plantVariables("2011");
    s.fields = {{"Bescheidswerte_Text", VT::Text, "   BSB   "},
                {"Bescheidswerte_Einheit", VT::Text, "mg/l"},
                {"Bescheidswerte_Mittelwerte", VT::Text, "8,25"},
                {"Bescheidswerte__Grenzwert1", VT::Text, "25,00"},
                {"Bescheidswerte__Grenzwert2", VT::Text, "15,00"},
                {"Bescheidswerte_Überschreit1", VT::Text, "0"},
                {"Bescheidswerte_Überschreit2", VT::Text, "1"},
                {"Bescheidswerte_NB_SB", VT::Text, "2"},
                {"Bescheidswerte_Gesamt-NB_SB", VT::Text, "2,7"},
                {"Bescheidswerte_Wirkgrad", VT::Text, "97,5"},
                {"Fremdw_1", VT::Text, "16. Januar"}};
    // fw[i - 2] maps i = 2 … 7 onto indices 0 … 5, so the six samples fill Fremdw_2 through
    // Fremdw_7. Fremdw_1 is set above.
    const char* fw[] = {"312,5", "105,2", "207,3", "1250,0", "2980,4", "41,9"};
    for (int i = 2; i <= 7; ++i) s.fields.push_back({"Fremdw_" + std::to_string(i), VT::Text, fw[i - 2]});
    // Each of the two suffixes adds three fields, for example Fremdw_8_Name, Fremdw_8_Einheit and
    // Fremdw_8_Wert.
    for (const char* n : {"8", "9"}) {
        s.fields.push_back({std::string("Fremdw_") + n + "_Name", VT::Text, "Tageszulauf"});
        s.fields.push_back({std::string("Fremdw_") + n + "_Einheit", VT::Text, "m³/d"});
        s.fields.push_back({std::string("Fremdw_") + n + "_Wert", VT::Text, "----"});
    }
    s.fields.insert(s.fields.end(), {{"JahrTab_1", VT::Text, "BSB5 Ablauf"},
                                     {"JahrTab_2", VT::Text, "mg/l"},
                                     {"JahrTab_3", VT::Text, "Mittel"},
                                     {"JahrTab_4", VT::Text, "8,25"},
                                     {"JahrTab_5", VT::Text, "9,10"},
                                     {"JahrTab_6", VT::Text, "-0,85"}});
    s.tables = {"TT_Bescheidswerte", "TT_Fremdwasser", "TT_FremdwasserQuer", "TT_Jahresparameter"};
    return s;
}

JobSchema frequencySchema() {
    // An empty iniKey matches no branch in templateFileName, so this job always uses its fixed
    // defaultFile.
    JobSchema s{"summenhaeufigkeit", "Summenhäufigkeit", "", "Summenhäufigkeit_2018.lst", {}, {}, {}};
    s.variables = {{"Zeitraum", VT::Text, "2011"},
                   {"Betreiber_Klärwerk", VT::Text, "Musterstadt / Musterkreis"},
                   {"AnzStufen", VT::Integer, "16"},
                   {"PercentLimit", VT::Integer, "90"},
                   {"AktParam", VT::Text, "Lufttemperatur"}};
    s.fields = {{"ParamName", VT::Text, "Lufttemperatur"}, {"MinWert", VT::Number, "-22,5"},
                {"MaxWert", VT::Number, "15,3"},          {"MitWert", VT::Number, "7,6"},
                {"Anzahl", VT::Number, "31"},             {"Percentil", VT::Number, "12,6"},
                {"Percentil2", VT::Number, "18,6"},       {"T2_Stufe", VT::Number, "1"},
                {"T2_Anzahl", VT::Number, "5"},           {"T2_Summe", VT::Number, "17"},
                {"T2_Grenzwert", VT::Number, "13,8"},     {"T2_Prozent", VT::Number, "96,3"}};
    s.tables = {"T_Uebersicht", "T2"};
    return s;
}

JobSchema formSchema() {
    JobSchema s{"vordruck", "Vordruck einrichten", "Vorlage_Vordruck", "Vordruck_2-spaltig.lst", {}, {}, {}};
    s.variables = {{"Zeile_1", VT::Text, "Tagesformular für Montag, 30. Januar 2012"}};
    s.fields = {{"Param_Name", VT::Text, "Zulauf"}, {"Param_Einheit", VT::Text, "m³/Tag"}};
    s.tables = {"TT_Parameter", "T_Dummy"};
    // Raises the sample rows per table from the default 3 to 70.
    s.sampleRows = 70;
    return s;
}

}  // namespace

// The function-local static is built on the first call, and C++ makes that initialisation
// thread-safe. The vector lives until the program ends, which keeps the pointers from
// findJobSchema valid.
const std::vector<JobSchema>& jobSchemas() {
    static const std::vector<JobSchema> all{monthlySchema(), comparisonSchema(), annualSchema(), frequencySchema(),
                                            formSchema()};
    return all;
}

// Linear search by exact job name. Returns nullptr when no schema matches.
const JobSchema* findJobSchema(std::string_view job) {
    for (const JobSchema& s : jobSchemas())
        if (s.job == job) return &s;
    return nullptr;
}

// Looks up the text compiled in for this job and returns an empty view when no entry matches.
std::string_view defaultTemplateText(const JobSchema& schema) {
    for (const auto& [job, text] : kShippedTemplates)
        if (schema.job == job) return text;
    return {};
}

// Maps each known iniKey to its ProgramSettings member and returns that configured name. Any other
// key, including the empty one, falls through to defaultFile.
std::string templateFileName(const JobSchema& schema, const ProgramSettings& s) {
    if (schema.iniKey == "Vorlage_Monat") return s.vorlageMonat;
    if (schema.iniKey == "Vorlage_Leistung") return s.vorlageLeistung;
    if (schema.iniKey == "Vorlage_Jahr") return s.vorlageJahr;
    if (schema.iniKey == "Vorlage_Vordruck") return s.vorlageVordruck;
    return schema.defaultFile;
}

std::string ensureTemplate(const std::string& programDir, const std::string& fileName, const JobSchema& schema,
                           MessageLog& log) {
    namespace fs = std::filesystem;
    fs::path p(fileName);
    // A relative name is resolved against programDir; an absolute name is used unchanged.
    if (p.is_relative()) p = fs::path(programDir) / p;
    std::error_code ec;
    // The error_code overload does not throw. If the check fails with an error, it returns false,
    // and a write is attempted.
    if (fs::exists(p, ec)) return p.string();
    // Returns the path even when the write failed; the failure shows only in the log.
    if (writeFileAtomic(p.string(), defaultTemplateText(schema))) log.info("Vorlage " + p.filename().string() + " fehlte, die mitgelieferte Vorlage wurde angelegt.");
    else log.info("Vorlage " + p.filename().string() + " konnte nicht angelegt werden !");
    return p.string();
}

void defineSampleVariables(ReportJob& job, const JobSchema& schema) {
    for (const SchemaName& v : schema.variables) job.defineVariable(v.name, v.sample, v.type);
}

void defineSampleFields(ReportJob& job, const JobSchema& schema) {
    for (const SchemaName& f : schema.fields) job.defineField(f.name, f.sample, f.type);
}

// Variables and fields are defined before print() opens page 1, so the page and report heads
// already find them when they expand. Each table then gets sampleRows rows. The monthly job, for
// example, prints 4 × 3 = 12 rows.
void printSamples(ReportJob& job, const JobSchema& schema) {
    defineSampleVariables(job, schema);
    defineSampleFields(job, schema);
    job.print();
    for (const std::string& t : schema.tables) {
        // Enables t and disables every other table, so activeTables yields at most this one table
        // and recordRow records only it.
        for (const std::string& other : schema.tables) job.enableObject(":" + other, other == t);
        for (int r = 0; r < schema.sampleRows; ++r) job.printRow();
    }
    job.end();
}

// Uses sets for the lookups. The result lists tables first, then variables, then fields, each in
// the order templateNames returns them.
std::vector<std::string> namesNotInSchema(const ReportTemplate& tpl, const JobSchema& schema) {
    const TemplateNames used = templateNames(tpl);
    std::set<std::string> vars, fields, tables(schema.tables.begin(), schema.tables.end());
    for (const auto& v : schema.variables) vars.insert(v.name);
    for (const auto& f : schema.fields) fields.insert(f.name);
    std::vector<std::string> out;
    for (const auto& t : used.tables)
        if (!tables.count(t)) out.push_back("Tabelle " + t);
    for (const auto& v : used.variables)
        if (!vars.count(v)) out.push_back("Variable " + v);
    for (const auto& f : used.fields)
        if (!fields.count(f)) out.push_back("Feld " + f);
    return out;
}

}  // namespace orv::rd
