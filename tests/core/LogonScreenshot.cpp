// Shows the logon window in each built-in style, and the registration window, on a real display
// and saves a picture of each for scripts/screenshot.sh logon. Skipped unless
// TRELWYN_LOGON_SCREENSHOT names the folder for the pictures.
#include "tests/support/ScreenPicture.h"
#include "tests/support/SkinFixtures.h"
#include "tests/support/Timeout.h"

#include "COMPONENTS/SKIN/SKComboBox.h"
#include "COMPONENTS/SKIN/SKEdit.h"
#include "COMPONENTS/SKIN/SKMemo.h"
#include "COMPONENTS/SKIN/SKPanel.h"
#include "core/client/Data.h"
#include "core/ui/First.h"
#include "core/ui/New.h"
#include "core/client/pub.h"
#include "platform/vcl/Dialogs.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

bool SaveShot(QWidget *w, const QString &path) {
    if (!QTest::qWaitForWindowExposed(w, kTimeout))
        return false;
    // The screen's pixels show the window's rounded region as the user sees it.
    return ScreenPicture(w).save(path);
}

TEST(LogonScreenshot, EachStyleAndTheRegistration) {
    const QString out = qEnvironmentVariable("TRELWYN_LOGON_SCREENSHOT");
    if (out.isEmpty())
        GTEST_SKIP() << "set TRELWYN_LOGON_SCREENSHOT to the folder for the pictures";
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    SetProgramFolder(root.path());
    vcl::ScriptedDialogs dialogs; // the server is not there: its box is answered
    auto dm = std::make_unique<TDM>();
    DM = dm.get();
    dm->DataModuleCreate();
    dm->ServerPort = 1; // nothing listens there
    for (TSKUIStyle style : AllStyles) {
        ApplyStyle(*dm->SLib, style);
        QPointer<TFirstForm> w = new TFirstForm;
        w->show();
        w->ConnectionUp();
        for (const char *lobby : {"General Chat", "Games", "Private Club"})
            w->AddLobby(lobby);
        w->SetStatusText("Connect");
        w->NameBox->setEditText("alice");
        w->PassEdit->setText("secret1");
        w->LobbyBox->setCurrentIndex(0);
        EXPECT_TRUE(SaveShot(w, out + "/logon-" + StyleName(style) + ".png"));
        if (style == TSKUIStyle::DeepBlue) {
            // The lobby box's list open below it, in the box's colours.
            w->LobbyBox->showPopup();
            QWidget *list = w->LobbyBox->view()->window();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(list, kTimeout));
            PaintNow(w);
            PaintNow(list);
            const QRect area = w->frameGeometry().united(list->frameGeometry());
            EXPECT_TRUE(w->screen()
                            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                            .save(out + "/logon-lobbylist.png"));
            w->LobbyBox->hidePopup();
        }
        if (style == TSKUIStyle::BlueGlass) {
            w->PassPanel->show();
            w->PassPanel->raise();
            EXPECT_TRUE(SaveShot(w, out + "/logon-lobbypassword.png"));
        }
        delete w;
    }
    ApplyStyle(*dm->SLib, TSKUIStyle::Protein);
    dm->CountryTable->AppendRecord({QByteArray("7"), QByteArray("Norway")});
    auto *reg = new TNewForm;
    reg->show();
    reg->NameEdit->setText("dora");
    reg->PassEdit->setText("pass55");
    reg->Pass2Edit->setText("pass55");
    reg->CountryBox->setCurrentIndex(0);
    reg->SexBox->setCurrentIndex(1);
    reg->AgeBox->setText("22");
    reg->AboutMemo->setPlainText("Likes chess\nand music");
    reg->EmailEdit->setText("dora@example.org");
    EXPECT_TRUE(SaveShot(reg, out + "/newuser.png"));
    delete reg;
    DM = nullptr;
}

} // namespace
