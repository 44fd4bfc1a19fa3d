// Smiley codes in received lines: the replacement, row by row in the table's order, and the rule
// for the smiley folder's address (its setting in "Data\server.ini" included).
#include "core/wire/ServerIni.h"
#include "core/wire/Smileys.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Ends in "/" because file names are appended directly. It holds no smiley code itself, so later
// rows of the table leave an inserted address alone.
const QByteArray kBase = "http://pics.example/sm/";

QByteArray Tag(const char *file) { return "<img src=\"" + kBase + file + "\">"; }

// The replacement works on plain bytes and knows nothing of HTML: codes inside tags, attributes
// and addresses change as well. That is why the port in "proxy:3128" loses its ":3" and keeps
// "128".
TEST(ReplaceSmileys, TheCodesOfTheTableInItsOrder) {
    struct Case {
        const char *name;
        QByteArray html;
        QByteArray expected;
    };
    const QList<Case> cases = {
        {"plain text stays", "hello there", "hello there"},
        {"one smile", "hi :)", "hi " + Tag("colonpar.gif")},
        {"two smiles with nothing between", ":):)", Tag("colonpar.gif") + Tag("colonpar.gif")},
        {"coolalien before cool", ":coolalien:", Tag("coolalien.gif")},
        {"cool alone", "so :cool: here", "so " + Tag("cool.gif") + " here"},
        {"exact case: :D but not :d", ":D :d", Tag("colond.gif") + " :d"},
        {"a port holds :3", "<a href=\"http://proxy:3128/\">p</a>",
         "<a href=\"http://proxy" + Tag("colon3.gif") + "128/\">p</a>"},
        {"kiss before wink", ";-*;)", Tag("semidashstar.gif") + Tag("semipar.gif")},
        {"sad and word codes", ":( :noway: :noo:",
         Tag("colonpar2.gif") + " " + Tag("gonk.gif") + " " + Tag("noo.gif")},
        {"inside a tag too", "<font color=\":)\">x</font>",
         "<font color=\"" + Tag("colonpar.gif") + "\">x</font>"},
        {"empty", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReplaceSmileys(c.html, kBase), c.expected);
    }
}

// Each code is run through the whole table, so a row whose code contains that of an earlier row
// would fail here: the earlier row would take its part first.
TEST(ReplaceSmileys, EveryCodeHasItsOwnPicture) {
    QSet<QByteArray> files;
    for (const TSmiley &s : SmileyTable) {
        SCOPED_TRACE(s.Code);
        EXPECT_EQ(ReplaceSmileys(s.Code, kBase), Tag(s.File));
        files.insert(s.File);
    }
    // The set drops duplicates, so two rows sharing a picture would lower the count. A new row
    // with its own picture raises it.
    EXPECT_EQ(files.size(), 22);
}

// The address goes into a quoted src attribute and is scanned by the rows that follow, so quotes,
// angle brackets, blanks and smiley codes all rule it out. Port 8080 passes while 3128 fails,
// because ":3" is a code.
TEST(SmileyBaseUrl, HoldsNoCodeAndIsAPlainWebFolder) {
    struct Case {
        QByteArray url;
        bool usable;
    };
    const QList<Case> cases = {
        {"http://127.0.0.1/smileys/", true},
        {"HTTP://example.org/a/b/", true},
        {"http://example.org:8080/smileys/", true},
        {"http://example.org:3128/smileys/", false}, // ":3" would become a picture
        {"http://example.org/:)/", false},
        {"http://example.org/a;)b/", false},
        {"http://example.org/smileys", false}, // no closing "/"
        {"https://example.org/smileys/", false},
        {"ftp://example.org/smileys/", false},
        {"http://", false},
        {"http://ex ample.org/", false},
        {"http://example.org/\"onx/", false},
        {"http://example.org/<b>/", false},
        {"", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url.constData());
        EXPECT_EQ(IsUsableSmileyBaseUrl(c.url), c.usable);
    }
    // A usable setting wins. Otherwise the folder is built from the server's address, as for port
    // 3000, whose ":3" is a code.
    EXPECT_EQ(SmileyBaseUrlFor("http://pics/s/", "10.0.0.1"), "http://pics/s/");
    EXPECT_EQ(SmileyBaseUrlFor("http://pics:3000/s/", "10.0.0.1"), "http://10.0.0.1/smileys/");
    EXPECT_EQ(SmileyBaseUrlFor("", "chat.example"), "http://chat.example/smileys/");
}

TEST(SmileyBaseUrl, IsReadFromTheServerSettingsAndAnUnusableOneIsLeftOut) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("server.ini");
    struct Case {
        QByteArray written;
        QByteArray read;
    };
    // An unusable address is read as empty, not as a substitute folder; SmileyBaseUrlFor supplies
    // that later.
    for (const Case &c : {Case{"http://127.0.0.1/smileys/", "http://127.0.0.1/smileys/"},
                          Case{"http://127.0.0.1:3380/smileys/", ""}, Case{"", ""}}) {
        SCOPED_TRACE(c.written.constData());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[server]\naddress=127.0.0.1\n[web]\nsmiley_base_url=" + c.written + "\n");
        // Closing writes out the buffered text before LoadServerIni opens the same path.
        f.close();
        EXPECT_EQ(LoadServerIni(path).SmileyBaseUrl, c.read);
    }
    // A set folder is written and read back; the defaults write none.
    TServerSettings s;
    s.SmileyBaseUrl = "http://10.1.1.1/sm/";
    ASSERT_TRUE(SaveServerIni(path, s));
    EXPECT_EQ(LoadServerIni(path), s);
    // Saved over a file that has a [web] section, so the defaults must also remove the old entry
    // and not just leave it unwritten.
    ASSERT_TRUE(SaveServerIni(path, TServerSettings()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("[web]"));
}

} // namespace
