// The data module's chat connection: its status handlers, the disconnect road's start, and the
// dispatcher that reads every frame payload the server sends.
#include "core/client/DataDispatch.h"

#include "core/client/BoxText.h"
#include "core/client/Boxes.h"
#include "core/net/ComClient.h"
#include "core/wire/Commands.h"
#include "core/client/Data.h"
#include "core/client/DataDispatchMsg.h"
#include "core/client/DataWindows.h"
#include "core/client/UserModels.h"
#include "core/wire/Guard.h"
#include "core/wire/TableFile.h"
#include "core/client/pub.h"
#include "platform/memdata/MemTable.h"
#include "platform/vcl/Codec.h"
#include "platform/vcl/UrlOpener.h"

#include <QPointer>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>

#include <arpa/inet.h>

#include <optional>

using dispatch::TCommand;

namespace {

QString Text(const QByteArray &wire) { return vcl::FromAnsi(wire); }

void CloseForm(const char *componentName) {
    if (QObject *form = Windows().Find(componentName))
        Windows().Close(form);
}

// The main window, made when none exists; null while the program has none.
QObject *MainWindowMadeIfMissing(TDM &dm) {
    QObject *main = Windows().Find(FormNames::MainForm);
    if (!main && dm.CreateMainWindow)
        main = dm.CreateMainWindow();
    return main;
}

// The own user's menus: "Global Kick" for administrators and low administrators, "Admins Pack"
// for administrators, "Online Users" exactly when "Admins Pack" shows.
void SetOwnMenus(IMainWindow &mw, const QByteArray &userType) {
    mw.SetMenuVisible(TMainMenuItem::dcv1, false);
    if (userType == "3") {
        mw.SetMenuVisible(TMainMenuItem::jm1, true);
        mw.SetMenuVisible(TMainMenuItem::dcv1, true);
    }
    if (userType == "4")
        mw.SetMenuVisible(TMainMenuItem::dcv1, true);
    mw.SetMenuVisible(TMainMenuItem::oul, mw.MenuVisible(TMainMenuItem::jm1));
}

bool AsksForIconList(const QByteArray &userType) {
    return userType == "1" || userType == "2" || userType == "3" || userType == "4";
}

QByteArray BulletinRequest(TDM &dm) {
    QByteArray text = Cmd::MakeGetBInfo(dm.OwnName);
    if (AsksForIconList(dm.UserType))
        text += Cmd::MakeGetIList();
    return text;
}

// When the main window's lobby box lists the lobby (exact, case-sensitive): selects it, empties
// the room list and asks for the lobby's rooms with the given last field.
void SelectLobbyAndGetRooms(IMainWindow *main, const QByteArray &lobby, const QByteArray &lastField,
                            const TCommand &c) {
    if (!main)
        return;
    // The lobby named in the answer is found in the box without regard to case; the rooms are
    // asked for under the box's own spelling.
    const QStringList items = main->LobbyBoxItems();
    int index = -1;
    for (int i = 0; i < items.size() && index < 0; ++i)
        if (items[i].compare(Text(lobby), Qt::CaseInsensitive) == 0)
            index = i;
    if (index < 0)
        return;
    main->SelectLobbyBoxItem(index);
    main->ClearRooms();
    if (c.Socket && c.Socket->Connected())
        dispatch::Reply(c, Cmd::MakeGetRooms(vcl::ToAnsi(items[index]), "", lastField));
}

// Saves the account table after a change the user made; a failed write is told to the user.
void SaveAccountsForUser(TDM &dm) {
    if (!dm.SaveAccounts())
        ShowWriteFailure("Data\\user.dat");
}

// Writes the row number (from 1) of the current account row as line 0 of the option file.
void WriteLastAccount(const MemTable &accounts) {
    if (!SetOptLine(0, QByteArray::number(accounts.RecNo() + 1)))
        ShowWriteFailure("Data\\opt.dat");
}

// The own user's row of the lobby user list (f1 name, f3 country code, f4 user type) with its
// name colour, icon and name-box colour, and its node in the lobby's list.
void AddOwnUser(TDM &dm, IMainWindow *mw, const TCommand &c, const QByteArray &color,
                const QByteArray &icon, const QByteArray &boxColor) {
    const QByteArray &name = c.F[1];
    MemTable &users = *dm.AUserTable;
    if (!users.Locate("Name", name)) {
        users.Append();
        users.SetAsString("Name", name);
        users.SetAsString("Country", c.F[3]);
        users.SetAsString("Typ", c.F[4]);
        if (!color.isEmpty())
            users.SetAsInteger("ncolor", SafeStrToInt(color));
        if (!boxColor.isEmpty())
            users.SetAsInteger("boxcolor", SafeStrToInt(boxColor));
        users.SetAsString("nicon", icon.toLower());
        if (!icon.isEmpty() && dm.RequestUserIcon)
            dm.RequestUserIcon(icon);
    }
    if (mw)
        dm.LobbyUsers->AddUser(name, c.F[4], boxColor);
}

void StoreIdentity(TDM &dm, const TCommand &c) {
    dm.OwnName = c.F[1];
    dm.Password = c.F[2];
    dm.CountryCode = c.F[3];
    dm.UserType = c.F[4];
    dm.Age = c.F[5];
    SetRedDotFlags(c.F[6], dm.RedDotFlags);
}

} // namespace

namespace dispatch {

IRoomWindow *OpenRoomWindow(TDM &dm) {
    if (dm.ChatFormTable->IsEmpty())
        return nullptr;
    return FindWindow<IRoomWindow>(Text(dm.ChatFormTable->AsString("FormName")));
}

void Reply(const TCommand &command, const QByteArray &commandText) {
    if (command.Socket)
        command.Socket->SendText(EncodeCommand(commandText));
}

bool IsDownloadAddress(const QByteArray &address) {
    const QUrl url(QString::fromLatin1(address).trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == "http" || scheme == "https";
}

void VINV(TDM &dm, const TCommand &c) {
    // The address comes from the server: only a web page goes to the browser, never a file,
    // a script or another program's scheme.
    if (IsDownloadAddress(c.F[0]))
        dm.OpenUrl(c.F[0].trimmed());
    boxes::OpenError("Your client version can't work! Please download a new version!",
                     Windows().Find(FormNames::FirstForm),
                     [] { CloseForm(FormNames::FirstForm); });
}

void RLob(TDM &dm, const TCommand &c) {
    if (dm.LobbyTable->Locate("Name", c.F[0]))
        return;
    dm.LobbyTable->AppendRecord({c.F[0], c.F[1]});
    if (auto *logon = FindWindow<ILogonWindow>(FormNames::FirstForm))
        logon->AddLobby(Text(c.F[0]));
}

void RLogin(TDM &dm, const TCommand &c) {
    if (c.F[0] != "OK") {
        boxes::OpenInformation("Name or Password incorrect!", Windows().Find(FormNames::FirstForm));
        return;
    }
    const QByteArray &name = c.F[1];
    StoreIdentity(dm, c);

    QObject *main = MainWindowMadeIfMissing(dm);
    auto *mw = dynamic_cast<IMainWindow *>(main);
    if (mw) {
        SetOwnMenus(*mw, c.F[4]);
        mw->SetFrameCaption(Text(name));
    }
    if (main) {
        Windows().SetTitle(main, Text(name));
        Windows().Show(main);
    }
    AddOwnUser(dm, mw, c, c.F[7], c.F[8], c.F[9]);

    MemTable &accounts = *dm.AccountTable;
    if (accounts.Locate("Name", name)) {
        WriteLastAccount(accounts);
    } else if (auto *logon = FindWindow<ILogonWindow>(FormNames::FirstForm);
               logon && logon->SavePasswordChecked()) {
        accounts.Append();
        accounts.SetAsString("Name", name);
        accounts.SetAsString("Country", c.F[3]);
        accounts.SetAsString("Age", c.F[5]);
        SetAccountPassword(accounts, c.F[2]);
        SaveAccountsForUser(dm);
    }

    dm.FillLobbyBoxes();
    SelectLobbyAndGetRooms(FindWindow<IMainWindow>(FormNames::MainForm), c.F[10], "1", c);
    Reply(c, BulletinRequest(dm));
    CloseForm(FormNames::NewForm);
    CloseForm(FormNames::FirstForm);
}

void RNewUser(TDM &dm, const TCommand &c) {
    if (c.F[0] != "OK") {
        boxes::OpenError("NickName allready exists!", Windows().Find(FormNames::NewForm));
        return;
    }
    const QByteArray &name = c.F[1];
    MemTable &accounts = *dm.AccountTable;
    if (!accounts.Locate("Name", name)) {
        accounts.Append();
        accounts.SetAsString("Name", name);
        accounts.SetAsString("Country", c.F[3]);
        accounts.SetAsString("Age", c.F[5]);
        SetAccountPassword(accounts, c.F[2]);
        SaveAccountsForUser(dm);
    }
    StoreIdentity(dm, c);
    if (accounts.Locate("Name", name))
        WriteLastAccount(accounts);

    // The lobby shows the new user as a logon does: the frame's caption and the own row (the
    // reply carries no colours or icon).
    QObject *main = MainWindowMadeIfMissing(dm);
    auto *mw = dynamic_cast<IMainWindow *>(main);
    if (mw) {
        SetOwnMenus(*mw, c.F[4]);
        mw->SetFrameCaption(Text(name));
    }
    if (main) {
        Windows().SetTitle(main, Text(name));
        Windows().Show(main);
    }
    AddOwnUser(dm, mw, c, {}, {}, {});

    Reply(c, BulletinRequest(dm));
    dm.FillLobbyBoxes();
    SelectLobbyAndGetRooms(FindWindow<IMainWindow>(FormNames::MainForm), "General Chat", "", c);
    CloseForm(FormNames::FirstForm);
    CloseForm(FormNames::NewForm);
}

void KeepAlive(TDM &dm, const TCommand &c) { Reply(c, Cmd::MakeKeepAlive(dm.OwnName)); }

void WKick(TDM &dm, const TCommand &) {
    // The server's doing, not the user's: the warning is the report, and the kick goes on.
    if (!WriteFileBytes(ProgramPath("Data\\addr.dat"),
                        JoinLines({QSysInfo::machineHostName().toLatin1(), "127.0.0.1", "9999"})))
        qWarning("WKick: Data\\addr.dat was not written");
    boxes::OpenError("Warning!!! Your account has been kicked from the server. Please read the "
                     "Terms of service!",
                     Windows().Find(FormNames::MainForm), [] { CloseForm(FormNames::MainForm); });
}

void TechMsg(TDM &, const TCommand &c) { boxes::OpenInformation(ServerBoxText(c.F[0])); }

void RSetInfo(TDM &dm, const TCommand &c) {
    MemTable &accounts = *dm.AccountTable;
    if (!accounts.Locate("Name", dm.OwnName))
        return;
    accounts.SetAsString("Name", c.F[0]);
    accounts.SetAsString("Country", c.F[1]);
    accounts.SetAsString("Sex", c.F[2]);
    accounts.SetAsString("Age", c.F[3]);
    SetAccountPassword(accounts, c.F[4]);
    dm.Password = c.F[4];
    dm.CountryCode = c.F[1];
    SaveAccountsForUser(dm);

    const QByteArray oldName = dm.OwnName;
    if (dm.AUserTable->Locate("Name", oldName))
        dm.AUserTable->SetAsString("Name", c.F[0]);
    dm.LobbyUsers->RenameUser(oldName, c.F[0]);
    if (OpenRoomWindow(dm)) {
        MemTable &roomUsers = *dm.RoomUsers->UserTable();
        if (roomUsers.Locate("Name", oldName))
            roomUsers.SetAsString("Name", c.F[0]);
        dm.RoomUsers->RenameUser(oldName, c.F[0]);
    }
    dm.OwnName = c.F[0];
    boxes::OpenPlain("You Info Updated");
}

void RGetInfo(TDM &dm, const TCommand &c) {
    QObject *form = Windows().Find(FormNames::InfoForm);
    if (!form && dm.CreateInfoWindow)
        form = dm.CreateInfoWindow();
    if (!form)
        return;
    auto *info = dynamic_cast<IInfoWindow *>(form);
    Windows().SetTitle(form, Text(c.F[0]));
    if (info)
        info->SetFrameCaption(Text(c.F[0]));
    Windows().Show(form);
    if (!info)
        return;
    const QString sex = c.F[2] == "M" ? QStringLiteral("Male") : QStringLiteral("Female");
    if (c.F[0] != dm.OwnName) {
        info->ShowUserInfo(Text(c.F[0]), Text(CountryNameFromCode(*dm.CountryTable, c.F[1])), sex,
                           Text(c.F[3]), Text(c.F[4]));
        return;
    }
    // The position of the country row that the code names, as CountryNameFromCode finds it.
    int countryIndex = -1;
    if (SafeStrToInt(c.F[1]) > 0) {
        const int n = dm.CountryTable->FieldIndex("N");
        for (int r = 0; n >= 0 && r < dm.CountryTable->RecordCount(); ++r)
            if (dm.CountryTable->Text(r, n) == c.F[1]) {
                countryIndex = r;
                break;
            }
    }
    info->ShowOwnInfo(Text(c.F[0]), countryIndex, sex == "Male" ? 1 : 2, Text(c.F[3]), Text(c.F[4]),
                      Text(dm.Password));
}

const TTest *Tests(int *count) {
    // The order of the tests; a word matches at most one. Words without a handler yet are
    // ignored like unknown ones.
    static const TTest kTests[] = {
        {Cmd::CLATC, CLATC},
        {Cmd::ChCodec, ChCodec},
        {Cmd::RWTM, RWTM},
        {Cmd::MicStat, MicStat},
        {Cmd::VINV, VINV},
        {Cmd::RCL, RCL},
        {Cmd::EndRCL, EndRCL},
        {Cmd::RGS, RGS},
        {Cmd::RLob, RLob},
        {Cmd::Bmat, Bmat},
        {Cmd::RFile, RFile},
        {Cmd::SFile, SFile},
        {Cmd::ChRN, ChRN},
        {Cmd::RoomDeleted, RoomDeleted},
        {Cmd::RJoinRNO, RJoinRNO},
        {Cmd::RAdmMsg, RAdmMsg},
        {Cmd::IList, IList},
        {Cmd::UpIcon, UpIcon},
        {Cmd::RGetBInfo, RGetBInfo},
        {Cmd::RDelInfoList, RDelInfoList},
        {Cmd::RAddInfoList, RAddInfoList},
        {Cmd::RGetInfoList, RGetInfoList, true},
        {Cmd::RAddBlack, RAddBlack},
        {Cmd::RDelBlack, RDelBlack},
        {Cmd::WKick, WKick},
        {Cmd::RGetBlack, RGetBlack, true},
        {Cmd::REditBanner, REditBanner},
        {Cmd::RAddBanner, RAddBanner},
        {Cmd::RDelBanner, RDelBanner},
        {Cmd::RGetBanners, RGetBanners, true},
        {Cmd::SetUserType, SetUserType},
        {Cmd::SetRDot, SetRDot},
        {Cmd::CloseChat, CloseChat},
        {Cmd::RGetAInfo, RGetAInfo},
        {Cmd::VCapON, VCapON},
        {Cmd::VCapOFF, VCapOFF},
        {Cmd::TechMsg, TechMsg},
        {Cmd::RSetInfo, RSetInfo},
        {Cmd::RGetInfo, RGetInfo},
        {Cmd::ChatMsg, ChatMsg},
        {Cmd::UMR, UMR},
        {Cmd::RJoinRoom, RJoinRoom},
        {Cmd::RNewRoom, RNewRoom},
        {Cmd::RUnlock, RUnlock},
        {Cmd::RLock, RLock},
        {Cmd::KeepAlive, KeepAlive},
        {Cmd::ChatOnLine, ChatOnLine},
        {Cmd::ChatOffLine, ChatOffLine},
        {Cmd::RGetRooms, RGetRooms},
        {Cmd::RPrivMsg, RPrivMsg},
        {Cmd::RRPrivMsg, RRPrivMsg},
        {Cmd::PrivMsg, PrivMsg},
        {Cmd::UOL, UOL},
        {Cmd::RNewUser, RNewUser},
        {Cmd::RLogin, RLogin},
        {Cmd::OffLine, OffLine},
        {Cmd::ERoom, ERoom},
        {Cmd::RGetOnLineCount, RGetOnLineCount},
        {Cmd::SAFK, SAFK},
        {Cmd::RAFK, RAFK},
        {Cmd::SHAND, SHAND},
        {Cmd::RHAND, RHAND},
        {Cmd::OnLine, OnLine},
    };
    *count = int(std::size(kTests));
    return kTests;
}

} // namespace dispatch

// ---- The data module's side of the connection ----

TComClient *TDM::MakeMainClient() {
    auto *client = new TComClient(this);
    client->setObjectName("MainClient");
    client->OnRead = [this](QObject *s, TCustomWinSocket *k, const QByteArray &d) {
        MainClientRead(s, k, d);
    };
    client->OnConnect = [this](QObject *s, TCustomWinSocket *k) { MainClientConnect(s, k); };
    client->OnDisconnect = [this](QObject *s, TCustomWinSocket *k) { MainClientDisconnect(s, k); };
    client->OnError = [this](QObject *s, TCustomWinSocket *k) { MainClientError(s, k); };
    client->OnLookup = [this](QObject *s) { MainClientLookup(s); };
    client->OnConnecting = [this](QObject *s) { MainClientConnecting(s); };
    return client;
}

void TDM::MainClientRead(QObject *, TCustomWinSocket *Socket, const QByteArray &comdata) {
    // This call's buffer and command are its own: a handler's message box runs a nested loop in
    // which later frames are dispatched by nested calls before this one resumes.
    GuardHandler("chat connection: reading a payload", [&] {
        TCommand command;
        command.Socket = Socket;
        QByteArray buffer = comdata.size() > 3 ? DecodePayload(comdata) : comdata;
        int count = 0;
        const dispatch::TTest *tests = dispatch::Tests(&count);
        std::optional<MemTable::TDeferChanges> listRun;
        while (ParseNextCommand(buffer, command.Word, command.F)) {
            for (int i = 0; i < count; ++i) {
                if (command.Word != tests[i].Word)
                    continue;
                if (!tests[i].ListRow)
                    listRun.reset(); // the views see the rows before anything else runs
                else if (!listRun)
                    listRun.emplace();
                const dispatch::THandler handler = tests[i].Handler;
                // A failing handler ends this payload; the rows already stored stay.
                const QByteArray where = "chat connection: command " + command.Word;
                if (handler && !GuardHandler(where.constData(), [&] { handler(*this, command); }))
                    return;
                break;
            }
            if (command.Word == "VINV")
                break; // the rest of the payload is dropped
        }
    });
}

void TDM::MainClientConnect(QObject *, TCustomWinSocket *Socket) {
    FAttempting = false;
    FServerDownShown = false;
    RetryTimer->stop();
    LocalAddress = Socket->GetLocalAddress();
    Socket->SendText(EncodeCommand(Cmd::MakeGetLob()));
    if (auto *logon = FindWindow<ILogonWindow>(FormNames::FirstForm)) {
        logon->SetStatusText("Connect");
        logon->ConnectionUp();
    }
}

void TDM::MainClientDisconnect(QObject *, TCustomWinSocket *) {
    AUserTable->EmptyTable();
    // The fresh logon window fills its lobby list from the RLob rows of the next connection,
    // which add only lobbies not yet listed.
    LobbyTable->EmptyTable();
    WaitTimer->start();
}

void TDM::MainClientError(QObject *, TCustomWinSocket *) {
    // An error on an open connection takes the disconnect road, which makes a fresh attempt.
    // A failed attempt leaves the logon window waiting: it tries again on RetryTimer and says
    // so, until the server answers.
    const bool failedAttempt = FAttempting;
    FAttempting = false;
    if (failedAttempt && !MainClient->Active()) {
        if (auto *logon = FindWindow<ILogonWindow>(FormNames::FirstForm)) {
            logon->SetStatusText("Server not reachable, trying again...");
            RetryTimer->start();
        }
    }
    if (FServerDownShown)
        return;
    FServerDownShown = true;
    boxes::OpenPlain("Heads Up! The server is down for repairs try back in 15 Min.");
}

void TDM::RetryTimerTimer() {
    RetryTimer->stop();
    // An attempt under way (one the disconnect road made) is left to end on its own.
    if (!FAttempting && !MainClient->Active() && Windows().Find(FormNames::FirstForm))
        ConnectMainClient();
}

void TDM::MainClientLookup(QObject *) {
    if (auto *logon = FindWindow<ILogonWindow>(FormNames::FirstForm))
        logon->SetStatusText("Lookup...");
}

void TDM::MainClientConnecting(QObject *) {
    if (auto *logon = FindWindow<ILogonWindow>(FormNames::FirstForm))
        logon->SetStatusText("Connecting...");
}

void TDM::ConnectMainClient() {
    // A dotted address is connected to as it stands; any other text is a host name, looked up
    // first. The client uses Host when it is set, so the other of the two is cleared.
    in_addr parsed{};
    const bool dotted = ::inet_pton(AF_INET, ServerAddress.toLatin1().constData(), &parsed) == 1;
    MainClient->SetAddress(dotted ? ServerAddress : QString());
    MainClient->SetHost(dotted ? QString() : ServerAddress);
    MainClient->SetPort(ServerPort);
    RetryTimer->stop();
    FAttempting = !MainClient->Active();
    MainClient->SetActive(true);
}

void TDM::ShowLogonWindow() {
    // A disconnect before logon finds the logon window still there, shown or hidden from the
    // tray menu: it stays, is shown and connects again (a second one under the same name would
    // leave the user two logon windows, and closing either would end the program). It refills
    // its lobby list from the new connection's lobbies.
    if (QObject *existing = Windows().Find(FormNames::FirstForm)) {
        ConnectMainClient();
        Windows().Show(existing);
        return;
    }
    if (CreateLogonWindow) {
        if (QObject *logon = CreateLogonWindow()) {
            Windows().Show(logon);
            return;
        }
    }
    ConnectMainClient();
}

void TDM::SendCommand(const QByteArray &commandText) {
    if (MainClient->Active())
        MainClient->Socket()->SendText(EncodeCommand(commandText));
}
