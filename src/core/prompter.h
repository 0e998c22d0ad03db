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

class Prompter {
public:
    virtual ~Prompter() = default;
    // A modal message box with an OK button.
    virtual void message(const std::string& text, MessageKind kind = MessageKind::Information,
                         const std::string& caption = {}) = 0;
    // A Yes/No question; true = Yes.
    virtual bool askYesNo(const std::string& text, MessageKind kind = MessageKind::Confirmation,
                          const std::string& caption = {}) = 0;
    // An input box; nullopt = cancelled.
    virtual std::optional<std::string> input(const std::string& caption, const std::string& prompt,
                                             const std::string& initial) = 0;
};

// What a prompter was asked, in order.
struct PromptRecord {
    enum Kind { Message, Question, Input } kind;
    std::string text;       // message text, question text or input prompt
    std::string caption;
    MessageKind messageKind = MessageKind::Information;
    std::string initial;    // the value an input box was opened with
};

// Test fake: records every prompt and answers from a script. An exhausted script
// answers No / cancel.
class ScriptedPrompter : public Prompter {
public:
    std::vector<PromptRecord> asked;
    std::deque<bool> yesNoAnswers;
    std::deque<std::optional<std::string>> inputAnswers;

    void message(const std::string& text, MessageKind kind, const std::string& caption) override;
    bool askYesNo(const std::string& text, MessageKind kind, const std::string& caption) override;
    std::optional<std::string> input(const std::string& caption, const std::string& prompt,
                                     const std::string& initial) override;

    // Texts of all message boxes shown so far.
    std::vector<std::string> messages() const;
};

}  // namespace orv
