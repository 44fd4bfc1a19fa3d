// Message boxes that server commands open. Such a box never blocks the connection: it runs no
// loop of its own. Open shows it and returns at once; the handler's steps after the box are its
// continuation, run when the box closes, with the box's answer. The queue keeps the screen and
// the memory bounded whatever the server sends and however many boxes the user leaves open: at
// most kBoxesOnScreen stand at once, the texts beyond them wait in order (at most
// kBoxesWaiting), and the rest are counted into the newest waiting box.
//
// A box may belong to a window (its owner): when that window closes or goes while the box is up,
// the box goes down first; a waiting box whose window went is never shown. A box taken down that
// way, or one that was only counted, answers No to a question and Ok otherwise, and its
// continuation runs at once.
//
// This layer knows no widgets: the window layer installs the service that puts a box on screen
// (core/ui/BoxWindows.h); tests install TScriptedBoxes.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>
#include <set>

namespace boxes {

enum class TBoxKind { Error, Information, Confirmation, Plain };
enum class TBoxAnswer { Ok, Yes, No };
using TBoxDone = std::function<void(TBoxAnswer)>;

inline constexpr int kBoxesOnScreen = 3;
inline constexpr int kBoxesWaiting = 20;

// The answer of a box that closed without the user: No for a question, Ok otherwise.
TBoxAnswer DefaultAnswer(TBoxKind kind);
// The text a box shows when `more` texts were counted into it.
QString TextWithCount(const QString &text, qint64 more);

// What the window layer provides: one box on screen at a time per call.
class IBoxService {
public:
    virtual ~IBoxService() = default;
    // Shows a box and returns without waiting for it. `closed` is called exactly once when the
    // box closes: with the button's answer, or with DefaultAnswer when `owner` (if not null)
    // closed or went meanwhile. It may be called before Show returns. Texts are plain text.
    virtual void Show(TBoxKind kind, const QString &text, QObject *owner, TBoxDone closed) = 0;
};

class TBoxQueue {
public:
    explicit TBoxQueue(int onScreen = kBoxesOnScreen, int waiting = kBoxesWaiting);

    // The service boxes go to (not owned); nullptr: none, and boxes close at once unseen. A
    // change forgets every box of the old service, with its continuation.
    void SetService(IBoxService *service);
    IBoxService *Service() const { return FService; }

    void Open(TBoxKind kind, const QString &text, QObject *owner, TBoxDone then);
    // Forgets every box, with its continuation (the service's boxes went without closing).
    void Clear();

    int OnScreen() const { return int(FOnScreen.size()); }
    int Waiting() const { return int(FWaiting.size()); }
    // Texts counted into waiting boxes since the start (they never got a box of their own).
    qint64 Counted() const { return FCounted; }
    // Changes with every change of service.
    quint64 Generation() const { return FGeneration; }

private:
    struct TEntry {
        TBoxKind Kind = TBoxKind::Plain;
        QString Text;
        QPointer<QObject> Owner;
        bool HasOwner = false;
        TBoxDone Then;
        qint64 More = 0;
    };
    void ShowWaiting();
    void Closed(quint64 id, quint64 generation, const TBoxDone &then, TBoxAnswer answer);

    int FMaxOnScreen;
    int FMaxWaiting;
    IBoxService *FService = nullptr;
    std::deque<TEntry> FWaiting;
    std::set<quint64> FOnScreen;
    quint64 FNextId = 1;
    quint64 FGeneration = 0;
    qint64 FCounted = 0;
    bool FShowing = false;
};

// The program's one queue.
TBoxQueue &Queue();
// Installs the service of the program's queue (not owned; nullptr: none).
void InstallBoxService(IBoxService *service);

// Opens a box of the program's queue; `then` (may be empty) runs when it closes.
void Open(TBoxKind kind, const QString &text, QObject *owner = nullptr, TBoxDone then = {});
// The four kinds, for handlers whose box is their last step or whose next steps take no answer.
void OpenError(const QString &text, QObject *owner = nullptr, std::function<void()> then = {});
void OpenInformation(const QString &text, QObject *owner = nullptr,
                     std::function<void()> then = {});
void OpenPlain(const QString &text, QObject *owner = nullptr, std::function<void()> then = {});
// A question; `then` gets true for Yes.
void Ask(const QString &text, QObject *owner, std::function<void(bool yes)> then);

// A service for tests: records every box and answers it at once from `answers` (Yes to a
// question and Ok otherwise when empty), so that a handler's continuation runs before Open
// returns, as it did when the box waited. `whileOpen` runs once, while the next box is open and
// before it is answered (commands and input arrive while a box stands). With `hold` set, boxes
// stay open until the test answers them. Installs itself while it lives, then puts back the
// service it replaced.
class TScriptedBoxes : public IBoxService {
public:
    struct Shown {
        TBoxKind kind;
        QString text;
    };
    TScriptedBoxes();
    ~TScriptedBoxes() override;
    void Show(TBoxKind kind, const QString &text, QObject *owner, TBoxDone closed) override;

    // The boxes standing open (with `hold`).
    int OpenCount() const { return int(FOpen.size()); }
    // Closes the oldest open box with the answer; false when none is open.
    bool AnswerOldest(TBoxAnswer answer);

    QList<Shown> shown;
    QList<TBoxAnswer> answers;
    std::function<void()> whileOpen;
    bool hold = false;

private:
    IBoxService *FPrevious = nullptr;
    std::deque<std::pair<TBoxKind, TBoxDone>> FOpen;
};

} // namespace boxes
