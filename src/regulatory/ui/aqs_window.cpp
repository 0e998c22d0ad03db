/*
 * Helpers both AQS windows share: the journal year, a remarks field's lines and the report window
 * options.
 */
#include "regulatory/ui/aqs_window.h"

#include <QPlainTextEdit>

#include "core/dates.h"

namespace orv::ui {

int journalYear(double journalDate) { return decodeDate(journalDate).year; }

// Lines holding only spaces, tabs or carriage returns count as blank; inner blank lines stay.
std::vector<std::string> remarkLines(const QPlainTextEdit* field) {
    std::vector<std::string> lines;
    for (const QString& l : field->toPlainText().split(QLatin1Char('\n'))) lines.push_back(l.toStdString());
    while (!lines.empty() && lines.back().find_first_not_of(" \t\r") == std::string::npos) lines.pop_back();
    return lines;
}

ReportWindowOptions aqsReportOptions(const AqsWindowEnv& env) {
    ReportWindowOptions o;
    o.reportFont = env.reportFont;
    o.exportDir = env.exportDir;
    return o;
}

}  // namespace orv::ui
