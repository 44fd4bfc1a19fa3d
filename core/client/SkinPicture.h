// Pictures and skin files from outside the program (a skin's background, the strips of a lobby
// skin, a bitmap the user chooses) are read within bounds: the file's size first, then the
// picture's size from its header, then its pixels under an allocation limit, so that a damaged or
// hostile file never makes the program allocate what its header claims.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

// The largest picture taken: no side above kMaxSkinPictureSide, no more than
// kMaxSkinPicturePixels in all (32 MB of pixels at 32 bits).
inline constexpr int kMaxSkinPictureSide = 4096;
inline constexpr qint64 kMaxSkinPicturePixels = qint64(4096) * 2048;
// The largest skin file, lobby skin file or bitmap file read.
inline constexpr qint64 kMaxSkinFileBytes = qint64(64) * 1024 * 1024;

enum class TPictureRead { Ok, NotABitmap, TooLarge };
struct TSkinPicture {
    QImage Picture; // null unless Ok
    TPictureRead Result = TPictureRead::NotABitmap;
};

// A Windows bitmap file's bytes (with its file header) as a picture, within the bounds.
TSkinPicture ReadSkinPicture(const QByteArray &bitmap);

enum class TFileRead { Ok, Unreadable, TooLarge };
struct TWholeFile {
    QByteArray Bytes;
    TFileRead Result = TFileRead::Unreadable;
};
// The whole file when it can be opened and read to its end and holds at most maxBytes.
TWholeFile ReadWholeFile(const QString &path, qint64 maxBytes = kMaxSkinFileBytes);
