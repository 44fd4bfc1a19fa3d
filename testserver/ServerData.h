// What the loopback chat server keeps: accounts, lobbies and rooms, and the seed it starts with.
#pragma once

#include <QByteArray>
#include <QList>

namespace testserver {

struct Account {
    QByteArray Name;
    QByteArray Password;
    QByteArray Country; // country code
    QByteArray Sex;
    QByteArray Age;
    QByteArray Type = "0";      // user type "0" to "4"
    QByteArray RedDot = "0000"; // no write, no video, no voice, no media
    QByteArray Color;           // name colour, decimal 0x00BBGGRR
    QByteArray Icon;            // icon name
    QByteArray BoxColor;        // name-box colour
    QByteArray About;
    QByteArray Email;
    QByteArray Expiry; // the user type's expiry date, yyyymmdd or empty
    // Registered with NewUser (kept in the accounts file), not built in.
    bool Registered = false;
    // The stored form of the password (AccountFile.h): a salt and the SHA-256 of salt and
    // password. An account read from the file has these and no clear password until its user
    // logs on.
    QByteArray PassSalt;
    QByteArray PassHash;
};

struct Room {
    QByteArray Name;
    QByteArray Password; // empty: open room
    QByteArray Url;      // the room's web page
    QByteArray Icon;
    // The room's voice codec index as RJoinRoom carries it (empty: the client's default).
    QByteArray Codec;
    // The names the room had before an administrator renamed it, while users who were in it
    // then are still in it: their clients know the room by that name, so they stay in it under
    // that name (their lines, floor and cameras with it) until they leave. No other room takes
    // such a name meanwhile.
    QList<QByteArray> FormerNames;
};

struct Lobby {
    QByteArray Name;
    QByteArray Password; // empty: anyone may enter
    QList<Room> Rooms;

    // Whether a room has the name, now or as a former name its members still use.
    bool RoomNameTaken(const QByteArray &name) const;
};

// A black-list entry: a name or an address, for one room of a lobby or (Global "1") for the whole
// system, until its expiry (yyyymmdd; empty: for good).
struct BlackEntry {
    QByteArray Name;
    QByteArray Address;
    QByteArray Expiry;
    QByteArray Lobby;
    QByteArray Room;
    QByteArray Global;
};

struct ServerData {
    QList<Account> Accounts;
    QList<Lobby> Lobbies;
    // The client version accepted by GetLob; another version is answered by VINV with the
    // download address.
    QByteArray ClientVersion = "8.55";
    QByteArray DownloadUrl = "http://127.0.0.1/download/trelwyn.html";
    // The announcements, one RGetBInfo each in answer to GetBInfo.
    QList<QByteArray> Announcements;
    // The black list the administrators keep (for the run).
    QList<BlackEntry> BlackList;

    Account *FindAccount(const QByteArray &name);
    Lobby *FindLobby(const QByteArray &name);

    // A few lobbies, rooms and accounts to log on with (see the definition for the names and
    // passwords); "Private Club" asks for the lobby password "club1".
    static ServerData Seeded();
};

} // namespace testserver
