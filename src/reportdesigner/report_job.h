#pragma once
// ReportJob: the report generator's print job. A caller defines variables and
// fields by name, switches table objects on and off and prints row after row;
// the job lays the rows out in the template's tables page by page.
//
//   ReportJob job(path, "Monatsbericht einrichten", {&prompter});
//   if (!job.ok()) return;                 // messages already shown
//   job.defineVariable("Zeitraum", "März 2011");
//   job.print();                           // first page
//   job.enableObject(":TT_Frachten", true);
//   for (row : rows) { job.defineField("Fracht_Name", row.name); job.printRow(); }
//   job.end();
//   job.replay(pdf.canvas());
//
// printFields() answers PageFull (-998) when the row does not fit; the caller
// then calls print() (a new page) and printFields() again for the same row;
// printRow() does that loop. A row taller than an empty page is printed cut.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/recording_canvas.h"
#include "reportdesigner/report_template.h"

namespace orv {
class Prompter;
class MessageLog;
}  // namespace orv

namespace orv::rd {

// Value types of variables and fields. Numbers are texts with the decimal
// comma; booleans are "J"/"T" (true) and "N"/"F" (false).
enum class ValueType { Text, Number, Integer, Boolean };

enum class PrintResult : int { Printed = 0, PageFull = -998 };

// Definition refusals (the code in "… : Fehler " + code).
inline constexpr int kBadName = -13;
inline constexpr int kTypeConflict = -14;

struct ReportJobOptions {
    Prompter* prompter = nullptr;  // messages; none: only the log
    MessageLog* log = nullptr;     // none: the process-wide log
    Canvas* measure = nullptr;     // texts are measured with this canvas's fonts
};

bool booleanValue(std::string_view text);

class ReportJob {
public:
    // Reads the template; a missing or broken one shows its reason and
    // "Job kann nicht erzeugt werden !", and ok() is false.
    ReportJob(const std::string& templatePath, std::string title, ReportJobOptions options = {});
    // A template already in memory (the designer's preview).
    ReportJob(ReportTemplate tpl, std::string templateName, std::string title, ReportJobOptions options = {});
    ~ReportJob();
    ReportJob(const ReportJob&) = delete;
    ReportJob& operator=(const ReportJob&) = delete;

    bool ok() const { return tpl_.has_value(); }
    const std::string& title() const { return title_; }
    const std::string& templateName() const { return templateName_; }
    const ReportTemplate* reportTemplate() const { return tpl_ ? &*tpl_ : nullptr; }
    Orientation orientation() const;
    // Measure with another canvas (before the first print()).
    void setMeasureCanvas(Canvas* canvas) { options_.measure = canvas; }

    // false when the name is refused (message shown, the job goes on).
    bool defineVariable(const std::string& name, const std::string& value, ValueType type = ValueType::Text);
    bool defineField(const std::string& name, const std::string& value, ValueType type = ValueType::Text);

    // Starts the first page, or after PageFull the next one.
    void print();
    // ":" + table name; false when the template has no such table (logged).
    bool enableObject(std::string_view name, bool on);
    PrintResult printFields();
    // printFields(), print() and again until the row is printed.
    void printRow();
    // The next row is printed only where `rows` more rows of its height fit
    // below it (a heading kept with its first entries); otherwise it starts the
    // next flow column or page. Not on a page that has no rows yet.
    void keepWithNext(int rows = 1) { keepRows_ = rows > 0 ? rows : 0; }
    // Ends the page unless nothing was printed on it since it began.
    void newPage();
    // Prints the report foot and closes the last page.
    void end();

    bool ended() const { return ended_; }
    // The page being printed (1 = the first; 0 before print()).
    int pageNumber() const { return pageNo_; }
    int pageCount() const { return static_cast<int>(final_.pageCount()); }
    // The finished pages (after end()).
    const RecordingCanvas& pages() const { return final_; }
    // Draws every page onto a paged canvas; false when the canvas refused a page.
    bool replay(Canvas& target) const;
    // {"vorlage", "seiten", "variablen": {name: text}, "tabellen": {name: [{field: text}]}}
    std::string dataJson() const;
    // Names the template uses that were never defined (each logged once).
    const std::set<std::string>& unknownNames() const { return unknown_; }
    // Rows printed per table (what dataJson lists).
    std::size_t rowCount(const std::string& table) const;

private:
    struct Value {
        std::string text;
        ValueType type;
    };
    struct Store {
        std::map<std::string, Value> values;
        std::vector<std::string> order;
    };
    bool define(Store& store, const std::string& name, const std::string& value, ValueType type);
    void fail(const std::string& reason);
    MessageLog& log() const;
    void unknown(const std::string& name);

    std::string expand(std::string_view text, bool variablesOnly = false);
    bool shown(const Condition& c);
    double measure(std::string_view text, const FontSpec& f);
    FontSpec fontSpec(const std::string& name) const;
    std::string cut(const std::string& text, double width, const FontSpec& f);
    std::vector<std::string> wrap(const std::string& text, double width, const FontSpec& f);

    void startPage();
    void finishPage();
    void closeSection();
    void drawBand(const Band& band, double top, double bottom);
    void drawElement(const Element& e, double top);
    void drawText(const std::string& text, double x, double top, double width, double height, HAlign align,
                  const FontSpec& f, Colour colour, bool wrapLines);

    struct Cell {
        std::vector<std::string> lines;
    };
    std::vector<const Table*> activeTables();
    std::vector<std::vector<Cell>> rowCells(const Table& t, std::vector<const Column*>& cols);
    double rowHeight(const Table& t, const std::vector<std::vector<Cell>>& cells) const;
    double headHeight(const Table& t) const;
    void drawHead(const Table& t, const std::vector<const Column*>& cols, double x, double top);
    void drawRow(const Table& t, const std::vector<const Column*>& cols, const std::vector<std::vector<Cell>>& cells,
                 double x, double top, double height);
    double flowStride(const Table& t) const;
    void openGrid(const Table& t, const std::vector<const Column*>& cols, double x, double top);
    void closeGrid();
    void recordRow();

    std::optional<ReportTemplate> tpl_;
    std::string templateName_;
    std::string title_;
    ReportJobOptions options_;
    SizeF page_{1990, 2840};

    Store variables_, fields_;
    std::set<std::string> rowFields_;  // fields set since the last printed row
    std::map<std::string, bool> enabled_;
    std::set<std::string> unknown_;
    std::vector<std::pair<std::string, std::vector<std::vector<std::pair<std::string, std::string>>>>> data_;

    RecordingCanvas draft_;
    RecordingCanvas final_;
    int pageNo_ = 0;
    bool pageOpen_ = false;
    bool pageFull_ = false;
    bool pageHasRows_ = false;
    bool ended_ = false;
    bool cutLogged_ = false;
    int keepRows_ = 0;
    double cursor_ = 0;      // next free y below the body's top, 0.1 mm downwards
    double freshStart_ = 0;  // the body's top on a page without report head
    double bodyBottom_ = 0;
    // The table printed last on this page and its flow column.
    const Table* lastTable_ = nullptr;
    int flowColumn_ = 0;
    double flowTop_ = 0;     // where the table's section began
    double flowBottom_ = 0;  // the lowest row of its columns
    // The column lines of the table section being printed.
    struct GridSpan {
        bool open = false;
        double top = 0, bottom = 0;
        std::vector<double> xs;
    } grid_;
};

}  // namespace orv::rd
