// Shows the administrator console's three pages filled as an administrator would see them, in
// two styles, on a real display, and saves a picture of each for scripts/screenshot.sh admin.
// Skipped unless TRELWYN_ADMIN_SCREENSHOT names the folder for the pictures.
#include "tests/support/ScreenPicture.h"
#include "tests/support/SkinFixtures.h"
#include "tests/windows/DialogTestSupport.h"

#include "COMPONENTS/SKIN/SKComboBox.h"
#include "COMPONENTS/SKIN/SKEdit.h"
#include "COMPONENTS/SKIN/SKMemo.h"
#include "COMPONENTS/SKIN/SKPageControl.h"
#include "windows/asdf.h"

#include <QListWidget>

namespace {

class AdminScreenshot : public dialogtest::DialogFixture {
protected:
    // Read anew when the fixture is built. An unset variable gives an empty string, which the test
    // takes as the sign to skip.
    QString out = qEnvironmentVariable("TRELWYN_ADMIN_SCREENSHOT");
};

TEST_F(AdminScreenshot, EachPageInTwoStyles) {
    if (out.isEmpty())
        GTEST_SKIP() << "set TRELWYN_ADMIN_SCREENSHOT to the folder for the pictures";
    // The lobbies are added once, outside the style loop, so the second style does not list them
    // twice. They are in the table before the first window is built.
    for (const char *lobby : {"General Chat", "Games", "Private Club"})
        dm->LobbyTable->AppendRecord({QByteArray(lobby), QByteArray()});
    for (TSKUIStyle style : {TSKUIStyle::DeepBlue, TSKUIStyle::MacOS}) {
        // The style is applied before the window exists, so the window is built with it from the
        // start.
        ApplyStyle(*dm->SLib, style);
        QPointer<TASD> w = new TASD;
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w, kTimeout));
        w->SetOnlineCountText("17");
        w->NameEdit->setText("bob");
        w->SelectTypeBox(1);
        w->SelectExpiryBoxes(5, 6, 25);
        w->SetStatText("OnLine", 0x008000);
        for (int box : {1, 2})
            w->SetRedDotBox(box, true);
        w->FillNameColorSwatch(0x0000FF);
        w->FillBoxColorSwatch(0x00FF00);
        w->GroupBox->setCurrentIndex(0);
        for (const char *room : {"Lounge", "Music", "Locked Room"})
            w->AddRoomBoxItem(room);
        w->RoomBox->setCurrentIndex(1);
        w->SendMemo->setPlainText("The server restarts at noon.");
        // Choosing a row in code sends no click signal, so the click handler is called by hand on
        // the next line.
        w->CodecList->setCurrentRow(13);
        w->CodecListClick();
        w->ALobBox->setCurrentIndex(0);
        w->ARoomBox->setCurrentIndex(1);
        const QString name = StyleName(style);
        // A picture that cannot be saved is reported but does not end the test, so the other pages
        // are still drawn and the window is still deleted below.
        EXPECT_TRUE(ScreenPicture(w).save(out + "/admin-users-" + name + ".png"));

        // The two rows differ on purpose: eve's has empty lobby and room fields and ends in 1,
        // mallory's names both and ends in 0, so the picture shows both forms.
        w->BTable()->AppendRecord({QByteArray("eve"), QByteArray("10.0.0.9"),
                                   QByteArray("20270605"), QByteArray(), QByteArray(),
                                   QByteArray("1")});
        w->BTable()->AppendRecord({QByteArray("mallory"), QByteArray("10.0.0.12"),
                                   QByteArray("20300101"), QByteArray("General Chat"),
                                   QByteArray("Lounge"), QByteArray("0")});
        w->PageControl->SetActivePage(w->BlackPage);
        w->BGridCellClick(1);
        EXPECT_TRUE(ScreenPicture(w).save(out + "/admin-blacklist-" + name + ".png"));

        for (const char *line : {"Welcome to the Trelwyn test server!",
                                 "Be kind: every room here is a test room.", "Tea at five"})
            w->InfoTable()->AppendRecord({QByteArray(line)});
        w->InfoEdit->setText("Tea at five");
        w->PageControl->SetActivePage(w->InfoPage);
        EXPECT_TRUE(ScreenPicture(w).save(out + "/admin-information-" + name + ".png"));
        // Each style gets a window of its own; this one has to go before the next round builds
        // another.
        delete w.data();
    }
}

} // namespace
