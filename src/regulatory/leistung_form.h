#pragma once
// The printed form of the performance comparison: its variables and the rows
// of its tables as texts, built once from a finished run and handed to the
// report generator (job "Leistungsvergleich einrichten"), the spreadsheet/CSV
// copy and the window alike.
#include <string>
#include <vector>

#include "core/tablefile.h"
#include "regulatory/leistung_run.h"
#include "reportdesigner/report_job.h"

namespace orv {

class PlantModel;

struct FormValue {
    std::string name, value;
    rd::ValueType type = rd::ValueType::Text;
};

struct FormTable {
    std::string name;                         // without ':'
    std::vector<std::string> fields;
    std::vector<std::vector<std::string>> rows;  // one text per field
};

struct LeistungForm {
    std::vector<FormValue> variables;
    std::vector<FormTable> tables;  // in print order
    const FormValue* variable(const std::string& name) const;
    const FormTable* table(const std::string& name) const;
};

// Figures without values read "-" (the record keeps its numbers).
LeistungForm buildLeistungForm(const LeistungRun& run, const LeistungRequest& req, PlantModel& model);

// Defines the variables, prints each table alone, ends the job.
void printLeistungForm(rd::ReportJob& job, const LeistungForm& form);

// Every table row one below the other, each table under its name and field
// names: the spreadsheet and CSV copy.
TextTable leistungFormTable(const LeistungForm& form);

// The range text of level `row` (1..5) of a level table: "0..5", "5..10", "> 30".
std::string levelRangeText(const std::string& tableText, int row);

}  // namespace orv
