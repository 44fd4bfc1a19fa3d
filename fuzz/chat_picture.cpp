// Picture data from outside (a fetched or cached chat picture): the bounded reader never keeps a
// picture larger than a view shows, whatever the data claims.
#include "core/client/ChatImages.h"


#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QImage image = ChatImages::DecodeChatPicture(bytes);
    if (!image.isNull() &&
        (image.width() > ChatImages::kMaxKeptSide || image.height() > ChatImages::kMaxKeptSide))
        std::abort();
    return 0;
}
