#pragma once
// The seam through which logic asks the user in the middle of its work.
// The desktop client answers with modal dialogs, tests with a script, the CLI
// with the batch rules (default answers, messages to stderr).
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace orv {

enum class MessageKind { Information, Warning, Error, Confirmation };

// Answer of a Yes/No/Cancel question.
enum class Answer { Yes, No, Cancel };

class Prompter {
public:
    virtual ~Prompter() = default;
    // A modal message box with an OK button.
    virtual void message(const std::string& text, MessageKind kind = MessageKind::Information,
                         const std::string& caption = {}) = 0;
    // A Yes/No question; true = Yes.
    virtual bool askYesNo(const std::string& text, MessageKind kind = MessageKind::Confirmation,
                          const std::string& caption = {}) = 0;
    // A Yes/No/Cancel question; closing the box counts as Cancel.
    virtual Answer askYesNoCancel(const std::string& text, MessageKind kind = MessageKind::Confirmation,
                                  const std::string& caption = {}) = 0;
    // An input box; nullopt = cancelled.
    virtual std::optional<std::string> input(const std::string& caption, const std::string& prompt,
                                             const std::string& initial) = 0;
    // A file choice for opening an existing file: starts in `directory` with
    // `fileName` proposed; `filter` as "Programme (*)" (empty = all files).
    // Returns the chosen absolute path; nullopt = cancelled.
    virtual std::optional<std::string> chooseFile(const std::string& caption, const std::string& directory,
                                                  const std::string& fileName,
                                                  const std::string& filter = {}) = 0;
};

// What a prompter was asked, in order.
struct PromptRecord {
    enum Kind { Message, Question, Choice, Input, FileChoice } kind;
    std::string text;       // message or question text, input prompt, proposed file name
    std::string caption;
    MessageKind messageKind = MessageKind::Information;
    std::string initial;    // the value an input box or the directory a file choice opened with
};

// Test fake: records every prompt and answers from a script. An exhausted script
// answers No / Cancel / cancel.
class ScriptedPrompter : public Prompter {
public:
    std::vector<PromptRecord> asked;
    std::deque<bool> yesNoAnswers;
    std::deque<Answer> choiceAnswers;
    std::deque<std::optional<std::string>> inputAnswers;
    std::deque<std::optional<std::string>> fileAnswers;

    void message(const std::string& text, MessageKind kind, const std::string& caption) override;
    bool askYesNo(const std::string& text, MessageKind kind, const std::string& caption) override;
    Answer askYesNoCancel(const std::string& text, MessageKind kind, const std::string& caption) override;
    std::optional<std::string> input(const std::string& caption, const std::string& prompt,
                                     const std::string& initial) override;
    std::optional<std::string> chooseFile(const std::string& caption, const std::string& directory,
                                          const std::string& fileName, const std::string& filter) override;

    // Texts of all message boxes shown so far.
    std::vector<std::string> messages() const;
};

}  // namespace orv
