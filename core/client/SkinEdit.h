// The skin editor's rules, free of windows: its tree of 22 nodes and what each one edits, the
// style panel's Save per node, the colour parts of the sliders and edits, the border width in
// one byte, the swatches, the named colours, and the name a saved skin file gets.
#pragma once

#include "core/wire/SkinFile.h"

#include <QString>

#include <array>
#include <cstdint>

namespace skinedit {

// What a click on a tree node opens or runs.
enum class TNodeAction {
    StylePanel,     // the style panel, showing the node's style code
    Nothing,        // only becomes the current node
    ColourPanel,    // the colour panel with the node's colour
    SizePanel,      // the border width
    PicturePanel,   // the background picture
    SaveSkin,       // the save dialog of skin files
    LoadSkin,       // the open dialog of skin files
    DefaultSkin,    // the backup "Data\def_old.skn" restored
    LobbySkinPanel, // the lobby skin of the main window
};

struct TNode {
    const char *Caption;
    TNodeAction Action;
    int Parent; // the index of the parent node, -1 at the top
};

inline constexpr int kNodeCount = 22;
// The nodes in their absolute order (the tree lists them so, "Form" holding 2 to 4).
const std::array<TNode, kNodeCount> &Nodes();

// The colour setting a node edits; null for the nodes that edit none.
std::uint32_t *NodeColour(TSkinSettings &skin, int node);
// The style code a style node shows; null for the others.
std::uint8_t *NodeStyleCode(TSkinSettings &skin, int node);

// The style codes of the five radio buttons run from 1 ("Win XP style") to 5 ("Style 3").
inline constexpr int kMacOSStyleCode = 2;
// "Mac OS style" saved as the main style gives the form and the border this colour.
inline constexpr std::uint32_t kMacOSFormColour = 0xE7E7E7;
// The style panel's Save on a node with the chosen code (0: no radio button chosen): "Main
// Style" sets all four codes (and the Mac OS colours), the three others their own code. True
// for those four nodes, which then apply and write the skin; every other node changes nothing.
bool SaveStyle(TSkinSettings &skin, int node, int chosenCode);

// A slider holds its value within 0 to 255.
int SliderValue(int value);
// A colour edit's text as its slider takes it: SafeStrToInt, held within 0 to 255.
int ColourEditValue(const QByteArray &text);
// The size edit's text as the border width: SafeStrToInt, its low 8 bits.
std::uint8_t BorderWidthFromText(const QByteArray &text);

// A colour word's parts: red the low byte, green the middle one, blue the high one.
inline int RedOf(std::uint32_t colour) { return int(colour & 0xFF); }
inline int GreenOf(std::uint32_t colour) { return int((colour >> 8) & 0xFF); }
inline int BlueOf(std::uint32_t colour) { return int((colour >> 16) & 0xFF); }
inline std::uint32_t ColourOfParts(int red, int green, int blue) {
    return std::uint32_t(red & 0xFF) | (std::uint32_t(green & 0xFF) << 8) |
           (std::uint32_t(blue & 0xFF) << 16);
}

// The colour a text of the skin is drawn in on a background: its own, unless the two are so
// close in lightness that it could not be read (as the label colour is on the Mac OS form
// colour); then black or white, whichever reads.
std::uint32_t LegibleTextColour(std::uint32_t text, std::uint32_t background);

// The 14 swatches, the first row then the second, seven each: the form and border colours and
// five white ones; one white one, then the buttons, buttons font, edits, edits border, title and
// label colours.
inline constexpr int kSwatchCount = 14;
inline constexpr std::uint32_t kPlainSwatchColour = 0xFFFFFF;
std::array<std::uint32_t, kSwatchCount> SwatchColours(const TSkinSettings &skin);

// The named-colour box's entries, in its order.
struct TNamedColour {
    const char *Name;
    std::uint32_t Colour;
};
inline constexpr int kNamedColourCount = 16;
const std::array<TNamedColour, kNamedColourCount> &NamedColours();

// The file a skin is saved to: the chosen file name's part from its first "." on becomes
// ".skn" (".skn" is appended to a name without one); the folders, dotted or not, stay.
QString SkinFileName(const QString &chosen);

} // namespace skinedit
