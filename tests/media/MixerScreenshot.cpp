// Shows the volume mixer's three windows over the fake card on a real display and saves their
// pictures for scripts/screenshot.sh mixer. Skipped unless TRELWYN_MIXER_SCREENSHOT names the
// folder for the pictures.
#include "media/mixAdd.h"
#include "media/mixProps.h"
#include "media/mixVolume.h"
#include "platform/mixer/FakeMixer.h"
#include "platform/registry/Registry.h"
#include "tests/support/ScreenPicture.h"
#include "tests/support/Timeout.h"

#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(MixerScreenshot, MixerPropertiesAndAdvanced) {
    const QString out = qEnvironmentVariable("TRELWYN_MIXER_SCREENSHOT");
    if (out.isEmpty())
        GTEST_SKIP() << "set TRELWYN_MIXER_SCREENSHOT to the folder for the pictures";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    registry::SetFileName(folder.filePath("registry.ini"));
    mixer::TFakeMixer card;
    mixer::TSampleCard::AddTo(card);

    ShowMixerWindows();
    // The playback side: the speaker with its wave and CD lines.
    mixPropForm->PlaybackRadio->setChecked(true);
    mixPropForm->RefreshChoice();
    MixVolForm->RebuildMixer();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(MixVolForm));
    MixVolForm->move(40, 40);
    ASSERT_TRUE(ScreenPicture(MixVolForm).save(out + "/mixer.png"));

    // The dialogs as they show for the user, without their own loops.
    mixPropForm->show();
    mixPropForm->move(40, 40);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mixPropForm));
    ASSERT_TRUE(ScreenPicture(mixPropForm).save(out + "/mixer-props.png"));
    mixPropForm->hide();

    MIxAddForm->Prepare(mixer::TSampleCard::kMic);
    MIxAddForm->show();
    MIxAddForm->Prepare(mixer::TSampleCard::kMic); // showing freed what the first one built
    MIxAddForm->move(40, 40);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(MIxAddForm));
    ASSERT_TRUE(ScreenPicture(MIxAddForm).save(out + "/mixer-advanced.png"));
    MIxAddForm->hide();

    delete MixVolForm;
    registry::SetFileName({});
}

} // namespace
