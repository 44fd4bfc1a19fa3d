/*
 * Checks the formats and frames that devices deliver, describes pixel formats by their
 * four-character codes, and chooses the backend in use. An installed backend takes precedence over
 * the V4L2 one for as long as its pointer is set.
 */
#include "platform/video/VideoBackend.h"

#include "platform/video/V4l2Backend.h"

namespace video {
namespace {

// Returns a reference to the pointer itself, so the same function serves for reading and for
// installing.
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
    // With 640x480 and a stride of 2048 this is 2048 x 479 + 1920 = 982912 bytes, 128 fewer than
    // stride times height.
    const qint64 needed = qint64(frame.format.stride) * (frame.format.height - 1) +
                          qint64(frame.format.width) * kBytesPerPixel;
    return qint64(frame.size) >= needed;
}

int BitsPerPixel(quint32 fourcc) {
    const auto code = [](const char(&c)[5]) {
        // The first character is the lowest byte; FourccText takes the code apart in the same
        // order.
        return quint32(quint8(c[0])) | quint32(quint8(c[1])) << 8 | quint32(quint8(c[2])) << 16 |
               quint32(quint8(c[3])) << 24;
    };
    struct Known {
        const char name[5];
        int bits;
    };
    static const Known known[] = {
        {"YUYV", 16}, {"UYVY", 16}, {"YVYU", 16}, {"VYUY", 16}, {"RGBP", 16}, {"RGBO", 16},
        {"RGB3", 24}, {"BGR3", 24}, {"MJPG", 24}, {"JPEG", 24}, {"RGB4", 32}, {"BGR4", 32},
        {"XR24", 32}, {"AR24", 32}, {"GREY", 8},  {"BA81", 8},  {"GBRG", 8},  {"GRBG", 8},
        {"RGGB", 8},  {"YU12", 12}, {"YV12", 12}, {"NV12", 12}, {"NV21", 12}, {"M420", 12},
    };
    for (const Known &k : known) {
        if (code(k.name) == fourcc)
            return k.bits;
    }
    return 0;
}

QString FourccText(quint32 fourcc) {
    QString text;
    for (int i = 0; i < 4; ++i) {
        const char c = char((fourcc >> (8 * i)) & 0xFF);
        text += c > ' ' && c < 0x7F ? QChar(c) : QChar(' ');
    }
    return text;
}

VideoBackend &CurrentVideoBackend() {
    // Constructed on the first call and kept, so references to it stay valid until the program
    // ends.
    static V4l2Backend real;
    return Installed() ? *Installed() : real;
}

void InstallVideoBackend(VideoBackend *backend) { Installed() = backend; }

} // namespace video
