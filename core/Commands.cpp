/*
 * Builds the text commands a client sends to the chat server. Apart from the media greeting at the
 * end, the builders pass their arguments to Command, which strips the protocol markers and joins
 * the fields in the order given. A field is known only by its position, so the order of each list
 * is part of the protocol. The builders hold no state and send nothing; each one returns the
 * finished bytes for its caller to write. No argument is checked, and an empty one goes out as an
 * empty field.
 */
#include "core/Commands.h"

#include "core/pubEnvelope.h"

namespace Cmd {

namespace {

// Flags travel as one character, so false is still a visible "0" and cannot be confused with an
// empty field.
Text Mark(bool yes) { return yes ? "1" : "0"; }
Text Number(int value) { return QByteArray::number(value); }

// MakeCommand with the markers 0x9F and 0xA6 taken out of every field: a field holding one
// would end the field or start a new command at the server.
Text Command(const Text &word, std::initializer_list<Text> fields) {
    // For example, MakeDelRoom("L", "R") gives the start marker and the word, then field marker,
    // L, field marker, R, field marker: three field markers for two fields.
    Text text;
    text.append(CommandStart).append(word);
    // Each field is copied because the elements of an initializer_list are const and removeIf
    // changes the text in place. The word above is appended as it comes, so it must not hold a
    // marker itself.
    for (Text f : fields) {
        f.removeIf([](char c) { return c == CommandStart || c == FieldStart; });
        text.append(FieldStart).append(f);
    }
    // The closing marker ends the last field; without it the last value would have no end of its
    // own.
    return text.append(FieldStart);
}

} // namespace

// The flag goes last as "1" or "0", after the five text fields, which are sent even when empty so
// that it stays the sixth.
Text MakeAddBlack(const Text &name, const Text &expiry, const Text &lobby, const Text &room,
                  const Text &address, bool wholeSystem) {
    return Command(AddBlack, {name, expiry, lobby, room, address, Mark(wholeSystem)});
}
Text MakeAddInfoList(const Text &announcement) { return Command(AddInfoList, {announcement}); }
Text MakeAdmMsg(const Text &ownName, const Text &message) {
    return Command(AdmMsg, {ownName, message});
}
// A command without arguments still carries one empty field, so the word is followed by two field
// markers. An empty list would give only one.
Text MakeALUL() { return Command(ALUL, {Text()}); }
Text MakeChangeIcon(const Text &user, const Text &iconName) {
    return Command(ChangeIcon, {user, iconName});
}
Text MakeChatMsg(const Text &room, const Text &ownName, const Text &html) {
    return Command(ChatMsg, {room, ownName, html});
}
Text MakeChBoxColor(const Text &user, const Text &boxColor) {
    return Command(ChBoxColor, {user, boxColor});
}
Text MakeChColor(const Text &user, const Text &nameColor) {
    return Command(ChColor, {user, nameColor});
}
Text MakeChRN(const Text &lobby, const Text &room, const Text &newName) {
    return Command(ChRN, {lobby, room, newName});
}
Text MakeChRoomIcon(const Text &lobby, const Text &room, const Text &iconName) {
    return Command(ChRoomIcon, {lobby, room, iconName});
}
Text MakeCLATC() { return Command(CLATC, {Text()}); }
Text MakeDelBlack(const Text &name, const Text &address) {
    return Command(DelBlack, {name, address});
}
Text MakeDelGroup(const Text &lobby) { return Command(DelGroup, {lobby}); }
Text MakeDelInfoList(const Text &announcement) { return Command(DelInfoList, {announcement}); }
Text MakeDelRoom(const Text &lobby, const Text &room) { return Command(DelRoom, {lobby, room}); }
Text MakeDelUser(const Text &user) { return Command(DelUser, {user}); }
Text MakeEndTalk(const Text &room, const Text &ownName) {
    return Command(EndTalk, {room, ownName});
}
// The third field is a fixed empty one; the caller has no say in it, unlike the third field of
// MakeGetRooms.
Text MakeEntLob(const Text &lobby, const Text &lobbyPassword) {
    return Command(EntLob, {lobby, lobbyPassword, Text()});
}
Text MakeExitRoom(const Text &ownName, const Text &lobby, const Text &room) {
    return Command(ExitRoom, {ownName, lobby, room});
}
Text MakeGCL(const Text &lobby, const Text &room) { return Command(GCL, {lobby, room}); }
Text MakeGetAInfo(const Text &user) { return Command(GetAInfo, {user}); }
Text MakeGetBInfo(const Text &ownName) { return Command(GetBInfo, {ownName}); }
Text MakeGetBlack() { return Command(GetBlack, {Text()}); }
Text MakeGetIList() { return Command(GetIList, {Text()}); }
Text MakeGetInfo(const Text &user) { return Command(GetInfo, {user}); }
Text MakeGetInfoList() { return Command(GetInfoList, {Text()}); }
Text MakeGetLob(const Text &version) { return Command(GetLob, {version}); }
Text MakeGetOnLineCount(const Text &ownName) { return Command(GetOnLineCount, {ownName}); }
Text MakeGetRooms(const Text &lobby, const Text &lobbyPassword, const Text &third) {
    return Command(GetRooms, {lobby, lobbyPassword, third});
}
Text MakeGetVideoUsers(const Text &room, const Text &ownName) {
    return Command(GetVideoUsers, {room, ownName});
}
Text MakeGiveMR(const Text &ownName, const Text &user, const Text &room) {
    return Command(GiveMR, {ownName, user, room});
}
Text MakeGS(const Text &buddy) { return Command(GS, {buddy}); }
// The number of fields depends on the password: three without one, four with one.
Text MakeJoinRoom(const Text &ownName, const Text &lobby, const Text &room,
                  const Text &roomPassword) {
    if (roomPassword.isEmpty())
        return Command(JoinRoom, {ownName, lobby, room});
    // The password is added only when there is one, so a room without a password gets no empty
    // fourth field.
    return Command(JoinRoom, {ownName, lobby, room, roomPassword});
}
Text MakeKikUser(const Text &user, bool outOfSystem) {
    return Command(KikUser, {user, Mark(outOfSystem)});
}
Text MakeLogin(const Text &name, const Text &password, const Text &lobby, const Text &machineId,
               const Text &lobbyPassword) {
    return Command(Login, {name, password, lobby, machineId, lobbyPassword});
}
Text MakeNewRoom(const Text &lobby, const Text &room, const Text &roomPassword, const Text &ownName,
                 const Text &webAddress) {
    return Command(NewRoom, {lobby, room, roomPassword, ownName, webAddress});
}
// The password is the second field here but the sixth in MakeSetInfo, so the two lists cannot be
// exchanged.
Text MakeNewUser(const Text &name, const Text &password, const Text &countryCode, const Text &sex,
                 const Text &age, const Text &about, const Text &email, const Text &machineId) {
    return Command(NewUser, {name, password, countryCode, sex, age, about, email, machineId});
}
Text MakeKeepAlive(const Text &ownName) { return Command(KeepAlive, {ownName}); }
Text MakePrivMsg(const Text &partner, const Text &ownName, const Text &html,
                 const Text &ownWindowName) {
    return Command(PrivMsg, {partner, ownName, html, ownWindowName});
}
Text MakeRESETCI(const Text &user) { return Command(RESETCI, {user}); }
// Both answers to a file offer use the same word, and the first field tells them apart. "YES" is
// followed by the two names and the two addresses, five fields in all.
Text MakeRFileYes(const Text &sender, const Text &receiver, const Text &senderAddress,
                  const Text &receiverAddress) {
    return Command(RFile, {"YES", sender, receiver, senderAddress, receiverAddress});
}
// A refusal needs no addresses, so it ends after the names with three fields.
Text MakeRFileNo(const Text &sender, const Text &receiver) {
    return Command(RFile, {"NO", sender, receiver});
}
Text MakeRLock(const Text &lobby, const Text &room, const Text &roomPassword) {
    return Command(RLock, {lobby, room, roomPassword});
}
Text MakeRRPrivMsg(const Text &sender, const Text &senderWindowName) {
    return Command(RRPrivMsg, {sender, senderWindowName});
}
Text MakeRUnlock(const Text &lobby, const Text &room) { return Command(RUnlock, {lobby, room}); }
// Serves several commands of the same shape: the caller supplies the word, which Command does not
// strip, and the own name is the only field.
Text MakeOwnStateCommand(const Text &word, const Text &ownName) { return Command(word, {ownName}); }
Text MakeSetCodec(int codec, const Text &lobby, const Text &room) {
    return Command(SetCodec, {Number(codec), lobby, room});
}
Text MakeSetInfo(const Text &ownName, const Text &newName, const Text &countryCode, const Text &sex,
                 const Text &age, const Text &password, const Text &about) {
    return Command(SetInfo, {ownName, newName, countryCode, sex, age, password, about});
}
Text MakeSetRDot(const Text &user, const Text &flags) { return Command(SetRDot, {user, flags}); }
// The type is sent as the decimal digits of its index, so 2 becomes "2"; renumbering the types
// would change what goes over the wire.
Text MakeSetUserType(const Text &user, int typeIndex, const Text &expiry) {
    return Command(SetUserType, {user, Number(typeIndex), expiry});
}
Text MakeSFile(const Text &ownName, const Text &receiver, const Text &ownAddress,
               const Text &receiverAddress, const Text &fileName, const Text &sizeText) {
    return Command(SFile, {ownName, receiver, ownAddress, receiverAddress, fileName, sizeText});
}
Text MakeUGH() { return Command(UGH, {Text()}); }
Text MakeVCapFrom(const Text &ownName, const Text &watchedUser, int slot) {
    return Command(VCapFrom, {ownName, watchedUser, Number(slot)});
}
// The own name comes before the room here and in MakeVCapON, while MakeWTM, MakeEndTalk and
// MakeGetVideoUsers put the room first. The parameters share one type, so the compiler does not
// notice a swap.
Text MakeVCapOFF(const Text &ownName, const Text &room) {
    return Command(VCapOFF, {ownName, room});
}
Text MakeVCapON(const Text &ownName, const Text &room) { return Command(VCapON, {ownName, room}); }
Text MakeWTM(const Text &room, const Text &ownName) { return Command(WTM, {room, ownName}); }

// The room name stands where other commands have their word, so the message opens with the room
// and carries the own name as its single field. It is built by MakeCommand directly.
Text MakeMediaHello(const Text &room, const Text &ownName) { return MakeCommand(room, {ownName}); }

} // namespace Cmd
