// Registration in the whole program against the loopback test chat server: the registration
// window lists the countries the program ships, and the lobby after "new" shows the new user
// as it does after a logon.
#include "tests/e2e/ProgramRun.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKComboBox.h"
#include "COMPONENTS/SKIN/SKEdit.h"
#include "COMPONENTS/SKIN/SKForm.h"
#include "core/client/Countries.h"
#include "core/client/Data.h"
#include "core/client/UserModels.h"
#include "core/ui/New.h"
#include "windows/Main.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

bool Wait(const std::function<bool()> &done) { return QTest::qWaitFor(done, kTimeout); }

TEST(RegisterE2E, CountriesListedAndTheLobbyShowsTheNewUserAsAfterALogon) {
    ProgramOnTestServer program;
    ASSERT_TRUE(program.Start());
    auto logon = [] { return vcl::FindFormAs<TFirstForm>(FormNames::FirstForm); };
    ASSERT_TRUE(Wait([&] { return logon() && logon()->NewBut->isEnabled(); }));
    QTest::mouseClick(logon()->NewBut, Qt::LeftButton);
    auto reg = [] { return vcl::FindFormAs<TNewForm>(FormNames::NewForm); };
    ASSERT_TRUE(Wait([&] { return reg() && reg()->isVisible(); }));

    // The shipped country table fills the box, in its order, none chosen.
    const QList<TCountry> &shipped = DefaultCountries();
    ASSERT_EQ(reg()->CountryBox->count(), shipped.size());
    EXPECT_EQ(reg()->CountryBox->itemText(0), "Afghanistan");
    EXPECT_EQ(reg()->CountryBox->currentIndex(), -1);
    const int uk = reg()->CountryBox->findText("United Kingdom");
    ASSERT_GE(uk, 0);

    reg()->NameEdit->setText("dora");
    reg()->PassEdit->setText("pass55");
    reg()->Pass2Edit->setText("pass55");
    reg()->EmailEdit->setText("dora@example.org");
    reg()->CountryBox->setCurrentIndex(uk);
    QTest::mouseClick(reg()->OKBut, Qt::LeftButton);

    auto main = [] { return vcl::FindFormAs<TMainForm>(FormNames::MainForm); };
    ASSERT_TRUE(Wait([&] { return main() && main()->isVisible(); }));
    ASSERT_TRUE(Wait([&] { return DM->LobbyUsers->HasUser("dora"); }))
        << "the lobby lists the own name";
    EXPECT_EQ(main()->windowTitle(), "dora");
    EXPECT_EQ(main()->Frame->Caption(), "dora");
    ASSERT_TRUE(program.server.Data.FindAccount("dora"));
    EXPECT_EQ(program.server.Data.FindAccount("dora")->Country, "826");
    EXPECT_TRUE(program.dialogs.shown.isEmpty());
}

} // namespace
