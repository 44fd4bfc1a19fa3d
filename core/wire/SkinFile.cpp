/*
 * Converts skin settings and pictures to and from fixed-layout bytes. The two offset tables drive
 * both the writer and the reader of the skin file, so a field added to a table is handled in both
 * directions. The lobby skin has no such fixed places: its pictures follow one another, each
 * behind its own byte count, so a position can be found only by walking over the ones before it.
 * Lengths taken from a file are compared with the bytes really left before they are used.
 */
#include "core/wire/SkinFile.h"

#include <QtEndian>

namespace {

// Does no bounds check: the caller must have sized the buffer to hold offset + 4 bytes. The offset
// need not be a multiple of 4.
void PutWord(QByteArray &out, int offset, std::uint32_t value) {
    qToLittleEndian(value, out.data() + offset);
}

// The word at the offset, when the bytes hold all four of it.
bool GetWord(const QByteArray &in, qsizetype offset, std::uint32_t &value) {
    if (offset < 0 || in.size() - offset < 4)
        return false;
    value = qFromLittleEndian<std::uint32_t>(in.constData() + offset);
    return true;
}

// Past the end the value stays as it was, so a short file keeps the caller's setting.
void GetByte(const QByteArray &in, qsizetype offset, std::uint8_t &value) {
    if (offset < in.size())
        value = std::uint8_t(in[offset]);
}

struct TWordField {
    int Offset;
    std::uint32_t TSkinSettings::*Field;
};
// Offsets are file positions and independent of the member order in TSkinSettings; changing one
// makes existing skin files read wrongly.
constexpr TWordField kWords[] = {
    {0, &TSkinSettings::TalkButtonColor}, {4, &TSkinSettings::TalkButtonFontColor},
    {8, &TSkinSettings::FormColor},       {12, &TSkinSettings::LabelColor},
    {16, &TSkinSettings::ButtonsColor},   {20, &TSkinSettings::ButtonsFontColor},
    {24, &TSkinSettings::TitleColor},     {28, &TSkinSettings::EditsColor},
    {32, &TSkinSettings::BorderColor},    {36, &TSkinSettings::EditsBorderColor}};

struct TByteField {
    int Offset;
    std::uint8_t TSkinSettings::*Field;
};
constexpr TByteField kBytes[] = {{40, &TSkinSettings::BorderWidth},
                                 {41, &TSkinSettings::MainStyleCode},
                                 {42, &TSkinSettings::MainMenuStyleCode},
                                 {43, &TSkinSettings::PopupMenuStyleCode},
                                 {44, &TSkinSettings::ButtonsStyleCode}};

// Follows directly on the last style byte at 44 and takes bytes 45 to 48.
constexpr int kMenuFontColorOffset = 45; // not aligned

} // namespace

QByteArray SkinFileBytes(const TSkinSettings &skin, const QByteArray &picture) {
    // Zero-filling gives the gap between the last setting and the picture count, bytes 49 to 255,
    // a defined content.
    QByteArray out(kSkinHeaderSize, '\0');
    for (const TWordField &w : kWords)
        PutWord(out, w.Offset, skin.*w.Field);
    for (const TByteField &b : kBytes)
        out[b.Offset] = char(skin.*b.Field);
    PutWord(out, kMenuFontColorOffset, skin.MenuFontColor);
    PutWord(out, kSkinPictureCountOffset, std::uint32_t(picture.size()));
    out += picture;
    return out;
}

QByteArray ReadSkinFile(const QByteArray &bytes, TSkinSettings &skin) {
    for (const TWordField &w : kWords)
        GetWord(bytes, w.Offset, skin.*w.Field);
    for (const TByteField &b : kBytes)
        GetByte(bytes, b.Offset, skin.*b.Field);
    GetWord(bytes, kMenuFontColorOffset, skin.MenuFontColor);
    std::uint32_t count = 0;
    if (!GetWord(bytes, kSkinPictureCountOffset, count) || count == 0)
        return {};
    // The count at 256 was read, so the file has at least 260 bytes and the difference can't be
    // negative. In a file of 300 bytes, 40 is the largest count accepted.
    if (count > std::uint64_t(bytes.size() - kSkinHeaderSize))
        return {}; // promises more than the file holds
    return bytes.mid(kSkinHeaderSize, qsizetype(count));
}

std::optional<TLobbySkin> ReadLobbySkinFile(const QByteArray &bytes) {
    if (bytes.size() < kLobbySkinSizesBytes)
        return std::nullopt;
    TLobbySkin skin;
    for (int i = 0; i < kLobbySkinPictures; ++i)
        skin.Sizes[i] = qFromLittleEndian<std::int32_t>(bytes.constData() + 4 * i);
    // Picture data starts after the sizes: a first count of 100 at byte 48 puts its picture at 52
    // to 151 and the second count at 152.
    qsizetype at = kLobbySkinSizesBytes;
    for (int i = 0; i < kLobbySkinPictures; ++i) {
        std::uint32_t word = 0;
        if (!GetWord(bytes, at, word))
            break;
        // Read as signed, so 0xFFFFFFFF becomes -1 and ends the loop.
        const std::int32_t count = std::int32_t(word);
        at += 4;
        // Comparing with the remaining bytes, rather than adding count to the position, also keeps
        // the position within the file. A count of 0 is accepted and gives an empty picture that
        // still counts.
        if (count < 0 || count > bytes.size() - at)
            break;
        skin.Pictures[i] = bytes.mid(at, count);
        at += count;
        skin.PictureCount = i + 1;
    }
    return skin;
}
