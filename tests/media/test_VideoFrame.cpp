// The room's video frames with the real TurboJPEG: the send road halves a frame into a baseline
// JPEG at quality 50, the sender field is 16 bytes of the 8-bit name, a received message splits
// into image and sender, and hostile images (cut, damaged, claiming a huge size) are refused
// before anything of their claimed size is allocated.
#include "media/VideoFrame.h"

#include <QList>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

using namespace videoframe;

namespace {

// A picture with smooth colour ramps, so that JPEG keeps it close.
TRgbImage Ramp(int width, int height) {
    TRgbImage image;
    image.Width = width;
    image.Height = height;
    image.Pixels.resize(qsizetype(width) * height * 3);
    auto *p = reinterpret_cast<uchar *>(image.Pixels.data());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, p += 3) {
            p[0] = uchar(x * 255 / width);
            p[1] = uchar(y * 255 / height);
            p[2] = 128;
        }
    return image;
}

QByteArray FrameImage(const TRgbImage &image) {
    return MakeFrameImage(reinterpret_cast<const uchar *>(image.Pixels.constData()), image.Width,
                          image.Width * 3, image.Height);
}

// The offset of the first marker of that kind (0xFF, code), or -1.
qsizetype Marker(const QByteArray &jpeg, uchar code) {
    for (qsizetype i = 0; i + 1 < jpeg.size(); ++i)
        if (uchar(jpeg[i]) == 0xFF && uchar(jpeg[i + 1]) == code)
            return i;
    return -1;
}

// A real small JPEG whose frame header claims another size.
QByteArray ClaimingSize(int width, int height) {
    QByteArray jpeg = CompressJpeg(Ramp(16, 16), 75);
    const qsizetype sof = Marker(jpeg, 0xC0);
    if (sof < 0)
        return {};
    // Marker, length (2), precision (1), height (2), width (2).
    jpeg[sof + 5] = char(height >> 8);
    jpeg[sof + 6] = char(height & 0xFF);
    jpeg[sof + 7] = char(width >> 8);
    jpeg[sof + 8] = char(width & 0xFF);
    return jpeg;
}

TEST(VideoFrame, SendRoadHalvesIntoBaselineJpeg) {
    struct TCase {
        int Width, Height, HalfWidth, HalfHeight;
    };
    for (const TCase c : {TCase{320, 240, 160, 120}, TCase{640, 480, 320, 240},
                          TCase{321, 241, 161, 121}, TCase{1, 1, 1, 1}}) {
        const TRgbImage source = Ramp(c.Width, c.Height);
        const QByteArray image = FrameImage(source);
        ASSERT_FALSE(image.isEmpty()) << c.Width;
        EXPECT_TRUE(image.startsWith("\xFF\xD8")) << c.Width;
        EXPECT_GE(Marker(image, 0xC0), 0) << "baseline frame header, " << c.Width;
        EXPECT_LT(Marker(image, 0xC2), 0) << "no progressive frame header, " << c.Width;
        int w = 0, h = 0;
        ASSERT_TRUE(ReadJpegSize(image, w, h));
        EXPECT_EQ(w, c.HalfWidth);
        EXPECT_EQ(h, c.HalfHeight);
        // The picture survives: the halved image's middle has the source's colour there.
        const TRgbImage back = DecodeJpeg(image);
        ASSERT_FALSE(back.IsNull());
        const qsizetype at = (qsizetype(h / 2) * w + w / 2) * 3;
        const qsizetype from = (qsizetype(c.Height / 2) * c.Width + c.Width / 2) * 3;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(uchar(back.Pixels[at + k]), uchar(source.Pixels[from + k]), 24)
                << c.Width << " channel " << k;
    }
    // Quality 50 of the halved frame: smaller than the quality-90 image of the same halved frame.
    const TRgbImage half = DecodeJpeg(CompressJpeg(Ramp(320, 240), 90), true);
    EXPECT_LT(CompressJpeg(half, 50).size(), CompressJpeg(half, 90).size());
}

TEST(VideoFrame, SenderFieldIsSixteenBytesOfTheEightBitName) {
    struct TCase {
        QByteArray Name, Field;
    };
    const TCase cases[] = {
        {"bob", "bob             "},
        {"sixteen-letters!", "sixteen-letters!"},
        {"twenty-letter-name!!", "twenty-letter-na"},
        {"", "                "},
        // 8-bit letters count one byte each: "Zoë" is 3 bytes, not the 4 of its UTF-8 form.
        {"Zo\xEB", "Zo\xEB             "},
        {"\xC9\xE9\xC8\xE8\xCA\xEA\xCB\xEB\xC0\xE0\xC2\xE2\xC4\xE4\xC7\xE7\xD1",
         "\xC9\xE9\xC8\xE8\xCA\xEA\xCB\xEB\xC0\xE0\xC2\xE2\xC4\xE4\xC7\xE7"},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(SenderField(c.Name), c.Field) << c.Name.constData();
        const QByteArray packet = MakeVideoFramePacket("IMG", c.Name);
        EXPECT_EQ(packet.size(), 3 + kSenderBytes);
        EXPECT_EQ(packet.right(kSenderBytes), c.Field);
    }
}

TEST(VideoFrame, ReceivedMessageSplitsIntoImageAndSender) {
    struct TCase {
        QByteArray Message;
        bool Read;
        QByteArray Image, Sender;
    };
    const TCase cases[] = {
        {"", false, {}, {}},
        {QByteArray(16, 'x'), false, {}, {}},
        {"J" + QByteArray("alice           "), true, "J", "alice"},
        {"JPEG" + QByteArray("sixteen-letters!"), true, "JPEG", "sixteen-letters!"},
        // Trailing blanks and control bytes go; those inside the name stay.
        {"JPEG" + QByteArray("a b\t\r\n\0\0\0\0\0\0\0\0\0\0\0", 16), true, "JPEG", "a b"},
        {"JPEG" + QByteArray("\0\0bob\0\0\0\0\0\0\0\0\0\0\0", 16), true, "JPEG",
         QByteArray("\0\0bob", 5)},
        {"JPEG" + QByteArray(16, ' '), true, "JPEG", ""},
    };
    for (const TCase &c : cases) {
        TVideoFrame frame;
        ASSERT_EQ(ReadVideoFramePacket(c.Message, frame), c.Read) << c.Message.size();
        if (!c.Read)
            continue;
        EXPECT_EQ(frame.Image, c.Image);
        EXPECT_EQ(frame.Sender, c.Sender);
    }
}

TEST(VideoFrame, HostileImagesAreRefused) {
    const QByteArray good = FrameImage(Ramp(320, 240));
    QByteArray damaged = good;
    for (qsizetype i = damaged.size() / 3; i < damaged.size() * 2 / 3; i += 7)
        damaged[i] = char(0xFF);
    struct TCase {
        const char *What;
        QByteArray Image;
    };
    const TCase cases[] = {
        {"empty", {}},
        {"not a JPEG", QByteArray(1000, 'x')},
        {"only the start marker", "\xFF\xD8"},
        {"cut in the middle", good.left(good.size() / 2)},
        {"damaged", damaged},
        {"60000 x 60000", ClaimingSize(60000, 60000)},
        {"4097 wide", ClaimingSize(4097, 16)},
        {"4097 high", ClaimingSize(16, 4097)},
        {"no size", ClaimingSize(0, 0)},
    };
    for (const TCase &c : cases) {
        EXPECT_TRUE(DecodeJpeg(c.Image).IsNull()) << c.What;
        EXPECT_TRUE(DecodeReceivedFrame(c.Image, 168, 104).IsNull()) << c.What;
        // A refused image leaves the decoder fit for the next good one.
        EXPECT_FALSE(DecodeJpeg(good).IsNull()) << "after " << c.What;
        EXPECT_FALSE(DecodeReceivedFrame(good, 168, 104).IsNull()) << "after " << c.What;
    }
    int w = 0, h = 0;
    ASSERT_TRUE(ReadJpegSize(ClaimingSize(60000, 60000), w, h));
    EXPECT_EQ(w, 60000);
    EXPECT_EQ(h, 60000);
    EXPECT_FALSE(DecodeJpeg(good).IsNull());
}

TEST(VideoFrame, ReceivedFramesDecodeAtTheDecodersScaleThatCoversTheirView) {
    struct TCase {
        int Width, Height, TargetWidth, TargetHeight, Divisor, DecodedWidth, DecodedHeight;
    };
    const TCase cases[] = {
        // The largest frame the program sends, in the least slot: an eighth.
        {2048, 2048, 168, 104, 8, 256, 256},
        {2048, 1536, 336, 252, 4, 512, 384},
        {640, 480, 168, 104, 2, 320, 240},
        // Half would fall short of the slot's width: the whole picture.
        {320, 240, 168, 104, 1, 320, 240},
        {160, 120, 168, 104, 1, 160, 120},
        {160, 120, 80, 60, 2, 80, 60},
        // Each side rounded up, as the decoder makes it.
        {2047, 1023, 128, 64, 8, 256, 128},
        {2047, 1023, 257, 64, 4, 512, 256},
        {1, 1, 168, 104, 1, 1, 1},
        {2048, 2048, 0, 0, 8, 256, 256},
    };
    for (const TCase &c : cases) {
        const QString what = QStringLiteral("%1x%2 for %3x%4")
                                 .arg(c.Width)
                                 .arg(c.Height)
                                 .arg(c.TargetWidth)
                                 .arg(c.TargetHeight);
        EXPECT_EQ(ReceivedScaleDivisor(c.Width, c.Height, c.TargetWidth, c.TargetHeight), c.Divisor)
            << what.toStdString();
        const TRgbImage source = Ramp(c.Width, c.Height);
        const TRgbImage decoded =
            DecodeReceivedFrame(CompressJpeg(source, 90), c.TargetWidth, c.TargetHeight);
        ASSERT_FALSE(decoded.IsNull()) << what.toStdString();
        EXPECT_EQ(decoded.Width, c.DecodedWidth) << what.toStdString();
        EXPECT_EQ(decoded.Height, c.DecodedHeight) << what.toStdString();
        ASSERT_EQ(decoded.Pixels.size(), qsizetype(decoded.Width) * decoded.Height * 3);
        // Still the same picture: its middle has the source's colour there.
        const qsizetype at =
            (qsizetype(decoded.Height / 2) * decoded.Width + decoded.Width / 2) * 3;
        const qsizetype from = (qsizetype(c.Height / 2) * c.Width + c.Width / 2) * 3;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(uchar(decoded.Pixels[at + k]), uchar(source.Pixels[from + k]), 24)
                << what.toStdString() << " channel " << k;
    }
}

// No camera of the program sends more than half its largest frame: a bigger received image is
// refused from its header, while the send road still takes the camera's largest frame.
TEST(VideoFrame, ReceivedFramesPastAHalvedCameraPictureAreRefused) {
    struct TCase {
        int Width, Height;
        bool Shown;
    };
    for (const TCase c :
         {TCase{kMaxReceivedSide, 16, true}, TCase{16, kMaxReceivedSide, true},
          TCase{kMaxReceivedSide + 1, 16, false}, TCase{16, kMaxReceivedSide + 1, false},
          TCase{4096, 16, false}, TCase{16, 4096, false}}) {
        const QByteArray image = CompressJpeg(Ramp(c.Width, c.Height), 50);
        ASSERT_FALSE(image.isEmpty());
        EXPECT_EQ(DecodeReceivedFrame(image, 168, 104).IsNull(), !c.Shown)
            << c.Width << "x" << c.Height;
        EXPECT_FALSE(DecodeJpeg(image).IsNull()) << c.Width << "x" << c.Height;
    }
    EXPECT_EQ(kMaxReceivedSide, kMaxFrameSide / 2);
    EXPECT_TRUE(DecodeReceivedFrame(ClaimingSize(4096, 4096), 168, 104).IsNull());
    const TRgbImage camera = Ramp(kMaxFrameSide, 8);
    const QByteArray sent = FrameImage(camera);
    int w = 0, h = 0;
    ASSERT_TRUE(ReadJpegSize(sent, w, h));
    EXPECT_EQ(w, kMaxReceivedSide);
    EXPECT_FALSE(DecodeReceivedFrame(sent, 168, 104).IsNull());
}

#if !defined(__SANITIZE_ADDRESS__)
// The process's address space now, in bytes.
long long AddressSpace() {
    long long pages = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lld", &pages) != 1)
            pages = 0;
        std::fclose(f);
    }
    return pages * sysconf(_SC_PAGESIZE);
}

// In a child whose address space may grow by 64 MB only, the hostile frames are read and their
// images decoded: an image decoded at its claimed size would need gigabytes and end the child.
TEST(VideoFrame, HostileFramesAllocateLittle) {
    const QByteArray name = SenderField("bob");
    QByteArray junk(921600 - kSenderBytes, '\x5A');
    junk[0] = char(0xFF);
    junk[1] = char(0xD8);
    const QList<QByteArray> messages = {
        QByteArray("short"),
        ClaimingSize(60000, 60000) + name,
        ClaimingSize(60000, 60000).left(40) + name,
        junk + name,
    };
    const long long limit = AddressSpace() + 64LL * 1024 * 1024;
    ASSERT_GT(limit, 64LL * 1024 * 1024);
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit rl{rlim_t(limit), rlim_t(limit)};
        if (setrlimit(RLIMIT_AS, &rl) != 0)
            _exit(3);
        // Whatever happens, the child ends here and never runs more of the tests.
        try {
            int shown = 0;
            for (const QByteArray &m : messages) {
                TVideoFrame frame;
                if (ReadVideoFramePacket(m, frame) && !DecodeJpeg(frame.Image).IsNull())
                    ++shown;
            }
            _exit(shown == 0 ? 0 : 1);
        } catch (...) {
            _exit(2);
        }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

} // namespace
