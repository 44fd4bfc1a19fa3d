// The camera setting "Data\cam.cfg" from disk: any bytes give a record, and the record's own text
// reads back as the same record (and is taken for a settings text).
#include "media/GraphConfig.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TGraphConfig config;
    config.LoadFromText(bytes);
    (void)IsCaptureSettingsText(bytes);
    const QByteArray text = config.SaveToText();
    TGraphConfig again;
    again.LoadFromText(text);
    if (!(again == config) || !IsCaptureSettingsText(text))
        __builtin_trap();
    return 0;
}
