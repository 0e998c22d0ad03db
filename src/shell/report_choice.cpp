/*
 * Keeps one start routine per chooser position. A position counts as enabled exactly when its
 * routine is non-empty, and each call checks the range, so positions outside 0..5 are ignored or
 * refused.
 */
#include "shell/report_choice.h"

namespace orv::ui {

void ReportChoices::enable(int position, std::function<void()> start) {
    if (position < 0 || position >= static_cast<int>(start_.size())) return;
    start_[static_cast<std::size_t>(position)] = std::move(start);
}

bool ReportChoices::enabled(int position) const {
    return position >= 0 && position < static_cast<int>(start_.size()) &&
           static_cast<bool>(start_[static_cast<std::size_t>(position)]);
}

bool ReportChoices::start(int position) const {
    if (!enabled(position)) return false;
    start_[static_cast<std::size_t>(position)]();
    return true;
}

ReportChoices& reportChoices() {
    // A function-local static, created on first use and shared by the whole process.
    static ReportChoices choices;
    return choices;
}

}  // namespace orv::ui
