// Recording stand-ins for the private-message, system-message, send-file and room windows, the
// far end of the chat connection that reads the dispatcher's replies, and a box service that
// runs a test's script while a box is open (as the box's nested loop would).
#pragma once

#include "tests/support/DispatchFakes.h"
#include "tests/support/Timeout.h"

#include "core/net/ComClient.h"
#include "core/wire/ServerIni.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace msgfakes {

using fakes::Ansi;
using fakes::LiveWindows;
using fakes::WindowBase;

// Sent() drops trailing empty fields, so an expected value must leave them out too: the fields a,
// empty, b, empty are kept as a list of three.
struct TSent {
    QByteArray Word;
    QList<QByteArray> Fields; // up to the last field written, empty ones included
    bool operator==(const TSent &) const = default;
};

// Prints a command in a failed comparison: word X with the fields a, empty and b comes out as
// X|a||b.
inline std::ostream &operator<<(std::ostream &os, const TSent &s) {
    os << s.Word.constData();
    for (const QByteArray &f : s.Fields)
        os << "|" << f.constData();
    return os;
}

// The chat server's end of the data module's connection: a plain socket on 127.0.0.1 whose
// received frames are decoded into commands.
class ReplyPeer {
public:
    // The port in the zeroed address is 0, so the system picks a free one, and getsockname reads
    // it back for Port(). The listener is made non-blocking so that a try to accept returns at
    // once.
    ReplyPeer() {
        FListener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(FListener, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(FListener, 2);
        socklen_t len = sizeof a;
        ::getsockname(FListener, reinterpret_cast<sockaddr *>(&a), &len);
        FPort = ntohs(a.sin_port);
        ::fcntl(FListener, F_SETFL, O_NONBLOCK);
    }
    ~ReplyPeer() {
        if (FConn >= 0)
            ::close(FConn);
        ::close(FListener);
    }
    ReplyPeer(const ReplyPeer &) = delete;
    ReplyPeer &operator=(const ReplyPeer &) = delete;

    int Port() const { return FPort; }
    // Retries while qWaitFor runs the event loop. A try that finds nobody leaves FConn at -1,
    // which the destructor skips.
    bool Accept() {
        return QTest::qWaitFor(
            [&] {
                FConn = ::accept(FListener, nullptr, nullptr);
                return FConn >= 0;
            },
            kTimeout);
    }
    // Every command received so far, in order.
    const QList<TSent> &Sent() {
        char buf[65536];
        for (;;) {
            // On Linux the accepted socket does not inherit the listener's non-blocking mode, so
            // the flag goes with the call. Zero or less ends the reading: nothing is waiting, the
            // far end has closed, or the call failed.
            const ssize_t n = ::recv(FConn, buf, sizeof buf, MSG_DONTWAIT);
            if (n <= 0)
                break;
            FReader.Append(QByteArray(buf, int(n)));
        }
        QByteArray payload;
        while (FReader.Next(payload)) {
            QByteArray text = payload.size() > 3 ? DecodePayload(payload) : payload;
            QByteArray word;
            TCommandFields f;
            // The fields as written: the command text ends each with 0xA6.
            while (ParseNextCommand(text, word, f)) {
                TSent s{word, {}};
                // Searches back for the last non-empty field: with a, empty, b and then empties,
                // last stops at 2 and three fields are kept. With no field set it reaches -1 and
                // none is copied.
                int last = MaxCommandFields - 1;
                while (last >= 0 && f[last].isEmpty())
                    --last;
                for (int i = 0; i <= last; ++i)
                    s.Fields << f[i];
                FSent << s;
            }
            // Parsing uses up text, so the payload is decoded again. This adds one entry per
            // frame, even when the frame held several commands.
            FRawTexts << (payload.size() > 3 ? DecodePayload(payload) : payload);
        }
        return FSent;
    }
    // Covers everything received since the connection opened, so waiting for a new reply means
    // comparing counts, as RepliesUpToMarker does.
    QList<TSent> SentWord(const QByteArray &word) {
        QList<TSent> out;
        for (const TSent &s : Sent())
            if (s.Word == word)
                out << s;
        return out;
    }
    // The command texts of the envelopes received so far.
    const QList<QByteArray> &RawTexts() {
        Sent();
        return FRawTexts;
    }
    // A condition about replies has to call Sent() itself, directly or through SentWord(), as the
    // event loop does not read this socket.
    bool WaitFor(const std::function<bool()> &done) { return QTest::qWaitFor(done, kTimeout); }

private:
    int FListener = -1;
    int FConn = -1;
    int FPort = 0;
    TFrameReader FReader;
    QList<TSent> FSent;
    QList<QByteArray> FRawTexts;
};

// Boxes recorded and answered from a queue, with their texts in order.
class BoxScript : public boxes::TScriptedBoxes {
public:
    QStringList Texts() const {
        QStringList out;
        for (const auto &s : shown)
            out << s.text;
        return out;
    }
};

class MsgWindow : public WindowBase, public IMsgWindow {
public:
    MsgWindow() { setAttribute(Qt::WA_DeleteOnClose); }
    QByteArray PartnerName() const override { return partner; }
    void SetPartnerName(const QByteArray &name) override { partner = name; }
    void SetFrameCaption(const QString &caption) override { frameCaption = caption; }
    void ShowNormalIcon() override { ++normalIcons; }
    bool Minimized() const override { return minimized; }
    // Minimized() answers from the flag set here; ShowNormalIcon counts its calls and does not
    // clear it.
    void ShowMinimizedWindow() override {
        showMinimized();
        minimized = true;
        ++shownMinimized;
    }
    void InitPMWindow() override {
        ++inits;
        // A value of 0 shows that the window was set up before its first line, and -1 that it was
        // not set up. A second call overwrites the value.
        initLinesBefore = int(lines.size());
    }
    void AppendPMLine(const QByteArray &name, const QByteArray &html) override {
        lines << (name + ":" + html);
    }
    void StartFlash() override { ++flashStarts; }
    void SetStatusText(const QString &text, TColor color) override {
        statuses << text;
        statusColors << color;
    }

    // The window's close handler deletes its MsgFormTable row, as the private window's does.
    void closeEvent(QCloseEvent *event) override {
        // Delete removes the current row, so Locate has to move to this window's row first. A
        // window deleted without being closed does not run this handler and leaves its row.
        if (DM && DM->MsgFormTable->Locate("FormName", objectName().toLatin1()))
            DM->MsgFormTable->Delete();
        WindowBase::closeEvent(event);
    }

    QByteArray partner;
    QString frameCaption;
    int normalIcons = 0;
    bool minimized = false;
    int shownMinimized = 0;
    int inits = 0;
    int initLinesBefore = -1;
    QList<QByteArray> lines;
    int flashStarts = 0;
    QStringList statuses;
    QList<TColor> statusColors;
};

class SysMsgWindow : public WindowBase, public ISysMsgWindow {
public:
    SysMsgWindow() { setAttribute(Qt::WA_DeleteOnClose); }
    void SetMessageText(const QString &text) override { texts << text; }
    QStringList texts;
};

class FileWindow : public WindowBase, public IFileWindow {
public:
    FileWindow() {
        setObjectName(FormNames::FileForm);
        setAttribute(Qt::WA_DeleteOnClose);
    }
    QByteArray OtherUserName() const override { return otherUser; }
    void SetUpReceive(const QByteArray &sender, const QByteArray &fileName,
                      const QByteArray &sizeText, const QString &title, const QString &sizeLabel,
                      const QString &userLabel) override {
        otherUser = sender;
        setUps << QStringList{Ansi(sender), Ansi(fileName), Ansi(sizeText),
                              title,        sizeLabel,      userLabel};
    }
    void ListenForFile(const QString &folder, const QByteArray &peerAddress,
                       const QByteArray &acceptedName, const QByteArray &acceptedSizeText,
                       int port) override {
        listens << QStringList{folder, Ansi(peerAddress), Ansi(acceptedName),
                               Ansi(acceptedSizeText), QString::number(port)};
    }
    void SendFile() override { ++sendFiles; }
    void EnableSendButton() override { ++sendEnables; }

    QByteArray otherUser;
    QList<QStringList> setUps;
    QList<QStringList> listens;
    int sendFiles = 0;
    int sendEnables = 0;
};

class RoomWindow : public WindowBase, public IRoomWindow, public IRoomMediaWindow {
public:
    explicit RoomWindow(const QString &name) {
        setObjectName(name);
        setAttribute(Qt::WA_DeleteOnClose);
    }
    void AppendChatLine(const QByteArray &, const QByteArray &) override {}
    void ClearChat() override {}
    void SetRoomName(const QByteArray &) override {}
    void SetLobbyName(const QByteArray &) override {}
    void SetMayUseMedia(bool) override {}
    void SetMenuVisible(TRoomMenuItem, bool) override {}
    bool MenuVisible(TRoomMenuItem) const override { return false; }
    void NavigateWebBrowser(const QByteArray &) override {}
    void SetVoiceCodec(const QByteArray &) override {}
    void SetFrameCaption(const QString &) override {}
    void SetTalkPermission(const QByteArray &answer) override { talk << answer; }
    void SetTalker(const QByteArray &user) override { talkers << user; }
    // The box number indexes cams directly, so it must be 0 to 2.
    QStringList CameraBoxItems(int box) const override { return cams[box].items; }
    void AddCameraBoxItem(int box, const QString &user) override { cams[box].items << user; }
    void RemoveCameraBoxItem(int box, const QString &user) override {
        // Takes out each copy of the name, as AddCameraBoxItem does not check for duplicates.
        cams[box].items.removeAll(user);
    }
    QString CameraBoxText(int box) const override { return cams[box].text; }
    void ClearCameraBox(int box) override {
        // The text and the picture flag go; the user items stay.
        cams[box].text.clear();
        cams[box].picture = false;
    }

    struct Cam {
        QStringList items;
        QString text;
        bool picture = false;
    };
    // The open room's users, as the dispatcher keeps them for the room window's list.
    MemTable &users = *DM->RoomUsers->UserTable();
    QList<QByteArray> talk;
    QList<QByteArray> talkers;
    Cam cams[3];
};

// A data module connected to a reply peer, with the window makers pointing at the fakes, the
// sounds recorded by name.
class MsgFixture : public fakes::DataModuleFixture {
protected:
    void BeforeCreate() override {
        ASSERT_TRUE(QDir(root.path()).mkpath("Data"));
        TServerSettings settings;
        settings.FilePort = kFilePort;
        ASSERT_TRUE(SaveServerIni(ResolveUnder(root.path(), "Data\\server.ini"), settings));
    }
    // The base goes first because dm is needed from the next line on. Waiting for GetLob makes
    // sure that this command has arrived before a test starts counting replies.
    void SetUp() override {
        fakes::DataModuleFixture::SetUp();
        dm->ServerAddress = "127.0.0.1";
        dm->ServerPort = peer.Port();
        dm->ConnectMainClient();
        ASSERT_TRUE(peer.Accept());
        ASSERT_TRUE(peer.WaitFor([&] { return dm->MainClient->Active(); }));
        ASSERT_TRUE(peer.WaitFor([&] { return !peer.SentWord("GetLob").isEmpty(); }));
        dm->PlaySoundFile = [this](const QString &name) { sounds << name; };
        dm->CreateMsgWindow = [this] {
            auto *w = new MsgWindow;
            // Listed before the callback runs, so onCreateMsg can already find the window as the
            // last of msgs.
            msgs << w;
            if (onCreateMsg)
                onCreateMsg(w);
            return w;
        };
        dm->CreateSysMsgWindow = [this] {
            auto *w = new SysMsgWindow;
            sysMsgs << w;
            return w;
        };
        dm->CreateFileWindow = [this] {
            auto *w = new FileWindow;
            files << w;
            return w;
        };
        // Records the wait without sleeping. The script is taken out before it runs, so a nested
        // wait does not start it again, and it may set duringWait for the next one.
        dm->MessageWait = [this](int ms) {
            waits << ms;
            if (auto script = std::exchange(duringWait, {}))
                script();
        };
    }
    void TearDown() override {
        // The windows are gathered before the first is deleted, and an entry turns null if its
        // window goes along with another. They go before the base's TearDown because a RoomWindow
        // refers to a table of the data module.
        QList<QPointer<WindowBase>> windows;
        for (WindowBase *w : LiveWindows())
            if (dynamic_cast<IMsgWindow *>(w) || dynamic_cast<ISysMsgWindow *>(w) ||
                dynamic_cast<IFileWindow *>(w) || dynamic_cast<IRoomWindow *>(w))
                windows << w;
        qDeleteAll(windows);
        fakes::DataModuleFixture::TearDown();
    }

    // Hands the encoded command, less its first 8 bytes, straight to the read handler instead of
    // sending it through the socket.
    void Read(const QByteArray &commandText) {
        dm->MainClientRead(nullptr, dm->MainClient->Socket(), EncodeCommand(commandText).mid(8));
    }
    // Sends the keep-alive after what was read and waits for its answer: whatever the commands
    // before it replied has arrived by then.
    QList<TSent> RepliesUpToMarker() {
        // Earlier markers stay recorded, so the wait is for a higher count: with 2 before, it ends
        // at 3. The connection keeps order, so earlier replies are in by then. The result reaches
        // back to the start of the connection, not to the last call.
        const int before = int(peer.SentWord("p").size());
        Read(MakeCommand("p", {}));
        EXPECT_TRUE(peer.WaitFor([&] { return peer.SentWord("p").size() > before; }));
        QList<TSent> out;
        for (const TSent &s : peer.Sent())
            if (s.Word != "GetLob" && s.Word != "p")
                out << s;
        return out;
    }
    // A room window registered in ChatFormTable, as a joined room's.
    RoomWindow *OpenRoom(const QByteArray &room, const QString &formName = "chat1") {
        auto *w = new RoomWindow(formName);
        dm->ChatFormTable->EmptyTable();
        dm->ChatFormTable->AppendRecord({formName.toLatin1(), room});
        return w;
    }

    static constexpr int kFilePort = 4567;
    ReplyPeer peer;
    BoxScript boxes;
    QStringList sounds; // the names of the sounds played, in order
    // An entry turns null when its window is deleted but keeps its place, so the size still counts
    // the windows made.
    QList<QPointer<MsgWindow>> msgs;
    QList<QPointer<SysMsgWindow>> sysMsgs;
    QList<QPointer<FileWindow>> files;
    std::function<void(MsgWindow *)> onCreateMsg;
    QList<int> waits;
    std::function<void()> duringWait;
};

} // namespace msgfakes
