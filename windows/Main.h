// The main (lobby) window: the lobby box and the room list of the chosen lobby with joining and
// room creation, the program's menu, the help links, the info ticker, the lobby user list and
// the lobby chat. The dispatcher makes it after a successful logon and drives it through
// IMainWindow; closing it ends the program, except on the disconnect road.
#pragma once

#include "COMPONENTS/SKIN/SKPublic.h"
#include "core/client/DataWindows.h"
#include "platform/memdata/MemTable.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QAction;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QSplitter;
class QTableView;
class TChatView;
class TBuddyPanel;
class TIgnorePanel;
class TInfoTicker;
class TPaidIconPanel;
class TUserListView;
class TSKButton;
class TSKComboBox;
class TSKEdit;
class TSKForm;
class TSKMainMenu;
class TSKPanel;
class TSKPopupMenu;
struct TWindowLook;

namespace mainwin {

// RoomsPanel's height at the first show: half the window (in quarters) and 50 more on a screen
// at least 1024 pixels wide, 50 less on a smaller one.
int RoomsPanelHeight(int screenWidth, int windowHeight);

// UsersPanel's width kept between 185 and half the window's width (the half wins on a window
// narrower than 370).
int UsersPanelWidth(int wanted, int windowWidth);

// Whether the lobby skin path of "Data\lobsk.dat" is taken: not empty and, lower-cased, not
// naming "def.msk" (that one is applied first anyway).
bool TakesLobbySkinPath(const QString &path);

} // namespace mainwin

class TMainForm : public QWidget,
                  public IMainWindow,
                  public IRoomListWindow,
                  public ISkinnedWindow,
                  public ILobbySkinWindow,
                  public IChatFontWindow,
                  public ILobbyBoxWindow,
                  public IBuddyListWindow {
    Q_OBJECT
public:
    // ---- The font dialog and the create-room dialog ----
    void SetComposerFontName(const QString &fontName) override;
    QString GroupBoxText() const override;
    void SetOnlineUsersText(const QString &text) override;

    // FormCreate: registered under FormNames::MainForm; frees itself when closed.
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // ---- IMainWindow ----
    void SetMenuVisible(TMainMenuItem item, bool visible) override;
    bool MenuVisible(TMainMenuItem item) const override;
    void SetFrameCaption(const QString &caption) override;
    void ClearRooms() override;
    QStringList LobbyBoxItems() const override;
    void AddLobbyBoxItem(const QString &lobby) override;
    void SelectLobbyBoxItem(int index) override;
    void StopInfoTicker() override;
    void SetClosingForReconnect(bool closing) override;
    void AppendChatLine(const QByteArray &sender, const QByteArray &html) override;
    void ClearChat() override;
    MemTable *RoomsTable() override { return &FRoomsTable; }
    bool RoomNotListed(const QByteArray &room) const override;
    void AddRoomItem(const QByteArray &room, int imageIndex) override;
    void RemoveRoom(const QByteArray &room) override;
    void RenameRoomItem(const QByteArray &oldName, const QByteArray &newName) override;
    bool InfoTickerRunning() const override;
    void StartInfoTicker(const QByteArray &lines) override;

    // ---- IRoomListWindow ----
    int RoomItemCount() const override;
    QByteArray RoomItemCaption(int item) const override;
    void SetRoomItemImage(int item, int imageIndex) override;
    void RepaintRooms() override;
    // The picture index of an item (-1 for none).
    int RoomItemImage(int item) const;

    // ---- ISkinnedWindow, ILobbySkinWindow ----
    void ApplySkin() override;
    void ApplySkin(const TWindowLook &look);
    void SetLobbySkin(const TLobbySkinLook &look) override;

    bool ClosingForReconnect() const { return FClosingForReconnect; }
    // The lobby list (TDM::LobbyUsers): whether it has a node of that name (exactly); every node
    // deleted and the skin's background picture, when set, behind the list.
    bool HasUser(const QByteArray &name) const;
    void ClearUsers();
    bool PasswordForLobby() const { return FPasswordForLobby; }
    const QStringList &HelpLinkUrls() const { return FHelpLinkUrls; }

    // ---- Handlers ----
    void GroupBoxCloseUp();
    void JoinButClick();
    void NOKButClick();
    void CloseButClick();
    void NewButClick();
    void CreateRoom1Click();
    void RoomsViewMouseUp();
    void InfoPanelStopPlay();
    void k1Click();
    void Connect1Click();
    void Disconnect1Click();
    void jm1Click();
    void oulClick();
    void OUCButClick();
    void DBGrid1DblClick();
    void HelpLinkClick(QAction *item);
    void LoadHelpLinks();
    // The system-wide hot keys (MainHotKeys.cpp): id 1 Ctrl+F12 opens favorites in adding mode
    // with a capture of the window in front, id 2 Ctrl+F10 sends UGH while the console shows.
    void RegisterHotKeys();
    void UnregisterHotKeys();
    void WMHotKey(int id);

    // ---- Controls ----
    TSKForm *Frame = nullptr;
    TSKMainMenu *MainMenu = nullptr;
    QAction *k1 = nullptr;          // "My Info"
    QAction *Connect1 = nullptr;    // "Connect"
    QAction *Disconnect1 = nullptr; // "Disconnect"
    QAction *jm1 = nullptr;         // "Admins Pack"
    QAction *oul = nullptr;         // "Online Users"
    QAction *Favorites1 = nullptr;
    QAction *SkinEditor1 = nullptr;
    QAction *ReceivedFiles1 = nullptr;
    QAction *CreateRoom1 = nullptr;
    QAction *EnterRoom1 = nullptr;
    QAction *ClearTextChat1 = nullptr;
    QMenu *HelpMenu = nullptr;
    QAction *About1 = nullptr;
    // The user-list popup, opened by a left click on a user: the user's name, "Send Message",
    // "User Info", "Send File", "Ignore", "AFK" (own user), "Add to buddy list" (not yet a
    // buddy), "Global Kick" (dcv1, set by user type) and the paid member's two items (own user
    // of Typ "1"). Its actions are in MainUsers.cpp.
    TSKPopupMenu *OnPopup = nullptr;
    QAction *Name1 = nullptr;
    QAction *SendMessage1 = nullptr;
    QAction *UserInfo1 = nullptr;
    QAction *SendFile1 = nullptr;
    QAction *Ignore1 = nullptr;
    QAction *AFKItem = nullptr;
    QAction *BuddyItem = nullptr;
    QAction *dcv1 = nullptr;
    QAction *psd1 = nullptr; // "Paid Member Icons"
    QAction *sfg1 = nullptr; // "Paid Member Color"
    // "Services": the ignore and buddy panels.
    QAction *Ignorelist1 = nullptr;
    QAction *BuddyList1 = nullptr;
    TIgnorePanel *IgnorePanel = nullptr;
    TBuddyPanel *BPanel = nullptr;
    TPaidIconPanel *PIPanel = nullptr;
    // The left button released over a user of the list: the popup aims at the user's
    // AUserTable row and opens (nothing for a user without a row).
    void VTSMouseUp(const QByteArray &name);
    void SendMessage1Click();
    void UserInfo1Click();
    void SendFile1Click();
    void Ignore1Click();
    void AFKItemClick();
    void BuddyItemClick();
    void dcv1Click();
    void psd1Click();
    void sfg1Click();
    void Ignorelist1Click();
    void BuddyList1Click();
    // ---- IBuddyListWindow (a private window's "Buddy" button) ----
    void ShowBuddyList() override { BuddyList1Click(); }
    QByteArray TargetName() const { return FTargetName; }

    TSKPanel *STopPanel = nullptr, *SBotPanel = nullptr, *SLeftPanel = nullptr,
             *SRightPanel = nullptr;
    TSKPanel *ST1 = nullptr, *ST2 = nullptr, *ST3 = nullptr, *SB1 = nullptr, *SB2 = nullptr,
             *SB3 = nullptr, *SL1 = nullptr, *SL2 = nullptr, *SL3 = nullptr, *SR1 = nullptr,
             *SR2 = nullptr, *SR3 = nullptr;
    QSplitter *MainSplitter = nullptr; // UsersPanel | LChatPanel
    QWidget *UsersPanel = nullptr;
    QWidget *OnPanel = nullptr;
    TUserListView *VTS = nullptr; // over TDM::LobbyUsers
    QWidget *LChatPanel = nullptr;
    QWidget *Panel1 = nullptr;
    QSplitter *ChatSplitter = nullptr; // RoomsPanel, ChMemoPanel, SendPanel
    TSKPanel *SKPanel3 = nullptr;
    TInfoTicker *InfoPanel = nullptr;
    QWidget *RoomsPanel = nullptr;
    QListWidget *RoomsView = nullptr;
    TSKPanel *Panel3 = nullptr;
    TSKButton *JoinBut = nullptr;
    TSKComboBox *GroupBox = nullptr;
    TSKButton *NewBut = nullptr;
    TSKPanel *PassPanel = nullptr;
    QLabel *Label2 = nullptr;
    TSKEdit *PassEdit = nullptr;
    TSKButton *CloseBut = nullptr;
    TSKButton *NOKBut = nullptr;
    TSKPanel *OUPanel = nullptr;
    QTableView *DBGrid1 = nullptr;
    QLabel *Label3 = nullptr;
    TSKButton *OUCBut = nullptr;
    TChatView *Chat = nullptr;
    TSKButton *ExitBut = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The popup's target: the Name of the user's AUserTable row (the send-file dialog finds the
    // address itself; nothing here reads the row's other fields).
    QByteArray FTargetName;
    // MainUsers.cpp: the popup's further items, the Services items' handlers, the three panels
    // and their skin.
    void BuildUserActions();
    void ApplyUserPanelsSkin(const TWindowLook &look);
    void BuildFrameStrips();
    void BuildMenu();
    void BuildRooms();
    void BuildPanels();
    void PlaceStrips();
    void FormShow();
    void FormClose();
    void SendLobbyChoice(const QByteArray &password);
    void CentrePassPanel();
    void CloseOpenRoomWindow();
    QAction *MenuItem(TMainMenuItem item) const;
    // "Connect" and "Disconnect" take the open room windows' media links up and down too.
    void SetRoomMediaLinksActive(bool active);
    int FindRoomItem(const QByteArray &room) const;
    // The RoomsTable row of the room selected in RoomsView made current (without regard to
    // case); false when none is selected or it has no row.
    bool LocateSelectedRoom();
    // The lobby box's text as a command field.
    QByteArray Lobby() const;
    void UpdateOnlineCount();

    MemTable FRoomsTable{RoomsTableDesign()};
    QStringList FHelpLinkUrls;
    bool FClosingForReconnect = false;
    bool FFirstShow = true;
    bool FPasswordForLobby = false;
    QByteArray FPasswordRoom; // the room whose Join opened the password box
    bool FClosed = false;
    TLobbySkinLook FLobbySkin;
};
