#include "platform/video/VideoBackend.h"

#include "platform/video/V4l2Backend.h"

namespace video {
namespace {

VideoBackend *&Installed() {
    static VideoBackend *installed = nullptr;
    return installed;
}

} // namespace

bool FormatAcceptable(const FrameFormat &format) {
    return format.width >= 1 && format.width <= kMaxFrameSide && format.height >= 1 &&
           format.height <= kMaxFrameSide &&
           qint64(format.stride) >= qint64(format.width) * kBytesPerPixel;
}

bool FrameUsable(const FrameView &frame) {
    if (!FormatAcceptable(frame.format) || !frame.data || frame.size <= 0)
        return false;
    const qint64 needed = qint64(frame.format.stride) * (frame.format.height - 1) +
                          qint64(frame.format.width) * kBytesPerPixel;
    return qint64(frame.size) >= needed;
}

VideoBackend &CurrentVideoBackend() {
    static V4l2Backend real;
    return Installed() ? *Installed() : real;
}

void InstallVideoBackend(VideoBackend *backend) { Installed() = backend; }

} // namespace video
