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
        }
        const int answer = box.exec();
        if (kind == DialogKind::Confirmation)
            return answer == QMessageBox::Yes ? DialogResult::Yes : DialogResult::No;
        return DialogResult::Ok;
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

ScriptedDialogs::ScriptedDialogs() { InstallDialogs(this); }
ScriptedDialogs::~ScriptedDialogs() {
    if (Installed() == this)
        InstallDialogs(nullptr);
}

DialogResult ScriptedDialogs::Show(DialogKind kind, const QString &text) {
    shown.append({kind, text});
    if (!answers.isEmpty())
        return answers.takeFirst();
    return kind == DialogKind::Confirmation ? DialogResult::Yes : DialogResult::Ok;
}

} // namespace vcl
