// The loopback chat server: answers a client's connection through its life up to logon
// (GetLob, Login, NewUser, GetRooms, the keep-alive), records every command it receives, and
// lets tests script it: send any command or raw bytes to a connection, close it, or stand in
// bot users for other clients.
#pragma once

#include "core/wire/ServerIni.h"
#include "core/wire/pubEnvelope.h"
#include "testserver/ServerData.h"
#include "testserver/VideoRoster.h"
#include "testserver/VoiceFloor.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class TCustomWinSocket;
class TServerSocket;

namespace testserver {

struct ReceivedCommand {
    int Session = 0;
    QByteArray Word;
    QList<QByteArray> Fields; // up to the last field the sender wrote
    // Which received payload (envelope) carried it, counted from 1 over the server's life;
    // commands that came in one envelope share the number.
    int Payload = 0;
};

class ChatServer : public QObject {
    Q_OBJECT
public:
    explicit ChatServer(QObject *parent = nullptr);
    ~ChatServer() override;

    ServerData Data = ServerData::Seeded();
    // The file the registered accounts are kept in (AccountFile.h), written after each
    // registration or change of a registered account; empty: they are kept for the run only.
    QString AccountsPath;

    // Listens on 127.0.0.1 at the settings' chat port (0: a free port chosen by the system) and
    // uses the settings' envelope constants. False when the port cannot be taken.
    bool Listen(const TServerSettings &settings);
    quint16 Port() const { return FPort; }
    void Close();

    // Open sessions (connections and bots), in order of arrival.
    QList<int> Sessions() const { return FSessions.keys(); }
    bool IsOpen(int session) const { return FSessions.contains(session); }
    // The name a session logged on with; empty before logon.
    QByteArray SessionName(int session) const;

    // One envelope carrying the command text (which may hold several commands).
    void Send(int session, const QByteArray &commandText);
    // Bytes exactly as given (frames, broken frames, several frames at once).
    void SendRaw(int session, const QByteArray &bytes);
    void SendKeepAlive(int session);
    // Pushes one envelope per command text, in order, a few envelopes each turn of the event
    // loop, as a server that streams them does; the client meanwhile reads (and handles, in
    // nested loops of its message boxes) what came before. Flooding answers whether some are
    // still to be handed to the connection.
    void Flood(int session, const QList<QByteArray> &commandTexts, int perTurn = 4);
    bool Flooding(int session) const;
    void Disconnect(int session);
    // Sends the keep-alive to every connection each interval (0 stops it).
    void SetKeepAliveInterval(int milliseconds);

    const QList<ReceivedCommand> &Received() const { return FReceived; }
    QList<ReceivedCommand> ReceivedWord(const QByteArray &word) const;
    void ClearReceived() { FReceived.clear(); }

    // Runs for every received command before the standard answer; answering true skips it.
    std::function<bool(int session, const ReceivedCommand &command)> Intercept;

    // A bot: a logged-on user without a socket, standing in for another client. What the server
    // sends it is kept in its inbox; BotSends hands a command text to the server as if the bot's
    // client had sent it.
    int AddBot(const QByteArray &name, const QByteArray &lobby = "General Chat");
    void BotSends(int bot, const QByteArray &commandText);
    QList<ReceivedCommand> BotInbox(int bot) const;
    // A bot's script: the command text goes to the server as the bot's after the delay (while
    // the bot and the server exist).
    void ScheduleBot(int bot, int delayMs, const QByteArray &commandText);

    // The voice floor of every room (WTM, RWTM, MicStat, EndTalk).
    VoiceFloor Floor;
    // The cameras of every room and the users' viewer slots (VCapON, VCapOFF, GetVideoUsers,
    // VCapFrom: ChatServerVideo.cpp).
    VideoRoster Video;
    // The names of a room's members, who are told by MicStat who talks; unset: the users in
    // that room of the chat server (in the lobby of the user whose floor changed).
    std::function<QList<QByteArray>(const QByteArray &room)> RoomMembers;

    // ---- Lobbies and rooms (ChatServerLobby.cpp) ----
    // A logged-on user is a member of its lobby (OnLine to the others when it arrives, OffLine
    // when it leaves or disconnects) and of at most one room of it (ChatOnLine, ChatOffLine);
    // ChatMsg goes to every member of the lobby or the room, the sender included, under the
    // sender's logged-on name.
    QByteArray SessionLobby(int session) const;
    QByteArray SessionRoom(int session) const;
    bool IsBot(int session) const;
    // Logged-on sessions in the lobby, and those of them in the room (without regard to case).
    QList<int> LobbySessions(const QByteArray &lobby) const;
    QList<int> RoomSessions(const QByteArray &lobby, const QByteArray &room) const;

    // The seeded bots, members of "General Chat" that say a line there now and then.
    QList<int> AddSeededBots();
    // The next seeded bot says the next of its lines in the lobby chat (what the timer does).
    void BotChatTick();
    // Runs BotChatTick each interval (0 stops it; it is stopped at the start).
    void SetBotChatInterval(int milliseconds);

    // Password fields of a received command are not for logs.
    static QByteArray Describe(const ReceivedCommand &command);

    // An administrators' message (RAdmMsg) pushed to every logged-on session, as AdmMsg from an
    // administrator is.
    void PushAdminMessage(const QByteArray &text);
    // The text a bot answers a private message with.
    static QByteArray BotReply(const QByteArray &botName);
    // The open session logged on under the name (without regard to case), or 0.
    int SessionNamed(const QByteArray &name) const;
    bool IsBotSession(int session) const;

signals:
    void SessionOpened(int session);
    void SessionClosed(int session);
    void CommandReceived(int session, const QByteArray &word);

private:
    struct Session {
        QPointer<TCustomWinSocket> Socket; // null for a bot
        TFrameReader Reader;
        QByteArray Name;
        QByteArray Lobby;
        QByteArray Room; // the room the user is in; empty: in the lobby only
        bool Away = false; // SAFK until RAFK
        bool IsBot = false;
        QList<ReceivedCommand> Inbox; // bots only
        // What Flood has still to send, and how many envelopes a turn.
        QList<QByteArray> FloodQueue;
        int FloodPerTurn = 1;
    };

    void OnClientConnect(TCustomWinSocket *socket);
    void OnClientRead(TCustomWinSocket *socket);
    void OnClientDisconnect(TCustomWinSocket *socket);
    int SessionOf(TCustomWinSocket *socket) const;
    void SetSessionUser(int session, const QByteArray &name, const QByteArray &lobby);
    void CloseSession(int session);
    void HandlePayload(int session, const QByteArray &payload);
    void Handle(int session, const ReceivedCommand &command);
    void Answer(int session, const QByteArray &commandText);

    // Writes the registered accounts to AccountsPath when it is set.
    void SaveAccounts();
    void OnGetLob(int session, const ReceivedCommand &c);
    void OnLogin(int session, const ReceivedCommand &c);
    void OnNewUser(int session, const ReceivedCommand &c);
    void OnGetRooms(int session, const ReceivedCommand &c);
    void OnWTM(int session, const ReceivedCommand &c);
    void OnEndTalk(int session, const ReceivedCommand &c);
    // Frees the floors the session's user holds (the session is going).
    void ReleaseFloorOf(int session);
    // MicStat (room, talker) to every member of the room and to the session, but not to the
    // leaving session.
    void TellTalker(const QByteArray &room, const QByteArray &talker, int session, int leaving = 0);
    void FloodTurn();
    // Room video (ChatServerVideo.cpp); true when the command was one of its commands.
    bool HandleVideo(int session, const ReceivedCommand &c);
    // The session's user leaves its room: a camera it sends there goes off for the others.
    void EndCamera(int session);

    // Private messages, new rooms, user information and the administrators' messages
    // (ChatServerMessages.cpp); true when the command was one of these.
    bool HandleMessages(int session, const ReceivedCommand &c);
    void OnPrivMsg(int session, const ReceivedCommand &c);
    void OnRRPrivMsg(int session, const ReceivedCommand &c);
    void OnNewRoom(int session, const ReceivedCommand &c);
    void OnGetInfo(int session, const ReceivedCommand &c);
    void OnSetInfo(int session, const ReceivedCommand &c);
    void OnAdmMsg(int session, const ReceivedCommand &c);
    void RenameSession(int session, const QByteArray &name);

    // File offers and their answers, relayed between sessions (ChatServerFiles.cpp); true when
    // the command was one of these.
    bool HandleFiles(int session, const ReceivedCommand &c);
    void OnSFile(int session, const ReceivedCommand &c);
    void OnRFile(int session, const ReceivedCommand &c);
    // The address of the session's connection as the server sees it; empty for a bot.
    QByteArray SessionAddress(int session) const;
    // The administrators' commands (ChatServerAdmin.cpp): true when the command was one of them
    // from a user allowed to give it; from anybody else it is left to the other handlers (and
    // so recorded only, unless another handler takes it).
    bool HandleAdmin(int session, const ReceivedCommand &c);
    // Kicks the session out of the system: WKick, then the connection is closed.
    void KickOut(int session);
    // UpIcon (name, name colour, icon name, name-box colour) of the account to every client.
    void AnnounceLook(const Account &account);

    // Lobbies and rooms (ChatServerLobby.cpp).
    bool HandleLobbyCommand(int session, const ReceivedCommand &c);
    void ArriveInLobby(int session);
    void LeaveLobby(int session);
    void LeaveRoom(int session, bool backToLobby);
    QByteArray OnLineOf(int session);
    QByteArray ChatOnLineOf(int session);
    void SendToAll(const QList<int> &sessions, const QByteArray &commandText);
    void TellClients(const QList<int> &sessions, const QByteArray &commandText);
    void OnEntLob(int session, const ReceivedCommand &c);
    void OnGCL(int session, const ReceivedCommand &c);
    void OnGetBInfo(int session, const ReceivedCommand &c);
    void OnChatMsg(int session, const ReceivedCommand &c);
    void OnJoinRoom(int session, const ReceivedCommand &c);
    void OnExitRoom(int session, const ReceivedCommand &c);

    // The users' own commands (ChatServerUsers.cpp): the away mark, buddy queries, a moderator's
    // room kick, and the icon and name colour a paid member chooses; true when the command was
    // one of them.
    bool HandleUserCommand(int session, const ReceivedCommand &c);
    QList<int> FSeededBots;
    int FBotTurn = 0;
    QTimer FBotChat;

    TServerSocket *FListener = nullptr; // owned (child)
    TEnvelopeSettings FEnvelope = TEnvelopeSettings::Defaults();
    quint16 FPort = 0;
    int FNextSession = 1;
    int FPayloads = 0;
    QMap<int, std::shared_ptr<Session>> FSessions;
    QList<ReceivedCommand> FReceived;
    QTimer FKeepAlive;
    QTimer FFlood;
};

} // namespace testserver
