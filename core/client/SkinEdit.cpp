/*
 * Holds the tables and rules behind editing a skin: what each node opens, which skin field it
 * changes, and how typed or chosen values become stored ones. A node is known by its position in
 * Nodes(), and NodeColour and NodeStyleCode switch on that same number to return a pointer into
 * the caller's skin. SaveStyle writes to the skin; the other functions only look up or compute
 * values.
 */
#include "core/client/SkinEdit.h"

#include "core/client/pub.h"

#include <algorithm>
#include <cstdlib>

namespace skinedit {

const std::array<TNode, kNodeCount> &Nodes() {
    using A = TNodeAction;
    // Positions matter: the case numbers in NodeColour and NodeStyleCode are indexes into this
    // table, so inserting or moving a row means renumbering them.
    static const std::array<TNode, kNodeCount> nodes{{
        {"Main Style", A::StylePanel, -1},
        {"Form", A::Nothing, -1},
        {"Color", A::ColourPanel, 1},
        {"Border color", A::ColourPanel, 1},
        {"Border width", A::SizePanel, 1},
        {"Background Image", A::PicturePanel, -1},
        {"Buttons color", A::ColourPanel, -1},
        {"Buttons font color", A::ColourPanel, -1},
        {"Edits color", A::ColourPanel, -1},
        {"Edits border color", A::ColourPanel, -1},
        {"Title color", A::ColourPanel, -1},
        {"Label color", A::ColourPanel, -1},
        {"Buttons style", A::StylePanel, -1},
        {"Main Menu style", A::StylePanel, -1},
        {"Popup menu style", A::StylePanel, -1},
        {"Save skin", A::SaveSkin, -1},
        {"Load skin", A::LoadSkin, -1},
        {"Default skin", A::DefaultSkin, -1},
        {"Lobby Skin", A::LobbySkinPanel, -1},
        {"Talk button color", A::ColourPanel, -1},
        {"Talk button font color", A::ColourPanel, -1},
        {"Menu Font Color", A::ColourPanel, -1},
    }};
    return nodes;
}

// The pointer aims into the skin passed in and is valid only as long as that object. A node
// without a colour, such as 4 (border width), gives null, so test the result before use.
std::uint32_t *NodeColour(TSkinSettings &skin, int node) {
    switch (node) {
    case 2:
        return &skin.FormColor;
    case 3:
        return &skin.BorderColor;
    case 6:
        return &skin.ButtonsColor;
    case 7:
        return &skin.ButtonsFontColor;
    case 8:
        return &skin.EditsColor;
    case 9:
        return &skin.EditsBorderColor;
    case 10:
        return &skin.TitleColor;
    case 11:
        return &skin.LabelColor;
    case 19:
        return &skin.TalkButtonColor;
    case 20:
        return &skin.TalkButtonFontColor;
    case 21:
        return &skin.MenuFontColor;
    default:
        return nullptr;
    }
}

std::uint8_t *NodeStyleCode(TSkinSettings &skin, int node) {
    switch (node) {
    case 0:
        return &skin.MainStyleCode;
    case 12:
        return &skin.ButtonsStyleCode;
    case 13:
        return &skin.MainMenuStyleCode;
    case 14:
        return &skin.PopupMenuStyleCode;
    default:
        return nullptr;
    }
}

bool SaveStyle(TSkinSettings &skin, int node, int chosenCode) {
    std::uint8_t *code = NodeStyleCode(skin, node);
    if (!code)
        return false;
    if (chosenCode < 1 || chosenCode > 5)
        return true; // no style chosen: nothing changes, but the skin is applied and written
    const auto value = std::uint8_t(chosenCode);
    // The main style spreads to all four codes: code 3 on node 0 sets all of them to 3, while on
    // node 12 it changes the buttons alone.
    if (node == 0) {
        skin.MainStyleCode = skin.ButtonsStyleCode = skin.MainMenuStyleCode =
            skin.PopupMenuStyleCode = value;
        if (chosenCode == kMacOSStyleCode)
            skin.FormColor = skin.BorderColor = kMacOSFormColour;
    } else {
        *code = value;
    }
    return true;
}

int SliderValue(int value) { return std::clamp(value, 0, 255); }

int ColourEditValue(const QByteArray &text) { return SliderValue(SafeStrToInt(text)); }

std::uint8_t BorderWidthFromText(const QByteArray &text) {
    // Wraps instead of clamping: 300 becomes 44 here, but 255 in ColourEditValue.
    return std::uint8_t(SafeStrToInt(text) & 0xFF);
}

namespace {

// Lightness 0 to 255 (the weights of the television luma).
int Lightness(std::uint32_t colour) {
    // The weights add up to 1000, so white gives 255 and pure red 76.
    return (299 * RedOf(colour) + 587 * GreenOf(colour) + 114 * BlueOf(colour)) / 1000;
}

} // namespace

std::uint32_t LegibleTextColour(std::uint32_t text, std::uint32_t background) {
    constexpr int kLeastDifference = 64;
    if (std::abs(Lightness(text) - Lightness(background)) >= kLeastDifference)
        return text;
    // Splitting at 128 leaves a difference of at least 128 either way. Pure blue (29) on black (0)
    // is closer than 64, so it is replaced by white (255).
    return Lightness(background) >= 128 ? 0x000000 : 0xFFFFFF;
}

// Positions here are not node numbers: the buttons colour is at 8 but belongs to node 6. Places 2
// to 7 hold the plain colour.
std::array<std::uint32_t, kSwatchCount> SwatchColours(const TSkinSettings &skin) {
    const std::uint32_t w = kPlainSwatchColour;
    return {skin.FormColor,
            skin.BorderColor,
            w,
            w,
            w,
            w,
            w,
            w,
            skin.ButtonsColor,
            skin.ButtonsFontColor,
            skin.EditsColor,
            skin.EditsBorderColor,
            skin.TitleColor,
            skin.LabelColor};
}

const std::array<TNamedColour, kNamedColourCount> &NamedColours() {
    // Red sits in the low byte. Gray comes before Silver here, the reverse of the table in
    // ColorGridIndex, so a position in one list does not carry over to the other.
    static const std::array<TNamedColour, kNamedColourCount> colours{{
        {"Black", 0x000000},
        {"Maroon", 0x000080},
        {"Green", 0x008000},
        {"Olive", 0x008080},
        {"Navy", 0x800000},
        {"Purple", 0x800080},
        {"Teal", 0x808000},
        {"Gray", 0x808080},
        {"Silver", 0xC0C0C0},
        {"Red", 0x0000FF},
        {"Lime", 0x00FF00},
        {"Yellow", 0x00FFFF},
        {"Blue", 0xFF0000},
        {"Fuchsia", 0xFF00FF},
        {"Aqua", 0xFFFF00},
        {"White", 0xFFFFFF},
    }};
    return colours;
}

QString SkinFileName(const QString &chosen) {
    // Only the file name's own dots count: the last separator ends the folders.
    const qsizetype slash =
        std::max(chosen.lastIndexOf(QLatin1Char('/')), chosen.lastIndexOf(QLatin1Char('\\')));
    // Without a separator, slash is -1 and the search starts at 0. The first dot found cuts the
    // name: skins/my.old.skn becomes skins/my.skn, while a.b/c becomes a.b/c.skn.
    const qsizetype dot = chosen.indexOf(QLatin1Char('.'), slash + 1);
    return (dot < 0 ? chosen : chosen.left(dot)) + QStringLiteral(".skn");
}

} // namespace skinedit
