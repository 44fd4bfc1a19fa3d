// Shared by the dialog tests: a data module under a private data root connected to a recording
// chat server on 127.0.0.1 (it keeps every command the client sends and can send commands to
// the client's dispatcher), stand-ins for the windows the dialogs talk to, and a check that a
// window's controls lie inside it.
#pragma once

#include "tests/support/DispatchFakes.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/Timeout.h"

#include "COMPONENTS/SKIN/SKForm.h"
#include "core/net/ComClient.h"
#include "windows/About.h"
#include "windows/Info.h"
#include "windows/NewRoom.h"
#include "windows/sfont.h"
#include "windows/sysmsg.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <functional>

namespace dialogtest {

inline bool Wait(const std::function<bool()> &done) { return QTest::qWaitFor(done, kTimeout); }

// One command the client sent: its word and every field it carried (empty ones included).
struct TSent {
    QByteArray Word;
    QList<QByteArray> Fields;
};

// The chat server's end: one accepted connection whose received frames are decoded into
// commands as they arrive.
class RecordingServer {
public:
    int Port() const { return FPeer.Port(); }
    bool Accept() { return FPeer.Accept(); }
    // Sends one command text to the client, framed and enciphered as the server does.
    void Send(const QByteArray &commandText) { FPeer.Send(EncodeCommand(commandText)); }
    // Every command received so far.
    const QList<TSent> &Sent() {
        Poll();
        return FSent;
    }
    QList<TSent> SentWord(const QByteArray &word) {
        QList<TSent> out;
        for (const TSent &s : Sent())
            if (s.Word == word)
                out.append(s);
        return out;
    }

private:
    void Poll() {
        // Reads whatever the connection holds; the peer's socket does not block.
        const QByteArray bytes = FPeer.Receive(0);
        if (bytes.isEmpty())
            return;
        FReader.Append(bytes);
        QByteArray payload;
        while (FReader.Next(payload)) {
            const QByteArray text = payload.size() > 3 ? DecodePayload(payload) : payload;
            for (const QByteArray &command : text.split(CommandStart)) {
                if (command.isEmpty())
                    continue;
                QList<QByteArray> parts = command.split(FieldStart);
                TSent sent;
                sent.Word = parts.takeFirst();
                if (!parts.isEmpty())
                    parts.removeLast(); // after the closing field marker
                sent.Fields = parts;
                FSent.append(sent);
            }
        }
    }

    TLoopbackPeer FPeer;
    TFrameReader FReader;
    QList<TSent> FSent;
};

// The main window as the dialogs see it: its lobby box and its composer.
class LobbyWindow : public fakes::MainWindow, public IChatFontWindow, public ILobbyBoxWindow {
public:
    void SetComposerFontName(const QString &fontName) override { composerFonts << fontName; }
    QString GroupBoxText() const override { return groupBoxText; }
    QStringList composerFonts;
    QString groupBoxText;
};

// A room or private-message window: only its composer.
class ComposerWindow : public QWidget, public IChatFontWindow {
public:
    explicit ComposerWindow(const QString &name) {
        setObjectName(name);
        setAttribute(Qt::WA_DeleteOnClose);
    }
    void SetComposerFontName(const QString &fontName) override { composerFonts << fontName; }
    QStringList composerFonts;
};

// A data module with the real dialogs, and a recording server it can connect to.
class DialogFixture : public fakes::DataModuleFixture {
protected:
    void SetUp() override {
        DataModuleFixture::SetUp();
        dm->OwnName = "alice";
        dm->Password = "secret1";
        dm->CreateInfoWindow = [] { return new TInfoForm; };
        dm->CreateMainWindow = [this] {
            lobby = new LobbyWindow;
            main = lobby.data();
            return lobby.data();
        };
    }
    void TearDown() override {
        // Every window the test left open, dialogs and stand-ins alike.
        QList<QPointer<QWidget>> windows;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TSFontForm *>(w) || qobject_cast<TNewRForm *>(w) ||
                qobject_cast<TInfoForm *>(w) || qobject_cast<TAboutForm *>(w) ||
                qobject_cast<TSMsgForm *>(w) || dynamic_cast<IChatFontWindow *>(w))
                windows.append(w);
        qDeleteAll(windows);
        DataModuleFixture::TearDown();
    }

    // Connects the data module's chat connection to the recording server.
    void Connect() {
        dm->ServerAddress = "127.0.0.1";
        dm->ServerPort = server.Port();
        dm->ConnectMainClient();
        ASSERT_TRUE(server.Accept());
        ASSERT_TRUE(Wait([&] { return dm->MainClient->Active(); }));
    }
    // The sentinel: a marker sent after whatever a window sent; once the server has it, it has
    // everything before it too.
    void Settle() {
        const QByteArray marker = "marker" + QByteArray::number(++markers);
        dm->SendCommand(MakeCommand("p", {marker}));
        ASSERT_TRUE(Wait([&] {
            for (const TSent &s : server.SentWord("p"))
                if (s.Fields.value(0) == marker)
                    return true;
            return false;
        }));
    }
    LobbyWindow *MakeLobbyWindow() {
        dm->CreateMainWindow();
        return lobby;
    }
    static void Click(QAbstractButton *button) { QTest::mouseClick(button, Qt::LeftButton); }
    // A check box takes a click on its square (its middle may lie past its caption).
    static void ClickBox(QAbstractButton *box) {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }

    RecordingServer server;
    QPointer<LobbyWindow> lobby;
    int markers = 0;
};

// The controls of the window's body that are shown and lie partly outside it (clipped), and the
// pairs of shown controls on the same panel that overlap; empty when the layout is sound. (A
// panel that covers another, as the own-account panel does, hides the other's controls.)
QStringList LayoutFaults(QWidget *window);

} // namespace dialogtest
