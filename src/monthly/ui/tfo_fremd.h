#pragma once
// TFo_Fremd: the dry-weather day selection of the extraneous-water evaluation.
#include <QDialog>

#include "monthly/eval_io.h"

class QTableWidget;

namespace orv::ui {

class QtFremdDialog : public QDialog, public TFo_Fremd {
public:
    explicit QtFremdDialog(QWidget* parent = nullptr);
    std::optional<std::size_t> choose(const std::vector<DryDayRow>& rows, const DryDayChoice& preset) override;
    QTableWidget* grid() const { return grid_; }

private:
    QTableWidget* grid_;
};

}  // namespace orv::ui
