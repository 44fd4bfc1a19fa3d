/*
 * Routes each question or notice to the installed dialog service, or to a real QMessageBox when
 * none is installed. The helper functions all go through CurrentDialogs() and reduce its answer to
 * what their callers need. A scripted service puts itself into the same slot on construction, so
 * code that calls the helpers runs unchanged without a window.
 */
#include "platform/vcl/Dialogs.h"

#include "platform/vcl/Application.h"

#include <QApplication>
#include <QMessageBox>

namespace vcl {
namespace {

class RealDialogs : public Dialogs {
public:
    DialogResult Show(DialogKind kind, const QString &text) override {
        QMessageBox box(QApplication::activeWindow());
        box.setTextFormat(Qt::PlainText);
        box.setText(text);
        box.setWindowTitle(ApplicationTitle());
        switch (kind) {
        case DialogKind::Error:
            box.setIcon(QMessageBox::Critical);
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case DialogKind::Information:
            box.setIcon(QMessageBox::Information);
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case DialogKind::Confirmation:
            box.setIcon(QMessageBox::Question);
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case DialogKind::Plain:
            box.setIcon(QMessageBox::NoIcon);
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case DialogKind::InformationYesNo:
            box.setIcon(QMessageBox::Information);
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case DialogKind::InformationOkNo:
            box.setIcon(QMessageBox::Information);
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::No);
            break;
        }
        const int answer = box.exec();
        if (answer == QMessageBox::Yes)
            return DialogResult::Yes;
        if (answer == QMessageBox::No)
            return DialogResult::No;
        // Reached for OK and for a result that is neither Yes nor No. A Yes/No question then
        // counts as No, so a box that ends without a choice is not taken as consent.
        return kind == DialogKind::Confirmation || kind == DialogKind::InformationYesNo
                   ? DialogResult::No
                   : DialogResult::Ok;
    }
};

Dialogs *&Installed() {
    static Dialogs *installed = nullptr;
    return installed;
}

} // namespace

Dialogs &CurrentDialogs() {
    static RealDialogs real;
    return Installed() ? *Installed() : real;
}

void InstallDialogs(Dialogs *dialogs) { Installed() = dialogs; }

DialogResult ShowError(const QString &text) {
    return CurrentDialogs().Show(DialogKind::Error, text);
}
DialogResult ShowInformation(const QString &text) {
    return CurrentDialogs().Show(DialogKind::Information, text);
}
bool AskConfirmation(const QString &text) {
    return CurrentDialogs().Show(DialogKind::Confirmation, text) == DialogResult::Yes;
}
void ShowPlain(const QString &text) { CurrentDialogs().Show(DialogKind::Plain, text); }
bool AskInformation(DialogKind kind, const QString &text) {
    const DialogResult answer = CurrentDialogs().Show(kind, text);
    // The two question kinds agree with different buttons, Yes or OK, so both count as true.
    return answer == DialogResult::Yes || answer == DialogResult::Ok;
}

ScriptedDialogs::ScriptedDialogs() { InstallDialogs(this); }
ScriptedDialogs::~ScriptedDialogs() {
    // Clears the slot only while this object still holds it. If A is followed by B, destroying A
    // leaves B installed; destroying B brings back the real service, not A.
    if (Installed() == this)
        InstallDialogs(nullptr);
}

DialogResult ScriptedDialogs::Show(DialogKind kind, const QString &text) {
    shown.append({kind, text});
    if (whileShown)
        whileShown(shown.last());
    // The queue is read after whileShown has run, so that callback can still add the answer for
    // the box it was called for.
    if (!answers.isEmpty())
        return answers.takeFirst();
    return kind == DialogKind::Confirmation || kind == DialogKind::InformationYesNo
               ? DialogResult::Yes
               : DialogResult::Ok;
}

} // namespace vcl
