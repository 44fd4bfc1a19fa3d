// The data module: created first, lives for the whole run. It owns the chat connection, the
// shared tables, the timers of the disconnect and shutdown roads and the state of the logged-on
// user that every window reads. The ui layer adds the tray icon, the style source and the
// program's sounds to it (InstallDataModuleParts).
#pragma once

#include "COMPONENTS/SKIN/SKPublic.h"
#include "core/wire/ServerIni.h"
#include "core/client/SettingsFiles.h"
#include "core/wire/SkinFile.h"
#include "platform/memdata/MemTable.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>

class TSKLib;
class TComClient;
class TLobbyUsersModel;
class TRoomUsersModel;
class TBuddyListModel;
class TIgnoreListModel;
class TQelFileClient;
class TCustomWinSocket;
class QTimer;
namespace sysinfo {
class TSystemInfo;
}

// The tray icon as the data module sets it up at start-up.
class ITrayIcon {
public:
    virtual ~ITrayIcon() = default;
    // The picture of an icon file; one that cannot be read leaves the picture as it was.
    virtual void SetIconFile(const QString &path) = 0;
    virtual void SetHint(const QString &hint) = 0;
    virtual void Show() = 0;
};

class TDM : public QObject {
    Q_OBJECT
public:
    explicit TDM(QObject *parent = nullptr);
    ~TDM() override;

    // Start-up, step by step (files under the program folder).
    void DataModuleCreate();

    // ---- Shared tables ----
    MemTable *AUserTable;
    MemTable *CountryTable;
    MemTable *AccountTable;
    MemTable *MsgFormTable;
    MemTable *ChatFormTable;
    MemTable *InfoTable;
    MemTable *IconsTable;
    MemTable *FileTable;
    MemTable *IgnoreTable;
    MemTable *RIconsTable;
    MemTable *BuddyTable;
    MemTable *LobbyTable;
    MemTable *PITable;
    MemTable *OULTable;

    // ---- The user lists' models (core/client/UserModels.h) ----
    // The lobby list's users over AUserTable; the open room's users and its UserTable (emptied
    // when the room closes); the buddy and ignore lists over BuddyTable and IgnoreTable.
    TLobbyUsersModel *LobbyUsers = nullptr;
    TRoomUsersModel *RoomUsers = nullptr;
    TBuddyListModel *BuddyList = nullptr;
    TIgnoreListModel *IgnoreList = nullptr;

    // ---- Components ----
    QTimer *WaitTimer;  // 2000 ms: delay before the fresh logon window after a disconnect
    QTimer *CloseTimer; // 500 ms: delay before the end after the tray menu's Close
    // 3000 ms, one shot: the next attempt after an attempt to connect failed while a logon
    // window exists (the server down or not yet up).
    QTimer *RetryTimer;
    // The program's icon in the notification area, with its menu (Show1, Hide1, Close1 run the
    // handlers below); made by the ui layer, null without it.
    ITrayIcon *Tray = nullptr;
    // The shared style source of every skinned window; made by the ui layer, null without it.
    TSKLib *SLib = nullptr;
    // Gives SLib the skin's colours and styles; set by the ui layer with SLib.
    std::function<void(const TSkinSettings &skin)> StyleSourceTakesSkin;
    // Plays "Data\" + name under the program folder (the hidden resource form's player); set by
    // the ui layer; unset: silent.
    std::function<void(const QString &name)> PlaySoundFile;
    // Room pictures, 60 by 50: 0 open room, 1 locked room, then downloaded room icons.
    QList<QImage> RoomImages;

    // ---- Session state ----
    QByteArray ChatFontName;
    QList<QByteArray> BadWords;
    bool RedDotFlags[4] = {false, false, false, false}; // no write, no video, no voice, no media
    bool OwnRoom = false;
    QByteArray BrowserKind = "None";
    QImage SkinBackground;
    int CharsetCode = 0;
    QByteArray OwnName;
    QByteArray Password;
    QByteArray CountryCode;
    QByteArray UserType;
    QByteArray Age;
    QByteArray LocalAddress; // of the chat connection, sent in file offers
    // "Data\server.ini": the chat server's address, its ports and the envelope's constants.
    TServerSettings ServerSettings;
    QString ServerAddress;
    int ServerPort = 0;
    int LastAccountIndex = 0;
    int TickerPosition = 0;
    QByteArray TickerText;

    // Makes a new logon window (registered under FormNames::FirstForm); set by the program main.
    std::function<QObject *()> CreateLogonWindow;

    // ---- Handlers ----
    void Show1Click();
    void Hide1Click();
    void TrayIconClick();
    void Close1Click();
    void CloseProgram();
    void CloseTimerTimer();
    void WaitTimerTimer();
    // Connects again when the logon window still exists and no connection is up or under way.
    void RetryTimerTimer();
    void FileSourceDataChange();
    void FillLobbyBoxes();
    void DataModuleDestroy();

    // Writes the account table to "Data\\user.dat"; false when the file could not be written
    // (WriteFileBytes warned; the caller tells the user when the user caused the write).
    [[nodiscard]] bool SaveAccounts();

    // ---- Chat connection and dispatcher (core/ComClient, core/DataDispatch.cpp) ----
    // The connection to the chat server, made with the data module (inactive, port 0).
    TComClient *MainClient = MakeMainClient();
    // Make the main window and the user information window (registered under FormNames::MainForm
    // and FormNames::InfoForm); set by the program main as those windows join. Unset: none.
    std::function<QObject *()> CreateMainWindow;
    std::function<QObject *()> CreateInfoWindow;
    // Makes a room window (a window that implements IRoomWindow); the dispatcher names,
    // registers and shows it on RJoinRoom. Set by the program main once the room window joins.
    // Unset: no room window is made.
    std::function<QObject *()> CreateRoomWindow;
    // Makers of the windows that open on the user's demand (the create-room dialog, the font
    // dialog, the about box, ...), by their component name (FormNames); set as those windows
    // join the program. A name without a maker opens nothing.
    QMap<QByteArray, std::function<QObject *()>> WindowMakers;
    // The window of that component name, made by its maker when none exists, then shown;
    // null when there is none.
    QObject *ShowSingleWindow(const char *componentName);
    // Request a user's or a room's icon from its icon server unless it is cached (what the
    // dispatcher calls; tests may put a recorder in their place).
    std::function<void(const QByteArray &iconName)> RequestUserIcon =
        [this](const QByteArray &name) { RequestIconFile(false, name); };
    std::function<void(const QByteArray &iconName)> RequestRoomIcon =
        [this](const QByteArray &name) { RequestIconFile(true, name); };
    // The machine identifier field of Login and NewUser: TDM.GetMachineId immediately followed
    // by GetMacText (tests may put another text in its place).
    std::function<QByteArray()> MachineText;

    // The connection's handlers; MainClientRead is the dispatcher of the server's commands.
    void MainClientRead(QObject *Sender, TCustomWinSocket *Socket, const QByteArray &comdata);
    void MainClientConnect(QObject *Sender, TCustomWinSocket *Socket);
    void MainClientDisconnect(QObject *Sender, TCustomWinSocket *Socket);
    void MainClientError(QObject *Sender, TCustomWinSocket *Socket);
    void MainClientLookup(QObject *Sender);
    void MainClientConnecting(QObject *Sender);
    // What the logon window's first show does with the connection: points MainClient at the
    // server address setting (a dotted address as its Address, a host name as its Host, which
    // is looked up) and the chat port and activates it.
    void ConnectMainClient();
    // Creates and shows a fresh logon window (its first show connects); while the program has
    // no logon window maker, connects at once. A logon window that still exists, shown or
    // hidden (the tray menu's Hide), is kept: it is shown and connects again. Used by the
    // program main and the disconnect road.
    void ShowLogonWindow();
    // Sends a command text (EncodeCommand) on the chat connection, only while it is active.
    void SendCommand(const QByteArray &commandText);

private:
    TComClient *MakeMainClient();
    // True from ConnectMainClient until the connection is up: an error then is a failed attempt.
    bool FAttempting = false;
    // True from a connection error until the next connection is up: the server-down box shows
    // once for a run of failed attempts, not at every retry.
    bool FServerDownShown = false;
    // ---- end of the chat connection block ----

public:
    // ---- Settings, skin and header pages (core/DataSettings.cpp) ----
    // The skin settings; the background picture is SkinBackground.
    TSkinSettings Skin;
    // Charset name, font name and font sizes ("data\font.dat"); the charset code is CharsetCode.
    TFontSettings Font;
    TColor ChatTextColor = kDefaultChatColor;
    TColor ChatNameColor = kDefaultChatColor;
    // "#rrggbb" of the edits colour: the chat views' background.
    QByteArray ChatBackground;

    void LoadChatColors();
    void SaveChatColors(TColor textColor, TColor nameColor);
    int ChatColorIndex() const;
    // Reads a skin file into the skin settings and the background picture (no file, or one
    // that cannot be read: nothing).
    void LoadSkinColors(const QString &fileName);
    // A skin file's bytes, read whole, into the skin settings and the background picture (a
    // picture that cannot be read within its bounds leaves none).
    void TakeSkinFile(const QByteArray &bytes);
    // Writes the skin settings and the background picture, whole or not at all; false when the
    // write failed (also when the picture could not be encoded: the old file is kept).
    bool SaveSkinColors(const QString &fileName);
    // SLib takes the skin, then the skin editor, the main window, the logon window, the user
    // information window and the administrator console re-apply it, where they exist, and then
    // every open room and private window.
    void ApplySkinToForms();
    // SLib takes the skin's colours and styles (at start-up and in ApplySkinToForms).
    void ApplySkinToStyleSource();
    // Sets a lobby skin file's sizes and glyphs on the main window (no file: nothing). False
    // when the file is missing, cannot be read whole, or is too short for its sizes: then
    // nothing of it is applied.
    bool LoadLobbySkin(const QString &fileName);
    // The lobby skin file named in "Data\lobsk.dat" (empty when none), and its writer.
    QString LobbySkinPath() const;
    bool SaveLobbySkinPath(const QString &path);
    void RewriteHtmlHeaders();

    // ---- Browser and bad words ----
    void DetectBrowser();
    // Opens a web address in the user's browser; an empty address does nothing. False when
    // nothing was opened (empty, refused or not a valid address, or the desktop failed).
    bool OpenUrl(const QByteArray &address);
    // True when the text may be sent; false (after telling the user) when it holds a bad word.
    bool CheckBadWords(const QByteArray &text);
    // A word of the server's list (Bmat), lower-cased, unless the list holds it.
    void AddBadWord(const QByteArray &word);

    // ---- Machine identifier ----
    sysinfo::TSystemInfo *MInfo;
    QByteArray GetMachineId();
    QByteArray GetMacText();

    // ---- Icon caches and icon requests (core/DataIcons.cpp) ----
    // User icons (user_icon_port), room icons (room_icon_port), photos (port 0: never asked).
    TQelFileClient *IconClient = MakeIconClient("IconClient");
    TQelFileClient *RIClient = MakeIconClient("RIClient");
    TQelFileClient *PhotoClient = MakeIconClient("PhotoClient");
    // Start-up: the cached icons of "Data\Icons" and "Data\RoomIcons" into the tables.
    void LoadIconCaches();
    // The room picture of an icon bitmap, added to RoomImages; answers its index.
    int AddRoomPicture(const QByteArray &bitmap);
    void RequestIconFile(bool room, const QByteArray &name);
    void IconClientGetFile(const QByteArray &id, const QByteArray &fnam, const QByteArray &mms);
    void RIClientGetFile(const QByteArray &id, const QByteArray &fnam, const QByteArray &mms);

private:
    void ReadFontSettings();
    void ReadSkinSettings();
    TQelFileClient *MakeIconClient(const char *name);
    // The user icons [0] and room icons [1] refused for their size in this run (lower case).
    QSet<QByteArray> FRefusedIcons[2];
    // ---- end of the icon block ----

public:
    // ---- Private messages, files and administration (core/DataDispatchMsg.cpp) ----
    // Make a private-message window, a system-message window and the send-file dialog, each a
    // top-level window owned by the application; set by the program main as those windows
    // join. Unset: none. The dispatcher names a private window (NewMsgFormName); the send-file
    // dialog is named FormNames::FileForm.
    std::function<QObject *()> CreateMsgWindow;
    std::function<QObject *()> CreateSysMsgWindow;
    std::function<QObject *()> CreateFileWindow;
    // Open the send-file dialog in send mode for a user (the user lists' "Send File"); set by the
    // program main beside CreateFileWindow. Unset: nothing happens.
    std::function<void(const QByteArray &user)> OpenSendFileWindow;
    // The pause before the first line of a private window the dispatcher made; unset: WaitMs
    // (tests run what arrives during the pause in its place).
    std::function<void(int milliseconds)> MessageWait;
    // ---- end of the private messages block ----

private:
    void MakeUserModels();
    void LoadRoomPictures();
    void ReadOptions();
    void LoadTables();
};

extern TDM *DM;

// What the ui layer adds to every data module when it is made (its tray icon, style source and
// sounds): run at the end of TDM's constructor. Programs without windows install none.
using TDataModuleParts = void (*)(TDM &dm);
void InstallDataModuleParts(TDataModuleParts parts);
