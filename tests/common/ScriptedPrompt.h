#pragma once
#include "support/Prompt.h"
#include <QList>
#include <QStringList>

// Answers questions from a script and records every text and title it was shown.
// Installs itself for its lifetime.
class ScriptedPrompt final : public PromptService {
public:
    struct Shown {
        QString text;
        PromptIcon icon;
        PromptButtons buttons;
        QString title;
    };

    ScriptedPrompt() { setPromptService(this); }
    ~ScriptedPrompt() override { setPromptService(nullptr); }

    // Answers used in order; when they run out, Ok/Cancel-style defaults apply.
    QList<PromptAnswer> answers;
    QList<Shown> shown;

    QStringList texts() const
    {
        QStringList out;
        for (const auto &s : shown)
            out << s.text;
        return out;
    }

    PromptAnswer ask(const QString &text, PromptIcon icon, PromptButtons buttons, const QString &title) override
    {
        shown.append({text, icon, buttons, title});
        if (!answers.isEmpty())
            return answers.takeFirst();
        return buttons == PromptButtons::Ok ? PromptAnswer::Ok
               : buttons == PromptButtons::YesNo ? PromptAnswer::No : PromptAnswer::Cancel;
    }
};
