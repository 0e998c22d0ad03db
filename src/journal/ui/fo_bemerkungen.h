#pragma once
// TFo_Bemerkungen, the remarks editor: a small rich-text editor with a ruler
// for the paragraph indents. Monthly remarks are saved to the server ("WB");
// the annual overview stays local; any other file is saved in the format it
// was read in. Files stay RTF (journal/rtf.h): Qt reads no RTF.
#include <QDialog>
#include <QTextEdit>
#include <functional>
#include <string>

#include "journal/rtf.h"

class QAction;
class QComboBox;
class QFontComboBox;
class QLabel;
class QToolBar;

namespace orv {

class JournalPage;
class JournalView;
class MessageLog;
class PlantModel;

// Takes text and formatting from the clipboard, never pictures.
class RemarksTextEdit : public QTextEdit {
public:
    using QTextEdit::QTextEdit;

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};

// The ruler: left indent, first-line indent and right indent of the current
// paragraph, dragged with the mouse.
class IndentRuler : public QWidget {
public:
    explicit IndentRuler(QTextEdit* edit, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    double pxPerPoint() const;
    QTextEdit* edit_;
    int dragging_ = -1;  // 0 first line, 1 left, 2 right
};

enum class RemarksMode { Month, Annual, File };

class TFo_Bemerkungen : public QDialog {
public:
    TFo_Bemerkungen(PlantModel& model, MessageLog& log, QWidget* parent = nullptr);

    // Monthly remarks: `doc` as read (or the new heading), editable only in the
    // journal's change and new-entry modes.
    void openMonth(int month, int year, const RtfDocument& doc, bool editable);
    void openAnnual(int year, const RtfDocument& doc);
    // Any file: RTF or plain text, saved back in the format it was read in.
    bool openFile(const std::string& path);
    // "Neu": after the question about unsaved changes, an empty document that
    // belongs to no month; "Speichern" then asks for its file.
    bool newDocument();
    // "Öffnen …": after the same question, a file the user chooses (rich text,
    // plain text, the program's own files, logs).
    bool openChosenFile();

    RemarksMode mode() const { return mode_; }
    bool modified() const;
    bool readOnly() const;
    RemarksTextEdit* editor() const { return edit_; }
    QLabel* positionLabel() const { return position_; }
    QLabel* changedLabel() const { return changed_; }
    RtfDocument document() const;
    // Every key and click: the journal's inactivity counter.
    std::function<void()> activity;

    // The editor's commands.
    bool save();
    bool saveAs();
    void print();
    bool savePdf(const std::string& path = {});
    void setBold(bool on);
    void setAlignment(Qt::Alignment a);
    void toggleBullets();

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void load(const RtfDocument& doc);
    void setEditable(bool on);
    void updateStatus();
    void syncFormatWidgets();
    bool confirmClose();
    std::string footer() const;

    PlantModel& model_;
    MessageLog& log_;
    RemarksMode mode_ = RemarksMode::Month;
    int month_ = 0;
    int year_ = 0;
    bool editable_ = false;
    std::string filePath_;
    bool fileIsText_ = false;
    bool closing_ = false;
    RemarksTextEdit* edit_ = nullptr;
    IndentRuler* ruler_ = nullptr;
    QToolBar* bar_ = nullptr;
    QFontComboBox* font_ = nullptr;
    QComboBox* size_ = nullptr;
    QAction* bold_ = nullptr;
    QAction* italic_ = nullptr;
    QAction* underline_ = nullptr;
    QLabel* position_ = nullptr;
    QLabel* changed_ = nullptr;
};

// "Bemerkung" on the journal page.
void registerRemarks(JournalPage& page, JournalView& view, PlantModel& model, MessageLog& log);

struct MenuContext;
namespace ui {
// "Berichte" > "Jahresbericht" > "Übersicht der Bemerkungen".
void registerRemarksMenus(const MenuContext& m);
}  // namespace ui

}  // namespace orv
