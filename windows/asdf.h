// The administrator console "Admin": three pages ("Users", "Black List", "Information") from
// which an administrator looks up and edits accounts (red dots, user type and expiry, colours
// and icon), deletes, renames and re-icons lobbies and rooms, sets a room's voice codec, sends a
// system message to everybody, clears every chat view, and keeps the server's black list and
// announcement list. The console only sends commands; the server's replies come back through
// the dispatcher, which writes the console's tables and boxes through IConsoleWindow while the
// console exists (closing it clears its registered name, so late replies find nothing).
#pragma once

#include "core/client/DataWindows.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QColor;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QTableView;
class TSKButton;
class TSKCheckBox;
class TSKComboBox;
class TSKEdit;
class TSKForm;
class TSKMemo;
class TSKPageControl;
class TSKPanel;
class TSKTabSheet;
struct TWindowLook;

namespace asd {

// ---- Codec list ----
// The line of CodecList for a VoiceCodecTable index 0 to 32: "Speex" and the index, blanks, the
// sampling rate, " kHz  mono  Q", the quality, two blanks, the bit rate and " kb/sec".
QString CodecLine(int index);
// The 33 lines in index order.
QStringList CodecLines();
// CodecPanel's text for a clicked line: the line up to its first blank ("Speex12").
QString CodecName(const QString &line);
// The SetCodec number of the chosen codec ("Speex12" gives 12): CodecPanel's text in lower
// case from its sixth character on; nothing when no codec is chosen or the rest is no number.
std::optional<int> CodecNumber(const QString &codecName);

// ---- Date boxes ----
// The entries of the day, month and year boxes: the blank entry " " (no date), then "01" to
// "31", "01" to "12", "2003" to "2030".
inline const QString kBlankEntry = QStringLiteral(" ");
QStringList DayEntries();
QStringList MonthEntries();
QStringList YearEntries();
// The expiry of three boxes' texts (an empty text: nothing chosen): yyyymmdd when all three
// show a date entry, else empty; never a part of a date.
QByteArray ExpiryText(const QString &year, const QString &month, const QString &day);
// The box position of an index a date text gives (DayOfDateText and the like), or -1 (nothing
// chosen) when the box has no such position.
int BoxPosition(int index, int entries);

// ---- What the controls send ----
// The four RedDotFlags characters of the boxes "No Text", "No Video", "No Audio", "Mute".
QByteArray RedDotText(bool noText, bool noVideo, bool noAudio, bool mute);
// A system message is sent unless it is empty or exactly one, two or three line breaks.
bool SystemMessageSendable(const QByteArray &text);
// "Delete" of the lobby and room section: with no room the lobby goes (DelGroup) after its
// question, with a room the room goes (DelRoom).
struct TQuestionAndCommand {
    QString Question;
    QByteArray Command;
};
TQuestionAndCommand DeleteRoomOrLobby(const QByteArray &lobby, const QByteArray &room);
// AddBlack: a whole-system entry carries an empty lobby and room and global "1"; another the
// lobby and room and global "0".
QByteArray AddBlackCommand(const QByteArray &name, const QByteArray &expiry, bool wholeSystem,
                           const QByteArray &lobby, const QByteArray &room,
                           const QByteArray &address);
// The question of the black list's "Delete": the name, or the address when the name is empty.
QString DeleteBlackQuestion(const QByteArray &name, const QByteArray &address);
// The text of an RIList item (listID, byte 0xAE, icon name) and its parts.
QByteArray RoomIconItem(int listId, const QByteArray &iconName);
QByteArray RoomIconItemName(const QByteArray &item);
int RoomIconItemPicture(const QByteArray &item);

} // namespace asd

class TASD : public QWidget, public IConsoleWindow, public ISkinnedWindow {
    Q_OBJECT
public:
    // Created hidden, registered under FormNames::ASD; freed when closed.
    explicit TASD(QWidget *parent = nullptr);
    ~TASD() override;

    // ---- IConsoleWindow ----
    void SetLobbyBoxes(const QStringList &lobbies) override;
    void AddRoomBoxItem(const QString &room) override;
    void DeleteRoomBoxItem(const QString &room) override;
    void ReplaceRoomBoxItem(const QString &oldName, const QString &newName) override;
    MemTable *InfoTable() override { return FInfoTable; }
    MemTable *BTable() override { return FBTable; }
    MemTable *BannerTable() override { return FBannerTable; }
    void SelectTypeBox(int index) override;
    void SelectExpiryBoxes(int dayIndex, int monthIndex, int yearIndex) override;
    void SetStatText(const QString &text, TColor color) override;
    void SetRedDotBox(int box, bool checked) override;
    void FillNameColorSwatch(TColor color) override;
    void ShowIconSwatch(const QByteArray &bitmap) override;
    void FillBoxColorSwatch(TColor color) override;
    TColor SectionColor() const override;
    void SetCurrentIconName(const QByteArray &name) override;
    void SetOnlineCountText(const QString &text) override;

    void ApplySkin() override;
    void ApplySkin(const TWindowLook &look);

    // RIList refilled from RIconsTable (the main window does it whenever it opens the console).
    void FillRoomIconList();
    QByteArray CurrentIconName() const { return FCurrentIconName; }
    // The colour dialog of the colour buttons; tests put a scripted one in its place.
    std::function<std::optional<QColor>(const QColor &initial)> PickColor;

    // ---- Users page ----
    void InfoButClick();
    void NameEditEnter();
    void BDelButClick();
    void GKickButClick();
    void URdotButClick();
    void UTypButClick();
    void GroupBoxCloseUp();
    void DelRoomButClick();
    void RSButClick();
    void RRbutClick();
    void RIListClick(QListWidgetItem *item);
    void RR1butClick();
    void SCButClick();
    void SBbutClick();
    void SIButClick();
    void IconGridClick(int row);
    void ResetButClick();
    void SendButClick();
    void ClearButClick();
    void CodecListClick();
    void ALobBoxCloseUp();
    void SetACButClick();
    // ---- Black List page ----
    void RBlackButClick();
    void IPButClick();
    void GCheckClick();
    void BGroupBoxCloseUp();
    void AddBlackButClick();
    void DelBlackButClick();
    void BGridCellClick(int row);
    // ---- Information page ----
    void RinfoButClick();
    void AddinfoButClick();
    void DelinfoButClick();

    TSKForm *Frame = nullptr;
    TSKPageControl *PageControl = nullptr;
    TSKTabSheet *UsersPage = nullptr;
    TSKTabSheet *BlackPage = nullptr;
    TSKTabSheet *InfoPage = nullptr;

    // User Editor.
    TSKEdit *NameEdit = nullptr;
    TSKButton *InfoBut = nullptr;
    TSKButton *BDelBut = nullptr;
    TSKButton *GKickBut = nullptr;
    QLabel *StatLabel = nullptr;
    QLabel *Label6 = nullptr;
    // Red Dot.
    TSKCheckBox *NWBox = nullptr;
    TSKCheckBox *NVBox = nullptr;
    TSKCheckBox *NABox = nullptr;
    TSKCheckBox *NAllBox = nullptr;
    TSKButton *URdotBut = nullptr;
    // User Type.
    TSKComboBox *TypeBox = nullptr;
    TSKComboBox *TypDBox = nullptr;
    TSKComboBox *TypMBox = nullptr;
    TSKComboBox *TypYBox = nullptr;
    TSKButton *UTypBut = nullptr;
    // Delete Room\Lobby and its actions.
    TSKComboBox *GroupBox = nullptr;
    TSKComboBox *RoomBox = nullptr;
    TSKButton *DelRoomBut = nullptr;
    TSKButton *RSBut = nullptr;
    TSKButton *RRbut = nullptr;
    TSKPanel *RIPanel = nullptr; // "Room Icons List"
    QListWidget *RIList = nullptr;
    TSKButton *RICBut = nullptr;
    TSKPanel *RNPanel = nullptr; // "Enter a new name"
    TSKEdit *NRNameEdit = nullptr;
    TSKButton *RR1but = nullptr;
    TSKButton *RCbut = nullptr;
    // User name color and icon.
    TSKPanel *Panel6 = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *Image2 = nullptr;
    QLabel *Image3 = nullptr;
    TSKButton *SCBut = nullptr;
    TSKButton *SIBut = nullptr;
    TSKButton *SBbut = nullptr;
    TSKButton *ResetBut = nullptr;
    TSKPanel *IPanel = nullptr; // "Icons List"
    QListWidget *IconGrid = nullptr;
    TSKButton *ICloseBut = nullptr;
    // System message.
    TSKMemo *SendMemo = nullptr;
    TSKButton *SendBut = nullptr;
    TSKButton *ClearBut = nullptr;
    // Select Room Audio Codec.
    QListWidget *CodecList = nullptr;
    QLabel *CodecPanel = nullptr;
    TSKComboBox *ALobBox = nullptr;
    TSKComboBox *ARoomBox = nullptr;
    TSKButton *SetACBut = nullptr;
    // Black List Editor.
    TSKEdit *BlNameEdit = nullptr;
    TSKButton *IPBut = nullptr;
    TSKEdit *BlIPEdit = nullptr;
    TSKComboBox *BlDBox = nullptr;
    TSKComboBox *BlMBox = nullptr;
    TSKComboBox *BlYBox = nullptr;
    TSKCheckBox *GCheck = nullptr;
    QWidget *BLobbyRow = nullptr; // the lobby and room row that GCheck hides
    TSKComboBox *BGroupBox = nullptr;
    TSKComboBox *BRoomBox = nullptr;
    TSKButton *RBlackBut = nullptr;
    TSKButton *AddBlackBut = nullptr;
    TSKButton *DelBlackBut = nullptr;
    QTableView *BGrid = nullptr;
    // Annoncement.
    TSKEdit *InfoEdit = nullptr;
    TSKButton *RinfoBut = nullptr;
    TSKButton *AddinfoBut = nullptr;
    TSKButton *DelinfoBut = nullptr;
    QTableView *IGrid = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void BuildUsersPage();
    void BuildBlackPage();
    void BuildInfoPage();
    // A field caption, kept among the captions the skin colours.
    QLabel *AddLabel(QWidget *parent, const char *name, const QString &text, QRect place);
    // A button whose clicks run handler, its faults caught under the name `where`.
    TSKButton *AddButton(QWidget *parent, const char *name, const QString &caption, QRect place,
                         const char *where, void (TASD::*handler)());
    void FormShow();
    // The user name typed, as a command field; empty after the missing-input message when
    // `tell` is set.
    QByteArray UserName(bool tell);
    bool Connected() const;
    // Questions: information boxes with OK and No; true for OK while the console still exists.
    bool Ask(const QString &question);
    void TellMissing(const QString &text);
    // The panel centred in the window's body, shown in front.
    void ShowCentred(QWidget *panel);
    void FillIconGrid();
    void FillSwatch(QLabel *swatch, TColor color);
    void SendGetRooms(TSKComboBox *lobbyBox, TSKComboBox *roomBox, bool evenWithoutLobby);
    // The colour dialog opened on the swatch's colour; the colour confirmed fills the swatch and
    // goes to the server in the command made of the user name and the colour's number.
    void ChooseUserColor(QLabel *swatch, QByteArray (*makeCommand)(const QByteArray &user,
                                                                   const QByteArray &color));
    // Both a lobby and a room chosen in GroupBox and RoomBox; otherwise false after the
    // missing-input message.
    bool LobbyAndRoomChosen();
    // The black list's user name and address as command fields; false after the missing-input
    // message when both are empty.
    bool BlackNameOrAddress(QByteArray &name, QByteArray &address);

    MemTable *FInfoTable = nullptr;
    MemTable *FBTable = nullptr;
    MemTable *FBannerTable = nullptr;
    QByteArray FCurrentIconName;
    QList<QLabel *> FLabels;     // the field captions
    QList<QLabel *> FTitles;     // the section titles
    QList<TSKPanel *> FSections; // the panels that take the form colour
};
