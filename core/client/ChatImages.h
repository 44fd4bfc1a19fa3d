// The rules of the pictures in chat views: which picture source a view fetches, from where and
// under which cache name, and how a fetched or cached picture is read (bounded). Pure functions;
// the windows' picture queue (windows/ChatPictures.h) is thin over them.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace ChatImages {

// Which sources a view takes as local files: the room's view every "file://" source, the lobby
// and private views only "file:///" ones (another "file://" source counts as relative there).
enum class TLocalFiles { FileTwoSlashes, FileThreeSlashes };

// The address a picture source is queued under (its URL field): the source itself for a web or
// local-file source that names a gif, bmp or jpg picture, "http://HOST/images/none.gif" for a
// relative source; nothing for a web or local-file source of another kind (the view shows its
// own stand-in).
std::optional<QString> PictureRequestUrl(const QString &source, TLocalFiles localFiles,
                                         const QString &serverHost);

// The cache name of a queued address (the plain file name after its last "/" or "\"), or empty
// when the address ends in no plain file name: such a picture is never looked up or saved.
QString CacheName(const QString &url);

// The largest picture data that is read, in bytes (as large as a fetch may bring).
inline constexpr qsizetype kMaxPictureBytes = 4 * 1024 * 1024;
// The largest picture side that is decoded; a larger picture shows nothing.
inline constexpr int kMaxDecodedSide = 4096;
// What the decoder may allocate, in megabytes (a 4096 by 4096 picture of 32 bits).
inline constexpr int kDecodeAllocationMB = 64;
// Pictures are kept no larger than a view shows them.
inline constexpr int kMaxKeptSide = 512;

// The first frame of a picture, read from its bytes by its content (not by its name) within the
// bounds above, scaled down to kMaxKeptSide; a null image when it cannot be read.
QImage DecodeChatPicture(const QByteArray &bytes);

} // namespace ChatImages
