// Video frames from the relay through the frame reader and the JPEG decoder, as the room window
// takes them: any bytes give a sender of at most 16 bytes and the image before it, and an image
// decodes (full or half size) to a picture no side of which exceeds the bound, with exactly its
// pixels' bytes, or to nothing. Decoded for a viewer slot, it is no larger than a received frame
// may be, at the decoder's scale for the slot: covering the slot, or the whole image.
#include "media/VideoFrame.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(const videoframe::TRgbImage &image, int maxSide = videoframe::kMaxFrameSide) {
    if (image.IsNull())
        return;
    if (image.Width > maxSide || image.Height > maxSide ||
        image.Pixels.size() != qsizetype(image.Width) * image.Height * 3)
        std::abort();
}

// A slot's picture decoded from the image: within the received bound, and at the scale the
// header's size gives for the slot.
void CheckForSlot(const QByteArray &jpeg, int slotWidth, int slotHeight) {
    const videoframe::TRgbImage image =
        videoframe::DecodeReceivedFrame(jpeg, slotWidth, slotHeight);
    Check(image, videoframe::kMaxReceivedSide);
    if (image.IsNull())
        return;
    int width = 0, height = 0;
    if (!videoframe::ReadJpegSize(jpeg, width, height))
        std::abort();
    const int divisor = videoframe::ReceivedScaleDivisor(width, height, slotWidth, slotHeight);
    if (image.Width != (width + divisor - 1) / divisor ||
        image.Height != (height + divisor - 1) / divisor)
        std::abort();
    if (divisor > 1 && (image.Width < slotWidth || image.Height < slotHeight))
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
    CheckForSlot(frame.Image, 168, 104);
    CheckForSlot(frame.Image, 1, 1);
    return 0;
}
