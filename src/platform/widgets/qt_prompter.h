#pragma once
// The Prompter of the desktop client: modal Qt message boxes, input box and
// file choice. Texts are UTF-8; "\r\n" line breaks are shown as line breaks.
#include <string>

#include "core/prompter.h"

class QWidget;

namespace orv::platform {

class QtPrompter : public Prompter {
public:
    // `parent` is the window the boxes are centred on (may be null).
    explicit QtPrompter(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }

    void message(const std::string& text, MessageKind kind = MessageKind::Information,
                 const std::string& caption = {}) override;
    bool askYesNo(const std::string& text, MessageKind kind = MessageKind::Confirmation,
                  const std::string& caption = {}) override;
    Answer askYesNoCancel(const std::string& text, MessageKind kind = MessageKind::Confirmation,
                          const std::string& caption = {}) override;
    std::optional<std::string> input(const std::string& caption, const std::string& prompt,
                                     const std::string& initial) override;
    std::optional<std::string> chooseFile(const std::string& caption, const std::string& directory,
                                          const std::string& fileName, const std::string& filter = {}) override;

    // While the program ends after a signal nobody is asked any more: messages
    // go to the log, questions are answered No / Cancel, inputs cancelled.
    void setQuiet(bool on) { quiet_ = on; }

    // The caption a box of this kind gets when the caller names none.
    static std::string defaultCaption(MessageKind kind);

private:
    QWidget* parent_;
    bool quiet_ = false;
};

}  // namespace orv::platform
