#include "core/client/Boxes.h"

#include "core/wire/Guard.h"

#include <QDebug>

#include <utility>

namespace boxes {

TBoxAnswer DefaultAnswer(TBoxKind kind) {
    return kind == TBoxKind::Confirmation ? TBoxAnswer::No : TBoxAnswer::Ok;
}

QString TextWithCount(const QString &text, qint64 more) {
    if (more <= 0)
        return text;
    return text + QStringLiteral("\n\n(%1 more %2 from the server not shown)")
                      .arg(more)
                      .arg(more == 1 ? QStringLiteral("message") : QStringLiteral("messages"));
}

namespace {

void RunThen(const TBoxDone &then, TBoxAnswer answer) {
    if (then)
        GuardHandler("message box: the steps after it", [&] { then(answer); });
}

} // namespace

TBoxQueue::TBoxQueue(int onScreen, int waiting)
    : FMaxOnScreen(onScreen < 1 ? 1 : onScreen), FMaxWaiting(waiting < 1 ? 1 : waiting) {}

void TBoxQueue::SetService(IBoxService *service) {
    if (service == FService)
        return;
    // The old service's boxes are gone with it; what they would have run refers to a world
    // (a test's data module) that may be gone too.
    Clear();
    FService = service;
}

void TBoxQueue::Clear() {
    ++FGeneration;
    FOnScreen.clear();
    FWaiting.clear();
}

void TBoxQueue::Open(TBoxKind kind, const QString &text, QObject *owner, TBoxDone then) {
    if (!FService) {
        qWarning().noquote() << "message box without a window layer:" << text.left(200);
        RunThen(then, DefaultAnswer(kind));
        return;
    }
    if (int(FWaiting.size()) >= FMaxWaiting) {
        // Counted, never shown: the steps after it go on as if it had been closed unanswered.
        ++FWaiting.back().More;
        ++FCounted;
        RunThen(then, DefaultAnswer(kind));
        return;
    }
    TEntry entry;
    entry.Kind = kind;
    entry.Text = text;
    entry.Owner = owner;
    entry.HasOwner = owner != nullptr;
    entry.Then = std::move(then);
    FWaiting.push_back(std::move(entry));
    ShowWaiting();
}

void TBoxQueue::ShowWaiting() {
    // A box the service answers at once closes inside Show, and what runs then may open boxes:
    // only the outermost call takes waiting boxes, so they go on screen in their order.
    if (FShowing)
        return;
    FShowing = true;
    const quint64 generation = FGeneration;
    while (generation == FGeneration && FService && int(FOnScreen.size()) < FMaxOnScreen &&
           !FWaiting.empty()) {
        TEntry entry = std::move(FWaiting.front());
        FWaiting.pop_front();
        if (entry.HasOwner && !entry.Owner) {
            RunThen(entry.Then, DefaultAnswer(entry.Kind)); // its window went while it waited
            continue;
        }
        const quint64 id = FNextId++;
        FOnScreen.insert(id);
        TBoxDone then = std::move(entry.Then);
        FService->Show(entry.Kind, TextWithCount(entry.Text, entry.More), entry.Owner.data(),
                       [this, id, generation, then](TBoxAnswer answer) {
                           Closed(id, generation, then, answer);
                       });
    }
    FShowing = false;
}

void TBoxQueue::Closed(quint64 id, quint64 generation, const TBoxDone &then, TBoxAnswer answer) {
    if (generation != FGeneration || FOnScreen.erase(id) == 0)
        return; // a box of a service no longer installed, or closed twice
    RunThen(then, answer);
    ShowWaiting();
}

TBoxQueue &Queue() {
    static TBoxQueue queue;
    return queue;
}

void InstallBoxService(IBoxService *service) { Queue().SetService(service); }

void Open(TBoxKind kind, const QString &text, QObject *owner, TBoxDone then) {
    Queue().Open(kind, text, owner, std::move(then));
}

namespace {

TBoxDone Ignoring(std::function<void()> then) {
    if (!then)
        return {};
    return [then = std::move(then)](TBoxAnswer) { then(); };
}

} // namespace

void OpenError(const QString &text, QObject *owner, std::function<void()> then) {
    Open(TBoxKind::Error, text, owner, Ignoring(std::move(then)));
}
void OpenInformation(const QString &text, QObject *owner, std::function<void()> then) {
    Open(TBoxKind::Information, text, owner, Ignoring(std::move(then)));
}
void OpenPlain(const QString &text, QObject *owner, std::function<void()> then) {
    Open(TBoxKind::Plain, text, owner, Ignoring(std::move(then)));
}
void Ask(const QString &text, QObject *owner, std::function<void(bool yes)> then) {
    Open(TBoxKind::Confirmation, text, owner, [then = std::move(then)](TBoxAnswer answer) {
        if (then)
            then(answer == TBoxAnswer::Yes);
    });
}

// ---- The scripted service ----

TScriptedBoxes::TScriptedBoxes() : FPrevious(Queue().Service()) { InstallBoxService(this); }

TScriptedBoxes::~TScriptedBoxes() {
    if (Queue().Service() == this)
        InstallBoxService(FPrevious);
}

void TScriptedBoxes::Show(TBoxKind kind, const QString &text, QObject *, TBoxDone closed) {
    shown.append({kind, text});
    if (hold)
        FOpen.emplace_back(kind, std::move(closed));
    if (auto script = std::exchange(whileOpen, {}))
        script();
    if (hold)
        return;
    TBoxAnswer answer = kind == TBoxKind::Confirmation ? TBoxAnswer::Yes : TBoxAnswer::Ok;
    if (!answers.isEmpty())
        answer = answers.takeFirst();
    closed(answer);
}

bool TScriptedBoxes::AnswerOldest(TBoxAnswer answer) {
    if (FOpen.empty())
        return false;
    TBoxDone closed = std::move(FOpen.front().second);
    FOpen.pop_front();
    closed(answer);
    return true;
}

} // namespace boxes
