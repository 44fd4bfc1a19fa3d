// The skin file (".skn", the current skin "Data\def.skn") and the lobby skin file (".msk") as
// bytes. Integers are little-endian; colours are colour words 0x00BBGGRR; pictures are Windows
// bitmap files kept as their bytes (the data module decodes them).
#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>
#include <optional>

// The program-wide skin settings, with their defaults.
struct TSkinSettings {
    std::uint32_t TalkButtonColor = 0x7E7E7E;
    std::uint32_t TalkButtonFontColor = 0x000000;
    std::uint32_t FormColor = 0x2D2B29;
    std::uint32_t LabelColor = 0xE8E8E5;
    std::uint32_t ButtonsColor = 0x7E7E7E;
    std::uint32_t ButtonsFontColor = 0x000000;
    std::uint32_t TitleColor = 0x9B9B9B;
    std::uint32_t EditsColor = 0x000000;
    std::uint32_t BorderColor = 0x808080;
    std::uint32_t EditsBorderColor = 0x808080;
    std::uint32_t MenuFontColor = 0x00FF00;
    std::uint8_t BorderWidth = 2;
    std::uint8_t MainStyleCode = 3;
    std::uint8_t MainMenuStyleCode = 1;
    std::uint8_t PopupMenuStyleCode = 1;
    std::uint8_t ButtonsStyleCode = 5;

    bool operator==(const TSkinSettings &) const = default;
};

// Where the background picture's byte count lies, and the picture after it.
inline constexpr int kSkinPictureCountOffset = 256;
inline constexpr int kSkinHeaderSize = 260;

// The whole file: the settings, the picture's byte count and the picture (none when empty).
QByteArray SkinFileBytes(const TSkinSettings &skin, const QByteArray &picture);

// Reads a skin file into the settings: each setting that lies wholly in the bytes is read, the
// others keep their values. Returns the background picture's bytes: empty when the count is 0,
// when the file ends before the picture, and when the count promises more bytes than follow (a
// damaged file: the count is never used to allocate or read past the end).
QByteArray ReadSkinFile(const QByteArray &bytes, TSkinSettings &skin);

// The main window's frame strips: their sizes and the twelve pictures ST1, ST2, ST3, SB1, SB2,
// SB3, SL1, SL2, SL3, SR1, SR2, SR3.
struct TLobbySkin {
    // Heights of the top and bottom strips, widths of the left and right strips, then the widths
    // of ST1, ST3, SB1, SB3 and the heights of SL1, SL3, SR1, SR3.
    std::array<std::int32_t, 12> Sizes{};
    std::array<QByteArray, 12> Pictures;
    // How many pictures the file held whole, in order; the rest are missing.
    int PictureCount = 0;
};

inline constexpr int kLobbySkinPictures = 12;
inline constexpr int kLobbySkinSizesBytes = 48;

// Reads a lobby skin file. A file too short for the twelve sizes gives nothing; after them the
// pictures are read in order until one whose byte count is negative or runs past the end, which
// ends the reading (that picture and the ones after it are missing).
std::optional<TLobbySkin> ReadLobbySkinFile(const QByteArray &bytes);
