// The help links file "Data\hlpurl.hmr" (any bytes may stand there): the records read lie
// wholly inside the bytes, and written back they read the same.
#include "core/wire/HelpLinks.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<THelpLink> links = ReadHelpLinks(bytes);
    qsizetype total = 0;
    for (const THelpLink &link : links)
        total += 8 + link.Caption.size() + link.Address.size() + link.Picture.size();
    if (total > bytes.size())
        std::abort();
    const QList<THelpLink> again = ReadHelpLinks(HelpLinksFileBytes(links));
    if (again.size() != links.size())
        std::abort();
    for (qsizetype i = 0; i < links.size(); ++i)
        if (again[i].Caption != links[i].Caption || again[i].Address != links[i].Address ||
            again[i].Picture != links[i].Picture)
            std::abort();
    return 0;
}
