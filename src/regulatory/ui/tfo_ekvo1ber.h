#pragma once
// TFo_EKVO1ber (" Jahresübersicht nach EKVO Hessen"): the year, the
// configuration rows, "Bericht erstellen" (the year statistics and the report
// grid), "Tabelle speichern" ("EKVO_<Name>_<Jahr>" .XLS and .TXT in the export
// directory), "Drucken" and "PDF speichern" (the grid as a table on the Canvas).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "graphics/graph_settings.h"
#include "net/dayrecord.h"
#include "regulatory/ekvo_report.h"
#include "shell/report_window.h"

class QListWidget;
class QPushButton;
class QTableWidget;

namespace orv::ui {

struct EkvoWindowInput {
    int year = 0;
    std::vector<DayRecord> records;  // the year's day records ("STATDAT.ZZZ")
    EkvoConfig config;
    EkvoRoles roles;
    EkvoUnits units;
    EkvoPlant plant;
    std::function<SumSettings()> sumSettings;  // read when the report is built
    std::string exportDir;
};

class TFo_EKVO1ber : public ReportWindow {
public:
    TFo_EKVO1ber(EkvoWindowInput input, Prompter& prompter, QWidget* parent = nullptr);

    // "Bericht erstellen": false after a message.
    bool buildReport();
    // "Tabelle speichern": both files, the spreadsheet's outcome shown.
    bool saveTables();
    // "Drucken" (into the file of setPrintToFile in tests).
    bool print();
    // "PDF speichern": the path written into the export directory.
    std::optional<std::string> savePdf();

    const std::optional<EkvoReport>& report() const { return report_; }
    QTableWidget* grid() const { return grid_; }
    QListWidget* configList() const { return list_; }

private:
    void showGrid();

    EkvoWindowInput in_;
    std::optional<EkvoReport> report_;
    QListWidget* list_;
    QTableWidget* grid_;
    QPushButton* save_;
    QPushButton* print_;
    QPushButton* pdf_;
};

}  // namespace orv::ui
