// Stand-ins for the windows the dispatcher drives, registered under their component names, and
// a fixture with a data module under a private data root. In the client's tests, which link no
// Qt Widgets, the stand-ins are fake windows (FakeWindow.h); elsewhere they are widgets.
#pragma once

#include "core/wire/Commands.h"
#include "core/client/Data.h"
#include "core/client/DataDispatch.h"
#include "core/client/DataWindows.h"
#include "core/client/UserModels.h"
#include "core/client/pub.h"
#include "platform/vcl/Codec.h"
#include "core/client/Boxes.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/UrlOpener.h"
#include "tests/support/Timeout.h"
#include "tests/support/UrlRecorder.h"

#include <QMap>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

#ifdef TRELWYN_TEST_WITHOUT_WIDGETS
#include "tests/support/FakeWindow.h"
#else
#include <QApplication>
#include <QWidget>
#endif

namespace fakes {

#ifdef TRELWYN_TEST_WITHOUT_WIDGETS
using WindowBase = FakeWindow;
// The windows that exist, in no particular order.
inline QList<WindowBase *> LiveWindows() { return FakeWindow::All(); }
// Makes the window the active one, as a click on it would.
inline bool Activate(WindowBase *window) {
    window->activateWindow();
    return window->isActiveWindow();
}
#else
using WindowBase = QWidget;
inline QList<WindowBase *> LiveWindows() { return QApplication::topLevelWidgets(); }
inline bool Activate(WindowBase *window) {
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}
#endif

class LogonWindow : public WindowBase, public ILogonWindow {
public:
    LogonWindow() {
        setObjectName(FormNames::FirstForm);
        setAttribute(Qt::WA_DeleteOnClose);
    }
    void SetStatusText(const QString &text) override { statuses << text; }
    void ConnectionUp() override { ++connectionUps; }
    void AddLobby(const QString &name) override {
        if (onAddLobby)
            onAddLobby(name);
        if (!lobbies.contains(name))
            lobbies << name;
    }
    bool SavePasswordChecked() const override { return savePassword; }

    QStringList statuses;
    QStringList lobbies;
    int connectionUps = 0;
    bool savePassword = true;
    std::function<void(const QString &)> onAddLobby;

protected:
    // Its first show connects, as the logon window's does.
    void showEvent(QShowEvent *) override {
        if (std::exchange(FFirstShow, false) && DM)
            DM->ConnectMainClient();
    }

private:
    bool FFirstShow = true;
};

class MainWindow : public WindowBase, public IMainWindow {
public:
    MainWindow() {
        setObjectName(FormNames::MainForm);
        setAttribute(Qt::WA_DeleteOnClose);
    }
    void SetMenuVisible(TMainMenuItem item, bool visible) override { menus[item] = visible; }
    bool MenuVisible(TMainMenuItem item) const override { return menus.value(item); }
    void SetFrameCaption(const QString &caption) override { frameCaption = caption; }
    void ClearRooms() override { ++roomClears; }
    QStringList LobbyBoxItems() const override { return lobbyBox; }
    void AddLobbyBoxItem(const QString &lobby) override { lobbyBox << lobby; }
    void SelectLobbyBoxItem(int index) override { selectedLobby = lobbyBox.value(index); }
    void StopInfoTicker() override { ++tickerStops; }
    void SetClosingForReconnect(bool closing) override { closingForReconnect = closing; }
    void AppendChatLine(const QByteArray &sender, const QByteArray &html) override {
        chatLines << (sender + ":" + html);
    }
    void ClearChat() override { chatLines.clear(); }
    MemTable *RoomsTable() override { return &rooms; }
    bool RoomNotListed(const QByteArray &room) const override {
        return std::none_of(roomItems.begin(), roomItems.end(),
                            [&](const auto &item) { return item.first == room; });
    }
    void AddRoomItem(const QByteArray &room, int imageIndex) override {
        roomItems << qMakePair(room, imageIndex);
    }
    void RemoveRoom(const QByteArray &room) override {
        for (int i = 0; i < roomItems.size(); ++i)
            if (roomItems[i].first == room) {
                roomItems.removeAt(i);
                return;
            }
    }
    void RenameRoomItem(const QByteArray &oldName, const QByteArray &newName) override {
        for (auto &item : roomItems)
            if (item.first == oldName) {
                item.first = newName;
                return;
            }
    }
    bool InfoTickerRunning() const override { return tickerRunning; }
    void StartInfoTicker(const QByteArray &lines) override {
        tickerRunning = true;
        tickerLines << lines;
    }
    void SetOnlineUsersText(const QString &text) override { onlineUsersText = text; }

    // The close handler's view of the flag, as the main window's close handler reads it.
    void closeEvent(QCloseEvent *event) override {
        closedForReconnect = closingForReconnect;
        WindowBase::closeEvent(event);
    }

    QStringList lobbyBox; // GroupBox's entries
    QString selectedLobby;
    int tickerStops = 0;
    bool closingForReconnect = false;
    bool closedForReconnect = false;
    QMap<TMainMenuItem, bool> menus;
    QString frameCaption;
    int roomClears = 0;
    QList<QByteArray> chatLines;
    MemTable rooms{RoomsTableDesign()};
    QList<QPair<QByteArray, int>> roomItems;
    bool tickerRunning = false;
    QList<QByteArray> tickerLines;
    QString onlineUsersText; // Label3
};

class ConsoleWindow : public WindowBase, public IConsoleWindow {
public:
    ConsoleWindow() { setObjectName(FormNames::ASD); }
    void SetLobbyBoxes(const QStringList &lobbies) override {
        lobbyBoxes = lobbies;
        ++fills;
    }
    void AddRoomBoxItem(const QString &room) override {
        for (QStringList *box : {&roomBox, &bRoomBox, &aRoomBox})
            if (!box->contains(room))
                *box << room;
    }
    void DeleteRoomBoxItem(const QString &room) override {
        roomBox.removeAll(room);
        bRoomBox.removeAll(room);
    }
    void ReplaceRoomBoxItem(const QString &oldName, const QString &newName) override {
        for (QStringList *box : {&roomBox, &bRoomBox})
            if (const qsizetype at = box->indexOf(oldName); at >= 0)
                (*box)[at] = newName;
    }
    MemTable *InfoTable() override { return &infoTable; }
    MemTable *BTable() override { return &blackTable; }
    MemTable *BannerTable() override { return &bannerTable; }
    void SelectTypeBox(int index) override { shown << QString("type %1").arg(index); }
    void SelectExpiryBoxes(int day, int month, int year) override {
        shown << QString("expiry %1 %2 %3").arg(day).arg(month).arg(year);
    }
    void SetStatText(const QString &text, TColor color) override {
        shown << QString("stat %1 %2").arg(text).arg(color, 6, 16, QChar('0'));
    }
    void SetRedDotBox(int box, bool checked) override {
        shown << QString("dot %1 %2").arg(box).arg(checked);
    }
    void FillNameColorSwatch(TColor color) override {
        shown << QString("image1 %1").arg(color, 6, 16, QChar('0'));
    }
    void ShowIconSwatch(const QByteArray &bitmap) override {
        shown << "image2 " + QString::fromLatin1(bitmap);
    }
    void FillBoxColorSwatch(TColor color) override {
        shown << QString("image3 %1").arg(color, 6, 16, QChar('0'));
    }
    TColor SectionColor() const override { return 0x123456; }
    void SetCurrentIconName(const QByteArray &name) override {
        shown << "icon " + QString::fromLatin1(name);
    }
    void SetOnlineCountText(const QString &text) override { shown << "count " + text; }

    QStringList lobbyBoxes; // what GroupBox, BGroupBox and ALobBox each hold
    int fills = 0;
    MemTable infoTable{ConsoleInfoTableDesign()};
    MemTable blackTable{BlackTableDesign()};
    MemTable bannerTable{BannerTableDesign()};
    QStringList shown; // what the account controls were given, in order
    QStringList roomBox, bRoomBox, aRoomBox;
};

// The lobby list's nodes as "name/type", the open room's as "name/owner mark/rank/extra", in
// list order (the data module's models the windows' lists show).
inline QList<QByteArray> LobbyNodes() {
    QList<QByteArray> out;
    const TLobbyUsersModel &m = *DM->LobbyUsers;
    for (int r = 0; r < m.rowCount(); ++r)
        out << (m.index(r).data(UserRoles::Name).toByteArray() + "/" +
                m.index(r).data(UserRoles::Rank).toByteArray());
    return out;
}
inline QList<QByteArray> RoomNodes() {
    QList<QByteArray> out;
    const TRoomUsersModel &m = *DM->RoomUsers;
    for (int r = 0; r < m.rowCount(); ++r) {
        const TRoomUsersModel::TNode &n = m.Node(r);
        out << (n.Name + "/" + n.OwnerMark + "/" + n.Rank + "/" + n.Extra);
    }
    return out;
}

// What the windows did, in order, across windows (a room window's close and the next room
// window's creation, for instance).
inline QStringList &Events() {
    static QStringList events;
    return events;
}

// A room window: its list nodes and table as the dispatcher drives them. Its close handler does
// what the room window's does to the rest of the program: it leaves the room (ExitRoom while the
// connection is active) and deletes its own registry row.
class RoomWindow : public WindowBase, public IRoomWindow {
public:
    explicit RoomWindow(const char *name = nullptr) {
        if (name)
            setObjectName(name);
    }
    void AppendChatLine(const QByteArray &sender, const QByteArray &html) override {
        chatLines << (sender + ":" + html);
    }
    void ClearChat() override {
        chatLines.clear();
        ++clears;
    }
    void SetRoomName(const QByteArray &room) override { roomName = room; }
    void SetLobbyName(const QByteArray &lobby) override { lobbyName = lobby; }
    void SetMayUseMedia(bool may) override { mayUseMedia = may; }
    void SetMenuVisible(TRoomMenuItem item, bool visible) override { menus[item] = visible; }
    bool MenuVisible(TRoomMenuItem item) const override { return menus.value(item); }
    void NavigateWebBrowser(const QByteArray &address) override { navigated << address; }
    void SetVoiceCodec(const QByteArray &codec) override { voiceCodec = codec; }
    void SetFrameCaption(const QString &caption) override { frameCaption = caption; }

    void closeEvent(QCloseEvent *event) override {
        Events() << ("close " + objectName() + " " + Ansi(roomName));
        if (DM) {
            DM->SendCommand(Cmd::MakeExitRoom(DM->OwnName, lobbyName, roomName));
            if (DM->ChatFormTable->Locate("Name", roomName))
                DM->ChatFormTable->Delete();
        }
        WindowBase::closeEvent(event);
    }

    // The open room's users, as the dispatcher keeps them for the room window's list.
    MemTable &users = *DM->RoomUsers->UserTable();
    QList<QByteArray> chatLines;
    QList<QByteArray> navigated;
    QMap<TRoomMenuItem, bool> menus;
    QByteArray roomName, lobbyName, voiceCodec;
    QString frameCaption;
    bool mayUseMedia = false;
    int clears = 0;

private:
    static QString Ansi(const QByteArray &b) { return vcl::FromAnsi(b); }
};

// The create-room dialog as the dispatcher reads it: the lobby as its label names it.
class NewRoomDialog : public WindowBase, public INewRoomDialog {
public:
    NewRoomDialog() {
        setObjectName(FormNames::NewRForm);
        setAttribute(Qt::WA_DeleteOnClose);
    }
    QString Lobby() const override { return lobby; }
    bool Locked() const override { return locked; }
    QString Password() const override { return password; }
    void Close() override { close(); }
    QString lobby = "General Chat";
    bool locked = false;
    QString password;
};

using ::UrlRecorder;

// A data module under a private data root, with the window makers pointing at the fakes.
class DataModuleFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        SetProgramFolder(root.path());
        BeforeCreate();
        dm = std::make_unique<TDM>();
        DM = dm.get();
        dm->DataModuleCreate();
        dm->CreateLogonWindow = [this] {
            auto *w = new LogonWindow;
            logons.append(w);
            return w;
        };
        dm->CreateMainWindow = [this] {
            main = new MainWindow;
            return main;
        };
        Events().clear();
        dm->CreateRoomWindow = [this] {
            auto *w = new RoomWindow;
            w->setAttribute(Qt::WA_DeleteOnClose);
            Events() << "create room window";
            roomWindows.append(w);
            return w;
        };
    }
    // The room window the dispatcher made last, while it exists.
    RoomWindow *Room() const { return roomWindows.isEmpty() ? nullptr : roomWindows.last().data(); }
    void TearDown() override {
        // Deleting a window deletes its pop-ups, which are top-level widgets too.
        QList<QPointer<WindowBase>> windows;
        for (WindowBase *w : LiveWindows())
            if (dynamic_cast<ILogonWindow *>(w) || dynamic_cast<IMainWindow *>(w) ||
                dynamic_cast<IConsoleWindow *>(w) || dynamic_cast<IRoomWindow *>(w) ||
                dynamic_cast<INewRoomDialog *>(w))
                windows.append(w);
        qDeleteAll(windows);
        DM = nullptr;
        dm.reset();
    }
    virtual void BeforeCreate() {}

    LogonWindow *Logon() const { return logons.isEmpty() ? nullptr : logons.last().data(); }

    QTemporaryDir root;
    std::unique_ptr<TDM> dm;
    QList<QPointer<LogonWindow>> logons;
    QPointer<MainWindow> main;
    QList<QPointer<RoomWindow>> roomWindows;
    UrlRecorder urls;
};

inline QString Ansi(const QByteArray &b) { return vcl::FromAnsi(b); }

// Runs what is posted (the deletion a close posts included) until the window is gone.
template <class T> bool WindowGone(const QPointer<T> &window) {
    return QTest::qWaitFor(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return window.isNull();
        },
        kTimeout);
}

// Records the warnings (qWarning) while it lives; the previous handler comes back even when an
// assertion ends the test early.
class WarningRecorder {
public:
    WarningRecorder() {
        Warnings().clear();
        FPrevious = qInstallMessageHandler(&WarningRecorder::Handler);
    }
    ~WarningRecorder() { qInstallMessageHandler(FPrevious); }
    WarningRecorder(const WarningRecorder &) = delete;
    WarningRecorder &operator=(const WarningRecorder &) = delete;
    static QStringList &Warnings() {
        static QStringList warnings;
        return warnings;
    }

private:
    static void Handler(QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtWarningMsg)
            Warnings() << text;
    }
    QtMessageHandler FPrevious = nullptr;
};

} // namespace fakes
