// Shows the lobby window's user list and its panels on a real display and saves their pictures
// for scripts/screenshot.sh lobbylist: the list with staff, framed and away users (lobbylist.png)
// and the popup on the own paid user (lobbypopup.png), the ignore panel (ignorelist.png), the buddy panel with
// its popup (buddylist.png) and the paid member's icon panel (paidicons.png). Skipped unless
// TRELWYN_LOBBYLIST_SCREENSHOT names the folder for the pictures.
#include "COMPONENTS/SKIN/SKPopupMenu.h"
#include "core/client/Data.h"
#include "core/client/UserModels.h"
#include "core/client/pub.h"
#include "core/ui/Res.h"
#include "platform/vcl/Dialogs.h"
#include "tests/support/ScreenPicture.h"
#include "tests/support/TestDataModule.h"
#include "tests/support/Timeout.h"
#include "tests/windows/UserIconPicture.h"
#include "windows/ListPanels.h"
#include "windows/Main.h"
#include "windows/PaidPanel.h"
#include "windows/UserList.h"

#include <QBuffer>
#include <QPainter>
#include <QPointer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A 20 by 20 icon on a magenta ground (drawn see-through): a disc of the colour with a letter.
QByteArray DiscIcon(QColor colour, QChar letter) {
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(QColor(255, 0, 255));
    {
        QPainter p(&img);
        p.setPen(colour.darker(160));
        p.setBrush(colour);
        p.drawEllipse(1, 1, 17, 17);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter, QString(letter));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "BMP");
    return bytes;
}

TEST(LobbyListScreenshot, ListPanelsAndPopups) {
    const QString out = qEnvironmentVariable("TRELWYN_LOBBYLIST_SCREENSHOT");
    if (out.isEmpty())
        GTEST_SKIP() << "set TRELWYN_LOBBYLIST_SCREENSHOT to the folder for the pictures";
    TestDataModule program;
    ASSERT_TRUE(program.Start("alice", "1"));
    auto &dm = program.dm;

    dm->IconsTable->AppendRecord({QByteArray("star.bmp"), UserIconBmp()});
    dm->IconsTable->AppendRecord({QByteArray("admin_shield.bmp"), DiscIcon(Qt::red, 'A')});
    dm->IconsTable->AppendRecord({QByteArray("moon.bmp"), DiscIcon(QColor(70, 90, 200), 'M')});
    dm->IconsTable->AppendRecord({QByteArray("leaf.bmp"), DiscIcon(QColor(40, 160, 60), 'L')});
    dm->IconsTable->AppendRecord({QByteArray("sun.bmp"), DiscIcon(QColor(230, 140, 0), 'S')});
    dm->IconsTable->AppendRecord({QByteArray("wave.bmp"), DiscIcon(QColor(0, 150, 170), 'W')});
    dm->IconsTable->AppendRecord({QByteArray("Admin2.bmp"), DiscIcon(Qt::darkRed, 'X')});
    dm->IconsTable->AppendRecord({QByteArray("rose.bmp"), DiscIcon(QColor(200, 40, 110), 'R')});

    struct User {
        const char *name, *type, *box, *status, *icon;
        int ncolor;
    };
    // In arrival order: staff and framed names go to the top, the newest first.
    const User users[] = {
        {"alice", "1", "", "ONLINE", "star.bmp", 0x00FFC0}, {"erin", "0", "", "online", "", 0},
        {"moddy", "2", "", "online", "moon.bmp", 0},        {"bob", "0", "", "AFK", "leaf.bmp", 0},
        {"carol", "0", "65280", "online", "sun.bmp", 0},    {"admin", "3", "", "online", "", 0},
        {"dave", "4", "", "AFK", "", 0},                    {"frank", "1", "", "online", "", 0},
    };
    for (const User &u : users) {
        dm->AUserTable->Append();
        dm->AUserTable->SetAsString("Name", u.name);
        dm->AUserTable->SetAsString("Typ", u.type);
        dm->AUserTable->SetAsString("Status", u.status);
        dm->AUserTable->SetAsString("nicon", u.icon);
        dm->AUserTable->SetAsInteger("boxcolor", SafeStrToInt(u.box));
        dm->AUserTable->SetAsInteger("ncolor", u.ncolor);
    }
    for (const char *name : {"spammer", "troll_42", "loudmouth"})
        dm->IgnoreTable->AppendRecord({QByteArray(name)});
    for (const char *name : {"bob", "carol", "zoe"})
        dm->BuddyTable->AppendRecord({QByteArray(name), QByteArray()});

    QPointer<TMainForm> w = new TMainForm;
    w->setWindowTitle("alice");
    w->SetFrameCaption("alice");
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, kTimeout));
    for (const char *lobby : {"General Chat", "Games"})
        w->AddLobbyBoxItem(lobby);
    w->SelectLobbyBoxItem(0);
    // The window as the list shows best: the users beside the chat.
    w->setGeometry(0, 30, 900, 640);
    PaintNow(w);

    // The list, then the popup on the own paid user over it.
    EXPECT_TRUE(ScreenPicture(w).save(out + "/lobbylist.png"));
    w->VTSMouseUp("alice");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w->OnPopup, kTimeout));
    PaintNow(w->OnPopup);
    EXPECT_TRUE(ScreenPicture(w).save(out + "/lobbypopup.png"));
    w->OnPopup->close();

    w->Ignorelist1->trigger();
    EXPECT_TRUE(ScreenPicture(w).save(out + "/ignorelist.png"));
    w->IgnorePanel->hide();

    w->BuddyList1->trigger();
    dm->BuddyList->SetStatus("bob", "Online");
    dm->BuddyList->SetStatus("carol", "Online");
    dm->BuddyList->SetStatus("zoe", "Offline");
    dm->BuddyTable->MoveTo(1);
    w->BPanel->BGridMouseUp(30);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w->BPanel->BudPopup, kTimeout));
    PaintNow(w->BPanel->BudPopup);
    EXPECT_TRUE(ScreenPicture(w).save(out + "/buddylist.png"));
    w->BPanel->BudPopup->close();
    w->BPanel->hide();

    w->psd1->trigger();
    EXPECT_TRUE(ScreenPicture(w).save(out + "/paidicons.png"));
    delete w;
    ResForm = nullptr;
    DM = nullptr;
}

} // namespace
