#pragma once
// The start-up information window: shown before anything else, it names the
// program and tells what the start is doing (connecting to which server, how
// long the wait has lasted, loading the plant), so a server that does not
// answer never leaves the operator without a window. Once the journal is open
// it closes itself after 8 s, or earlier when the main window is activated.
#include <QWidget>

class QLabel;
class QProgressBar;

namespace orv::ui {

class TFo_Startinfo : public QWidget {
public:
    explicit TFo_Startinfo(QWidget* parent = nullptr);

    // The state line; shown at once (the start does not return to the event loop).
    void setState(const QString& text);
    // The reply wait: `value` of `max` seconds.
    void setWait(int value, int max);
    // Closes after `ms` milliseconds.
    void closeAfter(int ms);

    QString state() const;
    QProgressBar* waitBar() const { return wait_; }

private:
    QLabel* state_;
    QLabel* waitText_;
    QProgressBar* wait_;
};

}  // namespace orv::ui
