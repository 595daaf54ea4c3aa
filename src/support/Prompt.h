#pragma once
#include <QString>

// Every message box and question of the application goes through this one service,
// so tests can script the answers and assert the exact texts.
enum class PromptIcon { Information, Question, Warning, Critical };
enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class PromptAnswer { Ok, Cancel, Yes, No, Retry };

class PromptService {
public:
    virtual ~PromptService() = default;
    // An empty title means the application title.
    virtual PromptAnswer ask(const QString &text, PromptIcon icon, PromptButtons buttons,
                             const QString &title) = 0;
};

// The installed service; the process starts with one that answers Ok/Cancel on stderr.
PromptService &prompts();
// Installs a service (not owned); nullptr restores the default.
void setPromptService(PromptService *service);

// Shorthands for the common shapes.
PromptAnswer showMessage(const QString &text, const QString &title = QString());
PromptAnswer askQuestion(const QString &text, PromptButtons buttons, const QString &title = QString());
