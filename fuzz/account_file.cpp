// The test server's file of registered accounts: any bytes give either nothing or accounts
// with a name, a whole salt and hash, that are written and read back the same.
#include "testserver/AccountFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray file(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto accounts = testserver::ParseAccountFile(file);
    if (!accounts)
        return 0;
    for (const testserver::Account &a : *accounts)
        if (a.Name.isEmpty() || !a.Registered || a.PassSalt.size() != 16 ||
            a.PassHash.size() != 32 || !a.Password.isEmpty())
            std::abort();
    const auto again = testserver::ParseAccountFile(testserver::AccountFileBytes(*accounts));
    if (!again || again->size() != accounts->size())
        std::abort();
    for (qsizetype i = 0; i < again->size(); ++i)
        if ((*again)[i].Name != (*accounts)[i].Name ||
            (*again)[i].PassHash != (*accounts)[i].PassHash ||
            (*again)[i].About != (*accounts)[i].About)
            std::abort();
    return 0;
}
