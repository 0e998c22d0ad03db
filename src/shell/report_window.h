#pragma once
// ReportWindow: the base of every report window. It owns what they all share:
// the tool row with its page chooser and buttons, the status line under the
// page, the window geometry (restored when built, saved once when the window
// closes), the print job, "PDF speichern" into the export directory, the
// "Grafikhintergrund weiß" switch and the page count of the print question,
// taken from the page the printout will really use. A report adds its pages.
#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/canvas.h"
#include "shell/print_job.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QMenuBar;
class QPushButton;
class QVBoxLayout;

namespace orv {
class IniFile;
class Prompter;
struct ProgramSettings;
}  // namespace orv

namespace orv::ui {

class TFo_Msg;

struct ReportWindowOptions {
    std::string reportFont = "Arial";
    std::string exportDir;    // where "PDF speichern" writes
    bool whiteBackground = false;  // main menu "Grafikhintergrund weiß": the screen page on white
};

class ReportWindow : public QDialog {
public:
    // geometryName: the window's key in ORVENTIX.INI "Formen" (empty or no ini: none kept).
    ReportWindow(Prompter& prompter, IniFile* programIni, std::string geometryName, ReportWindowOptions options,
                 QWidget* parent = nullptr);
    ~ReportWindow() override;

    // Printing goes to this PDF file instead of the printer (tests, "Als PDF drucken").
    void setPrintToFile(std::string path) { printFile_ = std::move(path); }
    QComboBox* pageBox() const { return pageBox_; }
    const QString& lastStatus() const { return status_; }
    bool whiteBackground() const { return options_.whiteBackground; }
    void setWhiteBackground(bool on);
    const ReportWindowOptions& options() const { return options_; }

    // The page chooser's choice ("Alle", a page number, ...); the report decides.
    virtual void choosePage(const QString& item) { (void)item; }

protected:
    // A menu bar above the tool row, for windows whose commands are menus.
    void setMenuRow(QMenuBar* bar);
    // Tool row: widgets in the order they are added.
    QHBoxLayout* tools() const { return tools_; }
    // A button in the tool row; its object name is the text without '&' and blanks around it.
    QPushButton* addButton(const QString& text, const QString& hint = {});
    // The page chooser in the tool row; its choice goes to choosePage().
    QComboBox* addPageBox(const QString& objectName, const QString& hint);
    void setPageItems(const QStringList& items);
    // Selects an item of the page chooser without choosing it.
    void showPageItem(const QString& item);
    // "Zurück" (or another closing text) at the right end of the tool row.
    QPushButton* addCloseButton(const QString& text);
    // The page area below the tool row (or above it, for windows whose buttons sit at the bottom).
    enum class ToolRow { Top, Bottom };
    void setBody(QWidget* body, ToolRow row = ToolRow::Top);
    // The same for a page area built of widgets in a column: its layout.
    QVBoxLayout* setBodyLayout(ToolRow row = ToolRow::Top);
    // For windows without a status line.
    void hideStatusLine();
    void setStatus(const QString& text);
    // Names each page in the status line and in the status window while a
    // long printout is drawn; the window keeps painting between pages. The
    // status window closes when the print job or the PDF is done.
    std::function<void(const std::string&)> pageStatus();
    // After the layout and the default size: the saved geometry.
    void restoreWindowGeometry();
    // Called when the screen page's background changes.
    virtual void whiteBackgroundChanged() {}
    // Asked before the window closes, whichever way (close box, Esc, its closing
    // button): a window with unsaved entries asks here; false keeps it open.
    virtual bool mayClose() { return true; }

    // The page the next print job draws on (the printer's printable area, or
    // the PDF's when printing into a file).
    SizeF printablePage(Orientation orientation) const;
    // One print job; false after its message. printing() is true while it draws.
    bool printJob(Orientation orientation, const std::string& title, int fontSize,
                  const std::function<void(Canvas&)>& draw);
    bool printing() const { return printing_; }
    // "PDF speichern": fileName in the export directory; the path, or nullopt after a message.
    std::optional<std::string> writePdf(const std::string& fileName, Orientation orientation, const std::string& title,
                                        int fontSize, const std::function<void(Canvas&)>& draw);
    Prompter& prompter() const { return prompter_; }

    void done(int r) override;

private:
    PrintTarget target(Orientation orientation, const std::string& title, int fontSize) const;
    void closeStatusWindow();

    Prompter& prompter_;
    IniFile* programIni_;
    std::string geometryName_;
    ReportWindowOptions options_;
    std::string printFile_;
    bool printing_ = false;
    QString status_;
    QVBoxLayout* box_;
    QHBoxLayout* tools_;
    QComboBox* pageBox_ = nullptr;
    QWidget* body_ = nullptr;
    QLabel* statusLabel_;
    TFo_Msg* statusWindow_ = nullptr;         // made at the first page of a printout
    std::unique_ptr<ProgramSettings> font_;  // its font ("Programm" "Schriftart"/"Schriftgroesse")
};

}  // namespace orv::ui
