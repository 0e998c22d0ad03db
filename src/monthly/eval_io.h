#pragma once
// Where the evaluation's messages and questions go: message boxes and the
// message log in the report window, the batch log in the batch window.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/prompter.h"
#include "monthly/month_inputs.h"

namespace orv {

class MessageLog;

// One row of the dry-weather day selection ("Tag", "Datum", "Wert [l/s]", "Zulauf [m³/d]").
struct DryDayRow {
    std::string tag;
    std::string datum;
    std::string wert;
    std::string zulauf;
};

// The values the selection dialog holds: minimum [l/s], daily inflow [m³/d], day.
struct DryDayChoice {
    double minimum = 0;
    double inflow = 0;
    int day = 0;
};

// The dry-weather day selection dialog "Fremdwasserberechnung" (a window of the
// client). Returns the selected row for " Neuen Wert übernehmen", nullopt for
// "Alten Wert beibehalten".
class TFo_Fremd {
public:
    virtual ~TFo_Fremd() = default;
    virtual std::optional<std::size_t> choose(const std::vector<DryDayRow>& rows,
                                              const DryDayChoice& preset) = 0;
};

class EvalIO {
public:
    EvalIO(EvalMode mode, Prompter* prompter, TFo_Fremd* dialog, MessageLog* log)
        : mode_(mode), prompter_(prompter), dialog_(dialog), log_(log) {}

    // Told of every batch log line as it is written, so a window shows it at
    // once (before a question it explains), not only after the month.
    void setBatchListener(std::function<void(const std::string&)> listener) { listener_ = std::move(listener); }

    EvalMode mode() const { return mode_; }
    bool batch() const { return mode_ != EvalMode::Report; }
    bool noQuestions() const { return mode_ == EvalMode::BatchAll || prompter_ == nullptr; }

    // A message box (report) or a batch log line.
    void box(const std::string& text);
    // A message box even in a batch run of one month (the batch log without a prompter).
    void modalBox(const std::string& text) {
        if (prompter_ != nullptr)
            prompter_->message(text);
        else
            addBatch(text);
    }
    // A message log line (report) or a batch log line.
    void logLine(const std::string& text);
    // Always the batch log (lines that only batch runs write).
    void batchLine(const std::string& text) { addBatch(text); }

    bool askYesNo(const std::string& text);
    std::optional<std::string> input(const std::string& caption, const std::string& prompt,
                                     const std::string& initial);
    std::optional<std::size_t> chooseDryDay(const std::vector<DryDayRow>& rows,
                                            const DryDayChoice& preset);

    const std::vector<std::string>& batchLog() const { return batchLog_; }

private:
    void addBatch(const std::string& text) {
        batchLog_.push_back(text);
        if (listener_) listener_(text);
    }

    EvalMode mode_;
    Prompter* prompter_;
    TFo_Fremd* dialog_;
    MessageLog* log_;
    std::vector<std::string> batchLog_;
    std::function<void(const std::string&)> listener_;
};

}  // namespace orv
