// Chat lines from other users through the sanitizer: any bytes give a text no longer than the
// line, and a line free of markers comes back as it was (but for the trailing line break).
#include "core/wire/ChatHtml.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray line(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray out = SanitizeChatHtml(line);
    if (out.size() > line.size())
        std::abort();
    const QByteArray lower = line.toLower();
    if (!lower.contains('<') && !lower.contains("on") && !lower.contains("script") &&
        !lower.contains("align") && !lower.contains("src=") && !line.endsWith('\n') &&
        !line.endsWith(' ') && out != line)
        std::abort();
    return 0;
}
