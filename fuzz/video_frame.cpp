// Video frames from the relay through the frame reader and the JPEG decoder, as the room window
// takes them: any bytes give a sender of at most 16 bytes and the image before it, and an image
// decodes (full or half size) to a picture no side of which exceeds the bound, with exactly its
// pixels' bytes, or to nothing.
#include "media/VideoFrame.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(const videoframe::TRgbImage &image) {
    if (image.IsNull())
        return;
    if (image.Width > videoframe::kMaxFrameSide || image.Height > videoframe::kMaxFrameSide ||
        image.Pixels.size() != qsizetype(image.Width) * image.Height * 3)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray message(reinterpret_cast<const char *>(data), qsizetype(size));
    videoframe::TVideoFrame frame;
    if (!videoframe::ReadVideoFramePacket(message, frame)) {
        if (message.size() >= videoframe::kMinFrameBytes)
            std::abort();
        return 0;
    }
    if (frame.Sender.size() > videoframe::kSenderBytes ||
        frame.Image.size() != message.size() - videoframe::kSenderBytes)
        std::abort();
    Check(videoframe::DecodeJpeg(frame.Image));
    Check(videoframe::DecodeJpeg(frame.Image, true));
    return 0;
}
