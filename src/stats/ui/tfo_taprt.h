#pragma once
// TFo_TaPrt ("Tagesprotokoll"): the selected parameters of the journal's day,
// sheet by sheet (">" next, "<" back to the previous sheet's start), printed
// as one landscape job or saved as PDF.
#include <optional>
#include <string>
#include <vector>

#include "stats/day_protocol.h"
#include "shell/report_window.h"

namespace orv::platform {
class CanvasPageView;
}

namespace orv::ui {


class TFo_TaPrt : public ReportWindow {
public:
    TFo_TaPrt(std::vector<ProtocolEntry> entries, DayRecord day, double date, ProtocolHead head,
              DayProtocolLayout layout, Prompter& prompter, IniFile* programIni, ReportWindowOptions options,
              QWidget* parent = nullptr);
    ~TFo_TaPrt() override;

    void nextSheet();      // ">"
    void previousSheet();  // "<"
    // "Tagesprotokoll drucken": every page as one job; the first sheet is shown again.
    bool printAll();
    std::optional<std::string> savePdf();

    std::size_t sheetStart() const { return starts_.back(); }
    std::size_t sheetNext() const { return next_; }
    platform::CanvasPageView* pageView() const { return view_; }
    void drawScreenSheet(Canvas& canvas) const;

protected:
    void whiteBackgroundChanged() override;

private:
    bool noEntries() const;
    void redraw();

    std::vector<ProtocolEntry> entries_;
    DayRecord day_;
    double date_;
    ProtocolHead head_;
    DayProtocolLayout layout_;
    std::vector<std::size_t> starts_{0};  // the starts of the sheets shown so far
    std::size_t next_ = 0;
    platform::CanvasPageView* view_;
};

}  // namespace orv::ui
