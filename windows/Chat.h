// The room window: the one room the user is in. The dispatcher makes it on RJoinRoom and drives
// it through IRoomWindow and IRoomMediaWindow; it carries the room's chat view and composer, the
// room user list with its actions and the buddy panel, the own audio area with push-to-talk
// (Ctrl, the TALK button and the End key anywhere in the program), the level meter and the
// receive-voice switch, the own camera with its strip and the three viewer slots over the video
// link, the room's web address, and the room lock for the room's owner. Closing it leaves the
// room: ExitRoom sent, the voice and video links closed, the camera and the voice engine stopped,
// all in the close handler, before another room window can exist.
#pragma once

#include "COMPONENTS/SKIN/SKPublic.h"
#include "core/client/DataWindows.h"
#include "media/opt.h"
#include "media/speexDM.h"
#include "platform/memdata/MemTable.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QTableView;
class QTimer;
class TBBClient;
class TBuddyPanel;
class TCamImage;
class TCamBox;
class TChatView;
class TMBut;
class TPaidIconPanel;
class TUserListView;
class TSKButton;
class TSKEdit;
class TSKForm;
class TSKLib;
class TSKPanel;
class TSKPopupMenu;
struct TWindowLook;
namespace VCap {
class TCapturedBitmap;
class TVideoCapture;
} // namespace VCap

namespace chatwin {

// The voice codec of a room's codec index text: 13 for an empty text, else SafeStrToInt; the
// rate by index mod 3 (8000, 16000, 32000) and the quality index div 3; any index outside 0 to
// 32 gives 8000 Hz quality 0.
struct TVoiceCodec {
    int Rate = 8000;
    int Quality = 0;
};
TVoiceCodec VoiceCodecTable(const QByteArray &codecText);

// The height of each viewer slot: three quarters of the slot's width (a 4:3 picture), unless
// three of those do not fit the panel's height, then a third of it.
int ViewerSlotHeight(int slotWidth, int panelHeight);

} // namespace chatwin

// The level meter ll1: a bar of the latest captured buffer's peak, lime on olive.
class TLevelMeter : public QWidget {
    Q_OBJECT
public:
    explicit TLevelMeter(QWidget *parent = nullptr);
    // Runs while the microphone sends; stopped it shows nothing.
    void Start();
    void Stop();
    bool Running() const { return FRunning; }
    // Reads the engine's level once (the meter's timer calls it).
    void Sample();
    int Peak() const { return FPeak; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer *FTimer = nullptr;
    bool FRunning = false;
    int FPeak = 0;
};

class TChatForm : public QWidget,
                  public IRoomWindow,
                  public IRoomMediaWindow,
                  public IVoiceRoom,
                  public ISkinnedWindow,
                  public IChatFontWindow,
                  public ICamConfigRoom {
    Q_OBJECT
public:
    // FormCreate.
    explicit TChatForm(QWidget *parent = nullptr);
    ~TChatForm() override;

    // ---- IRoomWindow ----
    void AppendChatLine(const QByteArray &sender, const QByteArray &html) override;
    void ClearChat() override;
    void SetRoomName(const QByteArray &room) override { FRoomName = room; }
    void SetLobbyName(const QByteArray &lobby) override { FLobbyName = lobby; }
    void SetMayUseMedia(bool mayUseMedia) override { FMayUseMedia = mayUseMedia; }
    void SetMenuVisible(TRoomMenuItem item, bool visible) override;
    bool MenuVisible(TRoomMenuItem item) const override;
    void NavigateWebBrowser(const QByteArray &address) override;
    // Starts the voice engine after the join, without waiting on the sound system.
    void SetVoiceCodec(const QByteArray &codec) override;
    void SetFrameCaption(const QString &caption) override;

    // ---- IRoomMediaWindow (the camera boxes: ChatVideo.cpp) ----
    void SetTalkPermission(const QByteArray &answer) override;
    void SetTalker(const QByteArray &user) override;
    QStringList CameraBoxItems(int box) const override;
    void AddCameraBoxItem(int box, const QString &user) override;
    void RemoveCameraBoxItem(int box, const QString &user) override;
    QString CameraBoxText(int box) const override;
    void ClearCameraBox(int box) override;

    // ---- IVoiceRoom ----
    QByteArray VoiceRoomName() const override { return FRoomName; }
    void SetSoundStatus(bool on) override;

    // ---- ISkinnedWindow, IChatFontWindow ----
    void ApplySkin() override;
    void ApplySkin(const TWindowLook &look);
    void SetComposerFontName(const QString &fontName) override;

    QByteArray RoomName() const { return FRoomName; }
    QByteArray LobbyName() const { return FLobbyName; }
    bool MayUseMedia() const { return FMayUseMedia; }
    bool TalkToggle() const { return FTalkToggle; }
    bool ReceiveVoice() const { return FReceiveVoice; }
    // Whether the user still asks for the floor (Ctrl held or TALK/End toggled on).
    bool AskingFloor() const { return FAsking; }
    QString WebAddress() const { return FWebAddress; }

    // ---- Handlers ----
    void FormKeyDown(QKeyEvent *key, QWidget *target, bool &taken);
    void FormKeyUp();
    void MCTimerTimer();
    void RecButMouseDown();
    void ApplicationEvents1ShortCut();
    void VoiceButClick();
    // The lobby window's "Connect" and "Disconnect": the voice link of the window that owns it
    // goes up (while the user receives the room's voice) or down, and so does the video link of a
    // window that opened one.
    void SetMediaLinksActive(bool active);
    void SKButton1Click(); // the volume mixer (windows/ChatMixer.cpp)
    void URLNavEditEnter();
    void Lock1Click();
    void Unlock1Click();
    void NOKButClick();
    void CloseButClick();
    void VTSMouseUp(const QByteArray &name, const QByteArray &rank);
    void Message2Click();
    void Info1Click();
    // ChatUsers.cpp: "Send File" (a target with an address), the paid member's icons and colour.
    void SendFile1Click();
    void ifgClick();
    void ccfgClick();
    void Ignore1Click();
    void AFK1Click();
    void Buddy1Click();
    void Openbuddylist1Click();
    void BDelButClick();
    void BCloseButClick();
    void RaiseHand1Click();
    void Kick1Click();
    void RestrictClick(const QByteArray &flags);
    void ModerRClick();
    void CKickUser1Click();
    QByteArray TargetName() const { return FTargetName; }

    // ---- Camera setting (ChatCamConfig.cpp) ----
    void LoadCamConfig();
    void ApplyCamConfig() override;
    void SaveCamConfig() override;
    void FillCamDialogs() override;
    void VCaptureCapInitError();
    void VCaptureChangeDevice();
    void VOptButClick();
    VCap::TVideoCapture *CamCapture() const override;
    TGraphConfig *CamConfig() override { return &FCamConfig; }
    QTimer *CamTimer() const override;
    bool RoomClosed() const override { return FLeft; }

    // ---- Video (ChatVideo.cpp) ----
    void VShowButClick();
    void VCapButClick();
    void CapTimerTimer();
    void VCaptureBitmapGrabbed(const VCap::TCapturedBitmap &CapturedImage);
    void DVClientConnect();
    void DVClientDisconnect();
    void DVClientRead(const QByteArray &message);
    // Cam1BoxCloseUp to Cam3BoxCloseUp and MBut1Click to MBut3Click, by slot 0 to 2.
    void CamBoxCloseUp(int slot);
    void MButClick(int slot);
    void VPanelResize();
    // The picture a viewer slot shows (null: empty), and how many received images were decoded.
    QImage CamPicture(int slot) const;
    int DecodedFrames() const { return FDecodedFrames; }
    // Received images waiting for their decode (at most one for each slot's user).
    int PendingFrames() const { return int(FPendingFrames.size()); }

    // ---- Controls ----
    TSKForm *Frame = nullptr;
    TSKPanel *RightPanel = nullptr;
    TUserListView *VTS = nullptr; // over TDM::RoomUsers
    TSKPanel *VOutPanel = nullptr;
    TLevelMeter *ll1 = nullptr;
    TSKPanel *SKPanel25 = nullptr;
    QLabel *SoundStat = nullptr;
    QLabel *VideoStat = nullptr;
    TSKPanel *MVideoPanel = nullptr;
    TSKButton *VShowBut = nullptr, *VCapBut = nullptr, *VOptBut = nullptr;
    TSKPanel *MAudioPanel = nullptr;
    TSKButton *RecBut = nullptr;
    TSKButton *SKButton1 = nullptr;
    TSKLib *STBLib = nullptr;
    QWidget *Panel1 = nullptr;
    QSplitter *ChatSplitter = nullptr; // WebPanel, ChMemoPanel, SendPanel
    QWidget *WebPanel = nullptr;
    TSKEdit *URLNavEdit = nullptr;
    QLabel *WebBrowser = nullptr; // the page's address as a link (no embedded browser here)
    TChatView *Chat = nullptr;
    TSKButton *ExitBut = nullptr;
    TSKButton *VoiceBut = nullptr;
    QLabel *StatusBar = nullptr;
    QWidget *VPanel = nullptr;
    TSKPanel *PassPanel = nullptr;
    QLabel *Label2 = nullptr;
    TSKEdit *PassEdit = nullptr;
    TSKButton *CloseBut = nullptr, *NOKBut = nullptr;
    TBuddyPanel *BPanel = nullptr; // with the buddy popup BudPopup
    QLabel *Label4 = nullptr;
    QTableView *BGrid = nullptr;
    TSKButton *BDelBut = nullptr, *BCloseBut = nullptr;
    TPaidIconPanel *PIPanel = nullptr;
    QTimer *MCTimer = nullptr;
    VCap::TVideoCapture *VCapture = nullptr;
    TBBClient *DVClient = nullptr;
    QTimer *CapTimer = nullptr;
    TSKPanel *C1Pan = nullptr, *C2Pan = nullptr, *C3Pan = nullptr;
    TCamImage *Cam1Image = nullptr, *Cam2Image = nullptr, *Cam3Image = nullptr;
    TCamBox *Cam1Box = nullptr, *Cam2Box = nullptr, *Cam3Box = nullptr;
    TMBut *MBut1 = nullptr, *MBut2 = nullptr, *MBut3 = nullptr;

    TSKPopupMenu *ChatPopup = nullptr;
    QAction *O1 = nullptr, *Message2 = nullptr, *Info1 = nullptr, *SendFile1 = nullptr,
            *Ignore1 = nullptr, *AFK1 = nullptr, *Buddy1 = nullptr, *Openbuddylist1 = nullptr,
            *ClearTextChat1 = nullptr, *AdminsPack1 = nullptr, *Kick1 = nullptr,
            *Dontwrite1 = nullptr, *Notseevideo1 = nullptr, *Notvoice1 = nullptr, *Lock1 = nullptr,
            *Unlock1 = nullptr, *ModerR = nullptr, *CKickUser1 = nullptr, *ifg = nullptr,
            *ccfg = nullptr, *RaiseHand1 = nullptr;
    QMenu *AdminsPackMenu = nullptr;

    // SKPanel16's stored pictures.
    QImage VoiceYes, VoiceNo, SoundON, SoundOFF, CamON, CamOFF, OwnerImage;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void BuildPanels();
    void BuildOwnArea(QWidget *parent);
    void BuildPopup();
    void BuildHiddenPanels();
    void FormShow();
    // FormDestroy's work, done once, in the close handler (or at destruction without a close).
    void LeaveRoom();
    void StopSending();
    // "Kik User <target> ?" and, on OK, KikUser for the target named in the question.
    void AskAndKick(bool global);
    void SendWTM();
    void SendEndTalk();
    void SetRecButEnabled(bool enabled);
    QAction *MenuItem(TRoomMenuItem item) const;
    bool NoVoiceOrMedia() const;
    // The video controls' parts of creation, first show and end (ChatVideo.cpp).
    void BuildVideoControls();
    void StartVideoLink();
    void SendCameraOff();
    void StopVideo();
    void SetVideoLinkActive(bool active);
    void DecodePendingFrames();
    TCamImage *CamImage(int slot) const;
    TCamBox *CamBox(int slot) const;

    QByteArray FRoomName, FLobbyName;
    bool FMayUseMedia = false;
    bool FFirstShow = true;
    bool FTalkToggle = false;
    bool FReceiveVoice = false;
    bool FAsking = false;
    bool FCtrlDown = false;
    bool FLeft = false;
    // The voice engine did not start: the room goes on without voice.
    void VoiceEngineFailed();
    QByteArray FTargetName, FTargetRank, FTargetAddress;
    QString FWebAddress;
    TGraphConfig FCamConfig; // the room's camera setting
    // The camera setting's part of creation and of the first show (ChatCamConfig.cpp).
    void BuildCamConfig();
    void StartCamera();
    // Received images waiting for their decode, the newest of each sender only.
    QList<std::pair<QByteArray, QByteArray>> FPendingFrames;
    bool FDecodePosted = false;
    int FDecodedFrames = 0;
};
