/*
 * Turns arguments into the command texts of the chat connection, one function per command, or two
 * where a command has two forms. Each builder is a call of MakeCommand with a word from the header
 * and a list of fields, and the order of that list is the order on the wire. Flags and integers
 * become text through Mark and Number first, so MakeCommand gets nothing but byte arrays. The
 * builders share no state, so they can be called in any order. Nothing is sent from here: the
 * finished text goes back to the caller.
 */
#include "core/wire/Commands.h"

#include "core/wire/pubEnvelope.h"

namespace Cmd {

namespace {

// Flags travel as a single digit character, so true gives the text "1" and not the byte 1.
Text Mark(bool yes) { return yes ? "1" : "0"; }
// Decimal ASCII without padding: 7 gives "7" and -1 gives "-1". The range is left to the caller.
Text Number(int value) { return QByteArray::number(value); }

} // namespace

Text MakeAddBlack(const Text &name, const Text &expiry, const Text &lobby, const Text &room,
                  const Text &address, bool wholeSystem) {
    return MakeCommand(AddBlack, {name, expiry, lobby, room, address, Mark(wholeSystem)});
}
Text MakeAddInfoList(const Text &announcement) { return MakeCommand(AddInfoList, {announcement}); }
Text MakeAdmMsg(const Text &ownName, const Text &message) {
    return MakeCommand(AdmMsg, {ownName, message});
}
// The list holds one empty field, which is not the same as an empty list: the word is still
// followed by a field. In the form the header shows for the media hello this is 0x9F, ALUL, 0xA6,
// 0xA6. The other builders without parameters do the same.
Text MakeALUL() { return MakeCommand(ALUL, {Text()}); }
Text MakeChangeIcon(const Text &user, const Text &iconName) {
    return MakeCommand(ChangeIcon, {user, iconName});
}
Text MakeChatMsg(const Text &room, const Text &ownName, const Text &html) {
    return MakeCommand(ChatMsg, {room, ownName, html});
}
Text MakeChBoxColor(const Text &user, const Text &boxColor) {
    return MakeCommand(ChBoxColor, {user, boxColor});
}
Text MakeChColor(const Text &user, const Text &nameColor) {
    return MakeCommand(ChColor, {user, nameColor});
}
Text MakeChRN(const Text &lobby, const Text &room, const Text &newName) {
    return MakeCommand(ChRN, {lobby, room, newName});
}
Text MakeChRoomIcon(const Text &lobby, const Text &room, const Text &iconName) {
    return MakeCommand(ChRoomIcon, {lobby, room, iconName});
}
Text MakeCLATC() { return MakeCommand(CLATC, {Text()}); }
Text MakeDelBlack(const Text &name, const Text &address) {
    return MakeCommand(DelBlack, {name, address});
}
Text MakeDelGroup(const Text &lobby) { return MakeCommand(DelGroup, {lobby}); }
Text MakeDelInfoList(const Text &announcement) { return MakeCommand(DelInfoList, {announcement}); }
Text MakeDelRoom(const Text &lobby, const Text &room) {
    return MakeCommand(DelRoom, {lobby, room});
}
Text MakeDelUser(const Text &user) { return MakeCommand(DelUser, {user}); }
Text MakeEndTalk(const Text &room, const Text &ownName) {
    return MakeCommand(EndTalk, {room, ownName});
}
// Two parameters make three fields; the last one is always empty and keeps its place in the
// command.
Text MakeEntLob(const Text &lobby, const Text &lobbyPassword) {
    return MakeCommand(EntLob, {lobby, lobbyPassword, Text()});
}
Text MakeExitRoom(const Text &ownName, const Text &lobby, const Text &room) {
    return MakeCommand(ExitRoom, {ownName, lobby, room});
}
Text MakeGCL(const Text &lobby, const Text &room) { return MakeCommand(GCL, {lobby, room}); }
Text MakeGetAInfo(const Text &user) { return MakeCommand(GetAInfo, {user}); }
Text MakeGetBInfo(const Text &ownName) { return MakeCommand(GetBInfo, {ownName}); }
Text MakeGetBlack() { return MakeCommand(GetBlack, {Text()}); }
Text MakeGetIList() { return MakeCommand(GetIList, {Text()}); }
Text MakeGetInfo(const Text &user) { return MakeCommand(GetInfo, {user}); }
Text MakeGetInfoList() { return MakeCommand(GetInfoList, {Text()}); }
Text MakeGetLob(const Text &version) { return MakeCommand(GetLob, {version}); }
Text MakeGetOnLineCount(const Text &ownName) { return MakeCommand(GetOnLineCount, {ownName}); }
// Always three fields: an empty password or an empty third still takes its place, so the later
// field does not move up.
Text MakeGetRooms(const Text &lobby, const Text &lobbyPassword, const Text &third) {
    return MakeCommand(GetRooms, {lobby, lobbyPassword, third});
}
Text MakeGetVideoUsers(const Text &room, const Text &ownName) {
    return MakeCommand(GetVideoUsers, {room, ownName});
}
Text MakeGiveMR(const Text &ownName, const Text &user, const Text &room) {
    return MakeCommand(GiveMR, {ownName, user, room});
}
Text MakeGS(const Text &buddy) { return MakeCommand(GS, {buddy}); }
Text MakeJoinRoom(const Text &ownName, const Text &lobby, const Text &room,
                  const Text &roomPassword) {
    // A null and an empty password both count as none here, so the command then has three fields
    // instead of four. An empty fourth field would be a different command text.
    if (roomPassword.isEmpty())
        return MakeCommand(JoinRoom, {ownName, lobby, room});
    return MakeCommand(JoinRoom, {ownName, lobby, room, roomPassword});
}
Text MakeKikUser(const Text &user, bool outOfSystem) {
    return MakeCommand(KikUser, {user, Mark(outOfSystem)});
}
// The lobby and its password are not neighbours: the machine id stands between them. All five
// fields are sent even when the lobby password is empty, unlike the room password in MakeJoinRoom.
Text MakeLogin(const Text &name, const Text &password, const Text &lobby, const Text &machineId,
               const Text &lobbyPassword) {
    return MakeCommand(Login, {name, password, lobby, machineId, lobbyPassword});
}
Text MakeNewRoom(const Text &lobby, const Text &room, const Text &roomPassword, const Text &ownName,
                 const Text &webAddress) {
    return MakeCommand(NewRoom, {lobby, room, roomPassword, ownName, webAddress});
}
Text MakeNewUser(const Text &name, const Text &password, const Text &countryCode, const Text &sex,
                 const Text &age, const Text &about, const Text &email, const Text &machineId) {
    return MakeCommand(NewUser, {name, password, countryCode, sex, age, about, email, machineId});
}
Text MakeKeepAlive(const Text &ownName) { return MakeCommand(KeepAlive, {ownName}); }
Text MakePrivMsg(const Text &partner, const Text &ownName, const Text &html,
                 const Text &ownWindowName) {
    return MakeCommand(PrivMsg, {partner, ownName, html, ownWindowName});
}
Text MakeRESETCI(const Text &user) { return MakeCommand(RESETCI, {user}); }
// Both answers share the word RFile, and the first field tells them apart. YES carries five fields
// with the two addresses, NO only three, so a reader has to look at the first field before it
// counts the rest.
Text MakeRFileYes(const Text &sender, const Text &receiver, const Text &senderAddress,
                  const Text &receiverAddress) {
    return MakeCommand(RFile, {"YES", sender, receiver, senderAddress, receiverAddress});
}
Text MakeRFileNo(const Text &sender, const Text &receiver) {
    return MakeCommand(RFile, {"NO", sender, receiver});
}
Text MakeRLock(const Text &lobby, const Text &room, const Text &roomPassword) {
    return MakeCommand(RLock, {lobby, room, roomPassword});
}
Text MakeRRPrivMsg(const Text &sender, const Text &senderWindowName) {
    return MakeCommand(RRPrivMsg, {sender, senderWindowName});
}
Text MakeRUnlock(const Text &lobby, const Text &room) {
    return MakeCommand(RUnlock, {lobby, room});
}
// The word is used as it comes, without a check against the four allowed ones, so the caller must
// pass one of the header's constants.
Text MakeOwnStateCommand(const Text &word, const Text &ownName) {
    return MakeCommand(word, {ownName});
}
Text MakeSetCodec(int codec, const Text &lobby, const Text &room) {
    return MakeCommand(SetCodec, {Number(codec), lobby, room});
}
// The current name and the new name are separate fields, current first. The password comes sixth,
// just before the about text, whereas MakeNewUser puts it second.
Text MakeSetInfo(const Text &ownName, const Text &newName, const Text &countryCode, const Text &sex,
                 const Text &age, const Text &password, const Text &about) {
    return MakeCommand(SetInfo, {ownName, newName, countryCode, sex, age, password, about});
}
Text MakeSetRDot(const Text &user, const Text &flags) {
    return MakeCommand(SetRDot, {user, flags});
}
Text MakeSetUserType(const Text &user, int typeIndex, const Text &expiry) {
    return MakeCommand(SetUserType, {user, Number(typeIndex), expiry});
}
Text MakeSFile(const Text &ownName, const Text &receiver, const Text &ownAddress,
               const Text &receiverAddress, const Text &fileName, const Text &sizeText) {
    return MakeCommand(SFile, {ownName, receiver, ownAddress, receiverAddress, fileName, sizeText});
}
Text MakeUGH() { return MakeCommand(UGH, {Text()}); }
Text MakeVCapFrom(const Text &ownName, const Text &watchedUser, int slot) {
    return MakeCommand(VCapFrom, {ownName, watchedUser, Number(slot)});
}
Text MakeVCapOFF(const Text &ownName, const Text &room) {
    return MakeCommand(VCapOFF, {ownName, room});
}
Text MakeVCapON(const Text &ownName, const Text &room) {
    return MakeCommand(VCapON, {ownName, room});
}
Text MakeWTM(const Text &room, const Text &ownName) { return MakeCommand(WTM, {room, ownName}); }

// The room name takes the place of the command word, so this text has no word from the vocabulary.
// As the word and not a field, it leaves the own name as the only field.
Text MakeMediaHello(const Text &room, const Text &ownName) { return MakeCommand(room, {ownName}); }

} // namespace Cmd
