// The user information window as the dispatcher makes and fills it from RGetInfo: another
// user's details read-only, the own account's editable, and SetInfo with what the user chose.
#include "tests/windows/DialogTestSupport.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKComboBox.h"
#include "COMPONENTS/SKIN/SKEdit.h"
#include "COMPONENTS/SKIN/SKMemo.h"
#include "COMPONENTS/SKIN/SKPanel.h"
#include "platform/vcl/Application.h"

using namespace dialogtest;

namespace {

TEST(InfoRules, SetInfoCarriesTheWordsAndTheMemoLines) {
    EXPECT_TRUE(info::OwnInfoComplete("alice", "pw"));
    EXPECT_FALSE(info::OwnInfoComplete("", "pw"));
    EXPECT_FALSE(info::OwnInfoComplete("alice", ""));
    // Each field ends with its own \xA6, so the empty age still holds its place and pw stays the
    // sixth field; the memo's line break goes out as carriage return and line feed. The expected
    // literal is cut after \xA6 where a hex digit follows, because a hex escape takes in all the
    // hex digits behind it, and the a of alice is one.
    EXPECT_EQ(info::SetInfoCommand("alice", "alice", "7", "Female", "", "pw", "one\ntwo"),
              QByteArray("\x9FSetInfo\xA6"
                         "alice\xA6"
                         "alice\xA6"
                         "7\xA6"
                         "Female\xA6\xA6pw\xA6one\r\ntwo\xA6"));
}

class InfoWindow : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        dm->CountryTable->EmptyTable(); // a small table of the test's own
        // The rows are in order neither of code (7, 12, 3) nor of name, so a box that sorted its
        // entries would not match the order the own account's test expects.
        for (const auto &[code, name] : {std::pair{"7", "Norway"}, {"12", "Chile"}, {"3", "Peru"}})
            dm->CountryTable->AppendRecord({QByteArray(code), QByteArray(name)});
        Connect();
    }
    // The server's answer to GetInfo through the dispatcher, followed by a keep-alive: once the
    // client has answered that, it has handled the answer before it.
    TInfoForm *Answer(const QList<QByteArray> &fields) {
        QByteArray text = "\x9FRGetInfo";
        // The separator goes before each field here and the closing one is added on sending: bob
        // and 12 travel as \x9FRGetInfo\xA6bob\xA612\xA6, directly followed by the keep-alive.
        for (const QByteArray &f : fields)
            text += '\xA6' + f;
        // Counted before sending, since keep-alives answered earlier are still in the list and
        // would end the wait at once.
        const qsizetype replies = server.SentWord("p").size();
        server.Send(text + "\xA6\x9Fp\xA6");
        // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that
        // returns void; callers test the returned pointer before they use it.
        EXPECT_TRUE(Wait([&] { return server.SentWord("p").size() > replies; }));
        return vcl::FindFormAs<TInfoForm>(FormNames::InfoForm);
    }
};

TEST_F(InfoWindow, AnotherUsersDetailsAreShownReadOnly) {
    struct Case {
        QByteArray sex;
        // Only a capital M counts as male; the empty text and the small m both show as Female.
        const char *shown;
    } cases[] = {{"M", "Male"}, {"F", "Female"}, {"", "Female"}, {"m", "Female"}};
    for (const Case &c : cases) {
        TInfoForm *w = Answer({"bob", "12", c.sex, "31", "Plays chess\r\n<b>and go</b>"});
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), "bob");
        EXPECT_EQ(w->Frame->Caption(), "bob");
        EXPECT_EQ(w->NameLabel->text(), "bob");
        EXPECT_EQ(w->CountryLabel->text(), "Chile");
        EXPECT_EQ(w->SexLabel->text(), c.shown) << c.sex.constData();
        EXPECT_EQ(w->AgeLabel->text(), "31");
        EXPECT_EQ(w->AboutMemo1->toPlainText(), "Plays chess\n<b>and go</b>");
        EXPECT_TRUE(w->AboutMemo1->isReadOnly());
        EXPECT_FALSE(w->MyPanel->isVisible());
        EXPECT_TRUE(w->SKPanel1->isVisible());
        EXPECT_EQ(w->size(), QSize(278, 240));
        EXPECT_TRUE(LayoutFaults(w).isEmpty()) << LayoutFaults(w).join("; ").toStdString();
        // The next answer refills the same window.
        w->NameLabel->clear();
    }
    // A QPointer turns null by itself when the window is destroyed, so it can still be asked after
    // the click; a plain pointer would dangle.
    QPointer<TInfoForm> w = vcl::FindFormAs<TInfoForm>(FormNames::InfoForm);
    Click(w->OKBut);
    EXPECT_TRUE(fakes::WindowGone(w));
    Settle();
    EXPECT_TRUE(server.SentWord("SetInfo").isEmpty());
}

TEST_F(InfoWindow, TheOwnAccountIsEditableWithItsPassword) {
    TInfoForm *w = Answer({"alice", "12", "M", "27", "Hello\r\nthere"});
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->MyPanel->isVisible());
    EXPECT_EQ(w->MyPanel->geometry(), w->Frame->Body()->rect()) << "it covers the window";
    EXPECT_EQ(w->NameEdit->text(), "alice");
    EXPECT_TRUE(w->NameEdit->isReadOnly());
    QStringList countries;
    for (int i = 0; i < w->CountryBox->count(); ++i)
        countries << w->CountryBox->itemText(i);
    EXPECT_EQ(countries, (QStringList{"Norway", "Chile", "Peru"})) << "in the table's order";
    EXPECT_EQ(w->CountryBox->currentText(), "Chile");
    EXPECT_EQ(w->SexBox->count(), 3);
    EXPECT_EQ(w->SexBox->itemText(0), "");
    EXPECT_EQ(w->SexBox->currentText(), "Male");
    EXPECT_EQ(w->AgeEdit->text(), "27");
    EXPECT_EQ(w->AboutMemo->toPlainText(), "Hello\nthere");
    EXPECT_FALSE(w->AboutMemo->isReadOnly());
    // The password is not among the five fields of the answer, so the client supplies it itself.
    EXPECT_EQ(w->PassEdit->text(), "secret1");
    EXPECT_EQ(w->PassEdit->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(LayoutFaults(w).isEmpty()) << LayoutFaults(w).join("; ").toStdString();

    // A code the table does not know chooses no country; positions the lists do not have
    // choose nothing rather than an entry past their end.
    w = Answer({"alice", "99", "M", "27", ""});
    EXPECT_EQ(w->CountryBox->currentIndex(), -1);
    // Both boxes have three entries, positions 0 to 2, so 3 is the first country position past the
    // end and 7 lies well past the last sex. The country box falls to no choice, the sex box to
    // its blank first entry.
    w->ShowOwnInfo("alice", 3, 7, "27", "", "pw");
    EXPECT_EQ(w->CountryBox->currentIndex(), -1);
    EXPECT_EQ(w->SexBox->currentIndex(), 0);
}

TEST_F(InfoWindow, OwnOkSendsSetInfoWithTheChosenValuesAndCloses) {
    struct Case {
        QByteArray sex;  // as received
        int country;     // the entry chosen, -1 none
        QString sexWord; // chosen, empty to keep what was received
        QString age;
        QList<QByteArray> fields;
    } cases[] = {
        // A received "F" is sent back as the word.
        {"F", -1, "", "27", {"alice", "alice", "12", "Female", "27", "pw2", "Hi\r\nall"}},
        {"M", 2, "", "", {"alice", "alice", "3", "Male", "", "pw2", "Hi\r\nall"}},
        {"M", 0, "Female", "40", {"alice", "alice", "7", "Female", "40", "pw2", "Hi\r\nall"}},
        {"M", 0, "", "40", {"alice", "alice", "7", "Male", "40", "pw2", "Hi\r\nall"}},
    };
    // The fields sent are name, name, country code, sex word, age, password and text. The code
    // belongs to the entry chosen and is not its position: position 2 is Peru and goes out as 3.
    // With no choice made the received 12 goes back, and an empty age does not hold the command
    // up, as only name and password must be filled.
    for (const Case &c : cases) {
        QPointer<TInfoForm> w = Answer({"alice", "12", c.sex, "27", "x"});
        ASSERT_TRUE(w);
        if (c.country >= 0)
            w->CountryBox->setCurrentIndex(c.country);
        if (!c.sexWord.isEmpty())
            w->SexBox->setCurrentText(c.sexWord);
        w->AgeEdit->setText(c.age);
        w->PassEdit->setText("pw2");
        w->AboutMemo->setPlainText("Hi\nall");
        // The list keeps the commands of the earlier cases, so each case waits for exactly one
        // more; the wait also makes sure there is a last entry to read.
        const int before = server.SentWord("SetInfo").size();
        Click(w->MyBut);
        ASSERT_TRUE(Wait([&] { return server.SentWord("SetInfo").size() == before + 1; }));
        EXPECT_EQ(server.SentWord("SetInfo").last().Fields, c.fields);
        EXPECT_TRUE(fakes::WindowGone(w));
    }
}

TEST_F(InfoWindow, AnEmptyPasswordIsRefusedAndNothingSent) {
    vcl::ScriptedDialogs dialogs;
    QPointer<TInfoForm> w = Answer({"alice", "7", "M", "27", ""});
    ASSERT_TRUE(w);
    w->PassEdit->clear();
    Click(w->MyBut);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].kind, vcl::DialogKind::Information);
    EXPECT_EQ(dialogs.shown[0].text, "Please fill all fields!");
    EXPECT_TRUE(w && w->isVisible());
    Settle();
    EXPECT_TRUE(server.SentWord("SetInfo").isEmpty());
}

TEST_F(InfoWindow, WhileDisconnectedOwnOkClosesWithoutSendingOrSaying) {
    vcl::ScriptedDialogs dialogs;
    QPointer<TInfoForm> w = Answer({"alice", "7", "M", "27", ""});
    ASSERT_TRUE(w);
    // The same window offline: the dispatcher filled it, then the connection went.
    dm->MainClient->SetActive(false);
    // Active() is polled until it turns false, so that the click below surely meets a closed
    // connection. The password is still filled in, so the refusal for an empty field plays no
    // part.
    ASSERT_TRUE(Wait([&] { return !dm->MainClient->Active(); }));
    Click(w->MyBut);
    EXPECT_TRUE(fakes::WindowGone(w));
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_TRUE(server.SentWord("SetInfo").isEmpty());
}

TEST_F(InfoWindow, ClosedItStartsFromTheReadOnlyPanelAgain) {
    QPointer<TInfoForm> own = Answer({"alice", "7", "M", "27", ""});
    ASSERT_TRUE(own && own->MyPanel->isVisible());
    own->Frame->CloseButtonClick();
    EXPECT_TRUE(fakes::WindowGone(own));
    TInfoForm *other = Answer({"bob", "7", "M", "30", ""});
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->MyPanel->isVisible());
    EXPECT_EQ(other->NameLabel->text(), "bob");
}

TEST_F(InfoWindow, TakesAChangedSkinAndItsTextsRead) {
    TInfoForm *w = Answer({"bob", "7", "M", "30", ""});
    ASSERT_NE(w, nullptr);
    dm->Skin.LabelColor = 0x00FFFF;
    dm->Skin.FormColor = 0xF0F0F0; // a light window: dark value texts
    dm->ApplySkinToForms();
    EXPECT_EQ(w->NameTLabel->palette().color(QPalette::WindowText), ToQColor(0x00FFFF));
    EXPECT_EQ(w->NameLabel->palette().color(QPalette::WindowText), QColor(Qt::black));
    dm->Skin.FormColor = 0x2D2B29;
    // The value texts follow the brightness of the window, whereas the caption takes LabelColor:
    // 0xF0F0F0 gave black, the dark 0x2D2B29 gives white.
    dm->ApplySkinToForms();
    EXPECT_EQ(w->NameLabel->palette().color(QPalette::WindowText), QColor(Qt::white));
    // Edits on the black edits colour write in white.
    EXPECT_EQ(w->AgeEdit->palette().color(QPalette::Text), QColor(Qt::white));
}

} // namespace
