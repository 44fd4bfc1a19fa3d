// The insert-link panel of a chat window: an address with its kind (web, ftp, mail), the shared
// history of addresses "Data\urledit.dat", and OK, which writes a link or picture element into
// the composer. Hidden until URLBut opens it in the middle of its host.
#pragma once

#include "core/client/ChatLinks.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QLabel;
class QRadioButton;
class QWidget;
class TSKButton;
class TSKComboBox;
class TSKMemo;
class TSKPanel;
struct TWindowLook;

class TChatLinkPanel : public QObject {
    Q_OBJECT
public:
    // host: the widget the panel is centred in; composer: where OK writes. privateCopy: the
    // private window's panel ("Enter Address", URLabel).
    TChatLinkPanel(QWidget *host, TSKMemo *composer, bool privateCopy);

    TSKPanel *URLPanel = nullptr;
    QLabel *TitleLabel = nullptr; // InsLabel, or URLabel in the private window
    TSKComboBox *URLEdit = nullptr;
    QRadioButton *WebCheck = nullptr;
    QRadioButton *FtpCheck = nullptr;
    QRadioButton *EmailCheck = nullptr;
    TSKButton *CancelBut = nullptr;
    TSKButton *PasteBut = nullptr;
    TSKButton *OKBut = nullptr;

    ChatLinks::TLinkKind Kind() const;

    void URLButClick();
    void WebCheckMouseUp();
    void FtpCheckMouseUp();
    void EmailCheckMouseUp();
    void CancelButClick();
    void PasteButClick();
    void OKButClick();
    // The history file's lines into URLEdit's list, when the file exists.
    void LoadHistory();

    // Whether the window is showing (OK then focuses the composer).
    std::function<bool()> WindowShowing;

    void ApplySkin(const TWindowLook &look);

    static QString HistoryPath();

private:
    void KindChosen(QRadioButton *button, ChatLinks::TLinkKind kind);
    void FocusAddressEnd();

    QPointer<QWidget> FHost;
    QPointer<TSKMemo> FComposer;
};
