// The room's video frames as they travel on the video link: a baseline JPEG image of the grabbed
// frame at half its width and height, followed by the sender's name in 16 bytes. The road of a
// sent frame is fixed: the frame is compressed at quality 90, that image is decoded by the JPEG
// decoder's own half scaling, and the halved picture is compressed again at quality 50. A
// received image is decoded only after its header has been read and its size found within
// kMaxReceivedSide on each side, at the decoder's own scale nearest the size it is shown at.
// Pure functions on QtCore and TurboJPEG, so that the test server and the fuzz target use them
// without windows.
#pragma once

#include <QByteArray>

namespace videoframe {

// The sender field's width, and the fewest bytes a frame can have (one image byte).
constexpr int kSenderBytes = 16;
constexpr int kMinFrameBytes = kSenderBytes + 1;
// The largest side of an image that is decoded: the camera's largest frame side.
constexpr int kMaxFrameSide = 4096;
// The largest side of a received frame: the program sends its camera's frames halved, so no
// camera of its own gives a larger one.
constexpr int kMaxReceivedSide = kMaxFrameSide / 2;
constexpr int kSendQuality = 50;
constexpr int kFirstQuality = 90;

// A picture as rows of red, green, blue bytes, without padding (Width x 3 bytes a row).
struct TRgbImage {
    int Width = 0;
    int Height = 0;
    QByteArray Pixels;
    bool IsNull() const { return Width <= 0 || Height <= 0; }
};

// A baseline JPEG of RGB rows (pitch: bytes from one row to the next) at the quality; empty when
// it cannot be made.
QByteArray CompressJpeg(const uchar *rgb, int width, int pitch, int height, int quality);
QByteArray CompressJpeg(const TRgbImage &image, int quality);

// The size a JPEG's header claims; false when there is no readable header.
bool ReadJpegSize(const QByteArray &jpeg, int &width, int &height);

// Decodes a JPEG into RGB rows, at full size or by the decoder's half scaling (each side rounded
// up). Null when the header does not read, claims a side above kMaxFrameSide, or the image does
// not decode whole (a damaged or cut image gives nothing, not a partly grey picture).
TRgbImage DecodeJpeg(const QByteArray &jpeg, bool half = false);

// The decoder's scale for a picture of width x height shown at target width x height: the
// divisor (1, 2, 4 or 8) of the smallest of its scales whose picture still covers the target on
// both sides; 1 when the whole picture is no larger than the target.
int ReceivedScaleDivisor(int width, int height, int targetWidth, int targetHeight);

// Decodes a received frame for a view of the target size, at ReceivedScaleDivisor's scale (each
// side rounded up). Null when the header does not read, a side is above kMaxReceivedSide, or the
// image does not decode whole.
TRgbImage DecodeReceivedFrame(const QByteArray &jpeg, int targetWidth, int targetHeight);

// The image of a frame to send: compressed at 90, decoded at half scale, compressed at 50.
QByteArray MakeFrameImage(const uchar *rgb, int width, int pitch, int height);

// The sender field: the name's first 16 bytes (it is in the program's 8-bit text already),
// padded with blanks to 16.
QByteArray SenderField(const QByteArray &name);
QByteArray MakeVideoFramePacket(const QByteArray &image, const QByteArray &name);

struct TVideoFrame {
    QByteArray Sender; // trailing blanks and control bytes taken off
    QByteArray Image;  // every byte before the sender field
};
// Splits a received message; false for one shorter than kMinFrameBytes. The sender is read from
// the 16 bytes of its field only.
bool ReadVideoFramePacket(const QByteArray &message, TVideoFrame &frame);

} // namespace videoframe
