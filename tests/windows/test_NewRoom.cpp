// The create-room dialog: its checks in their order with their boxes, the NewRoom command it
// sends, the lobby it reads from the main window and the lock box, and what the dispatcher
// reads from it.
#include "tests/windows/DialogTestSupport.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKEdit.h"
#include "platform/vcl/Application.h"

#include <QCheckBox>

using namespace dialogtest;

namespace {

// Names of 32 and 33 letters mark the longest one accepted and the first one refused, in the rule
// tests and in the dialog tests alike. The rule tests call the newroom functions directly. The
// dialog tests go through Open, which sets the main window's lobby text before it builds the form,
// then usually through Fill and a click on OK. Open stores the form in a member that Fill and the
// tests read, so it must run first. Tests that expect a command also call Connect and read it from
// the recording server.
const QString k32 = QString(32, QLatin1Char('r'));
const QString k33 = QString(33, QLatin1Char('r'));

TEST(NewRoomRules, ChecksInTheirOrder) {
    using newroom::TCheck;
    // The first failed check decides: blanks with the lock set and no password report the name,
    // and 33 letters with the lock set and no password report the length.
    struct Case {
        QString name;
        bool locked;
        QString password;
        TCheck check;
    } cases[] = {
        {"", false, "", TCheck::NoName},
        {"   ", true, "", TCheck::NoName},
        {QString(" \t\x01\r\n "), false, "", TCheck::NoName},
        {k32, false, "", TCheck::Passed},
        {"  " + k32 + "\t ", false, "", TCheck::Passed}, // the blanks around do not count
        {k33, false, "", TCheck::NameTooLong},
        {k33, true, "", TCheck::NameTooLong}, // the length before the password
        {"Den", true, "", TCheck::NoPassword},
        {"Den", true, "pw", TCheck::Passed},
        {"Den", false, "", TCheck::Passed},
        {" a b ", false, "", TCheck::Passed},
    };
    for (const Case &c : cases)
        EXPECT_EQ(newroom::CheckNewRoom(c.name, c.locked, c.password), c.check)
            << c.name.toStdString();
    EXPECT_EQ(newroom::CheckMessage(TCheck::NoName), "Please enter room name!");
    EXPECT_EQ(newroom::CheckMessage(TCheck::NameTooLong),
              "Length of the room name must be less than 32 chars!");
    EXPECT_EQ(newroom::CheckMessage(TCheck::NoPassword), "Please enter password!");
    EXPECT_TRUE(newroom::CheckMessage(TCheck::Passed).isEmpty());
}

TEST(NewRoomRules, TheLobbyIsTheLabelTextAfterItsPrefix) {
    // The lobby starts two characters after the first colon, whatever the second of them is. In
    // "Lobby:xGames" the colon is at index 5, so the result starts at 7 and is "Games". In "Select
    // lobby:" the start would be 14 in a text of 13 characters, which gives an empty lobby.
    struct Case {
        const char *label;
        const char *lobby;
    } cases[] = {
        {"Lobby: General Chat", "General Chat"},
        {"Lobby: ", ""}, // the main window's lobby box was empty
        {"Lobby:", ""},  // shorter than its prefix: nothing past the end is read
        {"Lobby", ""},
        {"", ""},
        {"Lobby: a:b", "a:b"}, // only the first ":" counts
        {"Select lobby:", ""},
        {"Lobby:xGames", "Games"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(newroom::LobbyOfLabel(c.label), c.lobby) << c.label;
}

class NewRoomDialog : public DialogFixture {
protected:
    TNewRForm *Open(const QString &lobbyBox = "Games") {
        // The lobby text is set before the form is made, so that the form's label can take it.
        MakeLobbyWindow()->groupBoxText = lobbyBox;
        form = new TNewRForm;
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
        return form;
    }
    void Fill(const QString &name, bool locked, const QString &password, const QString &url) {
        form->NameEdit->setText(name);
        // A click toggles the box, so it is clicked just when its state differs; otherwise the
        // state left by the previous row would be undone.
        if (form->LockBox->isChecked() != locked)
            ClickBox(form->LockBox);
        form->PassEdit->setText(password);
        form->URLEdit->setText(url);
    }
    // Turns null when the dialog is destroyed, which the checks for a closed or a still open
    // dialog rely on.
    QPointer<TNewRForm> form;
};

TEST_F(NewRoomDialog, StartsClearWithTheMainWindowsLobby) {
    Open("General Chat");
    EXPECT_EQ(form->windowTitle(), "Create new room");
    EXPECT_EQ(form->Frame->Caption(), "Create new room");
    EXPECT_EQ(form->TitleLabel->text(), "Create New Room");
    EXPECT_EQ(form->GroupLabel->text(), "Lobby: General Chat");
    EXPECT_EQ(form->Lobby(), "General Chat");
    EXPECT_FALSE(form->LockBox->isChecked());
    // The password edit starts enabled although the lock box is clear. Switching the box on and
    // off again is what leaves it disabled, as the lock box test shows.
    EXPECT_TRUE(form->PassEdit->isEnabled());
    EXPECT_EQ(form->PassEdit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form->CloseBut->Caption(), "Close");
    EXPECT_EQ(form->OKBut->Caption(), "OK");
    EXPECT_EQ(vcl::FindForm(FormNames::NewRForm), form.data());
    // Sized to its rows: the password row's width plus 30.
    EXPECT_EQ(form->width(), form->PassLabel->width() + form->PassEdit->width() + 30);
    EXPECT_TRUE(LayoutFaults(form).isEmpty()) << LayoutFaults(form).join("; ").toStdString();
}

TEST_F(NewRoomDialog, EachFailedCheckSaysWhyAndSendsNothing) {
    Connect();
    Open();
    struct Case {
        QString name;
        bool locked;
        QString password;
        const char *message;
    } cases[] = {
        {"   ", false, "", "Please enter room name!"},
        {k33, false, "", "Length of the room name must be less than 32 chars!"},
        {"Den", true, "", "Please enter password!"},
    };
    for (const Case &c : cases) {
        // Made anew for each row, so that the count of boxes starts at zero.
        vcl::ScriptedDialogs dialogs;
        Fill(c.name, c.locked, c.password, "");
        Click(form->OKBut);
        ASSERT_EQ(dialogs.shown.size(), 1) << c.message;
        EXPECT_EQ(dialogs.shown[0].kind, vcl::DialogKind::Information);
        EXPECT_EQ(dialogs.shown[0].text, c.message);
        ASSERT_TRUE(form && form->isVisible()) << "the dialog stays";
    }
    Settle();
    EXPECT_TRUE(server.SentWord("NewRoom").isEmpty());
}

TEST_F(NewRoomDialog, SendsNewRoomAndStaysOpen) {
    Connect();
    Open();
    // The fields are lobby, name, password, own account and address. The name loses the blanks
    // around it, while the password and the address go out as typed: " s3cret " keeps both of its
    // blanks.
    struct Case {
        QString name;
        bool locked;
        QString password;
        QString url;
        QList<QByteArray> fields;
    } cases[] = {
        // A password typed while "Locked" is clear is not sent.
        {"  Den \t",
         false,
         "typed",
         "http://den.example/",
         {"Games", "Den", "", "alice", "http://den.example/"}},
        {"Vault", true, " s3cret ", "", {"Games", "Vault", " s3cret ", "alice", ""}},
        // 32 characters are sent whole, not cut.
        {k32, false, "", " www.x ", {"Games", k32.toLatin1(), "", "alice", " www.x "}},
    };
    for (const Case &c : cases) {
        vcl::ScriptedDialogs dialogs;
        Fill(c.name, c.locked, c.password, c.url);
        const int before = server.SentWord("NewRoom").size();
        Click(form->OKBut);
        ASSERT_TRUE(Wait([&] { return server.SentWord("NewRoom").size() == before + 1; }));
        EXPECT_EQ(server.SentWord("NewRoom").last().Fields, c.fields);
        EXPECT_TRUE(dialogs.shown.isEmpty());
        EXPECT_TRUE(form && form->isVisible());
    }
}

TEST_F(NewRoomDialog, AnEmptyLobbyBoxGivesAnEmptyLobbyField) {
    Connect();
    Open("");
    EXPECT_EQ(form->GroupLabel->text(), "Lobby: ");
    Fill("Den", false, "", "");
    Click(form->OKBut);
    ASSERT_TRUE(Wait([&] { return server.SentWord("NewRoom").size() == 1; }));
    // The empty lobby still takes its place as the first field, so the room name stays the second.
    EXPECT_EQ(server.SentWord("NewRoom")[0].Fields,
              (QList<QByteArray>{"", "Den", "", "alice", ""}));
}

// A lobby name from the server is shown as it stands, never as markup.
TEST_F(NewRoomDialog, TheLobbyNameIsPlainText) {
    const QString lobby = "<b>Den</b><img src=\"x.png\">";
    Open(lobby);
    EXPECT_EQ(form->GroupLabel->text(), "Lobby: " + lobby);
    // Rendered as markup the tags would take no width, so the width of the literal text is the
    // least the label may ask for.
    const int wide = form->GroupLabel->fontMetrics().horizontalAdvance("Lobby: " + lobby);
    EXPECT_GE(form->GroupLabel->sizeHint().width(), wide) << "every character is drawn";
}

TEST_F(NewRoomDialog, MarkersTypedInAFieldCannotForgeCommands) {
    Connect();
    Open();
    // U+0178 and U+00A6 are the Windows-1252 bytes 0x9F and 0xA6, the command-text markers.
    Fill(QString::fromUtf8("Den\u0178JoinRoom\u00A6x"), false, "", "");
    Click(form->OKBut);
    Settle();
    ASSERT_EQ(server.SentWord("NewRoom").size(), 1);
    // The two marker characters are dropped and the letters around them kept: "Den", "JoinRoom"
    // and "x" join into one name.
    EXPECT_EQ(server.SentWord("NewRoom")[0].Fields.value(1), "DenJoinRoomx");
    EXPECT_TRUE(server.SentWord("JoinRoom").isEmpty());
}

TEST_F(NewRoomDialog, WhileDisconnectedNothingIsSentAndNothingSaid) {
    vcl::ScriptedDialogs dialogs;
    Open();
    // These values pass the checks, so the silence is due to the missing connection and not to a
    // refused field.
    Fill("Den", false, "", "");
    Click(form->OKBut);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_TRUE(form && form->isVisible());
    // Connected afterwards, the sentinel comes first: nothing was queued while disconnected.
    Connect();
    Settle();
    EXPECT_TRUE(server.SentWord("NewRoom").isEmpty());
}

TEST_F(NewRoomDialog, TheLockBoxEnablesThePasswordAndTheDispatcherReadsIt) {
    // Set before the form is made, because nothing in this test applies the skin to an open form.
    dm->Skin.EditsColor = 0x336699;
    Open();
    ClickBox(form->LockBox);
    EXPECT_TRUE(form->PassEdit->isEnabled());
    EXPECT_TRUE(form->PassLabel->isEnabled());
    EXPECT_EQ(form->PassEdit->Color(), TColor(0x336699));
    EXPECT_EQ(form->focusWidget(), form->PassEdit) << "the password is next";
    form->PassEdit->setText("pw");
    // A second pointer to the same dialog, through the interface found under its form name. It
    // must not be used after Close, which destroys the dialog; from there on the guarded form
    // pointer is checked.
    INewRoomDialog *dialog = FindWindow<INewRoomDialog>(FormNames::NewRForm);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->Locked());
    EXPECT_EQ(dialog->Password(), "pw");
    EXPECT_EQ(dialog->Lobby(), "Games");
    ClickBox(form->LockBox);
    EXPECT_FALSE(form->PassEdit->isEnabled());
    EXPECT_FALSE(form->PassLabel->isEnabled());
    EXPECT_FALSE(dialog->Locked());
    dialog->Close();
    EXPECT_TRUE(fakes::WindowGone(form));
    EXPECT_EQ(vcl::FindForm(FormNames::NewRForm), nullptr);
}

TEST_F(NewRoomDialog, ShownAgainItKeepsItsFields) {
    Open();
    Fill("Den", true, "pw", "http://x/");
    // Hiding is not closing: the object and its edits stay, and it is the Close button below that
    // destroys them.
    form->hide();
    form->show();
    EXPECT_EQ(form->NameEdit->text(), "Den");
    EXPECT_TRUE(form->LockBox->isChecked());
    EXPECT_EQ(form->PassEdit->text(), "pw");
    Click(form->CloseBut);
    EXPECT_TRUE(fakes::WindowGone(form));
}

} // namespace
