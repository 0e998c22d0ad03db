#pragma once
// "Wichtige Tips zum ersten Start !": hints for the first days with the
// program. The check box decides whether start-up shows it again ("Tips").
#include <QDialog>

class QCheckBox;
class QPushButton;

namespace orv {
class ProgramConfig;
}

namespace orv::ui {

class TFo_Tips : public QDialog {
    Q_OBJECT
public:
    explicit TFo_Tips(ProgramConfig& config, QWidget* parent = nullptr);

    QCheckBox* genugBox() const { return genug_; }
    QPushButton* okButton() const { return ok_; }

    void done(int r) override;

private:
    ProgramConfig& config_;
    QCheckBox* genug_;
    QPushButton* ok_;
};

}  // namespace orv::ui
