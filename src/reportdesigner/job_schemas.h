#pragma once
// The five report jobs: their names, variables, fields and tables with the
// sample values the designer and the "vorlage" command show, and the shipped
// default template of each (compiled in from src/reportdesigner/templates/).
#include <string>
#include <string_view>
#include <vector>

#include "reportdesigner/report_job.h"

namespace orv {
class MessageLog;
struct ProgramSettings;
}  // namespace orv

namespace orv::rd {

struct SchemaName {
    std::string name;
    ValueType type = ValueType::Text;
    std::string sample;
};

struct JobSchema {
    std::string job;          // "monatsbericht", "leistungsvergleich", "jahresbericht", "summenhaeufigkeit", "vordruck"
    std::string title;        // the job's dialog title, e.g. "Monatsbericht einrichten"
    std::string iniKey;       // ListLabel key of the template path; empty: fixed file name
    std::string defaultFile;  // the template file name by default
    std::vector<SchemaName> variables;
    std::vector<SchemaName> fields;
    std::vector<std::string> tables;  // without ':'
    int sampleRows = 3;       // rows per table in the sample report
};

const std::vector<JobSchema>& jobSchemas();
const JobSchema* findJobSchema(std::string_view job);

// The shipped default template of a job (JSON text).
std::string_view defaultTemplateText(const JobSchema& schema);

// The template file of a job in the program directory: the configured name
// (ORVENTIX.INI, section ListLabel) or the fixed one. When the file is
// missing the shipped default is written there (logged).
std::string templateFileName(const JobSchema& schema, const ProgramSettings& settings);
std::string ensureTemplate(const std::string& programDir, const std::string& fileName, const JobSchema& schema,
                           MessageLog& log);

void defineSampleVariables(ReportJob& job, const JobSchema& schema);
void defineSampleFields(ReportJob& job, const JobSchema& schema);
// A report with the samples: every table alone, sampleRows rows each.
void printSamples(ReportJob& job, const JobSchema& schema);

// Names the template uses that the job does not define ("Tabelle X",
// "Variable X", "Feld X").
std::vector<std::string> namesNotInSchema(const ReportTemplate& tpl, const JobSchema& schema);

}  // namespace orv::rd
