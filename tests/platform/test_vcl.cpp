// The application registry, message boxes, the 8-bit codec and the address opener.
#include "platform/vcl/Application.h"
#include "platform/vcl/Codec.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/UrlOpener.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

// Exercises four platform services through their public calls: text conversion, form lookup by
// object name, message boxes and the opening of addresses. Where the real effect would reach the
// user or the desktop, a recorder stands in: ScriptedDialogs while it is in scope, RecordingOpener
// once it is installed. The tests then compare what was recorded with what was asked for. One
// message box is real and is closed by a timer that fires inside the box's own event loop.
TEST(Codec, Windows1252BothWays) {
    QByteArray all;
    // All 256 values take part, including the few that code page 1252 leaves undefined, so each
    // byte needs a character of its own for the round trip to hold.
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    EXPECT_EQ(vcl::ToAnsi(vcl::FromAnsi(all)), all);
    // Latin-1 has control characters at 0x80 and 0x9F, so these two bytes tell the two encodings
    // apart.
    EXPECT_EQ(vcl::FromAnsi(QByteArray("\x80\x9F\xE9", 3)), QString::fromUtf8("€Ÿé"));
    EXPECT_EQ(vcl::ToAnsi(QString::fromUtf8("a€é")), QByteArray("a\x80\xE9", 3));
    // Characters outside the code page become "?", never UTF-8 bytes.
    EXPECT_EQ(vcl::ToAnsi(QString::fromUtf8("ж☺")), "??");
}

TEST(Application, FormsAreFoundByComponentName) {
    // Neither widget is ever shown, so the lookup has to find hidden forms too.
    QWidget a, b;
    a.setObjectName("MainForm");
    b.setObjectName("chat123");
    EXPECT_EQ(vcl::FindForm("mainform"), &a);
    EXPECT_EQ(vcl::FindForm("chat123"), &b);
    // A mere prefix of a name is no match.
    EXPECT_EQ(vcl::FindForm("chat12"), nullptr);
    EXPECT_EQ(vcl::FindForm(""), nullptr);
}

TEST(Dialogs, ScriptedBoxesRecordAndAnswer) {
    vcl::ScriptedDialogs script;
    // One answer serves two questions: the first gets No, and with the list used up the second
    // counts as confirmed.
    script.answers = {vcl::DialogResult::No};
    EXPECT_FALSE(vcl::AskConfirmation("Sure?"));
    EXPECT_TRUE(vcl::AskConfirmation("Again?"));
    vcl::ShowError("Bad");
    // Questions are recorded as well as errors, so the error is the third entry, at index 2.
    ASSERT_EQ(script.shown.size(), 3);
    EXPECT_EQ(script.shown[2].kind, vcl::DialogKind::Error);
    EXPECT_EQ(script.shown[2].text, "Bad");
}

TEST(Dialogs, RealBoxShowsPlainTextInANestedLoop) {
    vcl::SetApplicationTitle("Trelwyn");
    QString seenText;
    // Starts with a value other than the expected one, so the check fails if the timer never finds
    // the box.
    Qt::TextFormat seenFormat = Qt::RichText;
    QString seenTitle;
    bool timerRanInside = false;
    QTimer::singleShot(0, [&] { timerRanInside = true; });
    // ShowPlain blocks until its box is closed, so the closing must be arranged beforehand. The 50
    // ms give the box time to become visible; an invisible one is skipped.
    QTimer::singleShot(50, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                seenText = box->text();
                seenFormat = box->textFormat();
                seenTitle = box->windowTitle();
                box->accept();
            }
        }
    });
    // Qt's automatic text format would take this tag for markup and show bold text.
    vcl::ShowPlain("<b>not bold</b>");
    EXPECT_TRUE(timerRanInside);
    EXPECT_EQ(seenText, "<b>not bold</b>");
    EXPECT_EQ(seenFormat, Qt::PlainText);
    EXPECT_EQ(seenTitle, "Trelwyn");
}

namespace {

class RecordingOpener : public vcl::UrlOpener {
public:
    bool Open(const QUrl &url) override {
        opened.append(url.toString());
        // The default text form turns escapes such as %20 back into spaces; this form keeps them,
        // so the mail test can compare exact addresses.
        encoded.append(url.toString(QUrl::FullyEncoded));
        return true;
    }
    QStringList opened;
    QStringList encoded;
};

} // namespace

TEST(UrlOpener, OnlyWebAndMailAddressesAreOpened) {
    RecordingOpener rec;
    vcl::InstallUrlOpener(&rec);
    struct Case {
        const char *address;
        bool opens;
    } cases[] = {{"http://example.org/a", true}, {"HTTPS://example.org", true},
                 {"ftp://example.org", true},    {"mailto:a@example.org", true},
                 {"file:///etc/passwd", false},  {"javascript:alert(1)", false},
                 {"/usr/bin/xterm", false},      {"", false},
                 {"smb://host/share", false}};
    for (const Case &c : cases)
        EXPECT_EQ(vcl::OpenUrl(c.address), c.opens) << c.address;
    // Four of the nine addresses may pass; the refused ones must not reach the opener at all.
    EXPECT_EQ(rec.opened.size(), 4);
    vcl::InstallUrlOpener(nullptr);
}

// A mail address reaches the desktop with its addresses and subject only: no other field of its
// query (a local file to attach, a body, more addresses) and no fragment.
TEST(UrlOpener, MailAddressesGoWithoutTheirOtherFields) {
    RecordingOpener rec;
    vcl::InstallUrlOpener(&rec);
    struct Case {
        const char *address;
        const char *opened;
    } cases[] = {
        {"mailto:a@example.org", "mailto:a@example.org"},
        {"mailto:a@example.org?attach=/etc/passwd", "mailto:a@example.org"},
        {"MAILTO:a@example.org?subject=Hello%20there&attach=%2Fhome%2Fu%2F.ssh%2Fid_rsa&body=x",
         "mailto:a@example.org?subject=Hello%20there"},
        {"mailto:a@example.org?ATTACH=/x&Subject=Hi&subject=Second",
         "mailto:a@example.org?subject=Hi"},
        {"mailto:a@example.org,b@example.org?cc=c@example.org&bcc=d@example.org",
         "mailto:a@example.org,b@example.org"},
        {"mailto:a@example.org#attach=/etc/passwd", "mailto:a@example.org"},
        {"mailto:?to=a@example.org&attach=/etc/passwd", "mailto:"},
        {"http://example.org/a?attach=x#top", "http://example.org/a?attach=x#top"},
    };
    // Field names are matched without regard to case and the first subject wins:
    // ATTACH=/x&Subject=Hi&subject=Second leaves subject=Hi. The web address keeps its query and
    // fragment.
    for (const Case &c : cases) {
        // Emptied for each case, so the comparison below also proves that the address was opened
        // exactly once.
        rec.encoded.clear();
        EXPECT_TRUE(vcl::OpenUrl(c.address)) << c.address;
        EXPECT_EQ(rec.encoded, QStringList{c.opened}) << c.address;
    }
    vcl::InstallUrlOpener(nullptr);
}
