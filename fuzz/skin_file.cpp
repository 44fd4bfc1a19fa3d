// Skin and lobby skin files from disk (the user may load any file as a skin): any bytes give
// settings and pictures that lie wholly inside them, never a read past them.
#include "core/wire/SkinFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TSkinSettings skin;
    const QByteArray picture = ReadSkinFile(bytes, skin);
    if (picture.size() > bytes.size())
        std::abort();
    // What was read writes back to the same settings.
    TSkinSettings again;
    (void)ReadSkinFile(SkinFileBytes(skin, picture), again);
    if (!(again == skin))
        std::abort();

    if (const std::optional<TLobbySkin> lobby = ReadLobbySkinFile(bytes)) {
        qsizetype total = kLobbySkinSizesBytes;
        for (int i = 0; i < lobby->PictureCount; ++i)
            total += 4 + lobby->Pictures[i].size();
        if (total > bytes.size() || lobby->PictureCount > kLobbySkinPictures)
            std::abort();
    }
    return 0;
}
