#include "media/VideoFrame.h"

#include <turbojpeg.h>

#include <memory>

namespace videoframe {
namespace {

struct THandleFree {
    void operator()(void *handle) const {
        if (handle)
            tjDestroy(handle);
    }
};
using THandle = std::unique_ptr<void, THandleFree>;

// One compressor and one decompressor for each thread that codes frames (the GUI thread in the
// program), made when first needed.
tjhandle Compressor() {
    thread_local THandle handle(tjInitCompress());
    return handle.get();
}

THandle &DecompressorHandle() {
    thread_local THandle handle;
    return handle;
}

tjhandle Decompressor() {
    THandle &handle = DecompressorHandle();
    if (!handle)
        handle.reset(tjInitDecompress());
    return handle.get();
}

// A header that fails to read can leave the decompressor in the middle of its header state, in
// which it refuses every later image: a failed call takes a fresh one for the next.
void DropDecompressor() { DecompressorHandle().reset(); }

constexpr int kBytesPerPixel = 3;

} // namespace

QByteArray CompressJpeg(const uchar *rgb, int width, int pitch, int height, int quality) {
    tjhandle c = Compressor();
    if (!c || !rgb || width <= 0 || height <= 0 || pitch < width * kBytesPerPixel)
        return {};
    unsigned char *out = nullptr;
    unsigned long size = 0;
    const int rc =
        tjCompress2(c, rgb, width, pitch, height, TJPF_RGB, &out, &size, TJSAMP_420, quality, 0);
    QByteArray jpeg;
    if (rc == 0 && out && size > 0)
        jpeg = QByteArray(reinterpret_cast<const char *>(out), qsizetype(size));
    tjFree(out);
    return jpeg;
}

QByteArray CompressJpeg(const TRgbImage &image, int quality) {
    if (image.IsNull() ||
        image.Pixels.size() < qsizetype(image.Width) * image.Height * kBytesPerPixel)
        return {};
    return CompressJpeg(reinterpret_cast<const uchar *>(image.Pixels.constData()), image.Width,
                        image.Width * kBytesPerPixel, image.Height, quality);
}

bool ReadJpegSize(const QByteArray &jpeg, int &width, int &height) {
    tjhandle d = Decompressor();
    if (!d || jpeg.isEmpty())
        return false;
    int w = 0, h = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(d, reinterpret_cast<const unsigned char *>(jpeg.constData()),
                            static_cast<unsigned long>(jpeg.size()), &w, &h, &subsampling,
                            &colourspace) != 0) {
        DropDecompressor();
        return false;
    }
    width = w;
    height = h;
    return true;
}

namespace {

// Whether the decoder offers the scale 1 / divisor.
bool DecoderScales(int divisor) {
    int count = 0;
    const tjscalingfactor *factors = tjGetScalingFactors(&count);
    for (int i = 0; factors && i < count; ++i)
        if (factors[i].num * divisor == factors[i].denom)
            return true;
    return false;
}

// A side at the decoder's scale 1 / divisor: rounded up, as the decoder makes it.
int ScaledSide(int side, int divisor) { return (side + divisor - 1) / divisor; }

// Decodes at the scale 1 / divisor an image whose sides are within maxSide.
TRgbImage DecodeScaled(const QByteArray &jpeg, int maxSide, int divisor) {
    int width = 0, height = 0;
    // The size is known and bounded before anything of the picture is allocated.
    if (!ReadJpegSize(jpeg, width, height) || width < 1 || height < 1 || width > maxSide ||
        height > maxSide)
        return {};
    width = ScaledSide(width, divisor);
    height = ScaledSide(height, divisor);
    TRgbImage image;
    image.Pixels = QByteArray(qsizetype(width) * height * kBytesPerPixel, Qt::Uninitialized);
    // A cut or damaged image reports a warning: it is refused like an error, and so is a
    // progressive image of endless scans.
    if (tjDecompress2(Decompressor(), reinterpret_cast<const unsigned char *>(jpeg.constData()),
                      static_cast<unsigned long>(jpeg.size()),
                      reinterpret_cast<unsigned char *>(image.Pixels.data()), width,
                      width * kBytesPerPixel, height, TJPF_RGB, TJFLAG_LIMITSCANS) != 0) {
        DropDecompressor();
        return {};
    }
    image.Width = width;
    image.Height = height;
    return image;
}

} // namespace

TRgbImage DecodeJpeg(const QByteArray &jpeg, bool half) {
    return DecodeScaled(jpeg, kMaxFrameSide, half ? 2 : 1);
}

int ReceivedScaleDivisor(int width, int height, int targetWidth, int targetHeight) {
    int chosen = 1;
    for (int divisor : {2, 4, 8}) {
        if (ScaledSide(width, divisor) < targetWidth || ScaledSide(height, divisor) < targetHeight)
            break;
        if (DecoderScales(divisor))
            chosen = divisor;
    }
    return chosen;
}

TRgbImage DecodeReceivedFrame(const QByteArray &jpeg, int targetWidth, int targetHeight) {
    int width = 0, height = 0;
    if (!ReadJpegSize(jpeg, width, height))
        return {};
    return DecodeScaled(jpeg, kMaxReceivedSide,
                        ReceivedScaleDivisor(width, height, targetWidth, targetHeight));
}

QByteArray MakeFrameImage(const uchar *rgb, int width, int pitch, int height) {
    const QByteArray first = CompressJpeg(rgb, width, pitch, height, kFirstQuality);
    const TRgbImage halved = DecodeJpeg(first, true);
    return CompressJpeg(halved, kSendQuality);
}

QByteArray SenderField(const QByteArray &name) {
    QByteArray field = name.left(kSenderBytes);
    field.append(kSenderBytes - field.size(), ' ');
    return field;
}

QByteArray MakeVideoFramePacket(const QByteArray &image, const QByteArray &name) {
    return image + SenderField(name);
}

bool ReadVideoFramePacket(const QByteArray &message, TVideoFrame &frame) {
    if (message.size() < kMinFrameBytes)
        return false;
    const qsizetype imageBytes = message.size() - kSenderBytes;
    QByteArray sender = message.mid(imageBytes, kSenderBytes);
    qsizetype end = sender.size();
    while (end > 0 && uchar(sender.at(end - 1)) <= 0x20)
        --end;
    sender.truncate(end);
    frame.Sender = sender;
    frame.Image = message.left(imageBytes);
    return true;
}

} // namespace videoframe
