// The ALSA mixer against a real sound server: a private PulseAudio reached through ALSA's pulse
// plugin, whose "Master" and "Capture" elements are the default sink's and source's volumes.

#include "platform/mixer/AlsaMixer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PulseServer.h"
#include "tests/support/Timeout.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using mixer::TAlsaMixer;
using mixer::TComponentType;
using mixer::TControlType;

QString Pactl(const QStringList &arguments) {
    QProcess p;
    p.start("pactl", arguments);
    p.waitForFinished(kTimeout);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// The control of that type on the line, or -1.
int ControlOf(const TAlsaMixer &mixer, int lineId, TControlType type) {
    const auto line = mixer.Line(0, lineId);
    if (!line)
        return -1;
    for (int id : line->Controls)
        if (mixer.Control(0, id)->Type == type)
            return id;
    return -1;
}

int DestinationOf(const TAlsaMixer &mixer, TComponentType type) {
    for (int id : mixer.Destinations(0))
        if (mixer.Line(0, id)->Component == type)
            return id;
    return -1;
}

} // namespace

TEST(AlsaMixer, SetsAndFollowsThePulseAudioVolumes) {
    if (!InTestChild()) {
        if (!QFile::exists("/usr/lib/x86_64-linux-gnu/alsa-lib/libasound_module_ctl_pulse.so") &&
            !QFile::exists("/usr/lib/alsa-lib/libasound_module_ctl_pulse.so"))
            GTEST_SKIP() << "ALSA's pulse plugin is not installed";
        RunInPulseChild();
        return;
    }
    TAlsaMixer mixer({"pulse", "no-such-device"});
    // The device that cannot be opened is left out.
    ASSERT_EQ(mixer.DeviceCount(), 1);
    EXPECT_FALSE(mixer.ProductName(0).isEmpty());
    EXPECT_TRUE(mixer.ProductName(1).isEmpty());

    const int speakers = DestinationOf(mixer, TComponentType::Speakers);
    const int waveIn = DestinationOf(mixer, TComponentType::WaveIn);
    ASSERT_GE(speakers, 0);
    ASSERT_GE(waveIn, 0);
    EXPECT_EQ(mixer.Line(0, speakers)->Name, "Master");
    EXPECT_EQ(mixer.Line(0, waveIn)->Name, "Capture");

    // The program sets the sink's volume and mute; the server has them.
    const int volume = ControlOf(mixer, speakers, TControlType::Volume);
    const int mute = ControlOf(mixer, speakers, TControlType::Mute);
    ASSERT_GE(volume, 0);
    ASSERT_GE(mute, 0);
    const auto info = *mixer.Control(0, volume);
    EXPECT_EQ(info.Channels, 2);
    const int half = info.Minimum + (info.Maximum - info.Minimum) / 2;
    ASSERT_TRUE(mixer.SetValues(0, volume, {half, half}));
    EXPECT_TRUE(QTest::qWaitFor([] { return Pactl({"get-sink-volume", "ci_null"}).contains("50%"); },
                                kTimeout))
        << Pactl({"get-sink-volume", "ci_null"}).toStdString();
    ASSERT_TRUE(mixer.SetValues(0, mute, {1}));
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return Pactl({"get-sink-mute", "ci_null"}).contains("yes"); }, kTimeout));
    ASSERT_TRUE(mixer.SetValues(0, mute, {0}));

    // Another program changes the source's volume: the change arrives and reads back.
    const int captureVolume = ControlOf(mixer, waveIn, TControlType::Volume);
    ASSERT_GE(captureVolume, 0);
    const auto capture = *mixer.Control(0, captureVolume);
    QSignalSpy changed(&mixer, &mixer::TMixerBackend::Changed);
    Pactl({"set-source-volume", "ci_mic", "25%"});
    const int quarter = capture.Minimum + (capture.Maximum - capture.Minimum) / 4;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QList<int> v = mixer.Values(0, captureVolume);
            return !v.isEmpty() && std::abs(v[0] - quarter) <= (capture.Maximum / 100 + 1);
        },
        kTimeout))
        << mixer.Values(0, captureVolume).value(0) << " expected about " << quarter;
    EXPECT_GE(changed.count(), 1);

    // Values outside the range are held to it.
    ASSERT_TRUE(mixer.SetValues(0, volume, {info.Maximum * 4, -5}));
    const QList<int> held = mixer.Values(0, volume);
    ASSERT_EQ(held.size(), 2);
    EXPECT_EQ(held[0], info.Maximum);
    EXPECT_EQ(held[1], info.Minimum);
}
