/*
 * Routes the evaluation's output by run mode. Report runs send boxes to the prompter and log lines
 * to the message log, and every other mode appends both to the batch log. Questions and the
 * dry-day dialog answer false or nullopt when no prompter or dialog is attached.
 */
#include "monthly/eval_io.h"

#include "core/log.h"

namespace orv {

void EvalIO::box(const std::string& text) {
    if (batch() || prompter_ == nullptr)
        addBatch(text);
    else
        prompter_->message(text);
}

// A report run without a message log drops the line.
void EvalIO::logLine(const std::string& text) {
    if (batch())
        addBatch(text);
    else if (log_ != nullptr)
        log_->info(text);
}

bool EvalIO::askYesNo(const std::string& text) {
    return prompter_ != nullptr && prompter_->askYesNo(text);
}

std::optional<std::string> EvalIO::input(const std::string& caption, const std::string& prompt,
                                          const std::string& initial) {
    if (prompter_ == nullptr) return std::nullopt;
    return prompter_->input(caption, prompt, initial);
}

std::optional<std::size_t> EvalIO::chooseDryDay(const std::vector<DryDayRow>& rows,
                                                const DryDayChoice& preset) {
    if (dialog_ == nullptr) return std::nullopt;
    return dialog_->choose(rows, preset);
}

}  // namespace orv
