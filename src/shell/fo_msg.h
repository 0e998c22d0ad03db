#pragma once
// "Statusmeldung": one line of text on top of all windows while a long
// procedure runs. Without system buttons; the procedure closes it when done.
#include <QDialog>

#include <string>

class QLabel;

namespace orv {
struct ProgramSettings;
}

namespace orv::ui {

class TFo_Msg : public QDialog {
    Q_OBJECT
public:
    // The font follows "Schriftart"/"Schriftgroesse" when they differ from Arial 14.
    explicit TFo_Msg(const ProgramSettings* settings = nullptr, QWidget* parent = nullptr);

    // Sets the line, shows the window and paints it at once (the caller's work
    // keeps the event loop busy).
    void showText(const std::string& text);
    void setText(const std::string& text);
    std::string text() const;
    // The visible flag.
    bool shown() const { return isVisible(); }

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    const ProgramSettings* settings_;
    QLabel* label_;
};

}  // namespace orv::ui
