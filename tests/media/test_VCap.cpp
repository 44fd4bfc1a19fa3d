// The webcam control against the fake camera: device lists and their numbering, the preview,
// grabbed frames, device loss, cameras that fail, and frames that do not hold what they claim.
#include "media/VCap.h"
#include "tests/support/Timeout.h"

#include "platform/vcl/Dialogs.h"
#include "platform/video/FakeCamera.h"

#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>

using VCap::TCapturedBitmap;
using VCap::TPixelFormat;
using VCap::TVideoCapture;
using video::FakeDevice;
using video::FakeFrame;
using video::FakeVideoBackend;
using video::FrameFormat;

namespace {

FrameFormat Packed(int width, int height) { return {width, height, width * 3}; }

FakeDevice Camera(const char *id, const QString &name, FrameFormat format = Packed(32, 24)) {
    FakeDevice d;
    d.id = id;
    d.name = name;
    d.format = format;
    return d;
}

// The frame number (its low byte) whose fake pattern the image shows, each channel within the
// tolerance; -1 when it shows none.
int PatternFrame(const QImage &image, int tolerance = 0) {
    if (image.isNull())
        return -1;
    const auto near = [tolerance](QRgb got, QRgb want) {
        return std::abs(qRed(got) - qRed(want)) <= tolerance &&
               std::abs(qGreen(got) - qGreen(want)) <= tolerance &&
               std::abs(qBlue(got) - qBlue(want)) <= tolerance;
    };
    for (int frame = 0; frame < 256; ++frame) {
        bool all = true;
        for (int y = 0; y < image.height() && all; ++y)
            for (int x = 0; x < image.width() && all; ++x)
                all = near(image.pixel(x, y), FakeVideoBackend::PatternPixel(x, y, frame));
        if (all)
            return frame;
    }
    return -1;
}

bool AllOneColour(const QImage &image, QColor colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != colour)
                return false;
    return true;
}

// A control with every event counted.
class VCapTest : public ::testing::Test {
protected:
    void SetUp() override {
        VCap::ClearCapDevices();
        Capture.resize(32, 24);
        Capture.OnStartPreview = [this](TVideoCapture *) { ++Started; };
        Capture.OnStopPreview = [this](TVideoCapture *) { ++Stopped; };
        Capture.OnFrameRendered = [this](TVideoCapture *) { ++Rendered; };
        Capture.OnDeviceLost = [this](TVideoCapture *) { ++Lost; };
        Capture.OnBitmapGrabbed = [this](TVideoCapture *, const TCapturedBitmap &bitmap) {
            Grabbed.append(bitmap);
        };
    }

    // Lists the fake's devices and binds the one of that unique name.
    bool Bind(const QString &name) {
        Capture.InitCapture();
        Capture.SetVideoSourceMoniker(
            VCap::FindDeviceMoniker(VCap::CapDevices(VCap::TCapCategory::VideoSources), name));
        return Capture.InitCapFilters();
    }

    // Waits until `more` further frames were painted: everything the capture thread posted
    // before them has been handled by then.
    bool FramesGoBy(int more) {
        const int target = Rendered + more;
        return QTest::qWaitFor([&] { return Rendered >= target; }, kTimeout);
    }

    FakeVideoBackend Fake;
    vcl::ScriptedDialogs Boxes; // the control shows none
    TVideoCapture Capture;
    int Started = 0, Stopped = 0, Rendered = 0, Lost = 0;
    QList<TCapturedBitmap> Grabbed;
};

} // namespace

TEST(VCapDevices, SameNamesAreNumbered) {
    struct Case {
        QStringList found;
        QStringList listed;
    };
    const Case cases[] = {
        {{"USB Camera", "USB Camera"}, {"USB Camera", "USB Camera (2)"}},
        {{"Cam", "Cam", "Cam"}, {"Cam", "Cam (2)", "Cam (3)"}},
        {{"A", "B", "A", "B"}, {"A", "B", "A (2)", "B (2)"}},
        {{" Cam ", "Cam\t"}, {"Cam", "Cam (2)"}},         // trimmed before counting
        {{"cam", "Cam"}, {"cam", "Cam"}},                 // case counts
        {{"", "   ", "Cam", ""}, {"Cam"}},                // blank names are not listed
        {{"Cam %1", "Cam %1"}, {"Cam %1", "Cam %1 (2)"}}, // a name is not a format
    };
    for (const Case &c : cases) {
        QList<video::DeviceInfo> found;
        for (qsizetype i = 0; i < c.found.size(); ++i)
            found.append({"id" + QByteArray::number(i), c.found[i]});
        VCap::TCapDeviceList list;
        VCap::AppendCapDevices(list, found);
        QStringList listed;
        for (const VCap::TCapDeviceInfo &d : list)
            listed.append(d.UniqueName);
        EXPECT_EQ(listed, c.listed) << c.found.join('|').toStdString();
    }
}

TEST_F(VCapTest, ListsTheCamerasAndFindsThemByExactName) {
    EXPECT_FALSE(Capture.InitCapture()); // no cameras yet
    EXPECT_TRUE(VCap::GetVideoSourceNames(false).isEmpty());

    Fake.SetDevices(
        {Camera("cam0", "USB Camera"), Camera("cam1", " USB Camera "), Camera("cam2", "Other")});
    EXPECT_TRUE(Capture.InitCapture());
    EXPECT_EQ(VCap::GetVideoSourceNames(false),
              QStringList({"USB Camera", "USB Camera (2)", "Other"}));
    const VCap::TCapDeviceList &videos = VCap::CapDevices(VCap::TCapCategory::VideoSources);
    EXPECT_EQ(VCap::FindDeviceMoniker(videos, "USB Camera (2)"), "cam1");
    EXPECT_EQ(VCap::FindDeviceMoniker(videos, "usb camera (2)"), QByteArray());
    EXPECT_EQ(VCap::FindDeviceName(videos, "cam2"), "Other");
    EXPECT_EQ(VCap::FindDeviceName(videos, "cam9"), QString());

    // The second camera binds under its friendly name, and it is the one that streams.
    ASSERT_TRUE(Bind("USB Camera (2)"));
    EXPECT_EQ(Capture.VideoSourceName(), "USB Camera");
    EXPECT_EQ(Fake.OpenCount(), 1);

    // The list is kept until asked again; a re-enumeration sees what changed.
    Fake.SetDevices({Camera("cam5", "New")});
    EXPECT_EQ(VCap::GetVideoSourceNames(false).size(), 3);
    EXPECT_EQ(VCap::GetVideoSourceNames(true), QStringList({"New"}));
}

TEST_F(VCapTest, PreviewPaintsTheFramesAndStops) {
    Fake.SetDevices({Camera("cam0", "Cam", Packed(32, 24))});
    Capture.SetColor(Qt::black);
    ASSERT_TRUE(Bind("Cam"));
    EXPECT_TRUE(AllOneColour(Capture.grab().toImage(), Qt::black));

    for (int run = 0; run < 2; ++run) { // a stopped preview starts again
        ASSERT_TRUE(Capture.StartPreview());
        EXPECT_TRUE(Capture.Previewing());
        EXPECT_TRUE(Capture.StartPreview()); // already previewing
        EXPECT_EQ(Started, run + 1);
        ASSERT_TRUE(FramesGoBy(2));
        EXPECT_GE(PatternFrame(Capture.grab().toImage()), 0);

        EXPECT_TRUE(Capture.StopPreview());
        EXPECT_FALSE(Capture.Previewing());
        EXPECT_EQ(Stopped, run + 1);
        EXPECT_TRUE(AllOneColour(Capture.grab().toImage(), Qt::black));
    }
    EXPECT_FALSE(Capture.StopPreview());
    EXPECT_EQ(Stopped, 2);
}

TEST_F(VCapTest, GrabHandsOverTheFrameInTheAskedFormat) {
    struct Case {
        TPixelFormat asked;
        QImage::Format format;
        int tolerance; // per channel, for formats with fewer bits
    };
    const Case cases[] = {
        {TPixelFormat::pf24bit, QImage::Format_RGB888, 0},
        {TPixelFormat::pfDevice, QImage::Format_RGB888, 0},
        {TPixelFormat::pf32bit, QImage::Format_RGB32, 0},
        {TPixelFormat::pf16bit, QImage::Format_RGB16, 8}, // the room window's
        {TPixelFormat::pf15bit, QImage::Format_RGB555, 8},
    };
    Fake.SetDevices({Camera("cam0", "Cam", Packed(64, 48))});
    ASSERT_TRUE(Bind("Cam"));
    EXPECT_FALSE(Capture.GrabBitmap()); // not previewing
    ASSERT_TRUE(Capture.StartPreview());
    for (const Case &c : cases) {
        Grabbed.clear();
        Capture.BitmapPixelFormat = c.asked;
        ASSERT_TRUE(Capture.GrabBitmap());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Grabbed.isEmpty(); }, kTimeout));
        const TCapturedBitmap &bitmap = Grabbed.first();
        EXPECT_EQ(bitmap.width(), 64);
        EXPECT_EQ(bitmap.height(), 48);
        EXPECT_EQ(bitmap.format(), c.format);
        EXPECT_GE(PatternFrame(bitmap, c.tolerance), 0) << int(c.asked);
    }

    // Asked twice before a frame came: delivered once. Not wanted: nothing is armed.
    Grabbed.clear();
    EXPECT_TRUE(Capture.GrabBitmap());
    EXPECT_TRUE(Capture.GrabBitmap());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Grabbed.isEmpty(); }, kTimeout));
    Capture.WantBitmaps = false;
    EXPECT_FALSE(Capture.GrabBitmap());
    ASSERT_TRUE(FramesGoBy(3));
    EXPECT_EQ(Grabbed.size(), 1);
}

TEST_F(VCapTest, EachGrabbedFrameKeepsItsOwnGeometry) {
    // The frames change size and row padding as they come; every bitmap must be drawn with the
    // size and stride of the very frame that was copied, never the device's set format.
    FakeDevice cam = Camera("cam0", "Cam", Packed(64, 48));
    cam.frames = {FakeFrame{Packed(64, 48)}, FakeFrame{{40, 30, 40 * 3 + 8}},
                  FakeFrame{{17, 5, 17 * 3 + 1}, 1}}; // the last row without its padding
    Fake.SetDevices({cam});
    ASSERT_TRUE(Bind("Cam"));
    ASSERT_TRUE(Capture.StartPreview());
    const QList<QSize> sizes = {{64, 48}, {40, 30}, {17, 5}};
    QSet<int> seen;
    for (int i = 0; i < 12; ++i) {
        Grabbed.clear();
        ASSERT_TRUE(Capture.GrabBitmap());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Grabbed.isEmpty(); }, kTimeout));
        const TCapturedBitmap &bitmap = Grabbed.first();
        ASSERT_TRUE(sizes.contains(bitmap.size())) << bitmap.width() << "x" << bitmap.height();
        EXPECT_GE(PatternFrame(bitmap), 0) << "grab " << i;
        seen.insert(sizes.indexOf(bitmap.size()));
    }
    EXPECT_GE(seen.size(), 2); // successive grabs take successive frames
}

TEST_F(VCapTest, FramesThatDoNotHoldWhatTheyClaimAreDropped) {
    struct Case {
        const char *what;
        FakeFrame bad;
    };
    const Case cases[] = {
        {"rows narrower than their pixels", {{40, 30, 40 * 3 - 1}}},
        {"bytes short of the last row", {{40, 30, 40 * 3}, 1}},
        {"wider than 4096", {{5000, 1, 5000 * 3}}},
        {"taller than 4096", {{1, 4097, 3}}},
        {"no pixels", {{0, 0, 0}}},
    };
    for (const Case &c : cases) {
        FakeDevice cam = Camera("cam0", "Cam", Packed(32, 24));
        cam.frames = {c.bad, c.bad, FakeFrame{Packed(32, 24)}};
        Fake.SetDevices({cam});
        ASSERT_TRUE(Bind("Cam")) << c.what;
        ASSERT_TRUE(Capture.StartPreview());
        for (int i = 0; i < 3; ++i) {
            Grabbed.clear();
            ASSERT_TRUE(Capture.GrabBitmap());
            ASSERT_TRUE(QTest::qWaitFor([&] { return !Grabbed.isEmpty(); }, kTimeout)) << c.what;
            EXPECT_EQ(Grabbed.first().size(), QSize(32, 24)) << c.what;
            EXPECT_GE(PatternFrame(Grabbed.first()), 0) << c.what;
        }
        EXPECT_GE(PatternFrame(Capture.grab().toImage()), 0) << c.what;
        Capture.StopPreview();
    }
}

TEST_F(VCapTest, CameraThatCannotStartShowsNothing) {
    struct Case {
        const char *what;
        FakeDevice device;
        const char *choose;
    };
    FakeDevice failing = Camera("cam0", "Cam");
    failing.failsToOpen = true;
    const Case cases[] = {
        {"fails to open", failing, "Cam"},
        {"wider than 4096", Camera("cam0", "Cam", Packed(4097, 10)), "Cam"},
        {"taller than 4096", Camera("cam0", "Cam", Packed(10, 4097)), "Cam"},
        {"no size", Camera("cam0", "Cam", {0, 0, 0}), "Cam"},
        {"rows narrower than pixels", Camera("cam0", "Cam", {10, 10, 29}), "Cam"},
        {"not chosen", Camera("cam0", "Cam"), "Other"},
    };
    Capture.SetColor(Qt::black);
    for (const Case &c : cases) {
        Fake.SetDevices({c.device});
        EXPECT_FALSE(Bind(c.choose)) << c.what;
        EXPECT_EQ(Capture.VideoSourceName(), QString()) << c.what;
        EXPECT_FALSE(Capture.StartPreview()) << c.what;
        EXPECT_FALSE(Capture.Previewing());
        EXPECT_FALSE(Capture.GrabBitmap());
        EXPECT_TRUE(AllOneColour(Capture.grab().toImage(), Qt::black)) << c.what;
    }
    EXPECT_EQ(Started, 0);
    EXPECT_TRUE(Boxes.shown.isEmpty());

    // The largest sides taken still preview.
    Fake.SetDevices(
        {Camera("cam0", "Cam", Packed(4096, 1)), Camera("cam1", "Tall", Packed(1, 4096))});
    for (const char *name : {"Cam", "Tall"}) {
        ASSERT_TRUE(Bind(name)) << name;
        ASSERT_TRUE(Capture.StartPreview()) << name;
        ASSERT_TRUE(FramesGoBy(1)) << name;
    }
}

TEST_F(VCapTest, LostDeviceIsReportedOnceAndThePreviewStartedAgainOnce) {
    struct Case {
        bool comesBack;
        bool wantPreview;
        bool previewingAfter;
    };
    const Case cases[] = {
        {false, true, false}, // started again, which fails quietly on a device that is gone
        {false, false, false},
        {true, true, true}, // a device that is back previews again
        {true, false, false},
    };
    Capture.SetColor(Qt::black);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "comes back " << c.comesBack << ", wanted " << c.wantPreview);
        Lost = Started = Stopped = 0;
        FakeDevice cam = Camera("cam0", "Cam");
        cam.lostAtFrame = 5;
        cam.comesBack = c.comesBack;
        Fake.SetDevices({cam});
        Capture.WantPreview = c.wantPreview;
        ASSERT_TRUE(Bind("Cam"));
        ASSERT_TRUE(Capture.StartPreview());
        ASSERT_TRUE(QTest::qWaitFor([&] { return Lost > 0; }, kTimeout));
        // Handled in one go: reported, stopped, and started again when the preview is wanted.
        EXPECT_EQ(Lost, 1);
        EXPECT_EQ(Stopped, 1);
        EXPECT_EQ(Started, c.comesBack && c.wantPreview ? 2 : 1);
        EXPECT_EQ(Capture.Previewing(), c.previewingAfter);
        if (c.previewingAfter) {
            ASSERT_TRUE(FramesGoBy(3));
            EXPECT_EQ(Lost, 1);
            Capture.StopPreview();
        } else {
            EXPECT_FALSE(Capture.GrabBitmap());
            EXPECT_TRUE(AllOneColour(Capture.grab().toImage(), Qt::black));
        }
        // A device that is gone has left the machine's list and cannot start.
        EXPECT_EQ(VCap::GetVideoSourceNames(true).isEmpty(), !c.comesBack);
        EXPECT_EQ(Capture.StartPreview(), c.comesBack);
        Capture.StopPreview();
    }
    EXPECT_TRUE(Boxes.shown.isEmpty());
}

TEST_F(VCapTest, ControlDestroyedWhilePreviewingRaisesNothingMore) {
    Fake.SetDevices({Camera("cam0", "Cam")});
    Capture.InitCapture();
    int rendered = 0, grabbed = 0, stopped = 0;
    auto other = std::make_unique<TVideoCapture>();
    other->OnFrameRendered = [&](TVideoCapture *) { ++rendered; };
    other->OnBitmapGrabbed = [&](TVideoCapture *, const TCapturedBitmap &) { ++grabbed; };
    other->OnStopPreview = [&](TVideoCapture *) { ++stopped; };
    other->SetVideoSourceMoniker("cam0");
    ASSERT_TRUE(other->InitCapFilters());
    ASSERT_TRUE(other->StartPreview());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rendered > 0; }, kTimeout));
    other->GrabBitmap();
    const int renderedBefore = rendered;
    other.reset();
    // A second camera's frames show that the queue moved on past anything the first had posted.
    Capture.SetVideoSourceMoniker("cam0");
    ASSERT_TRUE(Capture.InitCapFilters());
    ASSERT_TRUE(Capture.StartPreview());
    ASSERT_TRUE(FramesGoBy(3));
    EXPECT_EQ(rendered, renderedBefore);
    EXPECT_EQ(stopped, 0);
    EXPECT_LE(grabbed, 1); // the frame asked for may have arrived before the end
}

namespace {

// A camera whose stream raises after its first frames, as a failing driver library may.
class RaisingBackend : public video::VideoBackend {
public:
    RaisingBackend() { video::InstallVideoBackend(this); }
    ~RaisingBackend() override { video::InstallVideoBackend(nullptr); }
    QList<video::DeviceInfo> Devices() override { return {{"bad0", "Raising"}}; }
    std::unique_ptr<video::CaptureStream> Open(const QByteArray &) override {
        return std::make_unique<Stream>();
    }

private:
    class Stream : public video::CaptureStream {
    public:
        video::FrameFormat Format() const override { return Packed(4, 4); }
        bool Start() override { return true; }
        void Stop() override {}
        video::ReadResult Read(video::FrameView &frame, int) override {
            if (++FReads > 3)
                throw std::runtime_error("driver failed");
            frame = {Packed(4, 4), FPixels, sizeof FPixels};
            return video::ReadResult::Frame;
        }

    private:
        int FReads = 0;
        unsigned char FPixels[4 * 4 * 3] = {};
    };
};

// The warnings of every thread, kept while it lives.
class ThreadWarnings {
public:
    ThreadWarnings() { FPrevious = qInstallMessageHandler(&ThreadWarnings::Handler); }
    ~ThreadWarnings() { qInstallMessageHandler(FPrevious); }
    static QStringList Taken() {
        std::lock_guard<std::mutex> lock(Lock());
        return Texts();
    }

private:
    static std::mutex &Lock() {
        static std::mutex lock;
        return lock;
    }
    static QStringList &Texts() {
        static QStringList texts;
        return texts;
    }
    static void Handler(QtMsgType type, const QMessageLogContext &, const QString &text) {
        std::lock_guard<std::mutex> lock(Lock());
        if (type == QtWarningMsg)
            Texts() << text;
    }
    QtMessageHandler FPrevious = nullptr;
};

} // namespace

// What the stream raises on the capture thread is reported and ends the preview, which is not
// started again.
TEST_F(VCapTest, StreamThatRaisesEndsThePreviewAndIsReported) {
    RaisingBackend backend;
    ThreadWarnings warnings;
    Capture.WantPreview = true;
    ASSERT_TRUE(Bind("Raising"));
    ASSERT_TRUE(Capture.StartPreview());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Capture.Previewing(); }, kTimeout));
    EXPECT_EQ(Started, 1);
    EXPECT_EQ(Stopped, 1);
    EXPECT_EQ(Lost, 0);
    EXPECT_TRUE(
        ThreadWarnings::Taken().contains("TVideoCapture capture thread failed: driver failed"))
        << ThreadWarnings::Taken().join("\n").toStdString();
    EXPECT_TRUE(Capture.StartPreview()) << "the user may start it again";
    Capture.StopPreview();
}
