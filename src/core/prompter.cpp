/*
 * ScriptedPrompter records every call as a PromptRecord in `asked` before answering, then pops the
 * front of the answer queue belonging to that kind of prompt. Each kind has its own queue, so
 * yes/no, choice, input and file answers are consumed independently, in call order. An empty queue
 * gives the negative answer. messages() filters the record for message boxes.
 */
#include "core/prompter.h"

namespace orv {

void ScriptedPrompter::message(const std::string& text, MessageKind kind, const std::string& caption) {
    asked.push_back({PromptRecord::Message, text, caption, kind, {}});
}

bool ScriptedPrompter::askYesNo(const std::string& text, MessageKind kind, const std::string& caption) {
    asked.push_back({PromptRecord::Question, text, caption, kind, {}});
    // An empty script answers No.
    if (yesNoAnswers.empty()) return false;
    bool a = yesNoAnswers.front();
    yesNoAnswers.pop_front();
    return a;
}

Answer ScriptedPrompter::askYesNoCancel(const std::string& text, MessageKind kind, const std::string& caption) {
    asked.push_back({PromptRecord::Choice, text, caption, kind, {}});
    // An empty script answers Cancel.
    if (choiceAnswers.empty()) return Answer::Cancel;
    Answer a = choiceAnswers.front();
    choiceAnswers.pop_front();
    return a;
}

std::optional<std::string> ScriptedPrompter::chooseFile(const std::string& caption, const std::string& directory,
                                                        const std::string& fileName, const std::string&) {
    // The proposed file name is stored as the text and the directory as `initial`; the filter is
    // not recorded.
    asked.push_back({PromptRecord::FileChoice, fileName, caption, MessageKind::Information, directory});
    if (fileAnswers.empty()) return std::nullopt;
    auto a = fileAnswers.front();
    fileAnswers.pop_front();
    return a;
}

std::optional<std::string> ScriptedPrompter::input(const std::string& caption, const std::string& prompt,
                                                   const std::string& initial) {
    // The prompt is stored as the text and the initial value as `initial`.
    asked.push_back({PromptRecord::Input, prompt, caption, MessageKind::Information, initial});
    if (inputAnswers.empty()) return std::nullopt;
    auto a = inputAnswers.front();
    inputAnswers.pop_front();
    return a;
}

// Question, choice, input and file texts are left out.
std::vector<std::string> ScriptedPrompter::messages() const {
    std::vector<std::string> out;
    for (const auto& r : asked)
        if (r.kind == PromptRecord::Message) out.push_back(r.text);
    return out;
}

}  // namespace orv
