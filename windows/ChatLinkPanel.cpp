/*
 * Runs a small panel laid over a host window that turns a typed address into link markup for a
 * chat composer. Opening it loads the address history from disk into the combo box and resets the
 * field, choosing a kind rewrites the address's prefix, and OK appends the markup to the composer
 * and offers the address to the history. Between openings the combo box's list is the working copy
 * of the history, and the file is written from it only when an address changes it. The composer
 * may be null, in which case OK still updates the history.
 */
#include "windows/ChatLinkPanel.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKComboBox.h"
#include "COMPONENTS/SKIN/SKMemo.h"
#include "COMPONENTS/SKIN/SKPanel.h"
#include "core/client/Data.h"
#include "core/client/pub.h"
#include "core/ui/DialogKit.h"
#include "core/wire/FileWrite.h"
#include "core/wire/Guard.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QRadioButton>
#include <QTextCursor>

using namespace ChatLinks;

namespace {

constexpr int kPanelWidth = 330;
constexpr int kPanelHeight = 126;

// With TabFocus a mouse click on a button does not take the keyboard focus from the address field.
// Without DM the button gets a null skin source.
TSKButton *PanelButton(QWidget *parent, const char *name, const QString &caption, QRect place) {
    auto *b = new TSKButton(parent);
    b->setObjectName(name);
    b->SetLibSource(DM ? DM->SLib : nullptr);
    b->SetCaption(caption);
    b->setGeometry(place);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

} // namespace

// Being parented to the host, the object and its panel go when the host is destroyed. The
// privateCopy flag changes only the title's spacing and object name.
TChatLinkPanel::TChatLinkPanel(QWidget *host, TSKMemo *composer, bool privateCopy)
    : QObject(host), FHost(host), FComposer(composer) {
    setObjectName("ChatLinkPanel");
    URLPanel = new TSKPanel(host);
    URLPanel->setObjectName("URLPanel");
    URLPanel->BevelOuter = TBevelCut::bvRaised;
    URLPanel->resize(kPanelWidth, kPanelHeight);
    // Hidden explicitly, because Qt would otherwise show a child widget together with its host.
    URLPanel->hide();

    TitleLabel = new QLabel(privateCopy ? QStringLiteral("Enter Address")
                                        : QStringLiteral("Enter  Address"),
                            URLPanel);
    TitleLabel->setObjectName(privateCopy ? "URLabel" : "InsLabel");
    TitleLabel->setTextFormat(Qt::PlainText);
    TitleLabel->setGeometry(10, 6, kPanelWidth - 20, 20);
    {
        QFont f = TitleLabel->font();
        f.setBold(true);
        TitleLabel->setFont(f);
    }

    URLEdit = new TSKComboBox(URLPanel);
    URLEdit->setObjectName("URLEdit");
    URLEdit->setEditable(true);
    // Pressing Enter in the field must not add to the list, since OKButClick takes the list as the
    // history and saves it.
    URLEdit->setInsertPolicy(QComboBox::NoInsert);
    URLEdit->setMaxVisibleItems(12);
    URLEdit->setGeometry(10, 30, kPanelWidth - 20, 24);
    URLEdit->setEditText(QStringLiteral("http://"));

    WebCheck = new QRadioButton(QStringLiteral("WEB"), URLPanel);
    WebCheck->setObjectName("WebCheck");
    WebCheck->setGeometry(12, 60, 70, 22);
    WebCheck->setChecked(true);
    FtpCheck = new QRadioButton(QStringLiteral("FTP"), URLPanel);
    FtpCheck->setObjectName("FtpCheck");
    FtpCheck->setGeometry(92, 60, 70, 22);
    EmailCheck = new QRadioButton(QStringLiteral("Email"), URLPanel);
    EmailCheck->setObjectName("EmailCheck");
    EmailCheck->setGeometry(172, 60, 80, 22);

    // 126 - 36 gives 90, so the 26 high buttons end at 116, 10 above the panel's lower edge.
    const int buttonTop = kPanelHeight - 36;
    CancelBut = PanelButton(URLPanel, "CancelBut", QStringLiteral("Cancel"),
                            QRect(10, buttonTop, 90, 26));
    PasteBut = PanelButton(URLPanel, "PasteBut", QStringLiteral("Paste"),
                           QRect(120, buttonTop, 90, 26));
    OKBut = PanelButton(URLPanel, "OKBut", QStringLiteral("OK"),
                        QRect(kPanelWidth - 100, buttonTop, 90, 26));

    // The returned slot keeps the text as a bare pointer, so pass string literals, which outlive
    // the connection.
    auto guarded = [this](const char *where, void (TChatLinkPanel::*handler)()) {
        return [this, where, handler] { GuardHandler(where, [&] { (this->*handler)(); }); };
    };
    // A kind runs when the mouse button is let go over it and it is then chosen.
    connect(WebCheck, &QAbstractButton::clicked, this,
            guarded("link panel: web", &TChatLinkPanel::WebCheckMouseUp));
    connect(FtpCheck, &QAbstractButton::clicked, this,
            guarded("link panel: ftp", &TChatLinkPanel::FtpCheckMouseUp));
    connect(EmailCheck, &QAbstractButton::clicked, this,
            guarded("link panel: email", &TChatLinkPanel::EmailCheckMouseUp));
    connect(CancelBut, &QAbstractButton::clicked, this,
            guarded("link panel: cancel", &TChatLinkPanel::CancelButClick));
    connect(PasteBut, &QAbstractButton::clicked, this,
            guarded("link panel: paste", &TChatLinkPanel::PasteButClick));
    connect(OKBut, &QAbstractButton::clicked, this,
            guarded("link panel: OK", &TChatLinkPanel::OKButClick));
}

QString TChatLinkPanel::HistoryPath() { return ProgramPath(QStringLiteral("Data\\urledit.dat")); }

// Web is the fallback, so it is also the answer if no button is checked.
TLinkKind TChatLinkPanel::Kind() const {
    if (FtpCheck->isChecked())
        return TLinkKind::Ftp;
    if (EmailCheck->isChecked())
        return TLinkKind::Email;
    return TLinkKind::Web;
}

// A missing or unreadable file leaves the present list as it is.
void TChatLinkPanel::LoadHistory() {
    QFile file(HistoryPath());
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    // Clearing and refilling an editable combo box changes its edit text, so the text is saved
    // first and put back afterwards.
    const QString text = URLEdit->currentText();
    URLEdit->clear();
    URLEdit->addItems(ReadHistory(file.readAll()));
    URLEdit->setEditText(text);
}

// The cursor goes to the end with nothing selected, so typing continues after the prefix instead
// of replacing it.
void TChatLinkPanel::FocusAddressEnd() {
    URLEdit->setFocus();
    if (QLineEdit *line = URLEdit->lineEdit())
        line->end(false);
}

void TChatLinkPanel::URLButClick() {
    if (FHost) {
        // Centred, but never left of or above the host's edge: a host 800 wide gives 400 - 165 =
        // 235, one 300 wide gives -15 and so 0.
        URLPanel->move(std::max(0, FHost->width() / 2 - URLPanel->width() / 2),
                       std::max(0, FHost->height() / 2 - URLPanel->height() / 2));
    }
    URLPanel->show();
    URLPanel->raise();
    LoadHistory();
    // Must follow LoadHistory, which puts back the text from before.
    URLEdit->setEditText(QStringLiteral("http://"));
    FocusAddressEnd();
}

// Clicking the kind already chosen runs this again, so the prefix is applied to whatever the field
// holds by then.
void TChatLinkPanel::KindChosen(QRadioButton *button, TLinkKind kind) {
    if (!button->isChecked())
        return;
    URLEdit->setEditText(WithKindPrefix(URLEdit->currentText(), kind));
    FocusAddressEnd();
}

void TChatLinkPanel::WebCheckMouseUp() { KindChosen(WebCheck, TLinkKind::Web); }
void TChatLinkPanel::FtpCheckMouseUp() { KindChosen(FtpCheck, TLinkKind::Ftp); }
void TChatLinkPanel::EmailCheckMouseUp() { KindChosen(EmailCheck, TLinkKind::Email); }

void TChatLinkPanel::CancelButClick() { URLPanel->hide(); }

// Replaces the whole field rather than inserting at the cursor, and leaves the chosen kind alone.
// A clipboard without text changes nothing.
void TChatLinkPanel::PasteButClick() {
    const QMimeData *data = QApplication::clipboard()->mimeData();
    if (data && data->hasText())
        URLEdit->setEditText(data->text());
}

void TChatLinkPanel::OKButClick() {
    const TLinkInsert insert = LinkMarkup(URLEdit->currentText(), Kind());
    if (FComposer) {
        // The markup goes in as plain text; the send road keeps link and image elements.
        FComposer->setPlainText(FComposer->toPlainText() + insert.Markup);
    }
    // Hidden before the composer is given the focus, since Qt may move the focus itself when a
    // focused child is hidden.
    URLPanel->hide();
    if (FComposer) {
        // setPlainText put the cursor at the start, so it is moved behind the new markup for the
        // user to type on.
        QTextCursor end = FComposer->textCursor();
        end.movePosition(QTextCursor::End);
        FComposer->setTextCursor(end);
        // The focus is taken only if the WindowShowing callback is set and returns true.
        if (WindowShowing && WindowShowing())
            FComposer->setFocus();
    }
    QStringList items;
    for (int i = 0; i < URLEdit->count(); ++i)
        items << URLEdit->itemText(i);
    // Stays false unless AddToHistory reports a change, and then neither the list nor the file is
    // touched.
    bool changed = false;
    items = AddToHistory(items, insert.Address, &changed);
    if (!changed)
        return;
    // Keeps the open list in step without rereading the file; the next opening replaces it with
    // the file's contents if that can be read.
    URLEdit->insertItem(0, insert.Address);
    // A history that cannot be written is left as it was on disk.
    (void)WriteFileBytes(HistoryPath(), HistoryText(items));
}

// The constructor sets no colours, so this has to run once after creation and again whenever the
// look changes.
void TChatLinkPanel::ApplySkin(const TWindowLook &look) {
    URLPanel->SetColor(look.FormColor);
    dialogkit::SetColour(TitleLabel, QPalette::WindowText, look.TitleColor);
    for (QRadioButton *r : {WebCheck, FtpCheck, EmailCheck})
        dialogkit::SetColour(r, QPalette::WindowText, look.LabelColor);
    URLEdit->SetColor(look.EditsColor);
    URLEdit->SetBorderColor(look.EditsBorderColor);
    dialogkit::SetReadableText(URLEdit, look.EditsColor);
    for (TSKButton *b : {CancelBut, PasteBut, OKBut})
        dialogkit::SetColour(b, QPalette::ButtonText, look.ButtonsFontColor);
}
