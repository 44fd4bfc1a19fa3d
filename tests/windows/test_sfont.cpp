// The chat font dialog: the installed outline fonts as its list, the current chat font chosen
// when it is one of them, and "Apply" reaching the chat font name and every open composer.
#include "tests/windows/DialogTestSupport.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKComboBox.h"
#include "platform/vcl/Application.h"

#include <QFontDatabase>

using namespace dialogtest;

namespace {

// Checks the font list helpers on their own, then works the dialog through its widgets. The dialog
// tests open it with Open, choose an entry in FontBox where they need one, click a button, and
// read the outcome from dm->ChatFontName and from the composerFonts that the lobby, room and
// private windows hold. The windows and the rows naming them are set up before "Apply" is clicked,
// because the click is what hands the font out.
TEST(FontNames, AreTheInstalledOutlineFontsAndFoundWithoutRegardToCase) {
    const QStringList names = sfont::ScalableFontNames();
    // fonts-dejavu-core is installed with the build's packages.
    ASSERT_TRUE(names.contains("DejaVu Sans")) << names.join(", ").toStdString();
    for (const QString &name : names)
        EXPECT_TRUE(QFontDatabase::isSmoothlyScalable(name)) << name.toStdString();
    for (const QString &family : QFontDatabase::families())
        if (!QFontDatabase::isSmoothlyScalable(family))
            EXPECT_FALSE(names.contains(family)) << family.toStdString() << " is a bitmap font";

    // A fixed list keeps the expected indexes independent of the fonts installed on the machine.
    const QStringList list{"Arial", "DejaVu Sans", "Liberation Mono"};
    // The whole name must match: "dejavu sans" finds entry 1 despite its case, while "DejaVu",
    // only the start of that entry, gives -1 just as the empty name does.
    struct Case {
        const char *name;
        int index;
    } cases[] = {{"DejaVu Sans", 1}, {"dejavu sans", 1}, {"LIBERATION MONO", 2},
                 {"Tahoma", -1},     {"", -1},           {"DejaVu", -1}};
    for (const Case &c : cases)
        EXPECT_EQ(sfont::FontIndex(list, c.name), c.index) << c.name;
}

class FontDialog : public DialogFixture {
protected:
    // A fatal ASSERT cannot be used here, since it returns without a value and this method returns
    // the form.
    TSFontForm *Open() {
        TSFontForm *form = ShowSFontForm();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
        return form;
    }
};

TEST_F(FontDialog, ShowsTheFontsAndAChatFontThatIsNotInstalledChoosesNothing) {
    ASSERT_EQ(dm->ChatFontName, "Tahoma"); // the start-up chat font, not installed here
    // QPointer turns null if the form is destroyed, so the last check can test it without touching
    // a freed dialog.
    QPointer<TSFontForm> form = Open();
    EXPECT_EQ(form->windowTitle(), "Font Selection");
    EXPECT_EQ(form->Frame->Caption(), "Font Selection");
    EXPECT_EQ(form->Label1->text(), "Select Font");
    EXPECT_EQ(form->CloseBut->Caption(), "CLOSE");
    EXPECT_EQ(form->OkBut->Caption(), "Apply");
    EXPECT_FALSE(form->FontBox->isEditable());
    QStringList listed;
    for (int i = 0; i < form->FontBox->count(); ++i)
        listed << form->FontBox->itemText(i);
    // Compares the order as well as the names.
    EXPECT_EQ(listed, sfont::ScalableFontNames());
    EXPECT_EQ(form->FontBox->currentIndex(), -1);
    EXPECT_TRUE(LayoutFaults(form).isEmpty()) << LayoutFaults(form).join("; ").toStdString();

    // "Apply" without a font does nothing: the name stays and the dialog stays open.
    LobbyWindow *lobbyWindow = MakeLobbyWindow();
    Click(form->OkBut);
    EXPECT_EQ(dm->ChatFontName, "Tahoma");
    EXPECT_TRUE(lobbyWindow->composerFonts.isEmpty());
    EXPECT_TRUE(form && form->isVisible());
}

TEST_F(FontDialog, TheCurrentChatFontIsChosenWhateverItsCase) {
    // Set before opening, because a dialog that is already open is shown again without being
    // refilled.
    dm->ChatFontName = "dejavu sans";
    TSFontForm *form = Open();
    // The text is the list's spelling, not the lower-case name held in ChatFontName.
    EXPECT_EQ(form->FontBox->currentText(), "DejaVu Sans");
}

TEST_F(FontDialog, ApplyGivesTheFontToTheLobbyAndEveryOpenRoomAndPrivateComposer) {
    // The lobby, one room, two private windows (one opened by an incoming message, one whose
    // window has gone since), and a room row whose window was closed.
    LobbyWindow *lobbyWindow = MakeLobbyWindow();
    auto *room = new ComposerWindow("chat1");
    auto *privateA = new ComposerWindow("msg1");
    auto *privateB = new ComposerWindow("msg2");
    // This row has no window and comes before "chat1", so Apply must pass over it and still reach
    // the open room.
    dm->ChatFormTable->AppendRecord({QByteArray("chat9"), QByteArray("Old room"), QByteArray()});
    dm->ChatFormTable->AppendRecord({QByteArray("chat1"), QByteArray("Den"), QByteArray()});
    // The third field is "1" here and empty for "msg2"; both composers must get the font, so it
    // must not decide who does.
    dm->MsgFormTable->AppendRecord({QByteArray("msg1"), QByteArray("bob"), QByteArray("1")});
    dm->MsgFormTable->AppendRecord({QByteArray("msg2"), QByteArray("carol"), QByteArray()});
    dm->MsgFormTable->AppendRecord({QByteArray("msg7"), QByteArray("dan"), QByteArray()});

    QPointer<TSFontForm> form = Open();
    const int serif = form->FontBox->findText("DejaVu Serif");
    // findText gives -1 for a missing font, which would clear the choice and leave Apply with
    // nothing to do.
    ASSERT_GE(serif, 0);
    form->FontBox->setCurrentIndex(serif);
    Click(form->OkBut);

    EXPECT_EQ(dm->ChatFontName, "DejaVu Serif");
    // A list of exactly one entry also rules out a composer being given the font twice.
    for (const QStringList &got : {lobbyWindow->composerFonts, room->composerFonts,
                                   privateA->composerFonts, privateB->composerFonts})
        EXPECT_EQ(got, QStringList{"DejaVu Serif"});
    EXPECT_TRUE(fakes::WindowGone(form)) << "Apply closes and frees the dialog";
    EXPECT_EQ(vcl::FindForm(FormNames::SFontForm), nullptr);
}

TEST_F(FontDialog, WithNoRoomOpenOnlyTheLobbyAndPrivateComposersChange) {
    LobbyWindow *lobbyWindow = MakeLobbyWindow();
    auto *privateA = new ComposerWindow("msg1");
    dm->MsgFormTable->AppendRecord({QByteArray("msg1"), QByteArray("bob"), QByteArray()});
    TSFontForm *form = Open();
    form->FontBox->setCurrentIndex(form->FontBox->findText("DejaVu Sans Mono"));
    // Stops here if the font was not found, since index -1 means no choice.
    ASSERT_GE(form->FontBox->currentIndex(), 0);
    Click(form->OkBut);
    EXPECT_EQ(lobbyWindow->composerFonts, QStringList{"DejaVu Sans Mono"});
    EXPECT_EQ(privateA->composerFonts, QStringList{"DejaVu Sans Mono"});
}

TEST_F(FontDialog, OneAtATimeAndClosingFreesIt) {
    QPointer<TSFontForm> first = Open();
    // With "Tahoma" not in the list the box starts at -1, so index 0 is a mark that refilling
    // would wipe out.
    first->FontBox->setCurrentIndex(0);
    EXPECT_EQ(ShowSFontForm(), first.data()) << "a second F click shows the open dialog";
    EXPECT_EQ(first->FontBox->currentIndex(), 0) << "shown again, not refilled";
    Click(first->CloseBut);
    EXPECT_TRUE(fakes::WindowGone(first));
    // A font was chosen when CLOSE was clicked, so this shows that choosing alone changes nothing.
    EXPECT_EQ(dm->ChatFontName, "Tahoma") << "CLOSE applies nothing";
    QPointer<TSFontForm> second = Open();
    EXPECT_NE(second, nullptr);
    // The frame's own close button must free the dialog just as CLOSE does.
    second->Frame->CloseButtonClick();
    EXPECT_TRUE(fakes::WindowGone(second));
}

} // namespace
