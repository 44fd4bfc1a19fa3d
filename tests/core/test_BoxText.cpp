// Server texts shown in a message box are cut to a readable length before Qt lays them out.
#include "tests/support/DispatchFakes.h"

#include "core/client/BoxText.h"
#include "core/net/ScktComp.h"

#include <QMessageBox>
#include <QTest>
#include <QTimer>

using namespace fakes;

namespace {

const QString kMark = QLatin1String(kBoxTextCutMark);

// The line breaks stand between the lines, with none at the end, so a text of count lines has
// count - 1 breaks.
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

// The mark comes on top of the limit: one character too many gives the full limit plus the mark.
// Whatever blanks or line ends the cut leaves at the end are dropped first, so three blanks just
// before the limit shorten the text by three, and a Windows line end leaves no stray carriage
// return. A surrogate pair whose first half is the last unit to fit goes as a whole, leaving one
// unit less than the limit.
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
    // The limit counts decoded characters: each byte E9 becomes one character, so one byte over
    // the limit loses exactly one.
    const QString cut = ServerBoxText(QByteArray(kBoxTextMaxChars + 1, '\xE9'));
    EXPECT_EQ(cut, QString(kBoxTextMaxChars, QChar(0xE9)) + kMark);
}

class BoxTextDispatch : public DataModuleFixture {};

// A TechMsg of 5 MiB through the real message box: the box shows the cut text, and the commands
// after it in the payload run once it closes.
TEST_F(BoxTextDispatch, HugeTechMsgShowsACutText) {
    QByteArray huge;
    huge.reserve(5 << 20);
    while (huge.size() < (5 << 20))
        huge += "Server maintenance tonight, ";
    QString shown;
    bool plain = false;
    // The message box holds MainClientRead in a nested event loop, so the timer must run before
    // that call to read the box and close it. Ticks without a box do nothing. If no box ever came,
    // shown would stay empty and the checks below would fail.
    QTimer driver;
    driver.setInterval(10);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            shown = box->text();
            plain = box->textFormat() == Qt::PlainText;
            box->done(QMessageBox::Ok);
        }
    });
    driver.start();
    TClientWinSocket socket;
    // MainClientRead takes the payload alone, so the frame header that EncodeCommand puts in front
    // is cut off.
    dm->MainClientRead(
        nullptr, &socket,
        EncodeCommand(MakeCommand("TechMsg", {huge}) + MakeCommand("RLob", {"After", ""}))
            .mid(ServerFrameHeaderSize));
    driver.stop();
    EXPECT_TRUE(plain);
    EXPECT_LE(shown.size(), kBoxTextMaxChars + kMark.size());
    EXPECT_TRUE(shown.startsWith("Server maintenance tonight, Server"))
        << shown.left(80).toStdString();
    EXPECT_TRUE(shown.endsWith(kMark));
    EXPECT_TRUE(dm->LobbyTable->Locate("Name", "After"));
}

} // namespace
