// The video backend's frame checks, the V4L2 device names, and the V4L2 listing on a machine
// without cameras.
#include "platform/video/V4l2Backend.h"
#include "platform/video/VideoBackend.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <linux/videodev2.h>

#include <cstring>
#include <memory>

TEST(VideoCardName, ReadsNoFurtherThanTheField) {
    // A heap block of exactly the field's size: reading past it is caught by the sanitizer.
    constexpr std::size_t kCard = sizeof(v4l2_capability::card);
    static_assert(kCard == 32);
    struct Case {
        QByteArray bytes; // the field's first bytes; the rest of the field repeats the last one
        QString name;
    };
    const Case cases[] = {
        {QByteArray(32, 'A'), QString(32, 'A')},               // not terminated
        {QByteArray("USB Camera\0Xs", 13), "USB Camera"},      // stops at the first NUL
        {QByteArray(1, '\0'), ""},                             // empty
        {QByteArray("Kamera \xC3\xA4\0", 10), u"Kamera ä"_qs}, // UTF-8
    };
    for (const Case &c : cases) {
        auto card = std::make_unique<unsigned char[]>(kCard);
        std::memset(card.get(), c.bytes.back(), kCard);
        std::memcpy(card.get(), c.bytes.constData(), std::min<std::size_t>(c.bytes.size(), kCard));
        EXPECT_EQ(video::CardName(card.get(), kCard), c.name) << c.bytes.constData();
    }
}

TEST(VideoFrames, FormatsAndFramesThatAreTaken) {
    using video::FrameFormat;
    struct Case {
        FrameFormat format;
        bool acceptable;
    };
    const Case formats[] = {
        {{4096, 4096, 4096 * 3}, true}, {{1, 1, 3}, true},     {{10, 10, 40}, true},
        {{4097, 1, 4097 * 3}, false},   {{1, 4097, 3}, false}, {{0, 10, 0}, false},
        {{10, 0, 30}, false},           {{-1, 10, 30}, false}, {{10, 10, 29}, false},
        {{10, 10, -30}, false},
    };
    for (const Case &c : formats)
        EXPECT_EQ(video::FormatAcceptable(c.format), c.acceptable)
            << c.format.width << "x" << c.format.height << " stride " << c.format.stride;

    // A 10 x 3 frame with rows of 40 bytes: the last row needs its 30 pixel bytes only.
    const QByteArray bytes(200, '\0');
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    struct Frame {
        qsizetype size;
        const unsigned char *data;
        bool usable;
    };
    const Frame frames[] = {
        {40 * 2 + 30, data, true}, {40 * 3, data, true},  {40 * 2 + 29, data, false},
        {0, data, false},          {110, nullptr, false},
    };
    for (const Frame &f : frames)
        EXPECT_EQ(video::FrameUsable({{10, 3, 40}, f.data, f.size}), f.usable) << f.size;
    EXPECT_FALSE(video::FrameUsable({{5000, 1, 15000}, data, 200}));
}

TEST(V4l2Backend, FolderWithoutCamerasListsNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    video::V4l2Backend empty(dir.path());
    EXPECT_TRUE(empty.Devices().isEmpty());

    // Nodes that are not video devices: open, ask for capabilities, are refused quietly.
    for (const char *name : {"video0", "video12", "videox", "video"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a camera");
    }
    video::V4l2Backend files(dir.path());
    EXPECT_TRUE(files.Devices().isEmpty());
    EXPECT_EQ(files.Open(QFile::encodeName(dir.filePath("video0"))), nullptr);
    EXPECT_EQ(files.Open(QFile::encodeName(dir.filePath("video99"))), nullptr);
    EXPECT_EQ(files.Open(QByteArray()), nullptr);

    // The machine's own nodes: whatever is there, listing them does not fail.
    for (const video::DeviceInfo &d : video::V4l2Backend().Devices())
        EXPECT_TRUE(d.id.startsWith("/dev/video")) << d.id.constData();
}
