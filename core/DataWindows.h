// What the data module, its connection handlers and its dispatcher need from the windows they
// drive. The data module finds a window by its component name (FormNames, or the name kept in
// ChatFormTable) through the application registry and uses it through the interface it
// implements, only when it exists; a window class implements the interface beside its QWidget
// base.
#pragma once

#include "platform/memdata/MemTable.h"
#include "platform/vcl/Application.h"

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
    return dynamic_cast<I *>(vcl::FindForm(componentName));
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

// The main (lobby) window (FormNames::MainForm).
class IMainWindow {
public:
    virtual ~IMainWindow() = default;
    // The menus "Admins Pack" (jm1), "Global Kick" (dcv1) and "Online Users" (oul).
    virtual void SetMenuVisible(const QByteArray &menu, bool visible) = 0;
    virtual bool MenuVisible(const QByteArray &menu) const = 0;
    // The caption of the skinned frame (the window text is the QWidget's title).
    virtual void SetFrameCaption(const QString &caption) = 0;
    // Lobby user list entry points.
    virtual void AddUser(const QByteArray &name, const QByteArray &userType,
                         const QByteArray &boxColor) = 0;
    virtual void RenameUser(const QByteArray &oldName, const QByteArray &newName) = 0;
    virtual void RepaintUserList() = 0;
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
    virtual void RemoveUser(const QByteArray &name) = 0;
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

// The open room window (its component name is the FormName of ChatFormTable's current row).
class IRoomWindow {
public:
    virtual ~IRoomWindow() = default;
    virtual MemTable *UserTable() = 0;
    virtual void RenameUser(const QByteArray &oldName, const QByteArray &newName) = 0;
    virtual void RefreshUserList() = 0;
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

// A system-message window: the dispatcher makes one per RAdmMsg (TDM::CreateSystemMessageWindow),
// gives it the message and shows it. The text is shown as plain text, never as rich text.
class ISystemMessageWindow {
public:
    virtual ~ISystemMessageWindow() = default;
    virtual void SetMessageText(const QString &text) = 0;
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
