/*
 * Holds the pictures and colours that skinned controls draw from, with one style for push buttons
 * and another for the caption. A style setter loads pictures by their position in the theme, and
 * ColorizeBitmap then tints them by replacing the colour table. Pixel indices stay as they are, so
 * a loaded picture can be tinted again.
 */
#include "COMPONENTS/SKIN/SKLib.h"

#include "COMPONENTS/SKIN/SKPictures.h"
#include "platform/dib/DIB.h"

#include <algorithm>

TSKLib::TSKLib(QObject *owner) : QObject(owner) {}

void TSKLib::ColorizeBitmap(QImage &picture, TColor colour) {
    if (picture.isNull())
        return;
    const int r = ColorR(colour), g = ColorG(colour), b = ColorB(colour);
    TDIB dib(picture);
    auto &table = dib.ColorTable();
    auto entry = [](int cr, int cg, int cb) {
        return TDIB::TRGBQuad{std::uint8_t(std::clamp(cb, 0, 255)),
                              std::uint8_t(std::clamp(cg, 0, 255)),
                              std::uint8_t(std::clamp(cr, 0, 255)), 0};
    };
    // Index 192 is the colour itself; lower indices darken and higher ones lighten by 1 per step,
    // clamped to 0..255. A red of 100 reaches 0 at index 92 and 163 at index 255.
    table[192] = entry(r, g, b);
    for (int n = 1; n <= 192; ++n)
        table[192 - n] = entry(r - n, g - n, b - n);
    for (int n = 1; n <= 63; ++n)
        table[192 + n] = entry(r + n, g + n, b + n);
    dib.UpdatePalette();
    picture = dib.Image();
}

static void LoadPicture(QImage &target, TSKUIStyle style, int position) {
    const QByteArray name = SKThemeString(style, position);
    if (name.isEmpty())
        return; // an empty name leaves the picture as it was
    target = SKPicture(name);
}

void TSKLib::RecolourButtons() {
    for (QImage &picture : FButtons)
        ColorizeBitmap(picture, ButtonColor);
}

void TSKLib::SetMBStyle(TSKUIStyle style) {
    // Has to be stored before the colour is applied, because SetButtonColor tests it.
    FMBStyle = style;
    for (int i = 0; i < 3; ++i)
        LoadPicture(FButtons[i], style, 23 + i);
    if (style != TSKUIStyle::WinXP)
        RecolourButtons();
    SetButtonColor(ButtonColor);
}

void TSKLib::SetButtonColor(TColor colour) {
    if (FMBStyle == TSKUIStyle::WinXP)
        return; // full-colour buttons: the value is not even stored
    ButtonColor = colour;
    RecolourButtons();
}

// In MacOS the call changes nothing, not even the stored colour. In WinXP the caption is tinted
// but its buttons keep their own colours.
void TSKLib::SetTitleColor(TColor colour) {
    if (FMTStyle != TSKUIStyle::MacOS) {
        TitleColor = colour;
        for (QImage &picture : FTitle)
            ColorizeBitmap(picture, TitleColor);
    }
    if (FMTStyle != TSKUIStyle::MacOS && FMTStyle != TSKUIStyle::WinXP)
        for (auto &button : FTitleButtons)
            for (QImage &picture : button)
                ColorizeBitmap(picture, TitleColor);
}

void TSKLib::SetMTStyle(TSKUIStyle style) {
    FMTStyle = style;
    FTitleCornerSize = SKThemeInt(style, 6);
    for (int i = 0; i < 3; ++i)
        LoadPicture(FTitle[i], style, 44 + i);
    SetTitleColor(TitleColor);
    LoadTitleButton(style, tbMax);
    LoadTitleButton(style, tbMin);
    LoadTitleButton(style, tbClose);
}

// Styles without a row of their own borrow DeepBlue's: tbMin in BlueGlass loads positions 53 to 55
// of that row and tints them with TitleColor.
void TSKLib::LoadTitleButton(TSKUIStyle style, TTitleButton button) {
    const TSKUIStyle row =
        (style == TSKUIStyle::MacOS || style == TSKUIStyle::WinXP) ? style : TSKUIStyle::DeepBlue;
    FTitleButtonRows[button] = row;
    const int first = button == tbMax ? 50 : button == tbMin ? 53 : 47;
    for (int i = 0; i < 3; ++i)
        LoadPicture(FTitleButtons[button][i], row, first + i);
    if (row == TSKUIStyle::DeepBlue)
        for (QImage &picture : FTitleButtons[button])
            ColorizeBitmap(picture, TitleColor);
}
