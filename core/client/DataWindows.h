// What the data module, its connection handlers and its dispatcher need from the windows they
// drive. The data module finds a window by its component name (FormNames, or the name kept in
// ChatFormTable) through the window registry (WindowRegistry.h) and uses it through the
// interface it implements, only when it exists; a window class implements the interface beside
// its QWidget base.
#pragma once

#include "COMPONENTS/SKIN/SKPublic.h"
#include "core/client/WindowRegistry.h"
#include "platform/memdata/MemTable.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <array>

// The field layout of the main window's RoomsTable.
inline QList<FieldDef> RoomsTableDesign() {
    return {{"Name", FieldKind::Text, 32},  {"Users", FieldKind::Text, 4},
            {"Status", FieldKind::Text, 1}, {"Lock", FieldKind::Text, 1},
            {"URL", FieldKind::Text, 250},  {"RIcon", FieldKind::Text, 30}};
}

// Component names by which the data module finds the windows it drives.
namespace FormNames {
inline constexpr const char *MainForm = "MainForm";   // the lobby window
inline constexpr const char *FirstForm = "FirstForm"; // the logon window
inline constexpr const char *NewForm = "NewForm";     // the registration window
inline constexpr const char *ASD = "ASD";             // the administrator console
inline constexpr const char *InfoForm = "InfoForm";   // the user information window
} // namespace FormNames

// The window registered under the component name, when it exists and implements the interface.
template <class I> I *FindWindow(const QString &componentName) {
    return dynamic_cast<I *>(Windows().Find(componentName));
}

// ---- The window registry ----
// ChatFormTable (room windows) and MsgFormTable (private-message windows) hold a row {FormName,
// Name, Flash} per window: its component name and the room's or the partner's name.

// Prefixes of the registered windows' component names.
inline constexpr const char *kRoomWindowPrefix = "chat";
inline constexpr const char *kMsgWindowPrefix = "msg";

// A component name no window of this run has had: the prefix and the next number of a counter
// (a window handle could be reused by a later window while an old name is still registered).
QByteArray NewWindowName(const char *prefix);

// The window registered for the name: the row looked up by Name without regard to case (it
// becomes the table's current row), the window found by the row's FormName through the
// window registry, without regard to case; null without a row, without such a window, or
// when the window is not one of the expected kind.
QObject *RegisteredForm(MemTable &registry, const QByteArray &name);
template <class I> I *RegisteredWindow(MemTable &registry, const QByteArray &name) {
    return dynamic_cast<I *>(RegisteredForm(registry, name));
}

// The logon window (FormNames::FirstForm).
class ILogonWindow {
public:
    virtual ~ILogonWindow() = default;
    // StatusLabel.
    virtual void SetStatusText(const QString &text) = 0;
    // The connection is up: NameBox and PassEdit enabled, LoginBut repainted.
    virtual void ConnectionUp() = 0;
    // A lobby the server announced: added to LobbyBox unless there; LobbyBox, LoginBut and
    // NewBut enabled (and the buttons repainted) when disabled.
    virtual void AddLobby(const QString &name) = 0;
    // SaveBox ("Save password") checked.
    virtual bool SavePasswordChecked() const = 0;
};

// The menu items that the dispatcher shows and hides, by their component names: the main
// window's "Admins Pack" (jm1), "Global Kick" (dcv1) and "Online Users" (oul), and the room user
// list popup's "Give Moder Rights" (ModerR), "Admins Pack" (AdminsPack1), "Not write"
// (Dontwrite1), "Not video" (Notseevideo1), "Not voice" (Notvoice1) and "Global Kick"
// (CKickUser1).
enum class TMainMenuItem { jm1, dcv1, oul };
enum class TRoomMenuItem { ModerR, AdminsPack1, Dontwrite1, Notseevideo1, Notvoice1, CKickUser1 };

// The main (lobby) window (FormNames::MainForm).
class IMainWindow {
public:
    virtual ~IMainWindow() = default;
    virtual void SetMenuVisible(TMainMenuItem item, bool visible) = 0;
    virtual bool MenuVisible(TMainMenuItem item) const = 0;
    // The caption of the skinned frame (the window text is the QWidget's title).
    virtual void SetFrameCaption(const QString &caption) = 0;
    // The lobby user list is a view over TDM::LobbyUsers: the dispatcher changes the model.
    // Empties the room list view and RoomsTable (closed and reopened).
    virtual void ClearRooms() = 0;
    // GroupBox, the lobby box: its entries in order, one appended at the end, the entry at an
    // index selected.
    virtual QStringList LobbyBoxItems() const = 0;
    virtual void AddLobbyBoxItem(const QString &lobby) = 0;
    virtual void SelectLobbyBoxItem(int index) = 0;
    // Stops the info ticker (InfoPanel).
    virtual void StopInfoTicker() = 0;
    // Set before the disconnect road closes the window: its close handler then leaves the
    // program running.
    virtual void SetClosingForReconnect(bool closing) = 0;

    // ---- Entry points of the lobby, room and user commands ----
    // One received lobby chat line (the sender's name is carried by the HTML).
    virtual void AppendChatLine(const QByteArray &sender, const QByteArray &html) = 0;
    // "Clear Text Chat": the lobby chat view and its list of lines emptied.
    virtual void ClearChat() = 0;
    // The window's RoomsTable (Name 32, Users 4, Status 1, Lock 1, URL 250, RIcon 30).
    virtual MemTable *RoomsTable() = 0;
    // True when no item of RoomsView has exactly that caption (case-sensitive).
    virtual bool RoomNotListed(const QByteArray &room) const = 0;
    // A RoomsView item with the caption and the picture index into RoomImages.
    virtual void AddRoomItem(const QByteArray &room, int imageIndex) = 0;
    // Deletes the first RoomsView item whose caption is exactly the name.
    virtual void RemoveRoom(const QByteArray &room) = 0;
    // The first RoomsView item whose caption is exactly oldName gets the caption newName.
    virtual void RenameRoomItem(const QByteArray &oldName, const QByteArray &newName) = 0;
    // The info ticker (InfoPanel): whether it runs, and a run of these lines from the start.
    virtual bool InfoTickerRunning() const = 0;
    virtual void StartInfoTicker(const QByteArray &lines) = 0;

    // ---- Entry points of the administration commands ----
    // Label3 of the online users' list ("Total: " and the count and " users").
    virtual void SetOnlineUsersText(const QString &text) = 0;
};

// Windows that open on the user's demand, one instance each, made through TDM::WindowMakers.
namespace FormNames {
inline constexpr const char *FavoritesForm = "FavoritesForm"; // favorites
inline constexpr const char *RFilesForm = "RFilesForm";       // the received-files list
} // namespace FormNames

// The administrator console (FormNames::ASD).
class IConsoleWindow {
public:
    virtual ~IConsoleWindow() = default;
    // GroupBox, BGroupBox and ALobBox: each emptied, then given these lobbies in order.
    virtual void SetLobbyBoxes(const QStringList &lobbies) = 0;
    // The room boxes: the room added to the items of RoomBox, BRoomBox and ARoomBox, each
    // unless it holds it already; deleted from the items of RoomBox and BRoomBox; the item
    // oldName replaced by newName in RoomBox and in BRoomBox.
    virtual void AddRoomBoxItem(const QString &room) = 0;
    virtual void DeleteRoomBoxItem(const QString &room) = 0;
    virtual void ReplaceRoomBoxItem(const QString &oldName, const QString &newName) = 0;

    // ---- Replies of the administration commands ----
    // The console's tables, in the layouts of ConsoleInfoTableDesign, BlackTableDesign and
    // BannerTableDesign; null while there is none.
    virtual MemTable *InfoTable() = 0;
    virtual MemTable *BTable() = 0;
    virtual MemTable *BannerTable() = 0;
    // The account shown: TypeBox at a list position; TypDBox, TypMBox and TypYBox at theirs.
    virtual void SelectTypeBox(int index) = 0;
    virtual void SelectExpiryBoxes(int dayIndex, int monthIndex, int yearIndex) = 0;
    // StatLabel's text and font colour.
    virtual void SetStatText(const QString &text, TColor color) = 0;
    // The red-dot boxes NWBox, NVBox, NABox, NAllBox (0 to 3) ticked or cleared.
    virtual void SetRedDotBox(int box, bool checked) = 0;
    // The swatches: Image1 (name colour) and Image3 (name-box colour) filled with a colour,
    // Image2 showing an icon's picture (the bitmap bytes of IconsTable).
    virtual void FillNameColorSwatch(TColor color) = 0;
    virtual void ShowIconSwatch(const QByteArray &bitmap) = 0;
    virtual void FillBoxColorSwatch(TColor color) = 0;
    // Panel6's colour: the section's background.
    virtual TColor SectionColor() const = 0;
    // CurrentIconName: the icon name of the account shown.
    virtual void SetCurrentIconName(const QByteArray &name) = 0;
    // Label6: the count of users online.
    virtual void SetOnlineCountText(const QString &text) = 0;
};

// The user information window (created on demand under the name FormNames::InfoForm).
class IInfoWindow {
public:
    virtual ~IInfoWindow() = default;
    virtual void SetFrameCaption(const QString &caption) = 0;
    // Another user's information: NameLabel, CountryLabel, SexLabel, AgeLabel, AboutMemo1.
    virtual void ShowUserInfo(const QString &name, const QString &countryName, const QString &sex,
                              const QString &age, const QString &about) = 0;
    // The own information: NameEdit, CountryBox at countryIndex (-1 none), SexBox at sexIndex,
    // AgeEdit, AboutMemo, PassEdit; MyPanel shown over the whole window.
    virtual void ShowOwnInfo(const QString &name, int countryIndex, int sexIndex,
                             const QString &age, const QString &about, const QString &password) = 0;
};

// A room window (its component name is the FormName of its ChatFormTable row). The data module
// makes it through TDM::CreateRoomWindow, names, registers, configures and shows it; the room
// window's close handler leaves the room, stops its media and deletes its own registry row.
// The open room's users and their UserTable are TDM::RoomUsers, the window's user list a view
// over it.
class IRoomWindow {
public:
    virtual ~IRoomWindow() = default;

    // ---- Chat view ----
    // One received room chat line (the sender's name is carried by the HTML).
    virtual void AppendChatLine(const QByteArray &sender, const QByteArray &html) = 0;
    // The room chat view and its list of lines emptied.
    virtual void ClearChat() = 0;

    // ---- What the data module sets when it makes the window ----
    virtual void SetRoomName(const QByteArray &room) = 0;
    virtual void SetLobbyName(const QByteArray &lobby) = 0;
    // Only a window with it set starts its voice and video links.
    virtual void SetMayUseMedia(bool mayUseMedia) = 0;
    virtual void SetMenuVisible(TRoomMenuItem item, bool visible) = 0;
    virtual bool MenuVisible(TRoomMenuItem item) const = 0;
    // The embedded web browser goes to the address (a web address: http or https).
    virtual void NavigateWebBrowser(const QByteArray &address) = 0;
    // The room's voice codec index as the server gives it (empty: the default).
    virtual void SetVoiceCodec(const QByteArray &codec) = 0;
    // The caption of the skinned frame (the window text is the QWidget's title).
    virtual void SetFrameCaption(const QString &caption) = 0;
};

// ---- Skin ----

namespace FormNames {
inline constexpr const char *SkinForm = "SkinForm"; // the skin editor
} // namespace FormNames

// Every skinned window: its apply-skin step copies the data module's skin and font settings onto
// its controls (border width to its frame; form colour to the window, frame and panels; label,
// button-font and title colours; edits colour and edits border colour; charset, font name and
// font sizes), then repaints. TDM::ApplySkinToForms calls it for the windows that follow a
// changed skin at once.
class ISkinnedWindow {
public:
    virtual ~ISkinnedWindow() = default;
    virtual void ApplySkin() = 0;
};

// The main window's frame strips as a lobby skin file gives them (TDM::LoadLobbySkin).
struct TLobbySkinLook {
    // Heights of STopPanel and SBotPanel, widths of SLeftPanel and SRightPanel, the widths of
    // ST1, ST3, SB1, SB3 and the heights of SL1, SL3, SR1, SR3.
    std::array<int, 12> Sizes{};
    // The glyphs of ST1, ST2, ST3, SB1, SB2, SB3, SL1, SL2, SL3, SR1, SR2, SR3; only the first
    // GlyphCount came from the file (one that could not be decoded is a null image).
    std::array<QImage, 12> Glyphs;
    int GlyphCount = 0;
};

class ILobbySkinWindow {
public:
    virtual ~ILobbySkinWindow() = default;
    virtual void SetLobbySkin(const TLobbySkinLook &look) = 0;
};

// The main window's room list (RoomsView) with its RoomsTable, as the room icons reach it. The
// main window (FormNames::MainForm) implements it beside IMainWindow.
class IRoomListWindow {
public:
    virtual ~IRoomListWindow() = default;
    // Rows Name, Users, Status, Lock, URL, RIcon; null while there is none.
    virtual MemTable *RoomsTable() = 0;
    // The items of the room list in order: their captions and picture indexes into RoomImages.
    virtual int RoomItemCount() const = 0;
    virtual QByteArray RoomItemCaption(int item) const = 0;
    virtual void SetRoomItemImage(int item, int imageIndex) = 0;
    virtual void RepaintRooms() = 0;
};

// ---- Dialogs: the create-room dialog, the system-message window, the font dialog ----

namespace FormNames {
inline constexpr const char *NewRForm = "NewRForm";   // the create-room dialog
inline constexpr const char *SFontForm = "SFontForm"; // the chat font dialog
inline constexpr const char *AboutForm = "AboutForm"; // the about box
inline constexpr const char *SMsgForm = "SMsgForm";   // a system-message window (one per message)
} // namespace FormNames

// The create-room dialog (FormNames::NewRForm), as the dispatcher reads it on RNewRoom "OK".
class INewRoomDialog {
public:
    virtual ~INewRoomDialog() = default;
    // The lobby the dialog names in GroupLabel (the text after "Lobby: ").
    virtual QString Lobby() const = 0;
    // LockBox ("Locked") checked.
    virtual bool Locked() const = 0;
    // PassEdit's text as typed.
    virtual QString Password() const = 0;
    // Closes (and so frees) the dialog.
    virtual void Close() = 0;
};

// A window with a chat composer (SendMemo): the main window, each room window and each
// private-message window. The font dialog's "Apply" gives every one of them the chat font name.
class IChatFontWindow {
public:
    virtual ~IChatFontWindow() = default;
    virtual void SetComposerFontName(const QString &fontName) = 0;
};

// The main window (FormNames::MainForm) as the create-room dialog reads it, implemented beside
// IMainWindow: the text of its lobby box GroupBox, the lobby the new room goes into.
class ILobbyBoxWindow {
public:
    virtual ~ILobbyBoxWindow() = default;
    virtual QString GroupBoxText() const = 0;
};

// ---- Private messages, files, media and administration ----

namespace FormNames {
inline constexpr const char *FileForm = "FileForm"; // the send-file dialog
} // namespace FormNames

// The component name of a new private-message window: "msg" and a number counted over the run,
// so that no two windows of a run ever share a name (an acknowledgement for a closed window
// finds no window rather than a newer one).
QString NewMsgFormName();
class IMsgWindow;
// The one registrar of private-message windows, the user's and the dispatcher's: the window is
// named by NewMsgFormName, its text and PartnerName become the partner, and its row {name,
// partner, flash} goes into MsgFormTable. Answers the name.
QString RegisterMsgWindow(QObject &form, IMsgWindow &window, const QByteArray &partner,
                          const QByteArray &flash);

// The administrator console's tables.
inline QList<FieldDef> ConsoleInfoTableDesign() { return {{"Info", FieldKind::Text, 255}}; }
inline QList<FieldDef> BlackTableDesign() {
    return {{"Name", FieldKind::Text, 16},  {"IP", FieldKind::Text, 15},
            {"RDate", FieldKind::Text, 10}, {"Group", FieldKind::Text, 32},
            {"Room", FieldKind::Text, 32},  {"global", FieldKind::Text, 1}};
}
inline QList<FieldDef> BannerTableDesign() {
    return {{"Name", FieldKind::Text, 16},
            {"Code", FieldKind::Text, 512},
            {"RDate", FieldKind::Text, 10}};
}

// A private-message window (registered in MsgFormTable under its component name).
class IMsgWindow {
public:
    virtual ~IMsgWindow() = default;
    // PartnerName: the partner's whole nick name (MsgFormTable keeps only its first 16
    // characters).
    virtual QByteArray PartnerName() const = 0;
    virtual void SetPartnerName(const QByteArray &name) = 0;
    virtual void SetFrameCaption(const QString &caption) = 0;
    // The window icon becomes NImage's picture.
    virtual void ShowNormalIcon() = 0;
    // Minimized: true after the window was minimized, false after a restore.
    virtual bool Minimized() const = 0;
    // Makes the window visible minimized (no first-show set-up runs) and sets Minimized.
    virtual void ShowMinimizedWindow() = 0;
    // The first-show set-up, for a window made visible minimized.
    virtual void InitPMWindow() = 0;
    // One line, sent or received: the window builds it with FormatPMLine.
    virtual void AppendPMLine(const QByteArray &name, const QByteArray &html) = 0;
    virtual void StartFlash() = 0;
    // StatusBar's text and font colour.
    virtual void SetStatusText(const QString &text, TColor color) = 0;
};

// The main window's "Buddy List" command, as a private window's "Buddy" button runs it.
class IBuddyListWindow {
public:
    virtual ~IBuddyListWindow() = default;
    virtual void ShowBuddyList() = 0;
};

// A system-message window: one per administrators' message.
class ISysMsgWindow {
public:
    virtual ~ISysMsgWindow() = default;
    // MsgMemo's text, shown as plain text (never as rich text).
    virtual void SetMessageText(const QString &text) = 0;
};

// The send-file dialog (FormNames::FileForm).
class IFileWindow {
public:
    virtual ~IFileWindow() = default;
    // The other user's name the dialog stores.
    virtual QByteArray OtherUserName() const = 0;
    // Receive mode: stores the sender, the announced file name and the size text; the window
    // text, its frame caption and Label1 become the title; FileEdit shows the file name and is
    // disabled; SendBut is disabled; Label3 and UserLab take their texts.
    virtual void SetUpReceive(const QByteArray &sender, const QByteArray &fileName,
                              const QByteArray &sizeText, const QString &title,
                              const QString &sizeLabel, const QString &userLabel) = 0;
    // FileServer: ReceiveFolder, PeerAddress, the accepted name and size text, then Port (it
    // listens; a failure to listen is ignored).
    virtual void ListenForFile(const QString &receiveFolder, const QByteArray &peerAddress,
                               const QByteArray &acceptedName, const QByteArray &acceptedSizeText,
                               int port) = 0;
    // FileClient.SendFile: the transfer starts.
    virtual void SendFile() = 0;
    // SendBut enabled and repainted.
    virtual void EnableSendButton() = 0;
};

// The received-files window (FormNames::RFilesForm): its grid over FileTable refits its columns
// on every change of the table (TDM::FileSourceDataChange).
class IFileTableWindow {
public:
    virtual ~IFileTableWindow() = default;
    virtual void FitColumns() = 0;
};

// The folder of a sender's received files under "Data\RFiles": the sender's name as
// FileTable's FromName keeps it (16 bytes), so that a row and its file always agree.
inline QByteArray ReceivedFilesFolderName(const QByteArray &sender) { return sender.left(16); }

// The room window's voice and video entry points (the open room window implements it beside
// IRoomWindow).
class IRoomMediaWindow {
public:
    virtual ~IRoomMediaWindow() = default;
    // RWTM's answer ("1" grants the floor) and MicStat's talking user (empty: nobody).
    virtual void SetTalkPermission(const QByteArray &answer) = 0;
    virtual void SetTalker(const QByteArray &user) = 0;
    // The camera boxes Cam1Box, Cam2Box, Cam3Box (0 to 2): their items and their text.
    virtual QStringList CameraBoxItems(int box) const = 0;
    virtual void AddCameraBoxItem(int box, const QString &user) = 0;
    virtual void RemoveCameraBoxItem(int box, const QString &user) = 0;
    virtual QString CameraBoxText(int box) const = 0;
    // No item selected, an empty text, and the box's picture (Cam1Image to Cam3Image) cleared.
    virtual void ClearCameraBox(int box) = 0;
};
