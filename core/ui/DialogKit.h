// What the skinned windows (the logon and registration windows, the lobby window, the font
// dialog, the create-room dialog, the user information
// window, the about box and the system-message window) build themselves from: their controls
// with the shared style source, the window icon, the place on the desktop, the skin's colours
// and fonts, and the texts of their edits as command fields.
#pragma once

#include "COMPONENTS/SKIN/SKPublic.h"

#include <QByteArray>
#include <QPalette>
#include <QRect>
#include <QSize>
#include <QString>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QWidget;
class TSKButton;
class TSKEdit;
class TSKForm;
class TSKPanel;

// What the apply-skin step of a skinned window copies onto its controls: the data module's skin
// and font settings (their defaults until the settings files are read).
struct TWindowLook {
    TColor FormColor = 0x2D2B29;
    TColor LabelColor = 0xE8E8E5;
    TColor ButtonsFontColor = 0x000000;
    TColor TitleColor = 0x9B9B9B;
    TColor EditsColor = 0x000000;
    TColor EditsBorderColor = 0x808080;
    int BorderWidth = 2;
    QString FontName = QStringLiteral("Tahoma");
    int LabelFontSize = 8;
    int ButtonFontSize = 10;
    int EditFontSize = 8;
    int TitleFontSize = 14;
};
TWindowLook CurrentWindowLook();
// The text colour that reads on a background: black on a light one, white on a dark one. The
// settings give edits a background and no text colour; black edits would hide black text.
TColor ReadableTextColor(TColor background);

namespace dialogkit {

void SetColour(QWidget *w, QPalette::ColorRole role, TColor colour);
// The family and the point size; an empty family or a size of 0 or below keeps the control's.
void SetFont(QWidget *w, const QString &family, int pointSize);
// The text colour of an edit or a box that reads on its background colour (the skin gives
// edits a background and no text colour: black edits would hide black text).
void SetReadableText(QWidget *w, TColor background);

// A label showing its text as plain text.
QLabel *MakeLabel(QWidget *parent, const char *name, const QString &text, QRect place);
TSKButton *MakeButton(QWidget *parent, const char *name, const QString &caption, QRect place);
TSKEdit *MakeEdit(QWidget *parent, const char *name, QRect place);
// A button of a window's tool strip (placed by a layout), which takes no focus from the composer.
TSKButton *MakeToolButton(QWidget *parent, const char *name, const QString &caption);
// A panel without bevels.
TSKPanel *MakePanel(QWidget *parent, const char *name);
// A menu item under its component name.
QAction *MakeAction(QMenu *menu, const char *name, const QString &caption);
// The window's text and its frame's caption, set together.
void SetCaption(QWidget *window, TSKForm *frame, const QString &caption);
// The skinned frame of a window with a close button only, not resizable by its frame, captioned
// (with the window's text) by the caption.
TSKForm *MakeFrame(QWidget *window, const QString &caption);

// The hidden password panel ("Enter Pasword", a password edit, "Close" and "OK") of the logon,
// lobby and room windows, its controls centred in a panel of the given size; the caller places
// it and connects its buttons.
struct TPasswordPanel {
    TSKPanel *Panel = nullptr;
    QLabel *Label = nullptr;
    TSKEdit *Edit = nullptr;
    TSKButton *CloseBut = nullptr;
    TSKButton *OKBut = nullptr;
};
TPasswordPanel MakePasswordPanel(QWidget *parent, const char *editName, QSize size);

// The country box: emptied and filled with the Names of CountryTable in table order, none chosen
// (its positions are the table's rows); left as it is while the table is empty.
void FillCountryBox(QComboBox *box);

// "Data\rdvk.ico" under the program folder as the window's icon, when that file exists; true
// when it was loaded.
bool LoadWindowIcon(QWidget *window);
void CentreOnDesktop(QWidget *window);

// The text without the blanks and control characters (every character up to U+0020) at both
// ends.
QString TrimBlanks(const QString &text);
// A text of the window as a command field: Windows-1252 bytes without the command-text markers.
QByteArray Field(const QString &text);
// A memo's lines as the program's texts end them (CR LF), and a received text as a memo shows
// it (CR LF and a lone CR become line breaks).
QString MemoLinesToText(const QString &memoText);
QString TextToMemoLines(const QString &text);

} // namespace dialogkit
