#pragma once
// The report designer: edits a job's template (bands with their text, line
// and rectangle elements, tables with their columns) with a live preview of
// the job's samples after every change. "Speichern" writes the template;
// closing with unsaved changes asks "Änderungen speichern ?".
#include <QDialog>

#include <memory>
#include <string>

#include "core/log.h"
#include "core/recording_canvas.h"
#include "reportdesigner/job_schemas.h"
#include "reportdesigner/report_template.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace orv {
class Prompter;
}

namespace orv::ui {

class ReportPageView;

class ReportDesigner : public QDialog {
public:
    // A template that cannot be read shows its reason; the designer then starts from the shipped one.
    ReportDesigner(const rd::JobSchema& schema, std::string templatePath, Prompter& prompter,
                   QWidget* parent = nullptr);
    ~ReportDesigner() override;

    bool save();
    bool modified() const { return modified_; }
    const rd::ReportTemplate& reportTemplate() const { return tpl_; }
    const RecordingCanvas& preview() const { return preview_; }
    QTreeWidget* tree() const { return tree_; }
    // Selects the tree item of a table's column / a band's element.
    void selectColumn(int table, int column);
    void selectElement(int band, int element);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    enum Kind { BandItem, ElementItem, TableItem, ColumnItem, TablesRoot };
    void buildTree();
    void selectItem(int kind, int a, int b);
    void showProperties();
    void apply();
    void render();
    void changed();
    void addElement(rd::Element::Kind kind);
    void addTable();
    void addColumn();
    void removeCurrent();
    void moveCurrent(int delta);
    QString label(int kind, int a, int b) const;
    int currentKind(int* a = nullptr, int* b = nullptr) const;

    const rd::JobSchema& schema_;
    std::string path_;
    Prompter& prompter_;
    rd::ReportTemplate tpl_;
    RecordingCanvas preview_;
    MessageLog log_;
    std::unique_ptr<Canvas> measure_;
    bool modified_ = false;
    bool loading_ = false;

    QTreeWidget* tree_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QComboBox* orientation_ = nullptr;
    ReportPageView* view_ = nullptr;
    QSpinBox* previewPage_ = nullptr;
    // band
    QDoubleSpinBox* bandHeight_ = nullptr;
    // element
    QDoubleSpinBox *elX_ = nullptr, *elY_ = nullptr, *elW_ = nullptr, *elH_ = nullptr, *elPen_ = nullptr;
    QLineEdit *elText_ = nullptr, *elColour_ = nullptr;
    QComboBox *elFont_ = nullptr, *elAlign_ = nullptr, *elWhen_ = nullptr, *elUnless_ = nullptr, *elVar_ = nullptr;
    QCheckBox* elWrap_ = nullptr;
    // table
    QLineEdit *tabName_ = nullptr, *tabCaption_ = nullptr;
    QDoubleSpinBox *tabX_ = nullptr, *tabGap_ = nullptr, *tabRow_ = nullptr, *tabHead_ = nullptr;
    QSpinBox* tabFlow_ = nullptr;
    QComboBox *tabRowFont_ = nullptr, *tabWhen_ = nullptr;
    QCheckBox* tabGrid_ = nullptr;
    // column
    QLineEdit* colTitle_ = nullptr;
    QComboBox *colField_ = nullptr, *colAlign_ = nullptr, *colFont_ = nullptr, *colWhen_ = nullptr;
    QDoubleSpinBox* colWidth_ = nullptr;
    QCheckBox* colWrap_ = nullptr;
};

// Opens the designer of a job modally (menu entries, "Formular einrichten").
void runReportDesigner(const rd::JobSchema& schema, const std::string& templatePath, Prompter& prompter,
                       QWidget* parent);

}  // namespace orv::ui
