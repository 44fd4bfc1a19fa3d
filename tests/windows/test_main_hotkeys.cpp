// The lobby window's system-wide hot keys over a scripted key service, offscreen, against the
// loopback test chat server: what registers when, Ctrl+F12 opening favorites in adding mode with
// the picture of the window in front, a key another program holds, and Ctrl+F10's UGH.
#include "tests/support/DispatchFakes.h"
#include "tests/support/TestServerIni.h"
#include "tests/support/Timeout.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKEdit.h"
#include "core/net/ComClient.h"
#include "core/wire/Commands.h"
#include "platform/hotkey/HotKeys.h"
#include "platform/screencap/ScreenCapture.h"
#include "platform/vcl/Dialogs.h"
#include "testserver/ChatServer.h"
#include "windows/Favorites.h"
#include "windows/Main.h"

#include <QPainter>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

using namespace fakes;

namespace {

const hotkey::THotKey kCtrlF12{Qt::ControlModifier, Qt::Key_F12};
const hotkey::THotKey kCtrlF10{Qt::ControlModifier, Qt::Key_F10};

// The hot keys, the screen and the dialogs are all scripted, so a test presses keys and sets the
// front window itself. Registration happens when the window is first shown, so keys.Taken must be
// filled before Open.
class MainHotKeysTest : public DataModuleFixture {
protected:
    void BeforeCreate() override { ASSERT_TRUE(ListenForProgram(server, root.path())); }
    void SetUp() override {
        DataModuleFixture::SetUp();
        // Lets the data module make the favorites window by its form name when the hot key asks
        // for it.
        dm->WindowMakers[FormNames::FavoritesForm] = [] { return new TFavoritesForm; };
        QImage picture(320, 240, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        screen.Screen = picture;
        // The front window covers just the top left quarter of the 320 by 240 screen, and its
        // title is what the favorites edit field should receive.
        screen.Front = screencap::TFrontWindow{QRect(0, 0, 160, 120), QSize(160, 120),
                                               QStringLiteral("Other Program")};
    }
    void TearDown() override {
        // Looked up by name at this point; if no test step opened the window the result is null
        // and the delete does nothing.
        delete Favorites();
        delete console.data();
        DataModuleFixture::TearDown();
    }
    TMainForm *Open() {
        // There is no logon in these tests, so the user's name is set by hand before the window is
        // made.
        dm->OwnName = "alice";
        auto *w = new TMainForm;
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        return w;
    }
    TFavoritesForm *Favorites() const {
        return qobject_cast<TFavoritesForm *>(Windows().Find(FormNames::FavoritesForm));
    }

    testserver::ChatServer server;
    hotkey::ScopedHotKeys keys;
    screencap::ScopedScreen screen;
    vcl::ScriptedDialogs dialogs;
    QPointer<QWidget> console;
};

TEST_F(MainHotKeysTest, BothKeysRegisterAtTheFirstShowAndGoWithTheWindow) {
    // Constructing the window must not register anything yet; the check before show() pins that
    // down.
    QPointer<TMainForm> w = new TMainForm;
    EXPECT_FALSE(keys.Registered(kCtrlF12));
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_TRUE(keys.Registered(kCtrlF12));
    EXPECT_TRUE(keys.Registered(kCtrlF10));
    delete w.data();
    EXPECT_FALSE(keys.Registered(kCtrlF12));
    EXPECT_FALSE(keys.Registered(kCtrlF10));
}

TEST_F(MainHotKeysTest, CtrlF12OpensFavoritesInAddingModeWithTheFrontWindowsPicture) {
    Open();
    ASSERT_TRUE(keys.Press(kCtrlF12));
    TFavoritesForm *favorites = Favorites();
    ASSERT_TRUE(favorites);
    EXPECT_TRUE(favorites->isVisible());
    EXPECT_TRUE(favorites->AddingMode());
    EXPECT_EQ(favorites->MBut3->Caption(), "ADD");
    // The 160 by 120 window comes out as 40 by 30, a quarter of each side.
    EXPECT_EQ(favorites->Picture().size(), QSize(40, 30));
    EXPECT_EQ(favorites->Edit1->text(), "Other Program");
    EXPECT_EQ(screen.Grabs, 1);

    // Pressed again while it is open: the same window captures again.
    screen.Front->Title = "Another Page";
    ASSERT_TRUE(keys.Press(kCtrlF12));
    EXPECT_EQ(Favorites(), favorites);
    EXPECT_EQ(favorites->Edit1->text(), "Another Page");
    EXPECT_EQ(screen.Grabs, 2);
}

TEST_F(MainHotKeysTest, AKeyAnotherProgramHoldsIsIgnored) {
    keys.Taken = {kCtrlF12};
    Open();
    EXPECT_FALSE(keys.Registered(kCtrlF12));
    EXPECT_TRUE(keys.Registered(kCtrlF10));
    // Press reports false because nothing registered the key, so no handler runs.
    EXPECT_FALSE(keys.Press(kCtrlF12));
    EXPECT_FALSE(Favorites());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(MainHotKeysTest, CtrlF10SendsUghOnlyWhileTheConsoleIsShown) {
    // The connection is up before any key is pressed. Otherwise the missing UGH could be put down
    // to having no server to send to.
    dm->ConnectMainClient();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return dm->MainClient->Active() && !server.Sessions().isEmpty(); }, kTimeout));
    Open();
    // Exists but is not shown yet, so the first press tests visibility and not mere existence.
    console = new QWidget;
    console->setObjectName(FormNames::ASD);
    int markers = 0;
    // Once the server has the marker it has everything sent before it.
    auto settle = [&] {
        // A new number for each call, so a marker left from an earlier call cannot end the wait
        // too soon.
        const QByteArray marker = "marker" + QByteArray::number(++markers);
        dm->SendCommand(MakeCommand("p", {marker}));
        return QTest::qWaitFor(
            [&] {
                for (const auto &c : server.ReceivedWord("p"))
                    if (c.Fields.value(0) == marker)
                        return true;
                return false;
            },
            kTimeout);
    };
    // The key is registered and the press is delivered; it is the sending that must not happen.
    ASSERT_TRUE(keys.Press(kCtrlF10));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(server.ReceivedWord("UGH").isEmpty()) << "the console is hidden";
    console->show();
    ASSERT_TRUE(keys.Press(kCtrlF10));
    ASSERT_TRUE(settle());
    // Exactly one, from the second press: the first was dropped and not kept for later.
    EXPECT_EQ(server.ReceivedWord("UGH").size(), 1);
}

} // namespace
