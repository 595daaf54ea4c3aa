#include "support/Prompt.h"
#include <cstdio>

namespace {
// Used where no window system is present (the command line): messages go to stderr and
// every question takes its safest answer.
class ConsolePrompt final : public PromptService {
public:
    PromptAnswer ask(const QString &text, PromptIcon, PromptButtons buttons, const QString &) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(text.trimmed()));
        switch (buttons) {
        case PromptButtons::Ok: return PromptAnswer::Ok;
        case PromptButtons::YesNo: return PromptAnswer::No;
        default: return PromptAnswer::Cancel;
        }
    }
};

ConsolePrompt g_console;
PromptService *g_service = &g_console;
}

PromptService &prompts() { return *g_service; }

void setPromptService(PromptService *service) { g_service = service ? service : &g_console; }

PromptAnswer showMessage(const QString &text, const QString &title)
{
    return prompts().ask(text, PromptIcon::Information, PromptButtons::Ok, title);
}

PromptAnswer askQuestion(const QString &text, PromptButtons buttons, const QString &title)
{
    return prompts().ask(text, PromptIcon::Information, buttons, title);
}
