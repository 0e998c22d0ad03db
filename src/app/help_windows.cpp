/*
 * Builds three modal dialogs for the main menu: a help browser, a news grid and a report chooser.
 * TFo_Hilfe reads its topic index from hilfe.ini in the program directory, lists the titles and
 * shows the chosen topic file as RTF, HTML or plain text; load must run before the list holds any
 * topic. TFo_Neues fills a read-only three-column grid from news-client.csv and leaves out blank
 * rows. TFo_Berichtsauswahl lists the report names with the disabled ones greyed out; activating
 * an entry stores its position, shows it in the status line and closes after a short wait, and
 * runReportChooser then starts that report.
 */
#include "app/help_windows.h"

#include <algorithm>

#include <QApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QSplitter>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

#include "core/files.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/prompter.h"
#include "core/tablefile.h"
#include "journal/rtf.h"
#include "journal/ui/print/remarks_print.h"

namespace orv::ui {

TFo_Hilfe::TFo_Hilfe(std::string programDir, Prompter& prompter, QWidget* parent)
    : QDialog(parent), programDir_(std::move(programDir)), prompter_(prompter) {
    setWindowTitle(QStringLiteral(" Hilfe "));
    auto* split = new QSplitter(this);
    list_ = new QListWidget(split);
    text_ = new QTextBrowser(split);
    // Clicked links do not navigate, so a link inside a help page never replaces the shown topic.
    text_->setOpenLinks(false);
    split->addWidget(list_);
    split->addWidget(text_);
    split->setStretchFactor(1, 1);
    split->setSizes({220, 480});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split);
    resize(720, 480);
    // Clearing the list reports row -1, and load changes the row while it refills the list; the
    // guard keeps both from opening a topic.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!updating_ && row >= 0) showTopic(row);
    });
}

void TFo_Hilfe::load() {
    guarded("TFo_Hilfe.FormShow", [&] {
        index_ = readHelpIndex(IniFile(joinPath(programDir_, "hilfe.ini")), programDir_);
        // updating_ stays true while the list is rebuilt, so clear and setCurrentRow do not reach
        // showTopic through the signal; the selected topic is then shown once, directly below.
        updating_ = true;
        list_->clear();
        for (const auto& t : index_.topics) list_->addItem(QString::fromStdString(t.title));
        text_->clear();
        if (index_.selected) list_->setCurrentRow(static_cast<int>(*index_.selected));
        updating_ = false;
        if (index_.selected) showTopic(static_cast<int>(*index_.selected));
    });
}

void TFo_Hilfe::showTopic(int row) {
    // Out-of-range rows, -1 included, do nothing and leave the shown text as it was.
    if (row < 0 || row >= static_cast<int>(index_.topics.size())) return;
    const HelpTopic& topic = index_.topics[static_cast<std::size_t>(row)];
    // Rich text (".rtf", or any file that starts as RTF) with its formatting, not as codes.
    const FileContents raw = readWholeFile(topic.path);
    // Only a file read in full that passes the RTF check goes to the RTF reader, with its messages
    // going to the message log; a failed read or any other content falls through to readHelpText,
    // which decides whether the topic has content at all.
    if (raw.status == FileStatus::Ok && isRtf(raw.bytes)) {
        fillTextDocument(*text_->document(), readRtf(raw.bytes, &messageLog()));
        return;
    }
    const auto content = readHelpText(topic.path);
    if (!content) {
        text_->clear();
        prompter_.message("Keine Hilfe zu diesem Thema vorhanden !");
        return;
    }
    // Relative image and link paths in an HTML page are resolved against the topic file's own
    // directory.
    if (helpFormatOf(topic.path) == HelpFormat::Html) {
        text_->setSearchPaths({QString::fromStdString(directoryOf(topic.path))});
        text_->setHtml(QString::fromStdString(*content));
    } else {
        text_->setPlainText(QString::fromStdString(*content));
    }
}

TFo_Neues::TFo_Neues(std::string programDir, QWidget* parent) : QDialog(parent), programDir_(std::move(programDir)) {
    setWindowTitle(QStringLiteral("  Was ist neu ?"));
    grid_ = new QTableWidget(0, 3, this);
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->setColumnWidth(0, 64);
    grid_->setColumnWidth(1, 128);
    grid_->setColumnWidth(2, 512);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    resize(740, 400);
}

void TFo_Neues::load() {
    // The grid is emptied before the guarded load, so a missing or unreadable file leaves it empty
    // rather than showing an earlier load.
    grid_->setRowCount(0);
    guarded("TFo_Neues.FormShow", [&] {
        // The table starts as one row of three empty cells and grows as the file needs, reading
        // from row 0 with ';' as the separator.
        TextTable t(1, std::vector<std::string>(3));
        TableFileOptions opt;
        opt.separator = ';';
        opt.firstRow = 0;
        opt.grow = true;
        opt.skipEmptyRows = true;
        opt.columns = 3;
        if (!loadTable(t, joinPath(programDir_, "news-client.csv"), opt, nullptr)) return;
        int rows = 0;
        // The first pass counts rows with at least one non-empty cell and the second skips exactly
        // the same rows, so r never exceeds the row count: rows "A;B;C", an all-empty row and
        // "D;;E" give 2 grid rows.
        for (const auto& row : t)
            if (std::any_of(row.begin(), row.end(), [](const std::string& c) { return !c.empty(); })) ++rows;
        grid_->setRowCount(rows);
        int r = 0;
        for (const auto& row : t) {
            if (std::none_of(row.begin(), row.end(), [](const std::string& c) { return !c.empty(); })) continue;
            // A row shorter than three cells gets empty items for its missing columns, so every
            // grid cell holds an item.
            for (int c = 0; c < 3; ++c)
                grid_->setItem(r, c,
                               new QTableWidgetItem(static_cast<std::size_t>(c) < row.size()
                                                        ? QString::fromStdString(row[static_cast<std::size_t>(c)])
                                                        : QString()));
            ++r;
        }
        grid_->resizeRowsToContents();
    });
}

TFo_Berichtsauswahl::TFo_Berichtsauswahl(const ReportChoices& choices, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Bericht oder Auswertung wählen"));
    list_ = new QListWidget(this);
    for (int i = 0; i < static_cast<int>(kReportChoiceNames.size()); ++i) {
        auto* item = new QListWidgetItem(QString::fromUtf8(kReportChoiceNames[static_cast<std::size_t>(i)]), list_);
        // Disabled choices stay in the list, so list position i still matches choice index i; they
        // just cannot be selected or activated.
        if (!choices.enabled(i)) item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
    }
    status_ = new QLabel(this);
    status_->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(status_);
    resize(380, 260);
    connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { choose(list_->row(item)); });
}

void TFo_Berichtsauswahl::choose(int position) {
    QListWidgetItem* item = list_->item(position);
    // A null item means the position is out of range; the enabled check is repeated because choose
    // can be called directly with any position.
    if (!item || !(item->flags() & Qt::ItemIsEnabled)) return;
    chosen_ = position;
    status_->setText(QStringLiteral(" Befehl >  ") + item->text() + QStringLiteral("  < wird ausgeführt"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Waiting with the interface alive: the status line is painted meanwhile.
    QEventLoop wait;
    QTimer::singleShot(waitMs, &wait, &QEventLoop::quit);
    wait.exec();
    // The override cursor is restored before accept, so each set above is matched by one restore.
    QApplication::restoreOverrideCursor();
    accept();
}

void runReportChooser(const ReportChoices& choices, QWidget* parent) {
    TFo_Berichtsauswahl chooser(choices, parent);
    chooser.exec();
    // Only a chosen position starts a report; closing the window without a choice leaves chosen_
    // empty and starts nothing.
    if (chooser.chosen()) choices.start(*chooser.chosen());
}

}  // namespace orv::ui
