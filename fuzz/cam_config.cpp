// The camera setting "Data\cam.cfg" from disk: any bytes give a record, and the record's own text
// reads back as the same record.
#include "media/GraphConfig.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TGraphConfig config;
    config.LoadFromText(bytes);
    (void)CaptureSettingsTextWhole(bytes);
    TGraphConfig again;
    again.LoadFromText(config.SaveToText());
    if (!(again == config))
        __builtin_trap();
    return 0;
}
