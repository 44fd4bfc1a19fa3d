// The chat view and composer that the lobby, room and private windows carry: the HTML view of
// received lines, the composer with its formatting bar, the send road with its refusals, the
// receive road, the keys and the link clicks. The window creates it, places its three panels
// (view, composer, formatting bar) in its own layout and supplies what differs between the
// windows (TChatViewRole); the rules themselves are core/ChatFormat.h's.
#pragma once

#include "COMPONENTS/SKIN/SKPublic.h"
#include "core/client/ChatFormat.h"
#include "core/client/ChatImages.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class QKeyEvent;
class QTimer;
class QWidget;
class TChatLinkPanel;
class TChatPictureQueue;
class TChatViewMenu;
class TMColorGrid;
class TSKButton;
class TSKComboBox;
class TSKMemo;
class TSKPanel;
class ThtmlLite;
struct TWindowLook;

// What one window's copy does differently.
struct TChatViewRole {
    // The send road's first test, run before every other step: false stops the send (the
    // test may itself empty the composer, as the lobby's does while a room window is open).
    std::function<bool()> FirstTest;
    // The room and lobby copies refuse to send while the no-write flag is set.
    bool NoWriteTest = true;
    // The first "http://" address of the line made a link.
    bool AutoLink = true;
    // The name element (own name and ": ") in the sent line.
    bool WithName = true;
    // The command text that carries a formatted line; the room and lobby copies send ChatMsg
    // with their room field. Unset: ChatMsg with "LOBBY", the own name and the line without
    // the command markers.
    std::function<QByteArray(const QByteArray &html)> MakeCommand;
    // Appended to every received line in ChatLines and the view.
    QByteArray LineSuffix = " <br>";
    // The composer's point sizes for the size box's "1" to "4".
    std::array<int, 4> PointSizes{6, 8, 10, 14};
    // The name-colour button is there.
    bool HasMyColor = true;
    // Ctrl+Enter: as Enter (the room: Ctrl is push-to-talk), a line break at the end of the
    // composer (the lobby), or one at the caret (the private window).
    enum class TCtrlEnter { AsEnter, NewLineAtEnd, NewLineAtCaret };
    TCtrlEnter CtrlEnter = TCtrlEnter::NewLineAtEnd;
    // Esc: what the window does (the lobby and room windows close).
    std::function<void()> OnEscape;
    // After the line went out, before the composer is emptied: the private window plays its
    // sound, shows "Sending message..." and its own line (the formatted line, markers kept).
    std::function<void(const QByteArray &html)> OnSent;
    // Picture sources taken as local files: the room's view takes every "file://" one.
    ChatImages::TLocalFiles LocalFiles = ChatImages::TLocalFiles::FileThreeSlashes;
    // The private window's copies of the link panel ("Enter Address") and the view's menu
    // (26 pixels below the pointer, only over a link or a selection).
    bool PrivateCopy = false;
    // Where the insert-link panel is centred; unset: the widget the view is made in.
    QWidget *LinkPanelHost = nullptr;
};

class TChatView : public QObject {
    Q_OBJECT
public:
    // The panels are made as children of the window; the window puts them in its layout.
    TChatView(QWidget *window, TChatViewRole role);
    ~TChatView() override;

    // ---- Components ----
    QWidget *ChMemoPanel = nullptr;  // holds ChMemo
    QWidget *SendPanel = nullptr;    // SendMemo and SendBut
    TSKPanel *BottomPanel = nullptr; // the formatting bar; the window may put buttons at its left
    ThtmlLite *ChMemo = nullptr;
    TSKMemo *SendMemo = nullptr;
    TSKButton *SendBut = nullptr;
    TSKButton *BBut = nullptr;
    TSKButton *IBut = nullptr;
    TSKButton *Fbut = nullptr;
    TSKComboBox *SizeBox = nullptr;
    TMColorGrid *ColorGrid = nullptr;
    TSKButton *MyColorBut = nullptr; // null in the private window
    QTimer *SendTimer = nullptr;     // 100 ms after Enter, single shot
    TSKButton *URLBut = nullptr;     // "Insert URL": opens the link panel
    TChatLinkPanel *LinkPanel = nullptr;
    TChatViewMenu *Menu = nullptr;       // ChPopupMenu
    TChatPictureQueue *Pictures = nullptr; // ChMemoSrcTable, ChMemoGet and their timers

    // Where the formatting bar's own controls start (the window's buttons go left of it).
    void SetBarLeftMargin(int pixels);

    // ---- State ----
    bool Bold() const { return FBold; }
    bool Italic() const { return FItalic; }
    int HtmlSize() const { return FHtmlSize; }
    const TChatLines &ChatLines() const { return FChatLines; }
    // The style an outgoing line takes now (the data module's font and colours with the
    // buttons' choices).
    TChatStyle CurrentStyle() const;

    // ---- Entry points ----
    // One received line: cut to what the view reads (ChatLine::kMaxHtml), sanitised again, one
    // line added to the view and to ChatLines (the newest 1000 stay; the oldest leaves the view).
    void AppendChatLine(const QByteArray &sender, const QByteArray &html);
    // The smiley codes of a received line (already sanitised) as pictures of the smiley folder.
    QByteArray ReplaceSmileys(const QByteArray &html) const;
    // One line exactly as it is to be shown (the window built it, suffix included).
    void AppendShownLine(const QByteArray &line);
    // The outgoing line of a composer text (8-bit, CR LF line breaks).
    QByteArray FormatChatLine(const QByteArray &text) const;
    // The composer defaults a window sets when it is first shown; withChatFont: the composer
    // also takes the chat font name (a private window the dispatcher made keeps its own).
    void SetUpComposer(bool withChatFont = true);
    // The chat font name of the data module into the composer.
    void ApplyChatFont();
    // A font the font dialog chose, into the composer.
    void SetComposerFontName(const QString &fontName);
    // The window's apply-skin step for these controls.
    void ApplySkin(const TWindowLook &look);

    // ---- Handlers ----
    void SendButClick();
    void SendTimerTimer();
    void BButClick();
    void IButClick();
    void SizeBoxChange();
    void SizeBoxClick();
    void ColorGridMouseUp();
    void MyColorButClick();
    void FbutClick();
    void ClearTextChat1Click();
    void ChMemoHotSpotClick(const QString &url);
    void URLButClick();
    // The window's key preview: true when the key was taken here (the window then drops it).
    // target is the control that has the key.
    bool FormKeyDown(QKeyEvent *key, QWidget *target);

    // The colour dialog of MyColorBut (tests put a scripted answer in its place); no value
    // when the user cancels.
    std::function<std::optional<QColor>(const QColor &initial)> PickColor;
    // Answers the pictures of received lines (chat images and smileys): the picture queue's
    // request; unset: none shown.
    std::function<QImage(const QString &source)> ImageSource;

    // Whether a link address may be opened: http, https, ftp and mailto only.
    static bool IsOpenableLink(const QString &url);

private:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void ApplyComposerFont();
    QByteArray ComposerText() const;
    bool Showing() const;
    void FocusComposer();

    QPointer<QWidget> FWindow;
    TChatViewRole FRole;
    bool FBold = false;
    bool FItalic = false;
    int FHtmlSize = 3;
    TChatLines FChatLines;
};
