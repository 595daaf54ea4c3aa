#pragma once
#include "support/Prompt.h"

// Answers every box with its safest answer and shows nothing, so millions of damaged
// inputs do not flood the log; installed for its lifetime.
class QuietPrompt final : public PromptService {
public:
    QuietPrompt() { setPromptService(this); }
    ~QuietPrompt() override { setPromptService(nullptr); }
    PromptAnswer ask(const QString &, PromptIcon, PromptButtons buttons, const QString &) override
    {
        return buttons == PromptButtons::Ok ? PromptAnswer::Ok
               : buttons == PromptButtons::YesNo ? PromptAnswer::No : PromptAnswer::Cancel;
    }
};
