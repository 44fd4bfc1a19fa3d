// Requests from outside to the test server's web port: the reader never reads past its bound and
// the file name it serves is always a plain name inside the folder.
#include "testserver/PictureServer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const testserver::THttpRequest request = testserver::ReadHttpRequest(bytes);
    if (request.Bad && !request.Path.isEmpty())
        std::abort();
    const QByteArray name = testserver::RequestedFileName(request.Complete ? request.Path : bytes);
    if (name.contains('/') || name.contains('\\') || name == "." || name == ".." ||
        name.contains('\0') || name.size() > 255)
        std::abort();
    return 0;
}
