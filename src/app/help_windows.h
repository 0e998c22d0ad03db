#pragma once
// The small windows of the main menu that need no plant data: the help index
// " Hilfe ", the news "  Was ist neu ?" and the report chooser
// "Bericht oder Auswertung wählen".
#include <QDialog>
#include <optional>
#include <string>

#include "core/help_index.h"
#include "shell/report_choice.h"

class QLabel;
class QListWidget;
class QTableWidget;
class QTextBrowser;

namespace orv {
class Prompter;
}

namespace orv::ui {

class TFo_Hilfe : public QDialog {
public:
    TFo_Hilfe(std::string programDir, Prompter& prompter, QWidget* parent = nullptr);

    // Reads "hilfe.ini", fills the list and shows the selected topic.
    void load();
    // Shows topic `row` (0-based); a missing file clears the text and says so.
    void showTopic(int row);

    QListWidget* topicList() const { return list_; }
    QTextBrowser* text() const { return text_; }
    const HelpIndex& index() const { return index_; }

private:
    std::string programDir_;
    Prompter& prompter_;
    HelpIndex index_;
    QListWidget* list_;
    QTextBrowser* text_;
    bool updating_ = false;
};

class TFo_Neues : public QDialog {
public:
    explicit TFo_Neues(std::string programDir, QWidget* parent = nullptr);
    // Loads "news-client.csv"; any failure leaves the grid empty, silently.
    void load();
    QTableWidget* grid() const { return grid_; }

private:
    std::string programDir_;
    QTableWidget* grid_;
};

class TFo_Berichtsauswahl : public QDialog {
public:
    TFo_Berichtsauswahl(const ReportChoices& choices, QWidget* parent = nullptr);

    // Chooses entry `position`: status line, 1500 ms hourglass, close.
    void choose(int position);
    // The chosen position (0-based); nullopt when the window was closed without one.
    std::optional<int> chosen() const { return chosen_; }

    QListWidget* list() const { return list_; }
    QLabel* statusLine() const { return status_; }
    int waitMs = 1500;

private:
    QListWidget* list_;
    QLabel* status_;
    std::optional<int> chosen_;
};

// The chooser, then the chosen report.
void runReportChooser(const ReportChoices& choices, QWidget* parent = nullptr);

}  // namespace orv::ui
