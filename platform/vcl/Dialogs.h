// The kinds of message box. A box the user's own action opens is modal (Show runs its loop,
// like every modal box of the program); a box a server command opens shows without a loop of its
// own (Open). No box has a parent that can go while it is up: boxes are top-level windows, and a
// box that belongs to a window goes down when that window closes or goes. Tests install a
// scripted service.
#pragma once

#include <QList>
#include <QObject>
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
using DialogDone = std::function<void(DialogResult)>;

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Texts are shown as plain text, never as rich text. Plain boxes carry the application title.
    // A modal box; it belongs to the active window.
    virtual DialogResult Show(DialogKind kind, const QString &text) = 0;
    // A box that shows and returns at once; `closed` is called once when it closes, with the
    // button's answer, or with No for a question and Ok otherwise when `owner` (if not null)
    // closed or went first. It may be called before Open returns.
    virtual void Open(DialogKind kind, const QString &text, QObject *owner, DialogDone closed) = 0;
};

// The service in use; the real one unless a test installed another.
Dialogs &CurrentDialogs();
// Installs a service (not owned; nullptr restores the real one).
void InstallDialogs(Dialogs *dialogs);
// The real service's boxes that are up (opened with Open and not closed yet).
int OpenBoxCount();
// Deletes the real service's boxes that are still up, without running what waits for them (the
// program or the test ends).
void DeleteOpenBoxes();

DialogResult ShowError(const QString &text);
DialogResult ShowInformation(const QString &text);
bool AskConfirmation(const QString &text); // true for Yes
// A question of one of the two information kinds; true for Yes or OK.
bool AskInformation(DialogKind kind, const QString &text);
void ShowPlain(const QString &text);

// Records every box and answers from a queue (Yes when empty); a box opened with Open is answered
// before Open returns. Installs itself while it lives.
class ScriptedDialogs : public Dialogs {
public:
    struct Shown {
        DialogKind kind;
        QString text;
    };
    ScriptedDialogs();
    ~ScriptedDialogs() override;
    DialogResult Show(DialogKind kind, const QString &text) override;
    void Open(DialogKind kind, const QString &text, QObject *owner, DialogDone closed) override;

    QList<Shown> shown;
    QList<DialogResult> answers;
    // Runs while a box is up, before it is answered (what happens meanwhile on screen).
    std::function<void(const Shown &)> whileShown;
};

} // namespace vcl
