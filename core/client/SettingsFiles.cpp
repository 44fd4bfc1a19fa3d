/*
 * Converts small line-based settings texts to and from values, and builds or patches the HTML line
 * that carries a background colour. The readers split the bytes with SplitLines and pick values by
 * line position, so each writer must keep its reader's line order. Nothing here opens a file or
 * keeps state between calls.
 */
#include "core/client/SettingsFiles.h"

#include "core/client/pub.h"

#include <QList>

TFontSettings DefaultFontSettings() { return {"Default", "Tahoma", 8, 10, 8, 14}; }

void ReadFontFile(const QByteArray &text, TFontSettings &font) {
    const QList<QByteArray> lines = SplitLines(text);
    const qsizetype n = lines.size();
    if (n > 0)
        font.CharsetName = lines[0];
    if (n > 1)
        font.FontName = lines[1];
    // The order of the lines after the font name, matching FontFileBytes. A four-line text sets
    // the label and button sizes and leaves the edit and title sizes as they were.
    int *sizes[] = {&font.LabelFontSize, &font.ButtonFontSize, &font.EditFontSize,
                    &font.TitleFontSize};
    for (int i = 0; i < 4 && 2 + i < n; ++i)
        *sizes[i] = SafeStrToInt(lines[2 + i]);
}

QByteArray FontFileBytes(const TFontSettings &font) {
    return JoinLines({font.CharsetName, font.FontName, QByteArray::number(font.LabelFontSize),
                      QByteArray::number(font.ButtonFontSize),
                      QByteArray::number(font.EditFontSize),
                      QByteArray::number(font.TitleFontSize)});
}

TChatColors ReadChatColorsFile(const QByteArray &text) {
    const QList<QByteArray> lines = SplitLines(text);
    TChatColors colors;
    auto colour = [&](int index) -> std::uint32_t {
        // The index is checked before the access, so an empty or one-line text is not read past
        // its end.
        const int value = index < lines.size() ? SafeStrToInt(lines[index]) : 0;
        return value == 0 ? kDefaultChatColor : std::uint32_t(value);
    };
    colors.Text = colour(0);
    colors.Name = colour(1);
    return colors;
}

QByteArray ChatColorsFileBytes(std::uint32_t textColor, std::uint32_t nameColor) {
    return JoinLines({QByteArray::number(textColor), QByteArray::number(nameColor)});
}

int ColorGridIndex(std::uint32_t color) {
    static constexpr std::uint32_t kGrid[] = {0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                              0x808000, 0xC0C0C0, 0x808080, 0x0000FF, 0x00FF00,
                                              0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    // The top byte plays no part in the match. 0x0000FF is the ninth entry and returns 9; results
    // start at 1 so that 0 can mean no match.
    const std::uint32_t rgb = color & 0xFFFFFF;
    for (int i = 0; i < int(std::size(kGrid)); ++i)
        if (kGrid[i] == rgb)
            return i + 1;
    return 0;
}

QByteArray ChatBackgroundText(std::uint32_t editsColor) {
    QByteArray text = "#";
    // Red is the lowest byte, so it is written first: 0xFF8005 gives #0580ff, where the padding
    // keeps the zero of 05.
    for (int shift : {0, 8, 16})
        text += QByteArray::number((editsColor >> shift) & 0xFF, 16).rightJustified(2, '0');
    return text;
}

namespace {

QByteArray BodyLine(const QByteArray &background) {
    return "<BODY bgcolor=\"" + background + "\" topmargin=\"0\">";
}

} // namespace

QByteArray HeaderPageBytes(const QByteArray &background) {
    return JoinLines({"<HTML>" + BodyLine(background)});
}

QByteArray RewriteHeaderPage(const QByteArray &page, const QByteArray &background) {
    QList<QByteArray> lines = SplitLines(page);
    // A one-line page gains a second line here, and the next rewrite replaces that line rather
    // than adding another.
    if (lines.size() >= 2)
        lines[1] = BodyLine(background);
    else
        lines.append(BodyLine(background));
    return JoinLines(lines);
}

QByteArray LobbySkinPathFromFile(const QByteArray &text) {
    const QList<QByteArray> lines = SplitLines(text);
    return lines.isEmpty() ? QByteArray() : lines[0];
}

QByteArray LobbySkinPathFileBytes(const QByteArray &path) { return JoinLines({path}); }
