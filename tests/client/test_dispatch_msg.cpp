// The dispatcher's private messages, file offers and room media commands, with recording
// windows; replies are read at the far end of a real connection on 127.0.0.1.
#include "tests/support/DispatchMsgFakes.h"

#include "core/wire/Commands.h"
#include "core/client/DataDispatchMsg.h"

#include <QRegularExpression>

using namespace msgfakes;

namespace {

using Result = boxes::TBoxAnswer;

// The third field is the name that comes back to the sender in RRPrivMsg, as the first test shows
// with msg77. Tests that don't look at it take the default.
QByteArray PM(const QByteArray &sender, const QByteArray &html, const QByteArray &window = "msgA") {
    return MakeCommand("PrivMsg", {sender, html, window});
}

// Each open message window has a row in MsgFormTable, so these helpers let a test check the row
// together with the window it stands for.
class PrivateMessages : public MsgFixture {
protected:
    int Rows() const { return dm->MsgFormTable->RecordCount(); }
    QByteArray RowText(int row, const char *field) const {
        return dm->MsgFormTable->Text(row, dm->MsgFormTable->FieldIndex(field));
    }
};

TEST_F(PrivateMessages, FirstMessageOpensOneMinimizedFlashingWindow) {
    QList<TSent> repliedBeforeWindow;
    // This hook runs while the window is being created. What the peer has received by then shows
    // that the reply goes out before the window exists, so a slow window doesn't hold it up.
    onCreateMsg = [&](MsgWindow *) { repliedBeforeWindow = peer.SentWord("RRPrivMsg"); };
    QList<QByteArray> linesDuringWait;
    // The lines are copied inside the pause. After Read returns the line is already there, and the
    // order of pause and line could no longer be told.
    duringWait = [&] { linesDuringWait = msgs.value(0) ? msgs[0]->lines : QList<QByteArray>(); };
    Read(PM("bob", "<b>hi</b>", "msg77"));

    EXPECT_EQ(repliedBeforeWindow, (QList<TSent>{{"RRPrivMsg", {"bob", "msg77"}}}));
    ASSERT_EQ(msgs.size(), 1);
    MsgWindow *w = msgs[0];
    ASSERT_TRUE(w);
    EXPECT_EQ(w->partner, "bob");
    EXPECT_EQ(w->windowTitle(), "bob");
    EXPECT_EQ(w->frameCaption, "bob");
    EXPECT_TRUE(w->minimized);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->shownMinimized, 1);
    EXPECT_EQ(w->inits, 1);
    EXPECT_EQ(w->initLinesBefore, 0) << "set up before the first line";
    EXPECT_EQ(w->statuses, QStringList{"Message received"});
    EXPECT_EQ(w->statusColors.value(0), dm->Skin.LabelColor);
    EXPECT_EQ(waits, QList<int>{1000});
    EXPECT_TRUE(linesDuringWait.isEmpty()) << "the line shows after the pause";
    // The line is the sender's name, a colon and the HTML exactly as it came, with its tags kept.
    EXPECT_EQ(w->lines, QList<QByteArray>{"bob:<b>hi</b>"});
    EXPECT_EQ(w->flashStarts, 1);
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(RowText(0, "FormName"), w->objectName().toLatin1());
    EXPECT_EQ(RowText(0, "Name"), "bob");
    EXPECT_EQ(RowText(0, "Flash"), "1");
    // FormName in the row and the window's object name are the same text. That is the only link
    // from a row to its window, so the registry must find the window by it.
    EXPECT_EQ(Windows().Find(w->objectName()), w);
    EXPECT_EQ(sounds, QStringList{"smsg.wav"});
}

// The first two flags set the state of the window before the second message; active counts only
// when minimized is false. The last one is the expected result.
struct ActiveCase {
    const char *name;
    bool minimized, active;
    bool flashes;
};

// GoogleTest prints a parameter through this function. Without it a failure would show the bytes
// of the struct instead of the case's name.
void PrintTo(const ActiveCase &c, std::ostream *os) { *os << c.name; }

class SecondMessage : public PrivateMessages, public ::testing::WithParamInterface<ActiveCase> {};

// A window that is restored and in front does not flash; otherwise the line flashes it and
// marks its row unread.
TEST_P(SecondMessage, FlashesUnlessTheWindowIsInFront) {
    Read(PM("bob", "one"));
    ASSERT_EQ(msgs.size(), 1);
    MsgWindow *w = msgs[0];
    // The first message has left Flash at 1. It is put back to 0 here, so a 1 at the end can only
    // come from the second message. First() selects the row that the next call writes.
    dm->MsgFormTable->First();
    dm->MsgFormTable->SetAsString("Flash", "0");
    w->minimized = GetParam().minimized;
    if (!GetParam().minimized) {
        w->showNormal();
        if (GetParam().active) {
            ASSERT_TRUE(fakes::Activate(w));
        } else {
            // A second window takes the focus and closes again, which leaves the tested one
            // visible but not active. Closing could hand the focus back, so the last assertion
            // checks the state before the message is sent.
            auto *other = new WindowBase;
            other->setAttribute(Qt::WA_DeleteOnClose);
            other->show();
            ASSERT_TRUE(fakes::Activate(other));
            other->close();
            ASSERT_FALSE(w->isActiveWindow());
        }
    }
    // The first message has already flashed the window once, so only the difference counts: from 1
    // to 2 when minimized, from 1 to 1 when in front.
    const int flashesBefore = w->flashStarts;
    Read(PM("BOB", "two"));
    EXPECT_EQ(msgs.size(), 1) << "one window per partner, found without regard to case";
    // Each line carries the name as that message spelled it, and the title follows the latest
    // spelling, though both messages were matched to one partner.
    EXPECT_EQ(w->lines, (QList<QByteArray>{"bob:one", "BOB:two"}));
    EXPECT_EQ(w->windowTitle(), "BOB");
    EXPECT_EQ(w->statuses.last(), "Message received");
    EXPECT_EQ(w->flashStarts - flashesBefore, GetParam().flashes ? 1 : 0);
    EXPECT_EQ(RowText(0, "Flash"), GetParam().flashes ? "1" : "0");
    EXPECT_EQ(waits.size(), 1) << "no pause for a window that exists";
    EXPECT_EQ(peer.SentWord("RRPrivMsg").size(), 2);
}

INSTANTIATE_TEST_SUITE_P(States, SecondMessage,
                         ::testing::Values(ActiveCase{"Minimized", true, false, true},
                                           ActiveCase{"RestoredInFront", false, true, false},
                                           ActiveCase{"RestoredBehind", false, false, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// The first name goes into the ignore table and the second one sends the message; they differ
// where the comparison itself is tested.
struct IgnoreCase {
    const char *name;
    QByteArray ignored, sender;
};

void PrintTo(const IgnoreCase &c, std::ostream *os) { *os << c.name; }

class IgnoredSender : public PrivateMessages, public ::testing::WithParamInterface<IgnoreCase> {};

TEST_P(IgnoredSender, GetsNoAnswerAndOpensNothing) {
    // The table cuts what it stores, so the row for 40 x's holds 30 of them. Comparing it with the
    // whole sender name would find nothing; the name has to be cut the same way first.
    dm->IgnoreTable->AppendRecord({GetParam().ignored});
    Read(PM(GetParam().sender, "hello"));
    // Even RRPrivMsg is held back, so the sender can't tell that the message arrived. A message
    // dropped for a lost window, in contrast, is still answered.
    EXPECT_TRUE(RepliesUpToMarker().isEmpty());
    EXPECT_TRUE(msgs.isEmpty());
    EXPECT_EQ(Rows(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Names, IgnoredSender,
    ::testing::Values(IgnoreCase{"Exact", "spammer", "spammer"},
                      IgnoreCase{"OtherCase", "spammer", "SpAmmer"},
                      // The table keeps 30 characters: a longer name is found by them.
                      IgnoreCase{"LongerThanTheField", QByteArray(40, 'x'), QByteArray(40, 'x')}),
    [](const auto &info) { return std::string(info.param.name); });

// Lines that arrive during the pause before the first line follow it, in their order, in the
// one window.
TEST_F(PrivateMessages, LinesDuringThePauseFollowTheFirstInOrder) {
    // The two calls run nested inside the Read of "one", which is still waiting to show its line.
    // The window exists by then, so "two" and "three" open no other and must be held back until
    // "one" has been shown.
    duringWait = [&] {
        Read(PM("bob", "two"));
        Read(PM("bob", "three"));
    };
    Read(PM("bob", "one"));
    ASSERT_EQ(msgs.size(), 1);
    EXPECT_EQ(msgs[0]->lines, (QList<QByteArray>{"bob:one", "bob:two", "bob:three"}));
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(peer.SentWord("RRPrivMsg").size(), 3);
}

// The window closed during the pause: its lines open a new window instead of going to a
// window that is gone.
TEST_F(PrivateMessages, WindowClosedDuringThePauseGivesItsLinesANewWindow) {
    // "two" arrives while the first window still exists and is held for it, then that window
    // closes. Both lines have to move to the new window, which has a pause of its own. The hook
    // must act in the first pause only, or "two" would appear twice.
    duringWait = [&] {
        Read(PM("bob", "two"));
        ASSERT_TRUE(msgs.value(0));
        msgs[0]->close();
    };
    Read(PM("bob", "one"));
    ASSERT_EQ(msgs.size(), 2);
    ASSERT_TRUE(msgs[1]);
    EXPECT_EQ(msgs[1]->lines, (QList<QByteArray>{"bob:one", "bob:two"}));
    EXPECT_EQ(waits.size(), 2);
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(RowText(0, "FormName"), msgs[1]->objectName().toLatin1());
    // A closed window may be deleted a little later. The pointer is null once it has gone; until
    // then it must have received no line.
    if (msgs[0])
        EXPECT_TRUE(msgs[0]->lines.isEmpty());
}

TEST_F(PrivateMessages, WindowNamesComeFromACounterAndAreNeverReused) {
    Read(PM("bob", "1"));
    Read(PM("carol", "2"));
    ASSERT_EQ(msgs.size(), 2);
    const QString first = msgs[0]->objectName(), second = msgs[1]->objectName();
    const QRegularExpression form("^msg[0-9]+$");
    EXPECT_TRUE(form.match(first).hasMatch()) << first.toStdString();
    EXPECT_TRUE(form.match(second).hasMatch()) << second.toStdString();
    EXPECT_NE(first, second);

    msgs[0]->close();
    // The old window has to be really gone here. If names were made from the number of open
    // windows or the lowest free number, bob's next window could get a name already used.
    ASSERT_TRUE(fakes::WindowGone(msgs[0]));
    Read(PM("bob", "3"));
    ASSERT_EQ(msgs.size(), 3);
    EXPECT_NE(msgs[2]->objectName(), first);
    EXPECT_NE(msgs[2]->objectName(), second);
    // An acknowledgement for the closed window reaches no other.
    Read(MakeCommand("RPrivMsg", {"bob", "alice", first.toLatin1()}));
    // With a reused name, a late acknowledgement for the old window would mark the new one's
    // message as transferred.
    EXPECT_FALSE(msgs[2]->statuses.contains("Message transfered"));
}

// The table keeps 16 characters of a partner's name: two names that share them still get a
// window each, and each line goes to its own partner's window.
TEST_F(PrivateMessages, LongNamesSharingTheKeptPartKeepTheirOwnWindows) {
    // Both names begin with the 16 letters from a to p, so their two rows hold the same Name. Only
    // the full name kept in the window's partner can tell them apart.
    const QByteArray a = "abcdefghijklmnop_first", b = "abcdefghijklmnop_second";
    Read(PM(a, "to a"));
    Read(PM(b, "to b"));
    // Now two rows match the shortened name. Taking the first match without looking at its window
    // would work for this line but not for b's, which came when only a's row existed.
    Read(PM(a, "again a"));
    ASSERT_EQ(msgs.size(), 2);
    EXPECT_EQ(msgs[0]->partner, a);
    EXPECT_EQ(msgs[0]->lines, (QList<QByteArray>{a + ":to a", a + ":again a"}));
    EXPECT_EQ(msgs[1]->lines, (QList<QByteArray>{b + ":to b"}));
}

TEST_F(PrivateMessages, RowWhoseWindowIsGoneDropsTheMessage) {
    // The row says that bob has a window, but none has that name. The message is answered first
    // and then finds nowhere to go; the row also keeps a new window from being opened.
    dm->MsgFormTable->AppendRecord({QByteArray("msg999999"), QByteArray("bob"), QByteArray("0")});
    Read(PM("bob", "lost"));
    EXPECT_TRUE(msgs.isEmpty());
    EXPECT_EQ(peer.SentWord("RRPrivMsg").size(), 1);
}

// The colour is a pointer to member because the cases are built before a fixture, and so before
// dm->Skin can be read. It is null where no status is expected, and is not followed then.
struct AckCase {
    const char *name;
    const char *word;
    QList<QByteArray> fields; // "@" stands for the window's name
    bool shown;
    TColor TSkinSettings::*color;
};

void PrintTo(const AckCase &c, std::ostream *os) { *os << c.name; }

class Acknowledgements : public PrivateMessages, public ::testing::WithParamInterface<AckCase> {};

TEST_P(Acknowledgements, SetTheSentStatusOfTheNamedWindow) {
    Read(PM("bob", "hi"));
    ASSERT_EQ(msgs.size(), 1);
    MsgWindow *w = msgs[0];
    // The command is written out byte by byte, with \xA6 after the word and after each field.
    // PartnerGotIt for a window named msg5 sends \x9FRRPrivMsg\xA6bob\xA6MSG5\xA6, with exactly
    // the fields of the case.
    QByteArray text = "\x9F" + QByteArray(GetParam().word) + "\xA6";
    // The window's name is sent in upper case, so the cases that succeed also show that it is
    // found without regard to case.
    for (QByteArray f : GetParam().fields)
        text += (f == "@" ? w->objectName().toUpper().toLatin1() : f) + "\xA6";
    Read(text);
    if (GetParam().shown) {
        EXPECT_EQ(w->statuses.last(), "Message transfered");
        // Both acknowledgements set the same text, so the colour alone shows whether the server or
        // the partner has the message.
        EXPECT_EQ(w->statusColors.last(), dm->Skin.*GetParam().color);
    } else {
        // The one entry comes from the incoming message itself; an acknowledgement that was
        // accepted would have added a second.
        EXPECT_EQ(w->statuses, QStringList{"Message received"});
    }
}

// RPrivMsg names the window in its third field and RRPrivMsg in its second. The same {"bob", "@"}
// therefore succeeds for one word and names nothing for the other.
INSTANTIATE_TEST_SUITE_P(
    Words, Acknowledgements,
    ::testing::Values(
        AckCase{"ServerTookIt",
                "RPrivMsg",
                {"bob", "alice", "@"},
                true,
                &TSkinSettings::ButtonsFontColor},
        AckCase{"PartnerGotIt", "RRPrivMsg", {"bob", "@"}, true, &TSkinSettings::TitleColor},
        // Fields not written are empty: the name in the wrong place names no window.
        AckCase{"RPrivMsgWithTwoFields", "RPrivMsg", {"bob", "@"}, false, nullptr},
        AckCase{"RRPrivMsgWithOneField", "RRPrivMsg", {"@"}, false, nullptr},
        AckCase{"EmptyName", "RPrivMsg", {"", "", ""}, false, nullptr},
        AckCase{"UnknownWindow", "RRPrivMsg", {"bob", "msg0"}, false, nullptr},
        AckCase{"AnotherKindOfWindow", "RRPrivMsg", {"bob", "MainForm"}, false, nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- File offers ----

QByteArray Offer(const QByteArray &sender = "bob", const QByteArray &file = "notes.txt") {
    // The fields are sender, receiver, two addresses, file name and size as text. An acceptance
    // sends both addresses back in this order, and the receiving dialog is given the first.
    return MakeCommand("SFile", {sender, "alice", "10.0.0.5", "10.0.0.9", file, "12 KB"});
}

class FileOffers : public MsgFixture {};

TEST_F(FileOffers, AcceptedOfferOpensTheReceivingDialogAndListens) {
    // No answer is queued in boxes.answers, and the box then counts as accepted; tests that
    // decline must queue No.
    Read(Offer());
    EXPECT_EQ(
        boxes.Texts(),
        QStringList{"User: bob sending file:notes.txt size: 12 KB. Do you want receive file?"});
    EXPECT_EQ(boxes.shown.value(0).kind, boxes::TBoxKind::Confirmation);
    ASSERT_EQ(files.size(), 1);
    FileWindow *f = files[0];
    EXPECT_EQ(f->setUps, (QList<QStringList>{{"bob", "notes.txt", "12 KB", "Receive file",
                                              "File size: 12 KB", "From: bob"}}));
    const QString folder = ProgramPath("Data\\RFiles\\bob");
    // The folder named after the sender must exist by the time the dialog listens, because the
    // dialog is given its path to store the file in.
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(folder.startsWith(ProgramFolder()));
    EXPECT_EQ(f->listens, (QList<QStringList>{{folder + "/", "10.0.0.5", "notes.txt", "12 KB",
                                               QString::number(kFilePort)}}));
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(Windows().Find(FormNames::FileForm), f);
    EXPECT_EQ(RepliesUpToMarker(),
              (QList<TSent>{{"RFile", {"YES", "bob", "alice", "10.0.0.5", "10.0.0.9"}}}));
}

// A name longer than the received-files list keeps is asked and accepted (the file is stored
// shortened); the sender's folder is the sender's name as the list keeps it.
TEST_F(FileOffers, LongNamesAreAskedAndAccepted) {
    // The sender has 20 letters and the folder keeps the first 16, up to p. The file name of 44
    // characters goes to the dialog whole, and the reply uses the sender's full name, since a
    // shortened one would not match the user who offered.
    const QByteArray sender = "abcdefghijklmnopqrst", file = QByteArray(40, 'f') + ".txt";
    Read(Offer(sender, file));
    ASSERT_EQ(boxes.shown.size(), 1);
    ASSERT_EQ(files.size(), 1);
    const QString folder = ProgramPath("Data\\RFiles\\abcdefghijklmnop");
    EXPECT_TRUE(QFileInfo(folder).isDir());
    ASSERT_EQ(files[0]->listens.size(), 1);
    EXPECT_EQ(files[0]->listens[0].value(0), folder + "/");
    EXPECT_EQ(files[0]->listens[0].value(2), Ansi(file));
    EXPECT_EQ(RepliesUpToMarker(),
              (QList<TSent>{{"RFile", {"YES", sender, "alice", "10.0.0.5", "10.0.0.9"}}}));
}

TEST_F(FileOffers, DeclinedOfferIsAnsweredNo) {
    boxes.answers = {Result::No};
    Read(Offer());
    EXPECT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(files.isEmpty());
    // A refusal returns only the two names; the addresses are sent back with an acceptance alone.
    EXPECT_EQ(RepliesUpToMarker(), (QList<TSent>{{"RFile", {"NO", "bob", "alice"}}}));
    EXPECT_EQ(peer.RawTexts().value(1), Cmd::MakeRFileNo("bob", "alice"))
        << "three fields and no more";
}

// An offer is refused unasked for one of two reasons: a file dialog is already open, or the sender
// or file name can't be used as a single part of a path.
struct RefusedCase {
    const char *name;
    QByteArray sender, file;
    bool dialogOpen;
};

void PrintTo(const RefusedCase &c, std::ostream *os) { *os << c.name; }

class RefusedOffers : public FileOffers, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedOffers, AreAnsweredNoWithoutAsking) {
    // This dialog is made by the test, so it doesn't appear in files, which lists those the
    // dispatcher opens. The QPointer turns null if the dialog is deleted during the offer.
    QPointer<FileWindow> open;
    if (GetParam().dialogOpen) {
        open = new FileWindow;
        open->otherUser = "carol";
    }
    Read(Offer(GetParam().sender, GetParam().file));
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_TRUE(files.isEmpty());
    EXPECT_EQ(RepliesUpToMarker(), (QList<TSent>{{"RFile", {"NO", GetParam().sender, "alice"}}}));
    // QDir::isEmpty is also true for a folder that doesn't exist, so this holds whether or not
    // RFiles itself was made.
    EXPECT_TRUE(QDir(ProgramPath("Data\\RFiles")).isEmpty()) << "no folder made for the sender";
    if (open) {
        EXPECT_TRUE(open->setUps.isEmpty()) << "the open dialog keeps its own transfer";
        delete open.data();
    }
}

// The file is stored under RFiles, then the sender, then the file name. With "..\x.exe" from bob
// the path would leave bob's folder and end in RFiles itself; a sender named ".." would do the
// same one level higher.
INSTANTIATE_TEST_SUITE_P(
    Offers, RefusedOffers,
    ::testing::Values(RefusedCase{"DialogOpen", "bob", "notes.txt", true},
                      RefusedCase{"FileUpAndBack", "bob", "..\\x.exe", false},
                      RefusedCase{"FileWithSlash", "bob", "a/b", false},
                      RefusedCase{"FileDot", "bob", ".", false},
                      RefusedCase{"FileDotDot", "bob", "..", false},
                      RefusedCase{"EmptyFile", "bob", "", false},
                      RefusedCase{"SenderWithBackslash", "bo\\b", "notes.txt", false},
                      RefusedCase{"SenderDotDot", "..", "notes.txt", false},
                      RefusedCase{"SenderWithSlash", "../bob", "notes.txt", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(FileOffers, IgnoredSenderGetsNoAnswer) {
    // The stored name differs in case from the sender of the offer, and the offer is still
    // ignored. An ignored sender gets silence, not the NO that a refused one gets.
    dm->IgnoreTable->AppendRecord({QByteArray("BOB")});
    Read(Offer());
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_TRUE(RepliesUpToMarker().isEmpty());
}

TEST_F(FileOffers, SecondOfferWhileTheFirstIsAskedIsRefused) {
    // The box runs a nested loop, so carol's offer is handled while bob's still waits for an
    // answer. Her NO therefore goes out before his YES.
    boxes.whileOpen = [&] { Read(Offer("carol", "photo.jpg")); };
    Read(Offer());
    EXPECT_EQ(boxes.shown.size(), 1) << "the second offer is not asked";
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0]->otherUser, "bob");
    EXPECT_EQ(RepliesUpToMarker(),
              (QList<TSent>{{"RFile", {"NO", "carol", "alice"}},
                            {"RFile", {"YES", "bob", "alice", "10.0.0.5", "10.0.0.9"}}}));
    // The box is closed: the next offer is asked again (and refused for the open dialog).
    delete files[0].data();
    boxes.answers = {Result::No};
    Read(Offer("dave", "x.txt"));
    // The second box shows that the mark for a question in progress was cleared when the first box
    // closed. If it stayed set, later offers would be refused without being asked.
    EXPECT_EQ(boxes.shown.size(), 2);
}

TEST_F(FileOffers, DialogOpenedDuringTheBoxKeepsItsOwnTransfer) {
    QPointer<FileWindow> users;
    // No dialog was open when the offer came, but one is when the box closes. The check has to be
    // made again after the box, and the offer is then answered NO although the user agreed.
    boxes.whileOpen = [&] {
        users = new FileWindow;
        users->otherUser = "carol";
    };
    Read(Offer());
    EXPECT_TRUE(files.isEmpty());
    ASSERT_TRUE(users);
    EXPECT_TRUE(users->setUps.isEmpty());
    EXPECT_TRUE(users->listens.isEmpty());
    EXPECT_EQ(RepliesUpToMarker(), (QList<TSent>{{"RFile", {"NO", "bob", "alice"}}}));
    delete users.data();
}

TEST_F(FileOffers, LongAnnouncementTextsAreCutInTheBox) {
    // The size text has 100000 characters, yet the box stays under 5000 and still ends with the
    // question. The parts must be cut before they are joined; cutting the finished text would lose
    // its end.
    Read(MakeCommand("SFile", {"bob", "alice", "1.2.3.4", "", "a.txt", QByteArray(100000, '9')}));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_LT(boxes.shown[0].text.size(), 5000);
    EXPECT_TRUE(boxes.shown[0].text.endsWith(". Do you want receive file?"));
}

// The two numbers are how often the dialog is expected to start sending and to enable its sending
// again; the list holds the expected box texts.
struct AnswerCase {
    const char *name;
    QList<QByteArray> fields;
    int sendFiles, enables;
    QStringList boxes;
};

void PrintTo(const AnswerCase &c, std::ostream *os) { *os << c.name; }

class OfferAnswers : public FileOffers, public ::testing::WithParamInterface<AnswerCase> {};

// The answer to the own offer acts only on the dialog that offered to that very user.
TEST_P(OfferAnswers, ActOnTheDialogOfThatUser) {
    auto *dialog = new FileWindow;
    dialog->otherUser = "bob";
    // The escape \x9F ends before the R, which is not a hex digit, so the word can follow in the
    // same literal.
    QByteArray text = "\x9FRFile\xA6";
    for (const QByteArray &f : GetParam().fields)
        text += f + "\xA6";
    Read(text);
    EXPECT_EQ(dialog->sendFiles, GetParam().sendFiles);
    EXPECT_EQ(dialog->sendEnables, GetParam().enables);
    EXPECT_EQ(boxes.Texts(), GetParam().boxes);
    if (!boxes.shown.isEmpty())
        EXPECT_EQ(boxes.shown[0].kind, boxes::TBoxKind::Error);
}

// The third field names the user who answers and must equal the dialog's otherUser exactly: "BOB"
// does not match "bob", unlike the partners of private messages. When that field is absent it
// reads as empty and matches nobody here.
INSTANTIATE_TEST_SUITE_P(
    Answers, OfferAnswers,
    ::testing::Values(
        AnswerCase{"Yes", {"YES", "alice", "bob", "10.0.0.9", "10.0.0.5"}, 1, 0, {}},
        AnswerCase{"YesWithoutAddresses", {"YES", "alice", "bob"}, 1, 0, {}},
        AnswerCase{"No", {"NO", "alice", "bob"}, 0, 1, {"User bob don't want receive file!"}},
        AnswerCase{"NoFromAnotherUser", {"NO", "alice", "carol"}, 0, 0, {}},
        AnswerCase{"YesFromAnotherUser", {"YES", "alice", "carol"}, 0, 0, {}},
        AnswerCase{"NameInOtherCase", {"NO", "alice", "BOB"}, 0, 0, {}},
        AnswerCase{"ReceiverMissing", {"NO", "alice"}, 0, 0, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(FileOffers, AnswerWithoutADialogDoesNothing) {
    Read(MakeCommand("RFile", {"NO", "alice", "bob"}));
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// The refusal's box runs a nested loop: the dialog may close, and another may open, meanwhile.
TEST_F(FileOffers, RefusalEnablesOnlyTheDialogThatOffered) {
    QPointer<FileWindow> dialog = new FileWindow;
    dialog->otherUser = "bob";
    QPointer<FileWindow> next;
    // The new dialog has the same otherUser as the deleted one, so comparing the name again after
    // the box would pick the wrong dialog. The dispatcher has to remember the dialog itself and
    // notice that it is gone.
    boxes.whileOpen = [&] {
        delete dialog.data();
        next = new FileWindow;
        next->otherUser = "bob";
    };
    Read(MakeCommand("RFile", {"NO", "alice", "bob"}));
    EXPECT_EQ(boxes.shown.size(), 1);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->sendEnables, 0);
    delete next.data();
}

// ---- Voice and video in the room ----

class RoomMedia : public MsgFixture {};

TEST_F(RoomMedia, FloorAndTalkerGoToTheRoomNamed) {
    RoomWindow *room = OpenRoom("Lounge");
    // One Read carries five commands, handled in turn. "LOUNGE" finds the room despite its case,
    // the empty talker is passed on as it is, and both commands for Music are dropped because that
    // room isn't open.
    Read(MakeCommand("RWTM", {"LOUNGE", "1"}) + MakeCommand("MicStat", {"Lounge", "bob"}) +
         MakeCommand("MicStat", {"Lounge", ""}) + MakeCommand("RWTM", {"Music", "1"}) +
         MakeCommand("MicStat", {"Music", "carol"}));
    EXPECT_EQ(room->talk, QList<QByteArray>{"1"});
    EXPECT_EQ(room->talkers, (QList<QByteArray>{"bob", ""}));
}

struct CloseCase {
    const char *name;
    const char *command;
    const char *box;
};

void PrintTo(const CloseCase &c, std::ostream *os) { *os << c.name; }

class RoomClosingBoxes : public RoomMedia, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(RoomClosingBoxes, CloseTheRoomThatWasOpenWhenTheBoxOpened) {
    QPointer<RoomWindow> room = OpenRoom("Lounge");
    room->show();
    // The second field holds the flags for SetRDot; ChCodec gets the same fields so that both
    // commands can share these tests.
    Read(MakeCommand(GetParam().command, {"", "1111"}));
    EXPECT_EQ(boxes.Texts(), QStringList{GetParam().box});
    EXPECT_EQ(boxes.shown.value(0).kind, boxes::TBoxKind::Plain);
    EXPECT_TRUE(fakes::WindowGone(room));
}

// A room the user entered during the box stays open; the one that was open and is gone is not
// touched.
TEST_P(RoomClosingBoxes, LeaveARoomOpenedDuringTheBox) {
    QPointer<RoomWindow> first = OpenRoom("Lounge");
    QPointer<RoomWindow> second;
    // The room is replaced while the box is open. Looking up the current room after the box would
    // close Music, so the dispatcher must keep hold of the room it found before and do nothing if
    // that one is gone.
    boxes.whileOpen = [&] {
        delete first.data();
        second = OpenRoom("Music", "chat2");
        second->show();
    };
    Read(MakeCommand(GetParam().command, {"", "1111"}));
    EXPECT_EQ(boxes.shown.size(), 1);
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->isVisible());
}

TEST_P(RoomClosingBoxes, WithoutARoomShowNothing) {
    // With no room open there is nothing to reenter, so no text is shown. SetRDot still stores its
    // flags in this state.
    Read(MakeCommand(GetParam().command, {"", "1111"}));
    EXPECT_TRUE(boxes.shown.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, RoomClosingBoxes,
    ::testing::Values(
        CloseCase{"ChCodec", "ChCodec", "Room audio codec was changed! Please reenter chat room!"},
        CloseCase{"SetRDot", "SetRDot", "Your red dot was changed! Please reenter chat!"}),
    [](const auto &info) { return std::string(info.param.name); });

struct RedDotCase {
    const char *name;
    QByteArray flags;
    std::array<bool, 4> after;
};

void PrintTo(const RedDotCase &c, std::ostream *os) { *os << c.name; }

class RedDots : public RoomMedia, public ::testing::WithParamInterface<RedDotCase> {};

TEST_P(RedDots, ChangeTheFlagsSilentlyWithoutARoom) {
    // One flag is set beforehand to tell two outcomes apart: "000011" clears it, while the texts
    // that are too short leave it true.
    dm->RedDotFlags[2] = true;
    Read(MakeCommand("SetRDot", {"x", GetParam().flags}));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(dm->RedDotFlags[i], GetParam().after[i]) << i;
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// Each of the first four characters sets the flag at its position, so "1101" leaves only flag 2
// off. The two ones at the end of "000011" are not read, and "11" changes nothing at all, not even
// the first two flags.
INSTANTIATE_TEST_SUITE_P(
    Flags, RedDots,
    ::testing::Values(RedDotCase{"AllFour", "1101", {true, true, false, true}},
                      RedDotCase{"Longer", "000011", {false, false, false, false}},
                      RedDotCase{"ShorterChangesNothing", "11", {false, false, true, false}},
                      RedDotCase{"Empty", "", {false, false, true, false}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RoomMedia, CameraOnMarksTheUserAndListsItInEachBoxOnce) {
    RoomWindow *room = OpenRoom("Lounge");
    room->users.AppendRecord({QByteArray("bob")});
    // Bob is already listed in the middle box, so adding him without a look at the list would show
    // him twice there. Carol has no row in users and is listed all the same.
    room->cams[1].items = {"bob"};
    Read(MakeCommand("VCapON", {"bob", "lounge"}) + MakeCommand("VCapON", {"carol", "Lounge"}) +
         MakeCommand("VCapON", {"dave", "Music"}));
    // Locate also moves to the row found, which AsString then reads.
    ASSERT_TRUE(room->users.Locate("Name", "bob"));
    EXPECT_EQ(room->users.AsString("VCap"), "1");
    for (int box = 0; box < 3; ++box)
        EXPECT_EQ(room->cams[box].items, (QStringList{"bob", "carol"})) << box;
}

TEST_F(RoomMedia, CameraOffEmptiesOnlyTheBoxesShowingTheUser) {
    RoomWindow *room = OpenRoom("Lounge");
    room->users.AppendRecord({QByteArray("bob"), QByteArray("1")});
    for (auto &cam : room->cams) {
        cam.items = {"bob", "carol"};
        cam.text = "carol";
        cam.picture = true;
    }
    // The middle box now shows bob and the outer two show carol. VCapOFF takes bob out of the
    // three lists but may clear the text and picture of the middle box alone.
    room->cams[1].text = "bob";
    Read(MakeCommand("VCapOFF", {"bob", "Lounge"}));
    ASSERT_TRUE(room->users.Locate("Name", "bob"));
    // Camera off is stored as an empty text, not as "0".
    EXPECT_EQ(room->users.AsString("VCap"), "");
    EXPECT_TRUE(room->cams[1].text.isEmpty());
    EXPECT_FALSE(room->cams[1].picture);
    for (int box : {0, 2}) {
        EXPECT_EQ(room->cams[box].text, "carol");
        EXPECT_TRUE(room->cams[box].picture);
    }
    for (int box = 0; box < 3; ++box)
        EXPECT_EQ(room->cams[box].items, QStringList{"carol"}) << box;
}

TEST_F(RoomMedia, CameraCommandsForARoomThatIsNotOpenDoNothing) {
    RoomWindow *room = OpenRoom("Lounge");
    room->users.AppendRecord({QByteArray("bob")});
    // Neither command writes "x": one stores "1" and the other an empty text. A change made by
    // either of them would therefore be seen.
    room->users.SetAsString("VCap", "x");
    Read(MakeCommand("VCapON", {"bob", "Music"}) + MakeCommand("VCapOFF", {"bob", "Music"}));
    ASSERT_TRUE(room->users.Locate("Name", "bob"));
    EXPECT_EQ(room->users.AsString("VCap"), "x");
    EXPECT_TRUE(room->cams[0].items.isEmpty());
}

// A registry row whose window is gone, and a room name longer than the registry keeps.
TEST_F(RoomMedia, RoomIsFoundOnlyWhileItsWindowExists) {
    // The registry holds a shortened name, yet the first command carries 40 characters and reaches
    // the room. The name sent has to be shortened in the same way before it is looked up.
    const QByteArray longRoom(40, 'r');
    RoomWindow *room = OpenRoom(longRoom);
    Read(MakeCommand("RWTM", {longRoom, "1"}));
    EXPECT_EQ(room->talk, QList<QByteArray>{"1"});
    // The window is deleted directly, without being closed first. A row left behind must not lead
    // to the deleted object, and ChCodec must treat this as no room being open and show no box.
    delete room;
    Read(MakeCommand("RWTM", {longRoom, "1"}) + MakeCommand("ChCodec", {}));
    EXPECT_TRUE(boxes.shown.isEmpty());
}

} // namespace
