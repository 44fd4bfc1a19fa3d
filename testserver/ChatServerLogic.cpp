// The chat server's answers to the commands of a connection's life up to logon.
#include "testserver/ChatServer.h"
#include "testserver/AccountFile.h"
#include "testserver/CommandFields.h"

#include "core/wire/pubEnvelope.h"

namespace testserver {

// The copies come in order of arrival and include commands that were refused or ignored, since
// Handle records before it acts.
QList<ReceivedCommand> ChatServer::ReceivedWord(const QByteArray &word) const {
    QList<ReceivedCommand> out;
    for (const ReceivedCommand &c : FReceived)
        if (c.Word == word)
            out.append(c);
    return out;
}

QByteArray ChatServer::Describe(const ReceivedCommand &command) {
    // Fields 1 (the password) and 4 (the lobby password) of Login, field 1 of NewUser and
    // field 5 of SetInfo are passwords.
    QList<int> secret;
    // The numbers count from 0 after the word. An empty password stays visibly empty; only one
    // with content becomes "***", whatever its length.
    if (command.Word == "Login")
        secret = {1, 4};
    else if (command.Word == "NewUser")
        secret = {1};
    else if (command.Word == "SetInfo")
        secret = {5};
    QByteArray text = command.Word;
    for (int i = 0; i < command.Fields.size(); ++i) {
        QByteArray f = secret.contains(i) && !command.Fields[i].isEmpty() ? QByteArray("***")
                                                                          : command.Fields[i];
        // Control bytes such as line breaks become dots, keeping the description on one line. The
        // cast matters where char is signed: bytes from 0x80 up would be negative there and be
        // replaced too.
        for (char &ch : f)
            if (uchar(ch) < 0x20)
                ch = '.';
        text += " | " + f;
    }
    return text;
}

void ChatServer::Handle(int session, const ReceivedCommand &command) {
    FReceived.append(command);
    emit CommandReceived(session, command.Word);
    if (!IsOpen(session))
        return;
    if (Intercept && Intercept(session, command))
        return;
    if (!IsOpen(session))
        return;
    if (HandleMessages(session, command) || HandleVideo(session, command) ||
        HandleFiles(session, command))
        return;
    if (HandleAdmin(session, command)) {
        SaveAccounts(); // an administrator may have changed or deleted a registered account
        return;
    }
    if (command.Word == "GetLob")
        OnGetLob(session, command);
    else if (command.Word == "Login")
        OnLogin(session, command);
    else if (command.Word == "NewUser")
        OnNewUser(session, command);
    else if (command.Word == "GetRooms")
        OnGetRooms(session, command);
    else if (command.Word == "WTM")
        OnWTM(session, command);
    else if (command.Word == "EndTalk")
        OnEndTalk(session, command);
    else
        HandleLobbyCommand(session, command); // lobbies and rooms: ChatServerLobby.cpp
    // "p" (the client's answer to the keep-alive) and everything else: recorded only.
}

void ChatServer::OnGetLob(int session, const ReceivedCommand &c) {
    // The version must match exactly. Otherwise the client gets the download address and no lobby
    // list.
    if (Field(c, 0) != Data.ClientVersion) {
        Answer(session, MakeCommand("VINV", {Data.DownloadUrl}));
        return;
    }
    QByteArray text;
    // Each lobby gives one RLob whose second field is "1" if a password is needed and empty if
    // not; the password itself is not sent.
    for (const Lobby &l : Data.Lobbies)
        text +=
            MakeCommand("RLob", {l.Name, l.Password.isEmpty() ? QByteArray() : QByteArray("1")});
    if (!text.isEmpty())
        Answer(session, text);
}

void ChatServer::SaveAccounts() {
    if (AccountsPath.isEmpty())
        return;
    // The server's own file: a failed write is reported by the writer's warning, and the
    // accounts stay known for the run.
    if (!SaveAccountFile(Data, AccountsPath))
        qWarning("test server: the registered accounts were not written");
}

void ChatServer::OnLogin(int session, const ReceivedCommand &c) {
    Account *a = Data.FindAccount(Field(c, 0));
    const Lobby *l = Data.FindLobby(Field(c, 2));
    const bool ok = a && PasswordMatches(*a, Field(c, 1)) && l &&
                    (l->Password.isEmpty() || l->Password == Field(c, 4));
    if (!ok) {
        Answer(session, MakeCommand("RLogin", {"NO"}));
        return;
    }
    // An account read from the file knows its password again once its user has given it.
    a->Password = Field(c, 1);
    LeaveLobby(session); // a second logon on the connection
    SetSessionUser(session, a->Name, l->Name);
    Answer(session, MakeCommand("RLogin", {"OK", a->Name, a->Password, a->Country, a->Type, a->Age,
                                           a->RedDot, a->Color, a->Icon, a->BoxColor, l->Name}));
    ArriveInLobby(session);
}

void ChatServer::OnNewUser(int session, const ReceivedCommand &c) {
    const QByteArray name = Field(c, 0);
    if (name.isEmpty() || Data.FindAccount(name)) {
        Answer(session, MakeCommand("RNewUser", {"NO"}));
        return;
    }
    Account a;
    a.Name = name;
    a.Password = Field(c, 1);
    a.Country = Field(c, 2);
    a.Sex = Field(c, 3).left(1);
    a.Age = Field(c, 4);
    a.About = Field(c, 5);
    a.Email = Field(c, 6);
    a.Registered = true;
    Data.Accounts.append(a);
    SaveAccounts();
    LeaveLobby(session);
    SetSessionUser(session, a.Name, "General Chat");
    Answer(session,
           MakeCommand("RNewUser", {"OK", a.Name, a.Password, a.Country, a.Type, a.Age, a.RedDot}));
    ArriveInLobby(session);
}

void ChatServer::OnGetRooms(int session, const ReceivedCommand &c) {
    const Lobby *l = Data.FindLobby(Field(c, 0));
    // An unknown lobby and a lobby without rooms get the same "NO".
    if (!l || l->Rooms.isEmpty()) {
        Answer(session, MakeCommand("RGetRooms", {"NO"}));
        return;
    }
    QByteArray text;
    for (const Room &r : l->Rooms) {
        // The count is taken afresh from the sessions for each request, so there is no stored
        // number to keep in step when users come and go.
        const QByteArray users = QByteArray::number(RoomSessions(l->Name, r.Name).size());
        text += MakeCommand("RGetRooms",
                            {r.Name, users, r.Password.isEmpty() ? "0" : "1", "", r.Url, r.Icon});
    }
    Answer(session, text);
}

} // namespace testserver
