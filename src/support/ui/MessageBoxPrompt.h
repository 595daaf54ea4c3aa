#pragma once
#include "support/Prompt.h"

// The prompt service of the desktop application: a message box over the active window.
class MessageBoxPrompt final : public PromptService {
public:
    PromptAnswer ask(const QString &text, PromptIcon icon, PromptButtons buttons, const QString &title) override;
};
