// What the data module's connection handlers and dispatcher need from the windows they drive.
// The data module finds a window by its component name (FormNames, or the name kept in
// ChatFormTable) and uses it through the interface it implements, only when it exists; a window
// class implements the interface beside its QWidget base.
#pragma once

#include <QByteArray>
#include <QString>

class MemTable;

namespace FormNames {
inline constexpr const char *InfoForm = "InfoForm"; // the user information window
} // namespace FormNames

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

// The main (lobby) window (FormNames::MainForm). Its GroupBox is the QComboBox child of that
// name that TDM::FillLobbyBoxes fills.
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
