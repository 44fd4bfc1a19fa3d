// Capture devices through V4L2: the /dev/video* nodes that capture video, streamed through
// memory-mapped buffers and converted to 24-bit RGB by libv4lconvert.
#pragma once

#include "platform/video/VideoBackend.h"

#include <cstddef>

namespace video {

class V4l2Backend : public VideoBackend {
public:
    // folder: where the video nodes are (tests point it elsewhere).
    explicit V4l2Backend(QString folder = QStringLiteral("/dev"));
    QList<DeviceInfo> Devices() override;
    std::unique_ptr<CaptureStream> Open(const QByteArray &id) override;

private:
    QString FFolder;
};

// A device's name from a fixed-size field of its capabilities (the card field, 32 bytes): the
// bytes up to the first NUL or the end of the field, which a driver need not terminate.
QString CardName(const unsigned char *card, std::size_t size);

} // namespace video
