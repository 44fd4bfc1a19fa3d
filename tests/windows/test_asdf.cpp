// The administrator console: its rules without the window (codec lines, expiry text, what the
// buttons send), then the real window against a recording chat server: each section's commands
// with their fields, the questions and missing-input messages, and the replies the dispatcher
// writes into it.
#include "tests/support/ModalLoop.h"
#include "tests/windows/DialogTestSupport.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKComboBox.h"
#include "COMPONENTS/SKIN/SKEdit.h"
#include "COMPONENTS/SKIN/SKMemo.h"
#include "COMPONENTS/SKIN/SKPageControl.h"
#include "COMPONENTS/SKIN/SKPanel.h"
#include "core/client/UserModels.h"
#include "core/ui/DialogKit.h"
#include "core/wire/Commands.h"
#include "platform/vcl/Application.h"
#include "windows/asdf.h"

#include <QBuffer>
#include <QColorDialog>
#include <QListWidget>
#include <QTableView>

#include <utility>

using namespace dialogtest;

namespace {

// ---- Rules ----

TEST(ConsoleRules, CodecLinesAreTheWholeTable) {
    // The number gives both other parts of a line: the remainder of dividing it by 3 picks 8, 16
    // or 32 kHz and the quotient is the quality. Speex14 leaves remainder 2 and quotient 4, so 32
    // kHz and Q4. Eleven qualities at three rates make the 33 lines, 0 to 32.
    const QStringList expected = {
        "Speex0     8.0 kHz  mono  Q0  0.30 kb/sec", "Speex1   16.0 kHz  mono  Q0  0.48 kb/sec",
        "Speex2   32.0 kHz  mono  Q0  0.51 kb/sec",  "Speex3     8.0 kHz  mono  Q1  0.49 kb/sec",
        "Speex4   16.0 kHz  mono  Q1  0.71 kb/sec",  "Speex5   32.0 kHz  mono  Q1  0.94 kb/sec",
        "Speex6     8.0 kHz  mono  Q2  0.73 kb/sec", "Speex7   16.0 kHz  mono  Q2  0.96 kb/sec",
        "Speex8   32.0 kHz  mono  Q2  1.18 kb/sec",  "Speex9     8.0 kHz  mono  Q3  1.00 kb/sec",
        "Speex10 16.0 kHz  mono  Q3  1.23 kb/sec",   "Speex11 32.0 kHz  mono  Q3  1.45 kb/sec",
        "Speex12   8.0 kHz  mono  Q4  1.00 kb/sec",  "Speex13 16.0 kHz  mono  Q4  1.60 kb/sec",
        "Speex14 32.0 kHz  mono  Q4  1.83 kb/sec",   "Speex15   8.0 kHz  mono  Q5  1.38 kb/sec",
        "Speex16 16.0 kHz  mono  Q5  2.10 kb/sec",   "Speex17 32.0 kHz  mono  Q5  2.33 kb/sec",
        "Speex18   8.0 kHz  mono  Q6  1.38 kb/sec",  "Speex19 16.0 kHz  mono  Q6  2.57 kb/sec",
        "Speex20 32.0 kHz  mono  Q6  2.80 kb/sec",   "Speex21   8.0 kHz  mono  Q7  1.88 kb/sec",
        "Speex22 16.0 kHz  mono  Q7  2.98 kb/sec",   "Speex23 32.0 kHz  mono  Q7  3.20 kb/sec",
        "Speex24   8.0 kHz  mono  Q8  1.38 kb/sec",  "Speex25 16.0 kHz  mono  Q8  3.48 kb/sec",
        "Speex26 32.0 kHz  mono  Q8  3.70 kb/sec",   "Speex27   8.0 kHz  mono  Q9  2.28 kb/sec",
        "Speex28 16.0 kHz  mono  Q9  4.28 kb/sec",   "Speex29 32.0 kHz  mono  Q9  4.50 kb/sec",
        "Speex30   8.0 kHz  mono  Q10  3.08 kb/sec", "Speex31 16.0 kHz  mono  Q10  5.28 kb/sec",
        "Speex32 32.0 kHz  mono  Q10  5.50 kb/sec",
    };
    EXPECT_EQ(asd::CodecLines(), expected);
    // The three lines the blanks rule is shown with: 5, 1 and 3 blanks.
    EXPECT_EQ(asd::CodecLine(0), "Speex0     8.0 kHz  mono  Q0  0.30 kb/sec");
    // The blanks before the rate are one, plus two for a one-digit number, plus two for a
    // one-digit rate. Speex0 at 8.0 gets 5, Speex10 at 16.0 gets 1, and Speex30 at 8.0 gets 3.
    EXPECT_EQ(asd::CodecLine(10), "Speex10 16.0 kHz  mono  Q3  1.23 kb/sec");
    EXPECT_EQ(asd::CodecLine(30), "Speex30   8.0 kHz  mono  Q10  3.08 kb/sec");
    EXPECT_EQ(asd::CodecLine(33), QString());
}

TEST(ConsoleRules, ChosenCodecAndItsNumber) {
    EXPECT_EQ(asd::CodecName(asd::CodecLine(12)), "Speex12");
    EXPECT_EQ(asd::CodecName(asd::CodecLine(0)), "Speex0");
    struct Case {
        const char *chosen;
        // An optional keeps "no codec" apart from codec 0, which is a valid choice. The letters'
        // case does not matter, a bare Speex has no number, and 33 is refused for lying past the
        // table.
        std::optional<int> number;
    } cases[] = {{"Speex0", 0},      {"Speex12", 12},         {"SPEEX32", 32},
                 {"", std::nullopt}, {"Speex", std::nullopt}, {"Speex33", std::nullopt}};
    for (const Case &c : cases)
        EXPECT_EQ(asd::CodecNumber(c.chosen), c.number) << c.chosen;
}

TEST(ConsoleRules, ExpiryIsAWholeDateOrNothing) {
    struct Case {
        // A box gives a blank for its empty entry and an empty text when nothing is chosen; a part
        // of either kind empties the whole expiry. Otherwise the parts are joined as year, month
        // and day into eight digits.
        const char *year, *month, *day, *expiry;
    } cases[] = {
        {"2005", "07", "03", "20050703"},
        {"2005", "07", " ", ""}, // a blank day
        {"2005", " ", "03", ""}, // a blank month
        {" ", "07", "03", ""},   // a blank year
        {"2005", "", "03", ""},  // a month with nothing chosen: never the half date "200503"
        {"", "07", "03", ""},
        {"", "", "", ""},
        {" ", " ", " ", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(asd::ExpiryText(c.year, c.month, c.day), QByteArray(c.expiry))
            << c.year << "|" << c.month << "|" << c.day;
}

TEST(ConsoleRules, DateBoxesAndTheirPositions) {
    // Entry 0 of each box is a blank, so a day or month number is also its position: 31 days make
    // 32 entries, 12 months 13. The 28 years 2003 to 2030 make 29.
    EXPECT_EQ(asd::DayEntries().size(), 32);
    EXPECT_EQ(asd::DayEntries().first(), " ");
    EXPECT_EQ(asd::DayEntries().last(), "31");
    EXPECT_EQ(asd::MonthEntries().size(), 13);
    EXPECT_EQ(asd::YearEntries().size(), 29);
    EXPECT_EQ(asd::YearEntries()[1], "2003");
    EXPECT_EQ(asd::YearEntries().last(), "2030");
    // A date text's year: 2003 is position 1, 2030 the last; one outside the box chooses nothing.
    struct Case {
        const char *date;
        int year;
    } cases[] = {
        {"20030101", 1}, {"20301231", 28}, {"20310101", -1}, {"19990101", -1}, {"20020101", 0}};
    // BoxPosition turns a position the box does not have into -1. Counting from 2003 as 1, 2031
    // would be 29 in a box that ends at 28, and 1999 would be negative. 2002 falls on 0, the blank
    // entry.
    for (const Case &c : cases)
        EXPECT_EQ(asd::BoxPosition(YearIndexOfDateText(c.date), 29), c.year) << c.date;
    EXPECT_EQ(asd::BoxPosition(DayOfDateText("20050732"), 32), -1);
}

TEST(ConsoleRules, WhatTheButtonsSend) {
    // One digit for each box, 1 for ticked, in the order of the arguments; the server's account
    // reply uses the same order for the window's four dot boxes.
    EXPECT_EQ(asd::RedDotText(false, true, false, true), "0101");
    EXPECT_EQ(asd::RedDotText(true, false, false, false), "1000");
    struct Message {
        QByteArray text;
        bool sent;
    } messages[] = {{"", false},
                    {"\r\n", false},
                    {"\r\n\r\n", false},
                    {"\r\n\r\n\r\n", false},
                    {"\r\n\r\n\r\n\r\n", true},
                    {"Server restarts at noon", true},
                    {" ", true}};
    // What is held back is an empty text or one to three bare line breaks, not a short text: three
    // breaks are six bytes and stay, a single blank is one byte and is sent. Four breaks are sent
    // too.
    for (const Message &m : messages)
        EXPECT_EQ(asd::SystemMessageSendable(m.text), m.sent) << m.text.toHex().constData();

    // An empty room name makes it the lobby's deletion, with all its rooms. With a room given, the
    // question names only the room while the command still carries both names.
    const asd::TQuestionAndCommand lobby = asd::DeleteRoomOrLobby("Games", "");
    EXPECT_EQ(lobby.Question, "Delete Lobby Games with All Rooms?");
    EXPECT_EQ(lobby.Command, Cmd::MakeDelGroup("Games"));
    const asd::TQuestionAndCommand room = asd::DeleteRoomOrLobby("Games", "Chess");
    EXPECT_EQ(room.Question, "Delete Room Chess ?");
    EXPECT_EQ(room.Command, Cmd::MakeDelRoom("Games", "Chess"));

    // A whole-system entry sends neither the lobby nor the room, however the boxes stand.
    EXPECT_EQ(asd::AddBlackCommand("eve", "", true, "Games", "Chess", "10.0.0.9"),
              MakeCommand("AddBlack", {"eve", "", "", "", "10.0.0.9", "1"}));
    // The fields are name, expiry, lobby, room, IP and the whole-system flag. Unused ones are sent
    // empty and not left out, so the flag stays the sixth.
    EXPECT_EQ(asd::AddBlackCommand("eve", "20050703", false, "Games", "Chess", ""),
              MakeCommand("AddBlack", {"eve", "20050703", "Games", "Chess", "", "0"}));
    EXPECT_EQ(asd::DeleteBlackQuestion("eve", "10.0.0.9"), "Delete eve from black list?");
    EXPECT_EQ(asd::DeleteBlackQuestion("", "10.0.0.9"), "Delete 10.0.0.9 from black list?");

    const QByteArray item = asd::RoomIconItem(4, "castle.bmp");
    EXPECT_EQ(item, QByteArray("4\xAE"
                               "castle.bmp"));
    EXPECT_EQ(asd::RoomIconItemName(item), "castle.bmp");
    EXPECT_EQ(asd::RoomIconItemPicture(item), 4);
}

// ---- The window ----

QByteArray Bitmap(QColor colour) {
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// The fixture for the window tests: it fills the tables the console reads, connects, and only then
// makes and shows the console. Tests read the outgoing commands through Sent, which moves a mark
// forward, and feed the server's answers in through Reply. A test that calls Sent first drops the
// traffic of connecting and showing from its later counts.
class Console : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        dm->OwnName = "admin";
        for (const char *lobby : {"General Chat", "Games", "Private Club"})
            dm->LobbyTable->AppendRecord({QByteArray(lobby), QByteArray()});
        dm->IconsTable->AppendRecord({QByteArray("bob.bmp"), Bitmap(Qt::red)});
        // The order of the rows is the order in the icon grid: bob.bmp is picked there as 0 and
        // star.bmp as 1.
        dm->IconsTable->AppendRecord({QByteArray("star.bmp"), Bitmap(Qt::yellow)});
        dm->RIconsTable->AppendRecord({QByteArray("castle.bmp"), 2});
        dm->AUserTable->AppendRecord({QByteArray("bob")});
        dm->AUserTable->SetAsString("IP", "10.1.2.3");
        Connect();
        // Made after Connect, because showing the console sends its request for the online count,
        // and nothing goes out without a connection.
        console = new TASD;
        console->FillRoomIconList();
        console->show();
    }
    void TearDown() override {
        // The console goes before the fixture it works on is taken down. A test may have closed it
        // already; the QPointer is then null, and deleting null does nothing.
        delete console.data();
        DialogFixture::TearDown();
    }
    // What the console sent since the last call, up to a sentinel.
    QList<TSent> Sent() {
        // Settle comes first so that commands still under way are counted, which matters above all
        // where a test expects none.
        Settle();
        QList<TSent> out;
        const QList<TSent> &all = server.Sent();
        for (qsizetype i = seen; i < all.size(); ++i)
            if (all[i].Word != "p")
                out << all[i];
        // The mark moves past the keep-alives too, which are left out of the result, so the next
        // call starts behind everything looked at here.
        seen = all.size();
        return out;
    }
    // The server's reply through the dispatcher, followed by a keep-alive: once the client has
    // answered that, it has handled the reply before it.
    void Reply(const QByteArray &commandText) {
        const qsizetype replies = server.SentWord("p").size();
        server.Send(commandText + MakeCommand("p", {}));
        ASSERT_TRUE(Wait([&] { return server.SentWord("p").size() > replies; }));
    }
    void Choose(TSKComboBox *box, const QString &text) {
        // Setting the position in code does not close the box's list, so choosing a lobby this way
        // asks for no rooms. A text the box lacks gives -1, which clears the choice and fails the
        // assertion below.
        box->setCurrentIndex(box->findText(text));
        ASSERT_GE(box->currentIndex(), 0) << text.toStdString();
    }
    static QStringList Items(QComboBox *box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }

    vcl::ScriptedDialogs dialogs;
    QPointer<TASD> console;
    qsizetype seen = 0;
};

bool Is(const TSent &s, const QByteArray &word, const QList<QByteArray> &fields) {
    return s.Word == word && s.Fields == fields;
}

TEST_F(Console, ShowingFillsTheLobbyBoxesAndAsksTheOnlineCount) {
    EXPECT_EQ(console->windowTitle(), "Admin");
    EXPECT_EQ(console->Frame->Caption(), "Admin");
    EXPECT_EQ(console->size(), QSize(691, 622));
    EXPECT_EQ(console->PageControl->ActivePage(), console->UsersPage);
    QStringList tabs;
    for (TSKTabSheet *page : console->PageControl->Pages())
        tabs << page->Caption();
    EXPECT_EQ(tabs, (QStringList{"Users", "Black List", "Information"}));
    for (QComboBox *box :
         {static_cast<QComboBox *>(console->GroupBox), static_cast<QComboBox *>(console->BGroupBox),
          static_cast<QComboBox *>(console->ALobBox)}) {
        EXPECT_EQ(Items(box), (QStringList{"General Chat", "Games", "Private Club"}));
        // A plain QComboBox chooses its first entry when it is filled from empty; here no lobby
        // may be chosen until the user picks one.
        EXPECT_EQ(box->currentIndex(), -1);
    }
    EXPECT_EQ(console->Label6->text(), "------");
    QList<TSent> sent = Sent();
    sent.removeIf([](const TSent &s) { return s.Word == "GetLob"; }); // the connection's first
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(Is(sent[0], "GetOnLineCount", {"admin"}));
    Reply(MakeCommand("RGetOnLineCount", {"17"}));
    EXPECT_EQ(console->Label6->text(), "17");
    // Every page is laid out without cuts or overlaps.
    for (TSKTabSheet *page : console->PageControl->Pages()) {
        console->PageControl->SetActivePage(page);
        EXPECT_TRUE(LayoutFaults(console).isEmpty())
            << page->Caption().toStdString() << ": "
            << LayoutFaults(console).join("; ").toStdString();
    }
    // So are the panels over the users page.
    console->PageControl->SetActivePage(console->UsersPage);
    for (QWidget *panel : {static_cast<QWidget *>(console->IPanel),
                           static_cast<QWidget *>(console->RIPanel),
                           static_cast<QWidget *>(console->RNPanel)}) {
        panel->show();
        EXPECT_TRUE(LayoutFaults(panel).isEmpty())
            << panel->objectName().toStdString() << ": "
            << LayoutFaults(panel).join("; ").toStdString();
        panel->hide();
    }
}

TEST_F(Console, UserEditorNeedsANameAndAsksBeforeDeleting) {
    Sent();
    struct Case {
        TSKButton *button;
    } cases[] = {{console->InfoBut},
                 {console->BDelBut},
                 {console->GKickBut},
                 {console->URdotBut},
                 {console->UTypBut}};
    for (const Case &c : cases) {
        dialogs.shown.clear();
        Click(c.button);
        ASSERT_EQ(dialogs.shown.size(), 1) << c.button->objectName().toStdString();
        EXPECT_EQ(dialogs.shown[0].kind, vcl::DialogKind::Plain);
        EXPECT_EQ(dialogs.shown[0].text, "Please enter User name");
    }
    // Enter in the empty name edit says nothing.
    dialogs.shown.clear();
    console->NameEdit->setFocus();
    // Enter does the work of the Get Info button, but without its message for a missing name.
    QTest::keyClick(console->NameEdit, Qt::Key_Return);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_TRUE(Sent().isEmpty());

    console->NameEdit->setText("bob");
    // The answers are taken in order, one for each question, so both clicks get a No here and both
    // an Ok further down.
    dialogs.answers = {vcl::DialogResult::No, vcl::DialogResult::No};
    Click(console->BDelBut);
    Click(console->GKickBut);
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[0].kind, vcl::DialogKind::InformationOkNo);
    EXPECT_EQ(dialogs.shown[0].text, "Delete User bob from DataBase?");
    EXPECT_EQ(dialogs.shown[1].text, "Kik User bob ?");
    EXPECT_TRUE(Sent().isEmpty()) << "No sends nothing";
    dialogs.answers = {vcl::DialogResult::Ok, vcl::DialogResult::Ok};
    Click(console->BDelBut);
    Click(console->GKickBut);
    const QList<TSent> sent = Sent();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_TRUE(Is(sent[0], "DelUser", {"bob"}));
    EXPECT_TRUE(Is(sent[1], "KikUser", {"bob", "1"}));
}

TEST_F(Console, GetInfoResetsTheEditorsAndTheReplyFillsThem) {
    Sent();
    console->NameEdit->setText("bob");
    // Leftovers as from an account shown before: the request itself must clear them, before any
    // reply, or they would stand beside the new name.
    console->NWBox->setChecked(true);
    console->TypeBox->setCurrentIndex(3);
    QTest::keyClick(console->NameEdit, Qt::Key_Return);
    EXPECT_FALSE(console->NWBox->isChecked());
    EXPECT_EQ(console->TypeBox->currentText(), "Normal");
    for (TSKComboBox *box : {console->TypDBox, console->TypMBox, console->TypYBox})
        EXPECT_EQ(box->currentText(), " ");
    const QList<TSent> sent = Sent();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(Is(sent[0], "GetAInfo", {"bob"}));

    // The date 20070905 is split over its three boxes, 0110 ticks the second and third dot, and
    // online is recognised whatever its case and shown as OnLine. The colours are decimal numbers
    // with red in the lowest byte: 255 is red, and 65280 is 0x00FF00 and so green.
    Reply(MakeCommand("RGetAInfo", {"bob", "2", "M", "31", "1", "20070905", "0110", "online", "255",
                                    "bob.bmp", "65280"}));
    EXPECT_EQ(console->TypeBox->currentText(), "Payed");
    EXPECT_EQ(console->TypDBox->currentText(), "05");
    EXPECT_EQ(console->TypMBox->currentText(), "09");
    EXPECT_EQ(console->TypYBox->currentText(), "2007");
    EXPECT_EQ(QList<bool>({console->NWBox->isChecked(), console->NVBox->isChecked(),
                           console->NABox->isChecked(), console->NAllBox->isChecked()}),
              (QList<bool>{false, true, true, false}));
    EXPECT_EQ(console->StatLabel->text(), "OnLine");
    EXPECT_EQ(console->StatLabel->palette().color(QPalette::WindowText), QColor(0, 0x80, 0));
    EXPECT_EQ(console->Image1->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(console->Image3->palette().color(QPalette::Window), QColor(0, 255, 0));
    EXPECT_EQ(console->CurrentIconName(), "bob.bmp");
    EXPECT_FALSE(console->Image2->pixmap().isNull());

    // A year past the boxes leaves the year box with nothing chosen; an offline user in red.
    Reply(MakeCommand("RGetAInfo", {"bob", "", "", "", "", "20450101", "", "OffLine"}));
    EXPECT_EQ(console->TypYBox->currentIndex(), -1);
    EXPECT_EQ(console->TypDBox->currentText(), "01");
    EXPECT_EQ(console->StatLabel->text(), "OffLine");
    EXPECT_EQ(console->StatLabel->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // This reply ends after the eighth field. The icon and colours it lacks count as empty, so the
    // former icon's name goes and the swatch returns to the section's colour instead of keeping
    // the green.
    EXPECT_EQ(console->CurrentIconName(), "");
    EXPECT_EQ(console->Image3->palette().color(QPalette::Window),
              ToQColor(console->SectionColor()));
}

TEST_F(Console, RedDotsAndUserType) {
    Sent();
    console->NameEdit->setText("bob");
    // Before any choice and any Get Info the type is "-1" and the expiry empty.
    Click(console->UTypBut);
    ClickBox(console->NVBox);
    ClickBox(console->NAllBox);
    Click(console->URdotBut);
    Choose(console->TypeBox, "Normal");
    // A blank entry chosen in the date boxes and no choice at all give the same empty expiry. The
    // type number follows the box: -1 for no choice, 0 for Normal, 4 for Low Admin.
    for (TSKComboBox *box : {console->TypDBox, console->TypMBox, console->TypYBox})
        Choose(box, " ");
    Click(console->UTypBut);
    Choose(console->TypeBox, "Low Admin");
    Choose(console->TypDBox, "03");
    Choose(console->TypMBox, "07");
    Choose(console->TypYBox, "2005");
    Click(console->UTypBut);
    Choose(console->TypMBox, " "); // a blank month: no half date
    Click(console->UTypBut);
    const QList<TSent> sent = Sent();
    ASSERT_EQ(sent.size(), 5);
    EXPECT_TRUE(Is(sent[0], "SetUserType", {"bob", "-1", ""}));
    EXPECT_TRUE(Is(sent[1], "SetRDot", {"bob", "0101"}));
    EXPECT_TRUE(Is(sent[2], "SetUserType", {"bob", "0", ""}));
    EXPECT_TRUE(Is(sent[3], "SetUserType", {"bob", "4", "20050703"}));
    EXPECT_TRUE(Is(sent[4], "SetUserType", {"bob", "4", ""}));
}

TEST_F(Console, LobbiesAndRooms) {
    Sent();
    // GetRooms from the user page and the codec section goes out also without a lobby; from the
    // black-list page it does not.
    console->GroupBoxCloseUp();
    console->ALobBoxCloseUp();
    console->BGroupBoxCloseUp();
    Choose(console->BGroupBox, "Games");
    console->BGroupBoxCloseUp();
    QList<TSent> sent = Sent();
    // Three from four calls: the black-list page's first call, made with no lobby chosen, sends
    // nothing.
    ASSERT_EQ(sent.size(), 3);
    EXPECT_TRUE(Is(sent[0], "GetRooms", {"", "", "1"}));
    EXPECT_TRUE(Is(sent[1], "GetRooms", {"", "", "1"}));
    EXPECT_TRUE(Is(sent[2], "GetRooms", {"Games", "", "1"}));

    // The rooms reach the three room boxes, each once.
    Reply(MakeCommand("RGetRooms", {"Chess", "0", "0"}) + MakeCommand("RGetRooms", {"Go"}) +
          MakeCommand("RGetRooms", {"Chess"}));
    for (QComboBox *box :
         {static_cast<QComboBox *>(console->RoomBox), static_cast<QComboBox *>(console->BRoomBox),
          static_cast<QComboBox *>(console->ARoomBox)})
        EXPECT_EQ(Items(box), (QStringList{"Chess", "Go"}));
    // A rename changes the entry's text and a deletion removes it, so of Chess and Go only Weiqi
    // is left. These two messages from the server are what changes the boxes, not a click in this
    // window.
    Reply(MakeCommand("ChRN", {"Go", "Weiqi"}) + MakeCommand("RoomDeleted", {"Chess"}));
    EXPECT_EQ(Items(console->RoomBox), QStringList{"Weiqi"});
    EXPECT_EQ(Items(console->BRoomBox), QStringList{"Weiqi"});

    // Delete: no lobby is a message; a lobby alone asks only the lobby question; with a room
    // only the room question.
    dialogs.shown.clear();
    Click(console->DelRoomBut);
    Click(console->RSBut);
    Click(console->RRbut);
    ASSERT_EQ(dialogs.shown.size(), 3);
    EXPECT_EQ(dialogs.shown[0].text, "Please Select Lobby or Room name");
    EXPECT_EQ(dialogs.shown[1].text, "Please select Lobby and Room!");
    EXPECT_EQ(dialogs.shown[2].text, "Please select Lobby and Room!");
    EXPECT_FALSE(console->RIPanel->isVisible());
    dialogs.shown.clear();
    Choose(console->GroupBox, "Games");
    // Weiqi is listed but not chosen, which counts as no room, so the lobby question comes up. No
    // answer is scripted here; the question then counts as agreed to, as DelGroup among the
    // commands below shows.
    Click(console->DelRoomBut);
    console->RoomBox->addItem("Chess");
    Choose(console->RoomBox, "Chess");
    Click(console->DelRoomBut);
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[0].text, "Delete Lobby Games with All Rooms?");
    EXPECT_EQ(dialogs.shown[1].text, "Delete Room Chess ?");

    // The room's icon and its new name.
    Click(console->RSBut);
    // Asking for the deletion leaves Games and Chess chosen in the boxes, so the icon and the
    // rename still have a lobby and a room to name.
    EXPECT_TRUE(console->RIPanel->isVisible());
    ASSERT_EQ(console->RIList->count(), 1);
    console->RIListClick(console->RIList->item(0));
    EXPECT_FALSE(console->RIPanel->isVisible());
    Click(console->RRbut);
    EXPECT_TRUE(console->RNPanel->isVisible());
    EXPECT_EQ(console->NRNameEdit->text(), "Chess");
    console->NRNameEdit->setText("Checkers");
    Click(console->RR1but);
    EXPECT_FALSE(console->RNPanel->isVisible());
    sent = Sent();
    ASSERT_EQ(sent.size(), 4);
    EXPECT_TRUE(Is(sent[0], "DelGroup", {"Games"}));
    EXPECT_TRUE(Is(sent[1], "DelRoom", {"Games", "Chess"}));
    EXPECT_TRUE(Is(sent[2], "ChRoomIcon", {"Games", "Chess", "castle.bmp"}));
    EXPECT_TRUE(Is(sent[3], "ChRN", {"Games", "Chess", "Checkers"}));
}

TEST_F(Console, ColoursAndIcon) {
    Sent();
    QList<QColor> offered;
    // PickColor stands in for the modal colour dialog: it gets the colour to start from and
    // returns the choice, or nothing when the dialog is cancelled.
    console->PickColor = [&](const QColor &initial) -> std::optional<QColor> {
        offered << initial;
        return QColor(0x12, 0x34, 0x56);
    };
    // Without a user name the colour and icon buttons do nothing, not even a message.
    for (TSKButton *b : {console->SCBut, console->SBbut, console->SIBut, console->ResetBut})
        Click(b);
    EXPECT_TRUE(offered.isEmpty());
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_FALSE(console->IPanel->isVisible());

    console->NameEdit->setText("bob");
    Click(console->SCBut);
    EXPECT_EQ(console->Image1->palette().color(QPalette::Window), QColor(0x12, 0x34, 0x56));
    Click(console->SBbut);
    console->PickColor = [](const QColor &) { return std::nullopt; }; // the dialog cancelled
    // A cancelled choice sends nothing, so this third colour click adds no command to the four
    // counted below.
    Click(console->SCBut);
    // The account shown has "bob.bmp": choosing it again sends nothing, another icon is sent.
    console->SetCurrentIconName("bob.bmp");
    Click(console->SIBut);
    ASSERT_TRUE(console->IPanel->isVisible());
    ASSERT_EQ(console->IconGrid->count(), 2);
    // Picking the icon the account already has closes the grid and shows the picture but sends no
    // ChangeIcon; the star picked later is the only one sent.
    console->IconGridClick(0);
    EXPECT_FALSE(console->IPanel->isVisible());
    EXPECT_FALSE(console->Image2->pixmap().isNull());
    Click(console->SIBut);
    Click(console->SIBut); // a second click hides it
    EXPECT_FALSE(console->IPanel->isVisible());
    Click(console->SIBut);
    console->IconGridClick(1);
    Click(console->ResetBut);
    EXPECT_TRUE(console->Image2->pixmap().isNull());
    EXPECT_EQ(console->Image1->palette().color(QPalette::Window),
              ToQColor(console->SectionColor()));
    // The number put on the wire is a TColor with red in the lowest byte: 0x12, 0x34 and 0x56 give
    // 0x563412, written in decimal as 5649426.
    const QByteArray colour = QByteArray::number(RGBColor(0x12, 0x34, 0x56));
    const QList<TSent> sent = Sent();
    ASSERT_EQ(sent.size(), 4);
    EXPECT_TRUE(Is(sent[0], "ChColor", {"bob", colour}));
    EXPECT_TRUE(Is(sent[1], "ChBoxColor", {"bob", colour}));
    EXPECT_TRUE(Is(sent[2], "ChangeIcon", {"bob", "star.bmp"}));
    EXPECT_TRUE(Is(sent[3], "RESETCI", {"bob"}));
}

// The console closes while a colour dialog of its own is up; the colour chosen then is sent for
// no one.
TEST_F(Console, ClosedWhileAColourDialogIsUp) {
    Sent();
    // Both colour handlers run the same course. The first round destroys the fixture's console, so
    // the second makes its own and drains what showing it sends.
    for (void (TASD::*choose)() : {&TASD::SCButClick, &TASD::SBbutClick}) {
        if (!console) {
            console = new TASD;
            console->show();
            Sent(); // what a console asks for when it shows
        }
        console->NameEdit->setText("bob");
        // When the handler returns, its object is already deleted. Only the QPointer may be looked
        // at afterwards, and the handler itself must not touch a member after its dialog has
        // closed without knowing that the console still stands.
        const QPointer<TASD> owner = console;
        bool wentWhileUp = false;
        QObject scope;
        // PickColor is not set here, so the handler opens the real QColorDialog. The flag records
        // that the console really went while the dialog was up; without it the test could pass on
        // an ordinary close.
        modal::AnswerOnceTheWindowIsGone<QColorDialog>(
            &scope, owner, wentWhileUp, [](QColorDialog *dialog) {
                dialog->setCurrentColor(QColor(0x12, 0x34, 0x56));
                dialog->accept();
            });
        (owner->*choose)();
        EXPECT_TRUE(wentWhileUp);
        EXPECT_TRUE(owner.isNull());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    // The dialog was accepted both times, yet neither ChColor nor ChBoxColor goes out, as the
    // window whose account the colour was meant for is gone.
    EXPECT_TRUE(Sent().isEmpty());
}

TEST_F(Console, SystemMessageClearAndCodec) {
    Sent();
    struct Case {
        const char *memo;
        bool sent;
    } cases[] = {{"", false},       {"\n", false},      {"\n\n", false},
                 {"\n\n\n", false}, {"\n\n\n\n", true}, {"Restart at noon", true}};
    // The memo's line feeds become carriage return and line feed on sending, so four breaks arrive
    // as eight bytes, while one to three are not sent.
    for (const Case &c : cases) {
        console->SendMemo->setPlainText(c.memo);
        Click(console->SendBut);
        // Only a message that was sent empties the memo; an unsent one is kept. The second
        // condition covers the first case, whose memo is empty from the start.
        EXPECT_EQ(console->SendMemo->toPlainText().isEmpty(), c.sent || !*c.memo) << c.memo;
    }
    Click(console->ClearBut);
    // Set codec needs a lobby, a room and a chosen codec.
    Click(console->SetACBut);
    Choose(console->ALobBox, "Games");
    console->ARoomBox->addItem("Chess");
    Choose(console->ARoomBox, "Chess");
    Click(console->SetACBut);
    // Row 0 must count as a choice and not as none, and its number goes out as 0. Setting the row
    // in code is not a click, so the click handler is called by hand.
    for (int row : {0, 12}) {
        console->CodecList->setCurrentRow(row);
        console->CodecListClick();
        Click(console->SetACBut);
    }
    EXPECT_EQ(console->CodecPanel->text(), "Speex12");
    const QList<TSent> sent = Sent();
    ASSERT_EQ(sent.size(), 5);
    EXPECT_TRUE(Is(sent[0], "AdmMsg", {"admin", "\r\n\r\n\r\n\r\n"}));
    EXPECT_TRUE(Is(sent[1], "AdmMsg", {"admin", "Restart at noon"}));
    EXPECT_TRUE(Is(sent[2], "CLATC", {""}));
    EXPECT_TRUE(Is(sent[3], "SetCodec", {"0", "Games", "Chess"}));
    EXPECT_TRUE(Is(sent[4], "SetCodec", {"12", "Games", "Chess"}));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(Console, BlackListEditor) {
    Sent();
    console->PageControl->SetActivePage(console->BlackPage);
    dialogs.shown.clear();
    Click(console->IPBut);
    Click(console->AddBlackBut);
    Click(console->DelBlackBut);
    console->BlNameEdit->setText("ghost");
    Click(console->IPBut);
    console->BlNameEdit->setText("BOB");
    Click(console->IPBut);
    EXPECT_EQ(console->BlIPEdit->text(), "10.1.2.3");
    // Name and IP now pass, so the checks move on: first the lobby is missing, then, with Games
    // chosen, the room.
    Click(console->AddBlackBut);
    Choose(console->BGroupBox, "Games");
    Click(console->AddBlackBut);
    QStringList texts;
    for (const auto &s : dialogs.shown)
        texts << s.text;
    EXPECT_EQ(texts, (QStringList{"Please enter User name!", "Please enter User name or IP!",
                                  "Please enter User name or IP!", "Can'get IP! User is offline!",
                                  "Please choose lobby!", "Please choose room!"}));
    EXPECT_TRUE(Sent().isEmpty());

    // A whole-system entry: the lobby row hides and is not looked at; a blank day box gives an
    // empty expiry.
    ClickBox(console->GCheck);
    EXPECT_FALSE(console->BLobbyRow->isVisible());
    Choose(console->BlDBox, " ");
    Choose(console->BlMBox, "07");
    Choose(console->BlYBox, "2005");
    // Games is still chosen in the hidden row, yet lobby and room go out empty and the flag is 1.
    // Year 2005 and month 07 count for nothing beside the blank day.
    Click(console->AddBlackBut);
    ClickBox(console->GCheck);
    EXPECT_TRUE(console->BLobbyRow->isVisible());
    console->BRoomBox->addItem("Chess");
    Choose(console->BRoomBox, "Chess");
    Choose(console->BlDBox, "09");
    Click(console->AddBlackBut);
    console->BlNameEdit->clear();
    dialogs.shown.clear();
    // With the name cleared, the address still in its edit is enough: the question and the command
    // both go by 10.1.2.3.
    Click(console->DelBlackBut);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, "Delete 10.1.2.3 from black list?");
    Click(console->RBlackBut);
    const QList<TSent> sent = Sent();
    ASSERT_EQ(sent.size(), 4);
    EXPECT_TRUE(Is(sent[0], "AddBlack", {"BOB", "", "", "", "10.1.2.3", "1"}));
    EXPECT_TRUE(Is(sent[1], "AddBlack", {"BOB", "20050709", "Games", "Chess", "10.1.2.3", "0"}));
    EXPECT_TRUE(Is(sent[2], "DelBlack", {"", "10.1.2.3"}));
    EXPECT_TRUE(Is(sent[3], "GetBlack", {""}));

    // The replies fill the grid; a click loads a row into the editors.
    dialogs.shown.clear();
    // RGetBlack adds its row without a word, while RAddBlack adds a row and reports it, which
    // makes one message for two rows.
    Reply(MakeCommand("RGetBlack", {"eve", "10.0.0.9", "20350812", "Lost Lobby", "Attic", "0"}) +
          MakeCommand("RAddBlack", {"mallory", "20100102", "", "", "", "1"}));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, "User mallory Added OK");
    QAbstractItemModel *grid = console->BGrid->model();
    ASSERT_EQ(grid->rowCount(), 2);
    QStringList titles;
    for (int c = 0; c < 5; ++c)
        titles << grid->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{"User Name", "IP", "Date Expired", "Lobby", "Room"}));
    EXPECT_EQ(console->BGrid->columnWidth(2), 154);
    // The sixth column is the whole-system flag: not shown, but a click on the row uses it to set
    // the check box and to hide the lobby row.
    EXPECT_TRUE(console->BGrid->isColumnHidden(5));
    console->BGridCellClick(0);
    EXPECT_EQ(console->BlNameEdit->text(), "eve");
    EXPECT_EQ(console->BlIPEdit->text(), "10.0.0.9");
    EXPECT_EQ(console->BlDBox->currentText(), "12");
    EXPECT_EQ(console->BlMBox->currentText(), "08");
    EXPECT_EQ(console->BlYBox->currentIndex(), -1) << "2035 is past the year box";
    EXPECT_FALSE(console->GCheck->isChecked());
    // Neither name was in its box beforehand: a row's lobby and room must show even when the lists
    // do not hold them.
    EXPECT_EQ(console->BGroupBox->currentText(), "Lost Lobby");
    EXPECT_EQ(console->BRoomBox->currentText(), "Attic");
    console->BGridCellClick(1);
    EXPECT_TRUE(console->GCheck->isChecked());
    EXPECT_FALSE(console->BLobbyRow->isVisible());
    EXPECT_EQ(console->BlYBox->currentText(), "2010");
    // The reply carries no name, so the address alone finds the row and takes eve's out.
    Reply(MakeCommand("RDelBlack", {"", "10.0.0.9"}));
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(dialogs.shown.last().text, "IP 10.0.0.9 Deleted OK");
}

TEST_F(Console, Announcements) {
    Sent();
    console->PageControl->SetActivePage(console->InfoPage);
    Click(console->AddinfoBut);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, "Please enter Info");
    // Deleting from the empty list asks with an empty text and sends it.
    Click(console->DelinfoBut);
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[1].text, "Delete Info  ?");
    console->InfoEdit->setText("Tea at five");
    Click(console->AddinfoBut);
    Click(console->RinfoBut);
    QList<TSent> sent = Sent();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_TRUE(Is(sent[0], "DelInfoList", {""}));
    EXPECT_TRUE(Is(sent[1], "AddInfoList", {"Tea at five"}));
    EXPECT_TRUE(Is(sent[2], "GetInfoList", {""}));

    Reply(MakeCommand("RGetInfoList", {"Welcome"}) + MakeCommand("RAddInfoList", {"Tea at five"}));
    EXPECT_EQ(console->IGrid->model()->rowCount(), 2);
    EXPECT_EQ(console->IGrid->model()->headerData(0, Qt::Horizontal).toString(), "Annoncement");
    EXPECT_EQ(console->IGrid->columnWidth(0), 633);
    EXPECT_EQ(dialogs.shown.last().text, "Info Tea at five Added OK");
    console->IGrid->selectRow(1);
    Click(console->DelinfoBut);
    EXPECT_EQ(dialogs.shown.last().text, "Delete Info Tea at five ?");
    sent = Sent();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(Is(sent[0], "DelInfoList", {"Tea at five"}));
}

// "Delete" asks about the row highlighted in the grid, however it got there, and sends it as it
// stands once the question is answered: a row that went meanwhile is not asked for again.
TEST_F(Console, AnnouncementDeleteTakesTheHighlightedRow) {
    Sent();
    console->PageControl->SetActivePage(console->InfoPage);
    Reply(MakeCommand("RGetInfoList", {"Alpha"}) + MakeCommand("RGetInfoList", {"Beta"}) +
          MakeCommand("RGetInfoList", {"Gamma"}));
    QTableView *grid = console->IGrid;
    ASSERT_EQ(grid->model()->rowCount(), 3);
    const QRect first = grid->visualRect(grid->model()->index(0, 0));
    // The mouse puts the highlight on Alpha and the Down key moves it on to Beta, so the row
    // clicked last is no longer the one to delete.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, first.center());
    QTest::keyClick(grid, Qt::Key_Down);
    ASSERT_EQ(grid->currentIndex().row(), 1);
    dialogs.shown.clear();
    Click(console->DelinfoBut);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, "Delete Info Beta ?");
    QList<TSent> sent = Sent();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(Is(sent[0], "DelInfoList", {"Beta"}));

    // While the question is up another administrator deletes the row before it (the rows move
    // up), then, the next time, the row itself.
    struct Case {
        const char *deletedMeanwhile;
        QList<QByteArray> sent;
    } cases[] = {{"Alpha", {"Beta"}}, {"Beta", {}}};
    for (const Case &c : cases) {
        Reply(MakeCommand("RGetInfoList", {"Alpha"}) + MakeCommand("RGetInfoList", {"Beta"}));
        // Looked up afresh in each round, since the deletion in the round before has moved the
        // rows.
        const int beta = FindTableRow(*console->InfoTable(), "Info", "Beta");
        ASSERT_GE(beta, 0);
        grid->selectRow(beta);
        bool replied = false;
        // The reply is played while the question waits for its answer, with the click handler
        // still running. The exchange lets only the first box do so; a box opened by that reply
        // would otherwise send the reply again.
        dialogs.whileShown = [&](const vcl::ScriptedDialogs::Shown &) {
            if (!std::exchange(replied, true))
                Reply(MakeCommand("RDelInfoList", {c.deletedMeanwhile}));
        };
        dialogs.shown.clear();
        Click(console->DelinfoBut);
        // The callback holds references to locals of this round, so it is taken off before they go
        // out of scope.
        dialogs.whileShown = nullptr;
        ASSERT_TRUE(replied);
        EXPECT_EQ(dialogs.shown.value(0).text, "Delete Info Beta ?");
        QList<QByteArray> deleted;
        for (const TSent &s : Sent())
            if (s.Word == "DelInfoList")
                deleted << s.Fields.value(0);
        // With Alpha deleted, Beta has moved up and is still the one sent: the highlight follows
        // the row, not its position. With Beta itself deleted nothing is sent, not even the row
        // that took its place.
        EXPECT_EQ(deleted, c.sent) << c.deletedMeanwhile;
    }
}

// A lobby box's list closing is the lobby choice, chosen or not: closed without a choice it
// empties the room box and asks for the rooms of the empty lobby (the black-list page only with
// a lobby chosen); a choice in the list asks once, for that lobby. A box that only hides with
// its list shut asks nothing.
TEST_F(Console, LobbyListsClosingChooseTheLobby) {
    Sent();
    // Runs what the event loop has been given so far.
    auto runPosted = [] {
        bool ran = false;
        // A queued call waits behind the events posted before it in this thread, so once it has
        // run, whatever a closing list had posted has run too.
        QMetaObject::invokeMethod(
            qApp, [&] { ran = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(Wait([&] { return ran; }));
    };
    struct Case {
        TSKTabSheet *page;
        TSKComboBox *lobbies, *rooms;
        bool asksWithoutLobby;
    } cases[] = {{console->UsersPage, console->GroupBox, console->RoomBox, true},
                 {console->UsersPage, console->ALobBox, console->ARoomBox, true},
                 {console->BlackPage, console->BGroupBox, console->BRoomBox, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lobbies->objectName().toStdString());
        console->PageControl->SetActivePage(c.page);
        // Chess is the marker: a close without a lobby empties the box on the users page (count
        // 0), while the black-list page leaves it alone (count 1).
        c.rooms->addItem("Chess");
        c.lobbies->showPopup();
        c.lobbies->hidePopup();
        runPosted();
        QList<TSent> sent = Sent();
        if (c.asksWithoutLobby) {
            ASSERT_EQ(sent.size(), 1);
            EXPECT_TRUE(Is(sent[0], "GetRooms", {"", "", "1"}));
            EXPECT_EQ(c.rooms->count(), 0);
        } else {
            EXPECT_TRUE(sent.isEmpty());
            EXPECT_EQ(c.rooms->count(), 1);
        }

        c.lobbies->showPopup();
        QAbstractItemView *list = c.lobbies->view();
        // This only moves the highlight; Return makes the choice and closes the list. The two
        // together must lead to one GetRooms, not one each.
        list->setCurrentIndex(list->model()->index(c.lobbies->findText("Games"), 0));
        QTest::keyClick(list, Qt::Key_Return);
        runPosted();
        EXPECT_EQ(c.lobbies->currentText(), "Games");
        sent = Sent();
        ASSERT_EQ(sent.size(), 1);
        EXPECT_TRUE(Is(sent[0], "GetRooms", {"Games", "", "1"}));
    }
    // Changing pages hides the boxes: nothing is asked.
    for (TSKTabSheet *page : {console->BlackPage, console->InfoPage, console->UsersPage})
        console->PageControl->SetActivePage(page);
    console->hide();
    runPosted();
    EXPECT_TRUE(Sent().isEmpty());
}

// Nothing is sent while the connection is down; the composer only takes the focus.
TEST_F(Console, NothingIsSentWhileDisconnected) {
    Sent();
    console->NameEdit->setText("bob");
    dm->MainClient->SetActive(false);
    ASSERT_TRUE(Wait([&] { return !dm->MainClient->Active(); }));
    console->activateWindow();
    console->SendMemo->setPlainText("hello");
    for (TSKButton *b : {console->InfoBut, console->URdotBut, console->UTypBut, console->ClearBut,
                         console->SendBut, console->RBlackBut, console->RinfoBut})
        Click(b);
    EXPECT_EQ(console->SendMemo->toPlainText(), "hello");
    EXPECT_TRUE(dialogs.shown.isEmpty());
    // The raw count is compared with the mark, so even a keep-alive after the last call of Sent
    // would show.
    EXPECT_EQ(server.Sent().size(), seen);
}

// Replies after the console closed find no console: nothing is written and no box opens.
TEST_F(Console, RepliesAfterClosingLeaveItAlone) {
    Sent();
    console->close();
    // Closing destroys the console and does not merely hide it, so a reply can reach it only
    // through a lookup, which now finds none.
    ASSERT_TRUE(fakes::WindowGone(console));
    dialogs.shown.clear();
    // With a console open, the first two of these would each open an "Added OK" message, so an
    // empty record shows that they went nowhere.
    Reply(MakeCommand("RAddBlack", {"eve", "", "", "", "", "1"}) +
          MakeCommand("RAddInfoList", {"x"}) + MakeCommand("RGetAInfo", {"bob", "", "", "", "3"}) +
          MakeCommand("RGetOnLineCount", {"4"}));
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(Windows().Find(FormNames::ASD), nullptr);
}

TEST_F(Console, SkinReachesTheControls) {
    TWindowLook look;
    look.FormColor = 0x203040;
    look.LabelColor = 0x00FFFF;
    look.TitleColor = 0xFF00FF;
    look.ButtonsFontColor = 0x0000FF;
    look.EditsColor = 0xFFFFFF;
    console->ApplySkin(look);
    EXPECT_EQ(console->Panel6->Color(), look.FormColor);
    EXPECT_EQ(console->SectionColor(), look.FormColor);
    auto text = [](QWidget *w) { return FromQColor(w->palette().color(QPalette::WindowText)); };
    // The label is found by its object name, so renaming it in the window breaks this check:
    // findChild would return null and the palette would be read through a null pointer.
    EXPECT_EQ(text(console->findChild<QLabel *>("Label20")), look.LabelColor); // User name color
    EXPECT_EQ(text(console->NWBox), look.LabelColor);
    EXPECT_EQ(text(console->CodecPanel), look.LabelColor);
    EXPECT_EQ(text(console->findChild<QLabel *>("Label1")), look.TitleColor); // User Editor
    EXPECT_EQ(text(console->Label6), look.TitleColor);
    EXPECT_EQ(FromQColor(console->InfoBut->palette().color(QPalette::ButtonText)),
              look.ButtonsFontColor);
    EXPECT_EQ(FromQColor(console->SendMemo->palette().color(QPalette::Text)), TColor(0x0000FF));

    // A changed skin reaches the open console through the data module.
    dm->Skin.FormColor = 0x102030;
    dm->Skin.LabelColor = 0x405060;
    dm->ApplySkinToForms();
    EXPECT_EQ(console->Panel6->Color(), TColor(0x102030));
    EXPECT_EQ(text(console->findChild<QLabel *>("Label20")), TColor(0x405060));
}

} // namespace
