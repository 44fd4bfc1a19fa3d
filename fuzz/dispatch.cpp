// Bytes from the chat server through the chat connection's frame reader and the dispatcher.
// The first input byte chooses the road: odd, the rest is a command text sent in one envelope
// (so the handlers see well-formed commands with arbitrary fields); even, the rest is the raw
// byte stream, cut into reads of (first byte / 2 + 1) bytes, every complete frame dispatched.
// Either way the rest, cut in three, is also built into a command by MakeCommand: it must parse
// back as that one command, its fields without the command and field markers.
#include "core/net/ComClient.h"
#include "core/client/Data.h"
#include "core/client/DataDispatch.h"
#include "core/client/DataWindows.h"
#include "core/client/UserModels.h"
#include "core/client/pub.h"
#include "core/wire/pubEnvelope.h"
#include "core/client/Boxes.h"
#include "platform/vcl/UrlOpener.h"
#include "tests/support/FakeWindow.h"

#include <QGuiApplication>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>

namespace {

class Logon : public FakeWindow, public ILogonWindow {
public:
    Logon() { setObjectName(FormNames::FirstForm); }
    void SetStatusText(const QString &) override {}
    void ConnectionUp() override {}
    void AddLobby(const QString &) override {}
    bool SavePasswordChecked() const override { return true; }
};

// The main window and the administrator console, so that the logon roads reach the lobby boxes.
class Main : public FakeWindow, public IMainWindow {
public:
    Main() { setObjectName(FormNames::MainForm); }
    void SetMenuVisible(TMainMenuItem item, bool visible) override { FMenus[item] = visible; }
    bool MenuVisible(TMainMenuItem item) const override { return FMenus.value(item); }
    void SetFrameCaption(const QString &) override {}
    void ClearRooms() override {}
    QStringList LobbyBoxItems() const override { return FLobbyBox; }
    void AddLobbyBoxItem(const QString &lobby) override { FLobbyBox << lobby; }
    void SelectLobbyBoxItem(int index) override {
        if (index < 0 || index >= FLobbyBox.size())
            std::abort(); // the data module selects only entries the box holds
    }
    void StopInfoTicker() override {}
    void SetClosingForReconnect(bool) override {}
    void AppendChatLine(const QByteArray &, const QByteArray &) override {}
    void ClearChat() override {}
    MemTable *RoomsTable() override { return &FRooms; }
    bool RoomNotListed(const QByteArray &room) const override { return !FRoomItems.contains(room); }
    void AddRoomItem(const QByteArray &room, int) override { FRoomItems << room; }
    void RemoveRoom(const QByteArray &room) override { FRoomItems.removeOne(room); }
    void RenameRoomItem(const QByteArray &oldName, const QByteArray &newName) override {
        const qsizetype at = FRoomItems.indexOf(oldName);
        if (at >= 0)
            FRoomItems[at] = newName;
    }
    bool InfoTickerRunning() const override { return false; }
    void StartInfoTicker(const QByteArray &) override {}
    void SetOnlineUsersText(const QString &) override {}
    void Empty() {
        FLobbyBox.clear();
        FMenus.clear();
    }

private:
    QStringList FLobbyBox;
    QMap<TMainMenuItem, bool> FMenus;
    MemTable FRooms{RoomsTableDesign()};
    QList<QByteArray> FRoomItems;
};

class Console : public FakeWindow, public IConsoleWindow {
public:
    Console() { setObjectName(FormNames::ASD); }
    void SetLobbyBoxes(const QStringList &lobbies) override {
        if (QSet<QString>(lobbies.begin(), lobbies.end()).size() != lobbies.size())
            std::abort(); // each lobby once
    }
    void AddRoomBoxItem(const QString &) override {}
    void DeleteRoomBoxItem(const QString &) override {}
    void ReplaceRoomBoxItem(const QString &, const QString &) override {}
    MemTable *InfoTable() override { return &FInfo; }
    MemTable *BTable() override { return &FBlack; }
    MemTable *BannerTable() override { return &FBanners; }
    void SelectTypeBox(int) override {}
    void SelectExpiryBoxes(int, int, int) override {}
    void SetStatText(const QString &, TColor) override {}
    void SetRedDotBox(int box, bool) override {
        if (box < 0 || box > 3)
            std::abort(); // four boxes
    }
    void FillNameColorSwatch(TColor) override {}
    void ShowIconSwatch(const QByteArray &) override {}
    void FillBoxColorSwatch(TColor) override {}
    TColor SectionColor() const override { return 0; }
    void SetCurrentIconName(const QByteArray &) override {}
    void SetOnlineCountText(const QString &) override {}
    void Empty() {
        FInfo.EmptyTable();
        FBlack.EmptyTable();
        FBanners.EmptyTable();
    }

private:
    MemTable FInfo{ConsoleInfoTableDesign()};
    MemTable FBlack{BlackTableDesign()};
    MemTable FBanners{BannerTableDesign()};
};

// The windows of private messages, administrators' messages and file offers, and a room.
class Msg : public FakeWindow, public IMsgWindow {
public:
    QByteArray PartnerName() const override { return FPartner; }
    void SetPartnerName(const QByteArray &name) override { FPartner = name; }
    void SetFrameCaption(const QString &) override {}
    void ShowNormalIcon() override {}
    bool Minimized() const override { return true; }
    void ShowMinimizedWindow() override {}
    void InitPMWindow() override {}
    void AppendPMLine(const QByteArray &, const QByteArray &) override {}
    void StartFlash() override {}
    void SetStatusText(const QString &, TColor) override {}

private:
    QByteArray FPartner;
};

class SysMsg : public FakeWindow, public ISysMsgWindow {
public:
    void SetMessageText(const QString &) override {}
};

class FileDialog : public FakeWindow, public IFileWindow {
public:
    QByteArray OtherUserName() const override { return FOther; }
    void SetUpReceive(const QByteArray &sender, const QByteArray &, const QByteArray &,
                      const QString &, const QString &, const QString &) override {
        FOther = sender;
    }
    void ListenForFile(const QString &folder, const QByteArray &, const QByteArray &name,
                       const QByteArray &, int) override {
        // Only plain names of the announcement reach the file server.
        if (!folder.startsWith(ProgramFolder()) || name.contains('/') || name.contains('\\'))
            std::abort();
    }
    void SendFile() override {}
    void EnableSendButton() override {}

private:
    QByteArray FOther;
};

// A room window: the one registered at every input ("chat0", a name the dispatcher's counter
// never gives) or one the dispatcher made on RJoinRoom, freed when closed. Its close handler
// deletes its own registry row, as the room window's does.
class Room : public FakeWindow, public IRoomWindow, public IRoomMediaWindow {
public:
    explicit Room(bool madeByDispatcher = true) {
        if (madeByDispatcher)
            setAttribute(Qt::WA_DeleteOnClose);
        else
            setObjectName("chat0");
    }
    void AppendChatLine(const QByteArray &, const QByteArray &) override {}
    void ClearChat() override {}
    void SetRoomName(const QByteArray &room) override { FRoom = room; }
    void SetLobbyName(const QByteArray &) override {}
    void SetMayUseMedia(bool may) override {
        if (!may)
            std::abort(); // one room at a time: the old one is gone before the new one
    }
    void SetMenuVisible(TRoomMenuItem, bool) override {}
    bool MenuVisible(TRoomMenuItem) const override { return false; }
    void NavigateWebBrowser(const QByteArray &address) override {
        const QByteArray scheme = address.left(address.indexOf(':')).toLower();
        if (scheme != "http" && scheme != "https")
            std::abort(); // only web pages reach the browser
    }
    void SetVoiceCodec(const QByteArray &) override {}
    void SetFrameCaption(const QString &) override {}
    void SetTalkPermission(const QByteArray &) override {}
    void SetTalker(const QByteArray &) override {}
    QStringList CameraBoxItems(int box) const override { return FCams[Box(box)]; }
    void AddCameraBoxItem(int box, const QString &user) override { FCams[Box(box)] << user; }
    void RemoveCameraBoxItem(int box, const QString &user) override {
        FCams[Box(box)].removeAll(user);
    }
    QString CameraBoxText(int) const override { return QString(); }
    void ClearCameraBox(int box) override { Box(box); }
    void Empty() {
        // The open room's users are the data module's: the list's model, driven for real.
        DM->RoomUsers->Clear();
        DM->RoomUsers->UserTable()->AppendRecord({QByteArray("bob")});
        DM->RoomUsers->AddUser("bob", "", "0", "");
        for (QStringList &cam : FCams)
            cam.clear();
        FRoom = "Lounge";
    }
    void closeEvent(QCloseEvent *event) override {
        if (DM && DM->ChatFormTable->Locate("Name", FRoom)) {
            DM->ChatFormTable->Delete();
            DM->RoomUsers->Clear();
        }
        FakeWindow::closeEvent(event);
    }

private:
    static int Box(int box) {
        if (box < 0 || box > 2)
            std::abort(); // three camera boxes
        return box;
    }
    QStringList FCams[3];
    QByteArray FRoom;
};

class NewRoom : public FakeWindow, public INewRoomDialog {
public:
    NewRoom() {
        setObjectName(FormNames::NewRForm);
        setAttribute(Qt::WA_DeleteOnClose);
    }
    QString Lobby() const override { return "General Chat"; }
    bool Locked() const override { return true; }
    QString Password() const override { return "pw"; }
    void Close() override { close(); }
};

class NoBrowser : public vcl::UrlOpener {
public:
    bool Open(const QUrl &) override { return true; }
};

struct World {
    World() {
        static int argc = 1;
        static char name[] = "fuzz_dispatch";
        static char *argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = new QGuiApplication(argc, argv);
        InstallWindowRegistry(&windows);
        root = new QTemporaryDir;
        SetProgramFolder(root->path());
        dm = new TDM;
        DM = dm;
        dm->DataModuleCreate();
        dialogs = new boxes::TScriptedBoxes;
        vcl::InstallUrlOpener(&browser);
        socket = new TClientWinSocket;
        console = new Console;
        room = new Room(false);
        dm->CreateMsgWindow = [] { return new Msg; };
        dm->CreateSysMsgWindow = [] { return new SysMsg; };
        dm->CreateFileWindow = [] { return new FileDialog; };
        dm->MessageWait = [](int) {}; // the pause's nested loop is not needed here
        // One main window for the whole run; a kick closes (hides) it and a logon shows it.
        dm->CreateMainWindow = [this] { return main = new Main; };
        dm->CreateRoomWindow = [] { return new Room; };
        dm->RequestUserIcon = [](const QByteArray &) {};
        dm->RequestRoomIcon = [](const QByteArray &) {};
    }
    // What one input may have changed, put back so that inputs stay independent.
    void Reset() {
        // The room windows the dispatcher made for the last input close (and free themselves).
        for (FakeWindow *w : QList<FakeWindow *>(FakeWindow::All()))
            if (w != room && dynamic_cast<IRoomWindow *>(w))
                w->close();
        for (MemTable *t :
             {dm->AUserTable, dm->AccountTable, dm->LobbyTable, dm->ChatFormTable, dm->MsgFormTable,
              dm->OULTable, dm->InfoTable, dm->BuddyTable, dm->IgnoreTable})
            t->EmptyTable();
        dm->TickerText.clear();
        dm->BadWords.clear();
        dm->ChatFormTable->AppendRecord({QByteArray("chat0"), QByteArray("Lounge")});
        console->Empty();
        room->Empty();
        // Private, system-message and file windows of the last input.
        for (FakeWindow *w : QList<FakeWindow *>(FakeWindow::All()))
            if (dynamic_cast<IMsgWindow *>(w) || dynamic_cast<ISysMsgWindow *>(w) ||
                dynamic_cast<IFileWindow *>(w))
                w->deleteLater();
        dm->OwnName.clear();
        dm->Password.clear();
        dm->UserType.clear();
        dm->WaitTimer->stop();
        dialogs->shown.clear();
        if (!Windows().Find(FormNames::FirstForm))
            new Logon; // one for the whole run: a logon reply only hides it
        if (!Windows().Find(FormNames::NewRForm))
            new NewRoom; // closed by the answers to a new room
        if (main)
            main->Empty();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QGuiApplication *app;
    FakeWindowRegistry windows;
    QTemporaryDir *root;
    TDM *dm;
    boxes::TScriptedBoxes *dialogs;
    NoBrowser browser;
    TClientWinSocket *socket;
    Console *console;
    Room *room;
    Main *main = nullptr;
};

// The fields as MakeCommand must write them: without the bytes 0x9F and 0xA6.
QByteArray WithoutMarkers(QByteArray field) {
    field.removeIf([](char c) { return c == CommandStart || c == FieldStart; });
    return field;
}

void CheckBuiltCommand(const QByteArray &rest) {
    const qsizetype third = rest.size() / 3;
    const QByteArray a = rest.left(third), b = rest.mid(third, third), c = rest.mid(2 * third);
    QByteArray buffer = MakeCommand("ChatMsg", {a, b, c});
    QByteArray word;
    TCommandFields fields;
    if (!ParseNextCommand(buffer, word, fields) || !buffer.isEmpty() || word != "ChatMsg" ||
        fields[0] != WithoutMarkers(a) || fields[1] != WithoutMarkers(b) ||
        fields[2] != WithoutMarkers(c) || !fields[3].isEmpty() || !fields[4].isEmpty())
        std::abort(); // a marker inside a field would split the command at the receiver
}

World &TheWorld() {
    static World *w = new World;
    return *w;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    TheWorld();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
    if (Size == 0)
        return 0;
    World &w = TheWorld();
    w.Reset();
    const QByteArray rest(reinterpret_cast<const char *>(Data) + 1, qsizetype(Size - 1));
    CheckBuiltCommand(rest);
    if (Data[0] & 1) {
        w.dm->MainClientRead(nullptr, w.socket, EncodeCommand(rest).mid(ServerFrameHeaderSize));
        if (w.dm->ChatFormTable->RecordCount() > 1)
            std::abort(); // one room window at a time
        return 0;
    }
    const qsizetype chunk = Data[0] / 2 + 1;
    TFrameReader reader;
    for (qsizetype at = 0; at < rest.size(); at += chunk) {
        reader.Append(rest.mid(at, chunk));
        QByteArray payload;
        while (reader.Next(payload)) {
            if (payload.isEmpty() || payload.size() > rest.size())
                std::abort(); // a frame holds at least one byte and only bytes that came in
            w.dm->MainClientRead(nullptr, w.socket, payload);
        }
    }
    return 0;
}
