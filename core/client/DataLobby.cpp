// The dispatcher's handlers of the lobby, room and user commands: the lobby's users and rooms,
// the chat lines and the ticker, entering and leaving a room and the room's users. Windows are
// reached through their interfaces (core/DataWindows.h) and used only while they exist.
#include "core/client/BoxText.h"
#include "core/client/Boxes.h"
#include "core/wire/Commands.h"
#include "core/client/Data.h"
#include "core/client/DataDispatch.h"
#include "core/client/DataWindows.h"
#include "core/client/pub.h"
#include "core/client/UserModels.h"
#include "platform/vcl/Codec.h"

#include <QPointer>

#include <stdexcept>
#include <utility>

namespace dispatch {

namespace {

QString Text(const QByteArray &wire) { return vcl::FromAnsi(wire); }

IMainWindow *MainWindow() { return FindWindow<IMainWindow>(FormNames::MainForm); }

// A table keeps a text cut to its field's width: a key is looked up as the table keeps it, so
// that a name longer than the field finds the row it was stored in.
bool Find(MemTable &table, const QByteArray &field, const QByteArray &value) {
    const FieldDef *def = table.Field(field);
    const bool cut = def && def->kind == FieldKind::Text && def->size > 0;
    return table.Locate(field, cut ? value.left(def->size) : value);
}

bool Ignored(TDM &dm, const QByteArray &name) { return Find(*dm.IgnoreTable, "Name", name); }

// A mark field that reads as the number 1 ("1", " 1", "01"); anything else is not.
bool ReadsAsOne(const QByteArray &field) {
    bool ok = false;
    return field.trimmed().toInt(&ok) == 1 && ok;
}

// A colour text of UpIcon: empty clears the colour (0); one that is not a number fails the
// handler, and with it the rest of the payload.
qint32 ColourNumber(const QByteArray &field) {
    if (field.isEmpty())
        return 0;
    bool ok = false;
    const qint32 value = field.trimmed().toInt(&ok);
    if (!ok)
        throw std::runtime_error("not a colour number: " + field.left(32).toStdString());
    return value;
}

bool SameNameIgnoringCase(const QByteArray &a, const QByteArray &b) {
    return Text(a).compare(Text(b), Qt::CaseInsensitive) == 0;
}

QObject *AsWindow(IRoomWindow *room) { return dynamic_cast<QObject *>(room); }

void CloseWindow(QObject *window) {
    if (window)
        Windows().Close(window);
}

// The picture of a room list item: the cached room icon's picture when the row's RIcon is in
// RIconsTable, else the lock mark read as a number (0 the open room, 1 the locked room).
int RoomImageIndex(TDM &dm, const QByteArray &roomIcon, const QByteArray &lockMark) {
    if (!roomIcon.isEmpty() && Find(*dm.RIconsTable, "iname", roomIcon))
        return dm.RIconsTable->AsInteger("listID");
    return SafeStrToInt(lockMark);
}

// The open room's UserTable, while a room window is open; null otherwise. The rows and the
// list's nodes are the data module's (TDM::RoomUsers); the window's list shows them.
MemTable *OpenRoomUsers(TDM &dm) {
    return OpenRoomWindow(dm) ? dm.RoomUsers->UserTable() : nullptr;
}

// SAFK and RAFK: the lobby row's Status and the room row's status.
void SetAway(TDM &dm, const TCommand &c, const QByteArray &lobbyStatus,
             const QByteArray &roomStatus) {
    MemTable &users = *dm.AUserTable;
    if (!Find(users, "Name", c.F[0]))
        return;
    users.SetAsString("Status", lobbyStatus);
    MemTable *roomUsers = OpenRoomUsers(dm);
    if (roomUsers && Find(*roomUsers, "Name", c.F[0]))
        roomUsers->SetAsString("status", roomStatus);
}

// SHAND and RHAND: the room row's hand mark and the node's place in the list.
void SetHand(TDM &dm, const TCommand &c, const QByteArray &hand) {
    MemTable *roomUsers = OpenRoomUsers(dm);
    if (!roomUsers || !Find(*roomUsers, "Name", c.F[0]))
        return;
    roomUsers->SetAsString("hand", hand);
    if (hand == "1")
        dm.RoomUsers->MoveUserToHandQueue(c.F[0]);
    else
        dm.RoomUsers->MoveUserLast(c.F[0]);
}

void SetLock(TDM &dm, const TCommand &c, const QByteArray &lock) {
    IMainWindow *main = MainWindow();
    MemTable *rooms = main ? main->RoomsTable() : nullptr;
    if (rooms && Find(*rooms, "Name", c.F[1]))
        rooms->SetAsString("Lock", lock);
}

// A room user's node: the owner first, everybody else last.
void AddRoomNode(TDM &dm, const QByteArray &name, const QByteArray &ownerMark,
                 const QByteArray &rank, const QByteArray &extra) {
    if (ownerMark == "1")
        dm.RoomUsers->AddUserFirst(name, ownerMark, rank, extra);
    else
        dm.RoomUsers->AddUser(name, ownerMark, rank, extra);
}

// Closes every registered room window and deletes its row. Each window's close handler runs to
// its end here (it leaves the room, stops its media and deletes its own row), before anything
// else happens; a row the close handler left is deleted afterwards, looked up again because the
// handler changed the table.
void CloseRoomWindows(TDM &dm) {
    MemTable &registry = *dm.ChatFormTable;
    const int formName = registry.FieldIndex("FormName");
    QList<QByteArray> names;
    for (int r = 0; r < registry.RecordCount(); ++r)
        names << registry.Text(r, formName);
    for (const QByteArray &name : names) {
        CloseWindow(AsWindow(FindWindow<IRoomWindow>(Text(name))));
        if (Find(registry, "FormName", name))
            registry.Delete();
    }
    // The room's users went with it.
    dm.RoomUsers->Clear();
}

// The web address a room window may show: a web page (http or https), never a local file or
// another program's scheme.
bool IsWebPage(const QByteArray &address) { return IsDownloadAddress(address); }

} // namespace

// ---- Users in the lobby ----

void OnLine(TDM &dm, const TCommand &c) {
    const QByteArray &name = c.F[0];
    if (name.isEmpty() || Ignored(dm, name))
        return;
    MemTable &users = *dm.AUserTable;
    if (!Find(users, "Name", name)) {
        users.Append();
        users.SetAsString("Name", name);
        users.SetAsString("Country", c.F[1]);
        users.SetAsString("Sex", c.F[2]);
        users.SetAsString("Age", c.F[3]);
        users.SetAsString("Status", "online");
        users.SetAsString("Typ", c.F[4]);
        users.SetAsString("IP", c.F[9]);
        if (!c.F[7].isEmpty())
            users.SetAsInteger("ncolor", SafeStrToInt(c.F[7]));
        if (!c.F[10].isEmpty())
            users.SetAsInteger("boxcolor", SafeStrToInt(c.F[10]));
        users.SetAsString("nicon", c.F[8].toLower());
        if (!c.F[8].isEmpty() && dm.RequestUserIcon)
            dm.RequestUserIcon(c.F[8]);
    }
    // A hidden user has a row but no node.
    if (c.F[11].isEmpty())
        dm.LobbyUsers->AddUser(name, c.F[4], c.F[10]);
}

void OffLine(TDM &dm, const TCommand &c) {
    const QByteArray &name = c.F[0];
    if (name.isEmpty() || Ignored(dm, name))
        return;
    MemTable &users = *dm.AUserTable;
    if (Find(users, "Name", name)) {
        if (ReadsAsOne(c.F[1]))
            users.Delete();
        dm.LobbyUsers->RemoveUser(name);
    }
}

void ERoom(TDM &dm, const TCommand &c) {
    const QByteArray &name = c.F[0];
    if (!name.isEmpty() && Find(*dm.AUserTable, "Name", name)) {
        dm.AUserTable->Delete();
        dm.LobbyUsers->RemoveUser(name);
    }
}

void UpIcon(TDM &dm, const TCommand &c) {
    const QByteArray &name = c.F[0];
    MemTable &users = *dm.AUserTable;
    const bool inLobby = Find(users, "Name", name);
    MemTable *roomUsers = OpenRoomUsers(dm);
    const bool inRoom = roomUsers && Find(*roomUsers, "Name", name);
    // The colours are read only for a user of either list, and before anything changes: a bad
    // one then fails the handler; for anyone else the command does nothing.
    if (!inLobby && !inRoom)
        return;
    const qint32 nameColour = ColourNumber(c.F[1]);
    const qint32 boxColour = ColourNumber(c.F[3]);
    const QByteArray icon = c.F[2].toLower();
    auto requestIcon = [&] {
        if (!c.F[2].isEmpty() && dm.RequestUserIcon)
            dm.RequestUserIcon(c.F[2]);
    };
    if (inLobby) {
        users.SetAsInteger("ncolor", nameColour);
        users.SetAsString("nicon", icon);
        users.SetAsInteger("boxcolor", boxColour);
        requestIcon();
    }
    // A user in a room has no lobby row in the other clients (ERoom): the room row is its own,
    // found again after the lobby's change.
    if (inRoom && Find(*roomUsers, "Name", name)) {
        roomUsers->SetAsInteger("NColor", nameColour);
        roomUsers->SetAsString("nicon", icon);
        roomUsers->SetAsInteger("boxcolor", boxColour);
        requestIcon();
    }
}

void IList(TDM &dm, const TCommand &c) {
    if (!dm.RequestUserIcon)
        return;
    const QList<QByteArray> parts = c.F[0].split('#');
    // The text after the last "#" is not a name of the list.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i)
        if (!parts[i].isEmpty())
            dm.RequestUserIcon(parts[i] + ".bmp");
}

void SetUserType(TDM &dm, const TCommand &c) {
    if (Find(*dm.AUserTable, "Name", c.F[0]))
        dm.AUserTable->SetAsString("Typ", c.F[1]);
}

void SAFK(TDM &dm, const TCommand &c) { SetAway(dm, c, "AFK", "1"); }

void RAFK(TDM &dm, const TCommand &c) { SetAway(dm, c, "ONLINE", ""); }

void RGS(TDM &dm, const TCommand &c) {
    dm.BuddyList->SetStatus(c.F[0], ReadsAsOne(c.F[1]) ? "Online" : "Offline");
}

// ---- Chat lines and the ticker ----

void ChatMsg(TDM &dm, const TCommand &c) {
    if (Ignored(dm, c.F[1]))
        return;
    // The line goes to the window as the server sent it: the view sanitizes what it shows.
    if (c.F[0] == Cmd::LobbyRoom) {
        if (IMainWindow *main = MainWindow())
            main->AppendChatLine(c.F[1], c.F[2]);
        return;
    }
    if (auto *room = RegisteredWindow<IRoomWindow>(*dm.ChatFormTable, c.F[0]))
        room->AppendChatLine(c.F[1], c.F[2]);
}

void CLATC(TDM &dm, const TCommand &) {
    if (IMainWindow *main = MainWindow())
        main->ClearChat();
    if (IRoomWindow *room = OpenRoomWindow(dm))
        room->ClearChat();
}

void RCL(TDM &dm, const TCommand &c) {
    if (MainWindow())
        dm.TickerText += c.F[0] + "...  ";
}

void EndRCL(TDM &dm, const TCommand &) {
    IMainWindow *main = MainWindow();
    if (!main || dm.TickerText.isEmpty())
        return;
    main->StopInfoTicker();
    const QByteArray lines = std::exchange(dm.TickerText, QByteArray());
    main->StartInfoTicker(lines);
}

void RGetBInfo(TDM &dm, const TCommand &c) {
    MemTable &info = *dm.InfoTable;
    info.AppendRecord({c.F[0]});
    IMainWindow *main = MainWindow();
    if (!main || main->InfoTickerRunning())
        return;
    info.First();
    dm.TickerPosition = 1;
    main->StartInfoTicker(info.AsString("Info"));
}

// ---- Rooms of the chosen lobby ----

void RGetRooms(TDM &dm, const TCommand &c) {
    const QByteArray &room = c.F[0];
    if (auto *console = FindWindow<IConsoleWindow>(FormNames::ASD)) {
        console->AddRoomBoxItem(Text(room));
        return;
    }
    if (room == "NO")
        return;
    IMainWindow *main = MainWindow();
    MemTable *rooms = main ? main->RoomsTable() : nullptr;
    if (!rooms)
        return;
    if (!Find(*rooms, "Name", room)) {
        rooms->Append();
        rooms->SetAsString("Name", room);
        rooms->SetAsString("Users", c.F[1]);
        rooms->SetAsString("Lock", c.F[2]);
        rooms->SetAsString("Status", c.F[3]);
        rooms->SetAsString("URL", c.F[4]);
        rooms->SetAsString("RIcon", c.F[5]);
        if (!c.F[5].isEmpty() && dm.RequestRoomIcon)
            dm.RequestRoomIcon(c.F[5]);
    }
    if (main->RoomNotListed(room)) {
        const QByteArray roomIcon = Find(*rooms, "Name", room) ? rooms->AsString("RIcon") : "";
        main->AddRoomItem(room, RoomImageIndex(dm, roomIcon, c.F[2]));
    }
}

void RoomDeleted(TDM &dm, const TCommand &c) {
    if (auto *console = FindWindow<IConsoleWindow>(FormNames::ASD))
        console->DeleteRoomBoxItem(Text(c.F[0]));
    if (IMainWindow *main = MainWindow()) {
        MemTable *rooms = main->RoomsTable();
        if (rooms && Find(*rooms, "Name", c.F[0]))
            rooms->Delete();
        main->RemoveRoom(c.F[0]);
    }
}

void ChRN(TDM &dm, const TCommand &c) {
    if (auto *console = FindWindow<IConsoleWindow>(FormNames::ASD))
        console->ReplaceRoomBoxItem(Text(c.F[0]), Text(c.F[1]));
    if (IMainWindow *main = MainWindow()) {
        MemTable *rooms = main->RoomsTable();
        if (rooms && Find(*rooms, "Name", c.F[0]))
            rooms->SetAsString("Name", c.F[1]);
        main->RenameRoomItem(c.F[0], c.F[1]);
    }
}

void RLock(TDM &dm, const TCommand &c) { SetLock(dm, c, "1"); }

void RUnlock(TDM &dm, const TCommand &c) { SetLock(dm, c, "0"); }

void RNewRoom(TDM &dm, const TCommand &c) {
    if (c.F[0] == "NO") {
        // The refusal belongs to the create-room dialog that asked, when it is still open.
        QObject *dialog = Windows().Find(FormNames::NewRForm);
        if (c.F[1] == "1")
            boxes::OpenInformation("Can't create room!", dialog);
        else if (c.F[1] == "2")
            boxes::OpenInformation("You are allready have a room: " + ServerBoxText(c.F[2]),
                                   dialog);
        return;
    }
    if (c.F[0] != "OK")
        return;
    const QByteArray &room = c.F[1];
    const QByteArray lock = c.F[2].isEmpty() ? QByteArray("0") : c.F[2];
    if (IMainWindow *main = MainWindow()) {
        if (dm.UserType.isEmpty() || dm.UserType == "0" || dm.UserType == "1")
            dm.OwnRoom = true;
        if (MemTable *rooms = main->RoomsTable()) {
            if (!Find(*rooms, "Name", room)) {
                rooms->Append();
                rooms->SetAsString("Name", room);
                rooms->SetAsString("Lock", lock);
                rooms->SetAsString("Users", "0");
                rooms->SetAsString("URL", c.F[3]);
            }
            if (main->RoomNotListed(room)) {
                const QByteArray roomIcon =
                    Find(*rooms, "Name", room) ? rooms->AsString("RIcon") : "";
                main->AddRoomItem(room, RoomImageIndex(dm, roomIcon, lock));
            }
        }
    }
    if (auto *dialog = FindWindow<INewRoomDialog>(FormNames::NewRForm)) {
        const QByteArray lobby = vcl::ToAnsi(dialog->Lobby());
        if (dialog->Locked())
            Reply(c, Cmd::MakeJoinRoom(dm.OwnName, lobby, room, vcl::ToAnsi(dialog->Password())));
        else
            Reply(c, Cmd::MakeJoinRoom(dm.OwnName, lobby, room));
        dialog->Close();
    }
}

void RJoinRNO(TDM &, const TCommand &) {
    boxes::OpenInformation("Can't enter room! Wrong password!");
}

// ---- Entering and leaving a room ----

void RJoinRoom(TDM &dm, const TCommand &c) {
    const QByteArray &roomName = c.F[0];
    const QByteArray &ownerMark = c.F[1];
    if (auto *dialog = FindWindow<INewRoomDialog>(FormNames::NewRForm))
        dialog->Close();

    // The room already open: the own user joins its list once.
    if (RegisteredWindow<IRoomWindow>(*dm.ChatFormTable, roomName)) {
        MemTable &roomUsers = *dm.RoomUsers->UserTable();
        if (!Find(roomUsers, "Name", dm.OwnName)) {
            roomUsers.Append();
            roomUsers.SetAsString("Name", dm.OwnName);
            roomUsers.SetAsString("Owner", ownerMark);
            AddRoomNode(dm, dm.OwnName, ownerMark, c.F[3], c.F[4]);
        }
        return;
    }

    // One room at a time: the old room is left (its window's close handler) before the new
    // window exists.
    CloseRoomWindows(dm);
    if (!dm.CreateRoomWindow)
        return;
    QPointer<QObject> window = dm.CreateRoomWindow();
    auto *room = dynamic_cast<IRoomWindow *>(window.data());
    if (!room) {
        if (window)
            window->deleteLater();
        return;
    }
    const QByteArray formName = NewWindowName(kRoomWindowPrefix);
    window->setObjectName(Text(formName));
    room->SetMayUseMedia(dm.ChatFormTable->IsEmpty());
    dm.ChatFormTable->Append();
    dm.ChatFormTable->SetAsString("Name", roomName);
    dm.ChatFormTable->SetAsString("FormName", formName);
    room->SetRoomName(roomName);
    room->SetLobbyName(c.F[2]);
    Windows().SetTitle(window, Text(roomName));

    const QByteArray &type = dm.UserType;
    const bool administrator = type == "3" || type == "4";
    room->SetMenuVisible(TRoomMenuItem::ModerR, dm.OwnName == c.F[6]);
    for (TRoomMenuItem item : {TRoomMenuItem::CKickUser1, TRoomMenuItem::Dontwrite1,
                               TRoomMenuItem::Notseevideo1, TRoomMenuItem::Notvoice1})
        room->SetMenuVisible(item, administrator);
    room->SetMenuVisible(TRoomMenuItem::AdminsPack1,
                         type == "2" || administrator || ownerMark == "1");

    IMainWindow *main = MainWindow();
    MemTable *rooms = main ? main->RoomsTable() : nullptr;
    if (rooms && Find(*rooms, "Name", roomName)) {
        const QByteArray rowUrl = rooms->AsString("URL");
        const QByteArray address = rowUrl.isEmpty() ? c.F[7] : rowUrl;
        if (IsWebPage(address))
            room->NavigateWebBrowser(address.trimmed());
    }

    room->SetVoiceCodec(c.F[5]);
    Windows().Show(window);
    if (!window)
        return; // its first show closed it
    Windows().MoveTo(window, 0, 0);
    room->SetFrameCaption(Text(roomName));
    // The envelope of an empty command text: the server has had one at this point of every
    // join, and it is kept.
    Reply(c, QByteArray());
}

void CloseChat(TDM &dm, const TCommand &c) {
    MemTable &registry = *dm.ChatFormTable;
    if (registry.IsEmpty())
        return;
    if (c.F[0] == "ALL") {
        // The windows are found first: each one's close handler deletes its own row.
        const int formName = registry.FieldIndex("FormName");
        QList<QPointer<QObject>> windows;
        for (int r = 0; r < registry.RecordCount(); ++r)
            if (QObject *w = AsWindow(FindWindow<IRoomWindow>(Text(registry.Text(r, formName)))))
                windows << w;
        for (const QPointer<QObject> &w : windows)
            CloseWindow(w);
        return;
    }
    if (!c.F[0].isEmpty())
        CloseWindow(AsWindow(RegisteredWindow<IRoomWindow>(registry, c.F[0])));
}

// ---- Users in the room ----

void ChatOnLine(TDM &dm, const TCommand &c) {
    const QByteArray &name = c.F[0];
    if (Ignored(dm, name))
        return;
    if (!RegisteredWindow<IRoomWindow>(*dm.ChatFormTable, c.F[1]))
        return;
    MemTable &roomUsers = *dm.RoomUsers->UserTable();
    if (Find(roomUsers, "Name", name))
        return;
    roomUsers.Append();
    roomUsers.SetAsString("Name", name);
    roomUsers.SetAsString("Owner", c.F[2]);
    roomUsers.SetAsString("status", c.F[8].toLower() == "afk" ? "1" : "");
    roomUsers.SetAsString("hand", c.F[9]);
    if (!c.F[5].isEmpty())
        roomUsers.SetAsInteger("NColor", SafeStrToInt(c.F[5]));
    if (!c.F[7].isEmpty())
        roomUsers.SetAsInteger("boxcolor", SafeStrToInt(c.F[7]));
    roomUsers.SetAsString("nicon", c.F[6].toLower());
    AddRoomNode(dm, name, c.F[2], c.F[3], c.F[4]);
    if (!c.F[6].isEmpty() && dm.RequestUserIcon)
        dm.RequestUserIcon(c.F[6]);
    dm.LobbyUsers->RemoveUser(name);
}

void ChatOffLine(TDM &dm, const TCommand &c) {
    const QByteArray &name = c.F[0];
    if (Ignored(dm, name))
        return;
    MemTable &users = *dm.AUserTable;
    if (Find(users, "Name", name))
        dm.LobbyUsers->AddUser(name, users.AsString("Typ"),
                               QByteArray::number(users.AsInteger("boxcolor")));
    auto *room = RegisteredWindow<IRoomWindow>(*dm.ChatFormTable, c.F[1]);
    if (name == dm.OwnName) {
        CloseWindow(AsWindow(room));
        return;
    }
    MemTable &roomUsers = *dm.RoomUsers->UserTable();
    if (!room || !Find(roomUsers, "Name", name))
        return;
    dm.RoomUsers->RemoveUser(name);
    roomUsers.Delete();
}

void UMR(TDM &dm, const TCommand &c) {
    auto *room = RegisteredWindow<IRoomWindow>(*dm.ChatFormTable, c.F[0]);
    if (!room)
        return;
    if (SameNameIgnoringCase(c.F[2], dm.OwnName)) {
        room->SetMenuVisible(TRoomMenuItem::ModerR, true);
        room->SetMenuVisible(TRoomMenuItem::AdminsPack1, true);
        for (TRoomMenuItem item : {TRoomMenuItem::Dontwrite1, TRoomMenuItem::Notseevideo1,
                                   TRoomMenuItem::Notvoice1, TRoomMenuItem::CKickUser1})
            room->SetMenuVisible(item, false);
        MemTable &users = *dm.AUserTable;
        if (Find(users, "Name", dm.OwnName) &&
            (users.AsString("Typ") == "3" || users.AsString("Typ") == "4"))
            room->SetMenuVisible(TRoomMenuItem::CKickUser1, true);
    }
    dm.RoomUsers->SetOwnerMark(c.F[2], "1");
    dm.RoomUsers->SetOwnerMark(c.F[1], "");
}

void SHAND(TDM &dm, const TCommand &c) { SetHand(dm, c, "1"); }

void RHAND(TDM &dm, const TCommand &c) { SetHand(dm, c, ""); }

} // namespace dispatch
