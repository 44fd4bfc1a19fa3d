// The command vocabulary of the chat connection: every word the client sends or handles, and one
// builder per sent command that puts its fields in their order. Every sender builds its command
// text here (then EncodeCommand and the connection's socket); field orders live only here.
// Builders go through MakeCommand, which keeps the markers 0x9F and 0xA6 out of every field.
#pragma once

#include <QByteArray>

namespace Cmd {

// ---- Words the client sends ----
inline constexpr const char *AddBlack = "AddBlack";
// The words are plain character pointers. Comparing two of them with == compares addresses, so one
// side must be a QByteArray for the characters to be compared, and that comparison is
// case-sensitive.
inline constexpr const char *AddInfoList = "AddInfoList";
inline constexpr const char *AdmMsg = "AdmMsg";
inline constexpr const char *ALUL = "ALUL";
inline constexpr const char *ChangeIcon = "ChangeIcon";
inline constexpr const char *ChatMsg = "ChatMsg";
inline constexpr const char *ChBoxColor = "ChBoxColor";
inline constexpr const char *ChColor = "ChColor";
inline constexpr const char *ChRN = "ChRN";
inline constexpr const char *ChRoomIcon = "ChRoomIcon";
inline constexpr const char *CLATC = "CLATC";
inline constexpr const char *DelBlack = "DelBlack";
inline constexpr const char *DelGroup = "DelGroup";
inline constexpr const char *DelInfoList = "DelInfoList";
inline constexpr const char *DelRoom = "DelRoom";
inline constexpr const char *DelUser = "DelUser";
inline constexpr const char *EndTalk = "EndTalk";
inline constexpr const char *EntLob = "EntLob";
inline constexpr const char *ExitRoom = "ExitRoom";
inline constexpr const char *GCL = "GCL";
// GetAInfo, GetBInfo, GetInfo, GetInfoList and GetIList are five separate commands. A mistaken
// constant still compiles, since they all have the same type.
inline constexpr const char *GetAInfo = "GetAInfo";
inline constexpr const char *GetBInfo = "GetBInfo";
inline constexpr const char *GetBlack = "GetBlack";
inline constexpr const char *GetIList = "GetIList";
inline constexpr const char *GetInfo = "GetInfo";
inline constexpr const char *GetInfoList = "GetInfoList";
inline constexpr const char *GetLob = "GetLob";
inline constexpr const char *GetOnLineCount = "GetOnLineCount";
inline constexpr const char *GetRooms = "GetRooms";
inline constexpr const char *GetVideoUsers = "GetVideoUsers";
inline constexpr const char *GiveMR = "GiveMR";
inline constexpr const char *GS = "GS";
inline constexpr const char *JoinRoom = "JoinRoom";
inline constexpr const char *KikUser = "KikUser";
inline constexpr const char *Login = "Login";
inline constexpr const char *NewRoom = "NewRoom";
inline constexpr const char *NewUser = "NewUser";
// The one command word whose text differs from its constant's name: the wire carries just "p".
// Searching captured traffic for KeepAlive finds nothing.
inline constexpr const char *KeepAlive = "p";
inline constexpr const char *PrivMsg = "PrivMsg";
// RAFK, RHAND, SAFK and SHAND have no builder of their own; they are handed to MakeOwnStateCommand
// as its word.
inline constexpr const char *RAFK = "RAFK";
inline constexpr const char *RESETCI = "RESETCI";
// The one word with two builders, MakeRFileYes and MakeRFileNo, which differ in the first field
// and in the number of fields.
inline constexpr const char *RFile = "RFile";
inline constexpr const char *RHAND = "RHAND";
// A leading R does not mark a word as received: RLock, RUnlock, RFile and RRPrivMsg are all sent
// by the client.
inline constexpr const char *RLock = "RLock";
inline constexpr const char *RRPrivMsg = "RRPrivMsg";
inline constexpr const char *RUnlock = "RUnlock";
inline constexpr const char *SAFK = "SAFK";
inline constexpr const char *SetCodec = "SetCodec";
inline constexpr const char *SetInfo = "SetInfo";
inline constexpr const char *SetRDot = "SetRDot";
inline constexpr const char *SetUserType = "SetUserType";
inline constexpr const char *SFile = "SFile";
inline constexpr const char *SHAND = "SHAND";
inline constexpr const char *UGH = "UGH";
inline constexpr const char *VCapFrom = "VCapFrom";
inline constexpr const char *VCapOFF = "VCapOFF";
inline constexpr const char *VCapON = "VCapON";
inline constexpr const char *WTM = "WTM";

// ---- Words the client handles (those not above) ----
inline constexpr const char *Bmat = "Bmat";
// Words must be matched whole. ChatOffLine and ChatOnLine end in OffLine and OnLine, which are
// words of their own further down, so a search for a part of the text would confuse them.
inline constexpr const char *ChatOffLine = "ChatOffLine";
inline constexpr const char *ChatOnLine = "ChatOnLine";
inline constexpr const char *ChCodec = "ChCodec";
inline constexpr const char *CloseChat = "CloseChat";
inline constexpr const char *EndRCL = "EndRCL";
inline constexpr const char *ERoom = "ERoom";
inline constexpr const char *IList = "IList";
inline constexpr const char *MicStat = "MicStat";
inline constexpr const char *OffLine = "OffLine";
inline constexpr const char *OnLine = "OnLine";
inline constexpr const char *RAddBanner = "RAddBanner";
inline constexpr const char *RAddBlack = "RAddBlack";
inline constexpr const char *RAddInfoList = "RAddInfoList";
inline constexpr const char *RAdmMsg = "RAdmMsg";
inline constexpr const char *RCL = "RCL";
inline constexpr const char *RDelBanner = "RDelBanner";
inline constexpr const char *RDelBlack = "RDelBlack";
inline constexpr const char *RDelInfoList = "RDelInfoList";
inline constexpr const char *REditBanner = "REditBanner";
inline constexpr const char *RGetAInfo = "RGetAInfo";
inline constexpr const char *RGetBanners = "RGetBanners";
inline constexpr const char *RGetBInfo = "RGetBInfo";
inline constexpr const char *RGetBlack = "RGetBlack";
// This word is also the beginning of RGetInfoList, so a test with startsWith would take the list
// for a single info.
inline constexpr const char *RGetInfo = "RGetInfo";
inline constexpr const char *RGetInfoList = "RGetInfoList";
inline constexpr const char *RGetOnLineCount = "RGetOnLineCount";
inline constexpr const char *RGetRooms = "RGetRooms";
inline constexpr const char *RGS = "RGS";
inline constexpr const char *RJoinRNO = "RJoinRNO";
inline constexpr const char *RJoinRoom = "RJoinRoom";
inline constexpr const char *RLob = "RLob";
inline constexpr const char *RLogin = "RLogin";
inline constexpr const char *RNewRoom = "RNewRoom";
inline constexpr const char *RNewUser = "RNewUser";
inline constexpr const char *RoomDeleted = "RoomDeleted";
// Differs by one letter from two sent words: PrivMsg has no leading R and RRPrivMsg has two.
inline constexpr const char *RPrivMsg = "RPrivMsg";
inline constexpr const char *RSetInfo = "RSetInfo";
inline constexpr const char *RWTM = "RWTM";
inline constexpr const char *TechMsg = "TechMsg";
inline constexpr const char *UMR = "UMR";
inline constexpr const char *UOL = "UOL";
inline constexpr const char *UpIcon = "UpIcon";
inline constexpr const char *VINV = "VINV";
inline constexpr const char *WKick = "WKick";

// The lobby field of a lobby chat line.
inline constexpr const char *LobbyRoom = "LOBBY";
// The client version announced in GetLob.
inline constexpr const char *ClientVersion = "8.55";

// ---- Builders of the sent commands, fields in their order ----
using Text = QByteArray;

// In every builder the arguments go out in parameter order. Nearly all parameters are of the same
// type, so two swapped arguments compile without a warning and only show up as wrong fields on the
// wire; check each call against the names here.
Text MakeAddBlack(const Text &name, const Text &expiry, const Text &lobby, const Text &room,
                  const Text &address, bool wholeSystem);
Text MakeAddInfoList(const Text &announcement);
Text MakeAdmMsg(const Text &ownName, const Text &message);
// Takes nothing, yet the command is sent with one empty field, as are CLATC, GetBlack, GetIList,
// GetInfoList and UGH.
Text MakeALUL();
Text MakeChangeIcon(const Text &user, const Text &iconName);
// room is a room name or LobbyRoom.
Text MakeChatMsg(const Text &room, const Text &ownName, const Text &html);
Text MakeChBoxColor(const Text &user, const Text &boxColor);
Text MakeChColor(const Text &user, const Text &nameColor);
Text MakeChRN(const Text &lobby, const Text &room, const Text &newName);
Text MakeChRoomIcon(const Text &lobby, const Text &room, const Text &iconName);
Text MakeCLATC();
// Names an entry by name and address only; the expiry, lobby, room and system mark of MakeAddBlack
// have no field here.
Text MakeDelBlack(const Text &name, const Text &address);
Text MakeDelGroup(const Text &lobby);
Text MakeDelInfoList(const Text &announcement);
Text MakeDelRoom(const Text &lobby, const Text &room);
Text MakeDelUser(const Text &user);
Text MakeEndTalk(const Text &room, const Text &ownName);
// The password is sent as a field even when it is empty, so pass an empty text for a lobby without
// one.
Text MakeEntLob(const Text &lobby, const Text &lobbyPassword);
// The own name comes first here and in MakeJoinRoom, but after the room in MakeChatMsg,
// MakeEndTalk, MakeGetVideoUsers and MakeWTM.
Text MakeExitRoom(const Text &ownName, const Text &lobby, const Text &room);
Text MakeGCL(const Text &lobby, const Text &room);
Text MakeGetAInfo(const Text &user);
Text MakeGetBInfo(const Text &ownName);
Text MakeGetBlack();
Text MakeGetIList();
Text MakeGetInfo(const Text &user);
Text MakeGetInfoList();
// The default is converted from the character constant into a temporary Text at each call. It
// lives until the end of the full expression that contains the call, which covers the building of
// the command.
Text MakeGetLob(const Text &version = ClientVersion);
Text MakeGetOnLineCount(const Text &ownName);
// third: empty or "1" (as the logon answer asks).
Text MakeGetRooms(const Text &lobby, const Text &lobbyPassword, const Text &third);
Text MakeGetVideoUsers(const Text &room, const Text &ownName);
Text MakeGiveMR(const Text &ownName, const Text &user, const Text &room);
Text MakeGS(const Text &buddy);
// The room password field is sent only when a password is given.
Text MakeJoinRoom(const Text &ownName, const Text &lobby, const Text &room,
                  const Text &roomPassword = Text());
// outOfSystem: "1" (out of the system), else "0" (out of the room).
Text MakeKikUser(const Text &user, bool outOfSystem);
Text MakeLogin(const Text &name, const Text &password, const Text &lobby, const Text &machineId,
               const Text &lobbyPassword);
// The own name is the fourth field, behind the room password. An empty password still has to be
// passed, because the fields after it are found by their position.
Text MakeNewRoom(const Text &lobby, const Text &room, const Text &roomPassword, const Text &ownName,
                 const Text &webAddress);
// Age, sex and country code are expected as finished text; nothing is converted or checked on the
// way. The order also differs from MakeSetInfo, so the argument list of one cannot be copied to
// the other.
Text MakeNewUser(const Text &name, const Text &password, const Text &countryCode, const Text &sex,
                 const Text &age, const Text &about, const Text &email, const Text &machineId);
Text MakeKeepAlive(const Text &ownName);
// The partner comes first and the own name second, the reverse of MakeAdmMsg, where the own name
// leads.
Text MakePrivMsg(const Text &partner, const Text &ownName, const Text &html,
                 const Text &ownWindowName);
Text MakeRESETCI(const Text &user);
// Neither side is called own here, so the caller must work out which of the two it is. The
// addresses follow in the same order as the names: sender, then receiver.
Text MakeRFileYes(const Text &sender, const Text &receiver, const Text &senderAddress,
                  const Text &receiverAddress);
Text MakeRFileNo(const Text &sender, const Text &receiver);
Text MakeRLock(const Text &lobby, const Text &room, const Text &roomPassword);
Text MakeRRPrivMsg(const Text &sender, const Text &senderWindowName);
Text MakeRUnlock(const Text &lobby, const Text &room);
// SAFK, RAFK, SHAND or RHAND, chosen from the user's action: the word and the own name.
Text MakeOwnStateCommand(const Text &word, const Text &ownName);
// The codec number leads, ahead of the lobby and room it applies to, and is sent in decimal: 3
// becomes "3".
Text MakeSetCodec(int codec, const Text &lobby, const Text &room);
Text MakeSetInfo(const Text &ownName, const Text &newName, const Text &countryCode, const Text &sex,
                 const Text &age, const Text &password, const Text &about);
// flags: the four RedDotFlags characters.
Text MakeSetRDot(const Text &user, const Text &flags);
// The type goes out as a decimal index, while the expiry is already text and passes as given.
Text MakeSetUserType(const Text &user, int typeIndex, const Text &expiry);
// The size is text, unlike the integers of MakeSetCodec and MakeVCapFrom, so the caller does the
// formatting. The first four fields keep the sender-then-receiver order of MakeRFileYes, with the
// own side as sender.
Text MakeSFile(const Text &ownName, const Text &receiver, const Text &ownAddress,
               const Text &receiverAddress, const Text &fileName, const Text &sizeText);
Text MakeUGH();
// The watching user comes before the watched one. The slot is written in decimal without a range
// check, so the caller must keep it valid.
Text MakeVCapFrom(const Text &ownName, const Text &watchedUser, int slot);
// Own name before room, as in MakeVCapON; MakeWTM just below takes the same two values the other
// way round.
Text MakeVCapOFF(const Text &ownName, const Text &room);
Text MakeVCapON(const Text &ownName, const Text &room);
Text MakeWTM(const Text &room, const Text &ownName);

// The first message on a media link (voice or video): 0x9F, the room name, 0xA6, the own name,
// 0xA6.
Text MakeMediaHello(const Text &room, const Text &ownName);

} // namespace Cmd
