#pragma once
// TFo_QGrid, the quick entry grid: one month as a table, parameters as rows and
// days as columns. All decisions are QuickMonth's; the window shows the cells,
// takes keys, clipboard and undo, and marks what the user must notice.
#include <QAbstractTableModel>
#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

#include "journal/quick_entry.h"

class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;

namespace orv {

class Catalogue;
class MessageLog;
class JournalPage;
class JournalView;
class PlantModel;

// The cells of a QuickMonth for the views, with undo and redo of unsaved edits.
class QuickGridModel : public QAbstractTableModel {
public:
    static constexpr int kFixedColumns = 3;  // Nr., Name, Einheit

    QuickGridModel(QuickMonth& month, const Catalogue& catalogue, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    int dayOf(int column) const { return column - kFixedColumns + month_.firstDay(); }
    int columnOf(int day) const { return day - month_.firstDay() + kFixedColumns; }

    struct Edit {
        int row, day;
        std::string text;
    };
    // Applies the edits as one undo step; cells outside the grid or on locked
    // days are dropped. Returns the number dropped.
    int applyStep(const std::vector<Edit>& edits);
    bool undo();
    bool redo();
    bool canUndo() const { return !undo_.empty(); }
    // After reading or saving: all cells anew, the undo history gone.
    void reload();
    // After a save: redraw the marks, keep nothing to undo.
    void refreshAll();

private:
    struct Change {
        int row, day;
        std::string before, after;
    };
    using Step = std::vector<Change>;
    void applyTexts(const Step& step, bool forward);

    QuickMonth& month_;
    const Catalogue& catalogue_;
    std::vector<Step> undo_;
    std::vector<Step> redo_;
};

class TFo_QGrid : public QDialog {
public:
    // `subPlant` is the plant's name for the title.
    TFo_QGrid(PlantModel& model, MessageLog& log, const std::string& subPlant, QWidget* parent = nullptr);
    ~TFo_QGrid() override;

    // Reads the month of `date`; false when the read failed (the window must not open).
    bool openMonth(double date);
    // Every key and click in the window: the journal's inactivity counter.
    std::function<void()> activity;

    QuickMonth& month() { return *month_; }
    QuickGridModel& gridModel() { return *gridModel_; }
    QTableView* grid() const { return grid_; }
    QTableView* fixedColumns() const { return fixed_; }
    QPushButton* saveButton() const { return save_; }
    QCheckBox* enterRight() const { return enterRight_; }
    QLabel* monthLabel() const { return monthLabel_; }

    // The operations as buttons, keys and menus call them.
    void speichern();
    void zurueck();
    void step(int delta);
    void copySelection();
    void pasteBlock(bool columnAlongRow);
    void clearSelection();
    void moveAfterEnter();
    void setDayWidth(int width);
    int dayWidth() const { return dayWidth_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void updateMonthWidgets();
    void applyColumnWidths();
    void toggleFixed(int column, int defaultWidth);

    PlantModel& model_;
    std::unique_ptr<QuickMonth> month_;
    QuickGridModel* gridModel_ = nullptr;
    QTableView* fixed_ = nullptr;
    QTableView* grid_ = nullptr;
    QLabel* monthLabel_ = nullptr;
    QPushButton* prev_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* back_ = nullptr;
    QCheckBox* enterRight_ = nullptr;
    int dayWidth_ = 0;
    int defaultDayWidth_ = 0;
    bool closing_ = false;
};

// The journal's mode "Schnelleingabe": the page's chooser entry settles the
// journal, checks the right, shows the grid modally on the selected month and
// re-reads the shown day after it closed. `plantName` gives the title's name.
void registerQuickEntry(JournalPage& page, JournalView& view, PlantModel& model, MessageLog& log,
                        std::function<std::string()> plantName);

}  // namespace orv
