/*
 * Looks up accounts, lobbies and room names without regard to case, and builds the data a test
 * server starts with. The lookups are linear scans over the lists, and the first match wins.
 */
#include "testserver/ServerData.h"
#include "testserver/CommandFields.h"

namespace testserver {

// The pointer leads into the Accounts list itself, so changes through it are kept; adding or
// removing accounts can leave it dangling. Null when no name matches.
Account *ServerData::FindAccount(const QByteArray &name) {
    for (Account &a : Accounts)
        if (SameName(a.Name, name))
            return &a;
    return nullptr;
}

Lobby *ServerData::FindLobby(const QByteArray &name) {
    for (Lobby &l : Lobbies)
        if (SameName(l.Name, name))
            return &l;
    return nullptr;
}

// A room renamed from "Lounge" to "Bar" blocks both names, "lounge" included, for as long as the
// old one stays in FormerNames.
bool Lobby::RoomNameTaken(const QByteArray &name) const {
    for (const Room &r : Rooms) {
        if (SameName(r.Name, name))
            return true;
        for (const QByteArray &former : r.FormerNames)
            if (SameName(former, name))
                return true;
    }
    return false;
}

ServerData ServerData::Seeded() {
    ServerData d;
    auto account = [](QByteArray name, QByteArray pass, QByteArray country, QByteArray sex,
                      QByteArray age, QByteArray type) {
        Account a;
        a.Name = name;
        a.Password = pass;
        a.Country = country;
        a.Sex = sex;
        a.Age = age;
        a.Type = type;
        a.Email = name + "@example.org";
        return a;
    };
    d.Accounts = {
        account("alice", "secret1", "1", "F", "24", "0"),
        account("bob", "secret2", "2", "M", "31", "1"),
        account("moddy", "secret3", "3", "M", "40", "2"),
        account("admin", "secret4", "1", "F", "35", "3"),
    };
    // Index 1 is bob, so the order of the list above matters. As 0x00BBGGRR, 255 is pure red.
    d.Accounts[1].Color = "255";
    d.Accounts[1].Icon = "bob.bmp";
    d.Accounts[1].BoxColor = "65280";
    // The values are positional and follow the field order of Lobby and Room: the fifth one of
    // "Music" is its codec.
    d.Lobbies = {
        Lobby{"General Chat",
              "",
              {Room{"Lounge", "", "http://127.0.0.1/lounge.html", ""}, Room{"Music", "", "", "", "24"},
               Room{"Locked Room", "door1", "", ""}}},
        Lobby{"Games", "", {Room{"Chess", "", "", ""}}},
        Lobby{"Private Club", "club1", {Room{"Back Room", "", "", ""}}},
    };
    d.Announcements = {"Welcome to the Trelwyn test server!",
                       "Be kind: every room here is a test room."};
    return d;
}

} // namespace testserver
