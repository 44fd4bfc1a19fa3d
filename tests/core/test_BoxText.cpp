// Server texts shown in a message box are cut to a readable length before Qt lays them out.
#include "tests/support/DispatchFakes.h"

#include "core/client/BoxText.h"
#include "core/net/ScktComp.h"
#include "core/ui/BoxWindows.h"

#include <QMessageBox>
#include <QTest>

using namespace fakes;

namespace {

const QString kMark = QLatin1String(kBoxTextCutMark);

QString Lines(int count) {
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QString("line %1").arg(i);
    return lines.join('\n');
}

struct CutCase {
    const char *name;
    QString text;
    QString expected;
};

class CutBoxTextCases : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutBoxTextCases, KeepsWhatFitsAndMarksTheCut) {
    EXPECT_EQ(CutBoxText(GetParam().text), GetParam().expected);
}

const QString kFull(kBoxTextMaxChars, u'x');

INSTANTIATE_TEST_SUITE_P(
    Texts, CutBoxTextCases,
    ::testing::Values(
        CutCase{"empty", "", ""}, CutCase{"short", "Restart at ten", "Restart at ten"},
        CutCase{"exactLimit", kFull, kFull}, CutCase{"oneOver", kFull + "y", kFull + kMark},
        CutCase{"farOver", kFull + QString(100000, u'z'), kFull + kMark},
        // The cut falls after blanks: they go before the mark.
        CutCase{"blanksAtTheCut", QString(kBoxTextMaxChars - 3, u'a') + "   tail",
                QString(kBoxTextMaxChars - 3, u'a') + kMark},
        // Never half of a character beyond the first plane.
        CutCase{"surrogatePairAtTheCut",
                QString(kBoxTextMaxChars - 1, u'a') + QString::fromUtf8("\xF0\x9F\x98\x80") + "b",
                QString(kBoxTextMaxChars - 1, u'a') + kMark},
        CutCase{"linesAtTheLimit", Lines(kBoxTextMaxLines), Lines(kBoxTextMaxLines)},
        CutCase{"oneLineOver", Lines(kBoxTextMaxLines + 1), Lines(kBoxTextMaxLines) + kMark},
        CutCase{"manyEmptyLines", "head" + QString(100000, u'\n'), "head" + kMark},
        CutCase{"windowsLineEnds", Lines(kBoxTextMaxLines + 5).replace("\n", "\r\n"),
                Lines(kBoxTextMaxLines).replace("\n", "\r\n") + kMark}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ServerBoxText, DecodesThroughTheCodecThenCuts) {
    EXPECT_EQ(ServerBoxText("caf\xE9 \x80"), QString::fromUtf8("café €"));
    const QString cut = ServerBoxText(QByteArray(kBoxTextMaxChars + 1, '\xE9'));
    EXPECT_EQ(cut, QString(kBoxTextMaxChars, QChar(0xE9)) + kMark);
}

class BoxTextDispatch : public DataModuleFixture {};

// A TechMsg of 5 MiB through the real message box: the box shows the cut text, without a loop
// of its own, and the commands after it in the payload run at once.
TEST_F(BoxTextDispatch, HugeTechMsgShowsACutText) {
    QByteArray huge;
    huge.reserve(5 << 20);
    while (huge.size() < (5 << 20))
        huge += "Server maintenance tonight, ";
    TBoxWindows windows;
    TClientWinSocket socket;
    dm->MainClientRead(
        nullptr, &socket,
        EncodeCommand(MakeCommand("TechMsg", {huge}) + MakeCommand("RLob", {"After", ""}))
            .mid(ServerFrameHeaderSize));
    EXPECT_TRUE(dm->LobbyTable->Locate("Name", "After"));
    QMessageBox *box = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible())
            box = b;
    ASSERT_TRUE(box);
    const QString shown = box->text();
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_LE(shown.size(), kBoxTextMaxChars + kMark.size());
    EXPECT_TRUE(shown.startsWith("Server maintenance tonight, Server"))
        << shown.left(80).toStdString();
    EXPECT_TRUE(shown.endsWith(kMark));
    box->done(QMessageBox::Ok);
    EXPECT_EQ(boxes::Queue().OnScreen(), 0);
}

} // namespace
