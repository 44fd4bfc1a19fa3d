// The private-message window: the conversation with one other user (the partner). There is at
// most one per partner, registered in MsgFormTable under its component name. The user opens one
// from the user lists (OpenPrivateWindow); the dispatcher makes one, minimized and flashing, for
// a message from a partner who has none, and drives it through IMsgWindow. Unlike the room and
// lobby views it shows its own line the moment it sends, and it writes each line's name itself.
#pragma once

#include "COMPONENTS/SKIN/SKPublic.h"
#include "core/client/DataWindows.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QTimer;
class TChatView;
class TSKButton;
class TSKForm;
struct TWindowLook;

class TMsgForm : public QWidget, public IMsgWindow, public ISkinnedWindow, public IChatFontWindow {
    Q_OBJECT
public:
    // FormCreate: a window of its own (owned by the application) that frees itself when
    // closed. The opener names it, registers it and sets its partner.
    explicit TMsgForm(QWidget *parent = nullptr);
    ~TMsgForm() override;

    // ---- IMsgWindow ----
    QByteArray PartnerName() const override { return FPartnerName; }
    void SetPartnerName(const QByteArray &name) override;
    void SetFrameCaption(const QString &caption) override;
    void ShowNormalIcon() override;
    bool Minimized() const override { return FMinimized; }
    void ShowMinimizedWindow() override;
    void InitPMWindow() override;
    void AppendPMLine(const QByteArray &name, const QByteArray &html) override;
    void StartFlash() override;
    void SetStatusText(const QString &text, TColor color) override;

    // ---- IChatFontWindow, ISkinnedWindow ----
    void SetComposerFontName(const QString &fontName) override;
    void ApplySkin() override;
    void ApplySkin(const TWindowLook &look);

    // The outgoing line of a composer text: bold and italic tags and the text element, no name
    // (the receiving window writes it).
    QByteArray FormatOutgoingPM(const QByteArray &text) const;
    void StopFlash();
    bool Flashing() const;
    bool FlashPhase() const { return FFlashPhase; }
    bool FirstShow() const { return FFirstShow; }

    // ---- Handlers ----
    void SendButClick();
    void ExitButClick();
    void MSBButClick();
    void FbutClick();
    void FlashTimerTimer();

    // ---- Components ----
    TSKForm *Frame = nullptr;
    TChatView *Chat = nullptr; // ChMemo, SendMemo, SendBut, BBut, IBut, Fbut, SizeBox, ColorGrid
    TSKButton *ExitBut = nullptr;
    TSKButton *MSBBut = nullptr;
    QLabel *StatusBar = nullptr;
    QTimer *FlashTimer = nullptr;
    QImage NImage; // the normal icon
    QImage FImage; // the flash icon

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void FormClose();
    void Restored();
    void Activated();
    void ClearFlashMark();
    // FormKeyPress: a character typed outside the composer goes to the composer's end.
    bool FormKeyPress(QKeyEvent *key, QWidget *target);
    void SetIcon(const QImage &picture);

    QByteArray FPartnerName;
    bool FFirstShow = true;
    bool FMinimized = false;
    bool FFlashPhase = false;
    bool FShowingMinimized = false;
    bool FClosed = false;
};

// Opening by the user (the room and lobby user lists): the partner's window restored and
// brought to the front, or a new one named by NewMsgFormName, registered in MsgFormTable and
// shown at the screen's origin, or where placeNew puts it. Answers the window.
TMsgForm *OpenPrivateWindow(const QByteArray &partner,
                            const std::function<QPoint(const QWidget &window)> &placeNew = {});
