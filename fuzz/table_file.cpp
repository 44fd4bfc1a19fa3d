// Table files from disk: any bytes give a table, never a read past them.
#include "core/wire/TableFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    MemTable table;
    ParseTableFile(bytes, table);
    for (int r = 0; r < table.RecordCount(); ++r)
        for (int c = 0; c < table.Fields().size(); ++c)
            (void)table.Text(r, c);
    (void)BuildTableFile(table);
    return 0;
}
