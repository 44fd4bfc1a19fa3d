// The kinds of modal message box. The real service runs a QMessageBox (a nested message
// loop, like every modal box of the program); tests install a scripted one.
#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace vcl {

// InformationYesNo and InformationOkNo are questions under the information icon, answered Yes or
// No, and OK or No.
enum class DialogKind {
    Error,
    Information,
    Confirmation,
    Plain,
    InformationYesNo,
    InformationOkNo
};
enum class DialogResult { Ok, Yes, No };

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Texts are shown as plain text, never as rich text. Plain boxes carry the application title.
    virtual DialogResult Show(DialogKind kind, const QString &text) = 0;
};

// The service in use; the real one unless a test installed another.
Dialogs &CurrentDialogs();
// Installs a service (not owned; nullptr restores the real one).
void InstallDialogs(Dialogs *dialogs);

DialogResult ShowError(const QString &text);
DialogResult ShowInformation(const QString &text);
bool AskConfirmation(const QString &text); // true for Yes
// A question of one of the two information kinds; true for Yes or OK.
bool AskInformation(DialogKind kind, const QString &text);
void ShowPlain(const QString &text);

// Records every box and answers from a queue (Yes when empty). Installs itself while it lives.
class ScriptedDialogs : public Dialogs {
public:
    struct Shown {
        DialogKind kind;
        QString text;
    };
    ScriptedDialogs();
    ~ScriptedDialogs() override;
    DialogResult Show(DialogKind kind, const QString &text) override;

    QList<Shown> shown;
    QList<DialogResult> answers;
    // Runs while a box is up, before it is answered (what happens meanwhile on screen).
    std::function<void(const Shown &)> whileShown;
};

} // namespace vcl
