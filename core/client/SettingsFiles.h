// The text settings files under the program folder and the header pages of the chat views, as
// pure functions over their bytes: "data\font.dat", "Data\chcol.dat", "Data\lobsk.dat", and
// the background line of "Data\msg.html", "Data\chat.html", "Data\smile.html" and the numbered
// pages. Lines end with CR LF when written.
#pragma once

#include <QByteArray>

#include <cstdint>

// Charset name, font name and the four font sizes. Default-constructed: what the data module
// holds before the font file is read (a file with fewer lines leaves the rest so).
struct TFontSettings {
    QByteArray CharsetName;
    QByteArray FontName;
    int LabelFontSize = 0;
    int ButtonFontSize = 0;
    int EditFontSize = 0; // also combo boxes and check boxes
    int TitleFontSize = 0;

    bool operator==(const TFontSettings &) const = default;
};

// "Default", "Tahoma", 8, 10, 8, 14.
TFontSettings DefaultFontSettings();
// Each of the first six lines that is present sets its setting (sizes through SafeStrToInt).
void ReadFontFile(const QByteArray &text, TFontSettings &font);
QByteArray FontFileBytes(const TFontSettings &font);

// The chat text and name colours (colour words) that a chat colour file gives.
inline constexpr std::uint32_t kDefaultChatColor = 0x00FF00;
struct TChatColors {
    std::uint32_t Text = kDefaultChatColor;
    std::uint32_t Name = kDefaultChatColor;
};
// Line 0 the text colour, line 1 the name colour; a colour that reads as 0 (missing, not a
// number) is the default.
TChatColors ReadChatColorsFile(const QByteArray &text);
// The two values as given, one a line, in decimal.
QByteArray ChatColorsFileBytes(std::uint32_t textColor, std::uint32_t nameColor);
// The place of a colour in the 16-colour grid; 0 for a colour that is not in it (black too).
int ColorGridIndex(std::uint32_t color);

// "#" and the red, green and blue bytes of the colour, two lower-case hex digits each.
QByteArray ChatBackgroundText(std::uint32_t editsColor);
// The whole of "Data\msg.html" and "Data\chat.html".
QByteArray HeaderPageBytes(const QByteArray &background);
// A header page with its second line replaced by the body line of the background; a page of
// fewer than two lines gets the body line appended.
QByteArray RewriteHeaderPage(const QByteArray &page, const QByteArray &background);

// "Data\lobsk.dat": the lobby skin file's path on its one line.
QByteArray LobbySkinPathFromFile(const QByteArray &text);
QByteArray LobbySkinPathFileBytes(const QByteArray &path);
