#pragma once
// "Meldungen": the message log's lines since the last "Löschen", read-only.
// Every line is in the log file already; "Löschen" only empties the window,
// "Zurück" closes it. The window lives for the whole run and is only shown and hidden.
#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace orv {
class IniFile;
class MessageLog;
}

namespace orv::ui {

class TFo_Meldungen : public QDialog {
    Q_OBJECT
public:
    // `ini` keeps the geometry (may be null).
    TFo_Meldungen(MessageLog& log, IniFile* ini, QWidget* parent = nullptr);

    // Shows the log's current lines (also done on showing and while shown).
    void refresh();
    // "Löschen".
    void clearLog();

    QPlainTextEdit* textArea() const { return text_; }
    QPushButton* loeschenButton() const { return loeschen_; }
    QPushButton* zurueckButton() const { return zurueck_; }

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    MessageLog& log_;
    IniFile* ini_;
    QPlainTextEdit* text_;
    QPushButton* loeschen_;
    QPushButton* zurueck_;
    QTimer* poll_;
    std::size_t shownChanges_ = 0;
};

}  // namespace orv::ui
