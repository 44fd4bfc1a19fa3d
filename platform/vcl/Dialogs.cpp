#include "platform/vcl/Dialogs.h"

#include "platform/vcl/Application.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QWindow>

#include <memory>
#include <set>

namespace vcl {
namespace {

// A box is a top-level window without a parent: a window that closes while its box is up would
// otherwise take the box with it (a box on a loop's stack freed by the window's destructor). The
// window it belongs to only places it on top (a transient parent, which Qt holds weakly).
QMessageBox *MakeBox(DialogKind kind, const QString &text, QWidget *over) {
    auto *box = new QMessageBox;
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    box->setWindowTitle(ApplicationTitle());
    switch (kind) {
    case DialogKind::Error:
        box->setIcon(QMessageBox::Critical);
        box->setStandardButtons(QMessageBox::Ok);
        break;
    case DialogKind::Information:
        box->setIcon(QMessageBox::Information);
        box->setStandardButtons(QMessageBox::Ok);
        break;
    case DialogKind::Confirmation:
        box->setIcon(QMessageBox::Question);
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case DialogKind::Plain:
        box->setIcon(QMessageBox::NoIcon);
        box->setStandardButtons(QMessageBox::Ok);
        break;
    case DialogKind::InformationYesNo:
        box->setIcon(QMessageBox::Information);
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case DialogKind::InformationOkNo:
        box->setIcon(QMessageBox::Information);
        box->setStandardButtons(QMessageBox::Ok | QMessageBox::No);
        break;
    }
    if (over && over->window()->windowHandle()) {
        box->winId();
        if (QWindow *handle = box->windowHandle())
            handle->setTransientParent(over->window()->windowHandle());
    }
    return box;
}

bool IsQuestion(DialogKind kind) {
    return kind == DialogKind::Confirmation || kind == DialogKind::InformationYesNo;
}

// The button's answer; a box closed without one (by its window) answers No to a question.
DialogResult Answer(DialogKind kind, QMessageBox *box) {
    const QMessageBox::StandardButton button =
        box->clickedButton() ? box->standardButton(box->clickedButton()) : QMessageBox::NoButton;
    if (button == QMessageBox::Yes)
        return DialogResult::Yes;
    if (button == QMessageBox::No)
        return DialogResult::No;
    if (button == QMessageBox::NoButton && kind == DialogKind::InformationOkNo)
        return DialogResult::No;
    return IsQuestion(kind) ? DialogResult::No : DialogResult::Ok;
}

// Takes a box down when the window it belongs to closes or goes: the box closes unanswered
// before the window's deferred delete runs. Lives as the box's child, so it goes with the box.
class OwnerWatch : public QObject {
public:
    OwnerWatch(QMessageBox *box, QObject *owner) : QObject(box), FBox(box), FOwner(owner) {
        owner->installEventFilter(this);
        connect(owner, &QObject::destroyed, this, [this] { CheckLater(); });
    }
    ~OwnerWatch() override {
        if (FOwner)
            FOwner->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // The close may still be refused: whether the window went is seen once it is handled.
        if (watched == FOwner && event->type() == QEvent::Close)
            CheckLater();
        return false;
    }

private:
    void CheckLater() {
        QMetaObject::invokeMethod(
            this, [this] { Check(); }, Qt::QueuedConnection);
    }
    void Check() {
        auto *window = qobject_cast<QWidget *>(FOwner.data());
        if (FBox && (!FOwner || (window && !window->isVisible())))
            FBox->done(QMessageBox::NoButton);
    }

    QPointer<QMessageBox> FBox;
    QPointer<QObject> FOwner;
};

std::set<QMessageBox *> &OpenBoxes() {
    static std::set<QMessageBox *> boxes;
    return boxes;
}

class RealDialogs : public Dialogs {
public:
    DialogResult Show(DialogKind kind, const QString &text) override {
        QPointer<QWidget> owner = QApplication::activeWindow();
        std::unique_ptr<QMessageBox> box(MakeBox(kind, text, owner));
        box->setWindowModality(Qt::ApplicationModal);
        if (owner)
            new OwnerWatch(box.get(), owner);
        box->exec();
        return Answer(kind, box.get());
    }

    void Open(DialogKind kind, const QString &text, QObject *owner, DialogDone closed) override {
        QMessageBox *box = MakeBox(kind, text, qobject_cast<QWidget *>(owner));
        box->setWindowModality(Qt::NonModal);
        if (owner)
            new OwnerWatch(box, owner);
        OpenBoxes().insert(box);
        QObject::connect(box, &QDialog::finished, box, [box, kind, closed = std::move(closed)] {
            if (OpenBoxes().erase(box) == 0)
                return;
            box->deleteLater();
            if (closed)
                closed(Answer(kind, box));
        });
        box->show();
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

int OpenBoxCount() { return int(OpenBoxes().size()); }

void DeleteOpenBoxes() {
    const std::set<QMessageBox *> boxes = std::exchange(OpenBoxes(), {});
    for (QMessageBox *box : boxes)
        delete box;
}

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
    return answer == DialogResult::Yes || answer == DialogResult::Ok;
}

ScriptedDialogs::ScriptedDialogs() { InstallDialogs(this); }
ScriptedDialogs::~ScriptedDialogs() {
    if (Installed() == this)
        InstallDialogs(nullptr);
}

DialogResult ScriptedDialogs::Show(DialogKind kind, const QString &text) {
    shown.append({kind, text});
    if (whileShown)
        whileShown(shown.last());
    if (!answers.isEmpty())
        return answers.takeFirst();
    return IsQuestion(kind) ? DialogResult::Yes : DialogResult::Ok;
}

void ScriptedDialogs::Open(DialogKind kind, const QString &text, QObject *, DialogDone closed) {
    const DialogResult answer = Show(kind, text);
    if (closed)
        closed(answer);
}

} // namespace vcl
