// Bitmaps from outside (a skin file's background, a lobby skin's strips, a bitmap the user
// chooses): any bytes give a picture within the bounds or none, never a larger allocation than
// the bounds allow and never a read past the bytes.
#include "core/client/SkinPicture.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const TSkinPicture picture = ReadSkinPicture(bytes);
    if ((picture.Result == TPictureRead::Ok) == picture.Picture.isNull())
        std::abort();
    if (picture.Result == TPictureRead::Ok &&
        (picture.Picture.width() > kMaxSkinPictureSide ||
         picture.Picture.height() > kMaxSkinPictureSide ||
         qint64(picture.Picture.width()) * picture.Picture.height() > kMaxSkinPicturePixels))
        std::abort();
    return 0;
}
