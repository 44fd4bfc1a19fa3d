// The hidden main form plays "Data\<name>" under the program folder when that file is there,
// and nothing otherwise.
#include "core/client/pub.h"
#include "core/ui/Res.h"
#include "platform/sound/SoundPlayer.h"
#include "tests/support/DispatchFakes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct SoundCase {
    const char *name;     // asked for
    const char *onDisk;   // file in Data/, or null
    const char *expected; // path played (relative to the root), or null
};

class PlaySoundFile : public ::testing::TestWithParam<SoundCase> {};

TEST_P(PlaySoundFile, PlaysOnlyAFileThatIsThere) {
    const SoundCase &c = GetParam();
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath("Data"));
    if (c.onDisk) {
        QFile f(root.filePath(QString("Data/") + c.onDisk));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("RIFF");
    }
    ASSERT_TRUE(QDir(root.path()).mkpath("Data/folder.wav"));
    SetProgramFolder(root.path());
    sound::RecordingPlayer player;
    TResForm res;
    res.PlaySoundFile(c.name);
    if (c.expected)
        EXPECT_EQ(player.played, QList<QString>{root.filePath(c.expected)});
    else
        EXPECT_TRUE(player.played.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Names, PlaySoundFile,
                         ::testing::Values(SoundCase{"room.wav", "room.wav", "Data/room.wav"},
                                           SoundCase{"sysmsg.au", "SysMsg.AU", "Data/SysMsg.AU"},
                                           SoundCase{"smsg.wav", nullptr, nullptr},
                                           SoundCase{"smsg.wav", "room.wav", nullptr},
                                           SoundCase{"folder.wav", nullptr, nullptr}),
                         [](const auto &info) { return "case" + std::to_string(info.index); });

// A player that fails: the failure stays inside the form and is reported, not passed on.
class FailingPlayer : public sound::SoundPlayer {
public:
    FailingPlayer() { sound::InstallPlayer(this); }
    ~FailingPlayer() override { sound::InstallPlayer(nullptr); }
    void Play(const QString &) override { throw std::runtime_error("no sound device"); }
};

TEST(PlaySoundFileFailure, IsReportedAndGoesNoFurther) {
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath("Data"));
    QFile f(root.filePath("Data/room.wav"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("RIFF");
    f.close();
    SetProgramFolder(root.path());
    FailingPlayer player;
    fakes::WarningRecorder warnings;
    TResForm res;
    EXPECT_NO_THROW(res.PlaySoundFile("room.wav"));
    EXPECT_EQ(warnings.Warnings(), QStringList{"TResForm.PlaySoundFile failed: no sound device"});
}

} // namespace
