// The reader of received chat lines: what a line shows (text, looks, links, pictures, breaks)
// and the bounds that keep hostile lines small: nesting, numbers, lengths, counts.
#include "core/client/ChatFormat.h"
#include "core/wire/ChatLine.h"

#include <gtest/gtest.h>

namespace {

using TKind = TChatPiece::TKind;

QByteArray Repeat(const QByteArray &part, int times) {
    QByteArray out;
    for (int i = 0; i < times; ++i)
        out += part;
    return out;
}

// The result points into line.Pieces, so the line must outlive it: callers keep the line in a
// variable and do not pass a temporary. A line without such a piece gives nullptr, which callers
// rule out before they use the pointer.
const TChatPiece *First(const TChatLine &line, TKind kind) {
    for (const TChatPiece &p : line.Pieces)
        if (p.Kind == kind)
            return &p;
    return nullptr;
}

// Returns a plain number, so unlike First it can be called on a temporary line.
int Count(const TChatLine &line, TKind kind) {
    int n = 0;
    for (const TChatPiece &p : line.Pieces)
        n += p.Kind == kind;
    return n;
}

// What each line shows as text, with the suffix the views add.
TEST(ChatLine, ShownText) {
    struct Case {
        const char *name;
        QByteArray html;
        QString shown;
    };
    // Breaks and blanks at the end are judged together: "a<br><br>b<br><br> " loses the last blank
    // and one break, which leaves "a\n\nb\n". Numbers 128 to 159 in references are read as
    // Windows-1252, so &#150; is U+2013. The literal with control characters is split before its
    // b, because b is a hexadecimal digit and would become part of the \x7F escape.
    const QList<Case> cases = {
        {"plain", "hello <br>", "hello"},
        {"white space folds", "  a \r\n\t b  <br> ", "a b"},
        {"no blank at a row's start", "a<br>   b<br> ", "a\nb"},
        {"inner breaks stay, the last goes", "a<br><br>b<br><br> ", "a\n\nb\n"},
        {"unknown elements drop, their text stays",
         "<table cellpadding=100000000><tr><td>x</td></tr></table>", "x"},
        {"centred and paragraphs", "<p>one</p><div>two</div><center>3</center>", "onetwo3"},
        {"style and title hide their text", "<style>b{}</style><title>t</title>seen", "seen"},
        {"comments", "a<!-- hidden <b> -->b<!-- open to the end", "ab"},
        {"declarations", "<!DOCTYPE html><?xml x?>a", "a"},
        {"a tag never closed ends the line", "a<font color=red b", "a"},
        {"a quote never closed ends the line", "a<a href=\"x>b</a>", "a"},
        {"less-than that opens no tag", "1 < 2 <3 <<<>", "1 < 2 <3 <<<>"},
        {"references", "&lt;b&gt; &amp;amp; &quot;&#376;&#xA6;&#150;",
         "<b> &amp; \"\u0178\u00A6\u2013"},
        {"unknown or broken references stay", "&bogus; & &#; &amp", "&bogus; & &#; &amp"},
        {"references that are no characters", "a&#0;b&#x110000;c&#xD800;d&#1;e",
         "a\uFFFDb\uFFFDc\uFFFDde"},
        {"separators are blanks", "a&#8232;&#8233;b", "a b"},
        {"frame marks drop", "a&#xFDD0;&#xFDD1;b", "ab"},
        {"controls drop",
         "a\x01\x02\x7F"
         "b",
         "ab"},
        {"no-break spaces stay", "a&nbsp;&nbsp;b", "a\u00A0\u00A0b"},
        {"8-bit text through the codec", "caf\xE9 \x80", "caf\u00E9 \u20AC"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TChatLine line = ReadChatLine(c.html);
        EXPECT_EQ(line.PlainText(), c.shown);
        // Cut reports the size limits only. A tag or quote that is never closed also loses the
        // rest of the line, yet leaves Cut false.
        EXPECT_FALSE(line.Cut);
    }
}

// The line the composer sends reads back as the name and the text in their fonts.
TEST(ChatLine, TheSentLineReadsBack) {
    TChatStyle style;
    style.Bold = true;
    style.Italic = true;
    style.HtmlSize = 4;
    // The style holds red in its lowest byte, while a look holds it in the highest, so this value
    // must read back as 0xFF0000. Green is the middle byte in both.
    style.NameColor = 0x0000FF; // red
    style.TextColor = 0x00FF00;
    const QByteArray html =
        FormatChatLine(AutoLinkFirstUrl("see http://example.org/a now"), style, "bob");
    // The blank and the break are added as at the end of a received line; neither may show in the
    // text.
    const TChatLine line = ReadChatLine(html + " <br>");
    EXPECT_EQ(line.PlainText(), "bob: see http://example.org/a now");
    // The pieces are the name with its colon and blank, the text before the address, the link, and
    // the text after it. The check must stop the test, since the lines below index all four.
    ASSERT_EQ(line.Pieces.size(), 4);
    const TChatLook name = line.Pieces[0].Look;
    EXPECT_EQ(line.Pieces[0].Text, "bob: ");
    EXPECT_TRUE(name.Bold && name.Italic);
    EXPECT_EQ(name.Size, 4);
    EXPECT_EQ(name.Face, "Tahoma");
    EXPECT_TRUE(name.HasColor);
    EXPECT_EQ(name.Color, 0xFF0000u);
    EXPECT_EQ(line.Pieces[1].Look.Color, 0x00FF00u);
    EXPECT_EQ(line.Pieces[2].Text, "http://example.org/a");
    EXPECT_EQ(line.Pieces[2].Look.Href, "http://example.org/a");
    EXPECT_FALSE(line.Pieces[2].Look.HasColor) << "a link takes the link colour";
    // A colour set by an element inside the link still counts; only the colour from outside it is
    // dropped.
    EXPECT_EQ(ReadChatLine("<a href=x><font color=red>y").Pieces[0].Look.Color, 0xFF0000u);
    EXPECT_TRUE(line.Pieces[3].Look.Href.isEmpty());
    // Depth is the deepest nesting reached while reading, not what is open at the end.
    EXPECT_EQ(line.Depth, 4);
}

// Attributes: only the allowed ones, their numbers held to range, long values dropped.
TEST(ChatLine, AttributesHeldToRange) {
    // A size of 0 and an empty face mean that the line set none.
    struct Case {
        const char *name;
        QByteArray html;
        int size;
        bool hasColor;
        uint32_t color;
        QString face;
    };
    // Every character after the # is a valid hexadecimal digit, so only the length can rule this
    // colour out.
    const QByteArray longColor = "#" + QByteArray(20000, 'f');
    // Relative sizes count from 3, so +1 gives 4, and results are held to 1 to 7. The twenty nines
    // do not fit in 64 bits and must still end at 7 and not wrap round. A colour of three digits
    // doubles each one: f80 becomes FF8800. A value that cannot be read leaves the attribute unset
    // and does not affect the text.
    const QList<Case> cases = {
        {"size in range", "<font size=5>x", 5, false, 0, ""},
        {"size far too large", "<font size=100000000>x", 7, false, 0, ""},
        {"size of many digits", "<font size=\"99999999999999999999\">x", 7, false, 0, ""},
        {"size zero", "<font size=0>x", 1, false, 0, ""},
        {"relative size", "<font size=+1>x", 4, false, 0, ""},
        {"relative size far below", "<font size=-100000>x", 1, false, 0, ""},
        {"size no number", "<font size=big>x", 0, false, 0, ""},
        {"colour", "<font color=\"#FF8000\">x", 0, true, 0xFF8000, ""},
        {"colour of three digits", "<font color=#f80>x", 0, true, 0xFF8800, ""},
        {"colour without #", "<font color=00ff00>x", 0, true, 0x00FF00, ""},
        {"named colour", "<font color=Yellow>x", 0, true, 0xFFFF00, ""},
        {"unknown colour", "<font color=\"#12345g\">x", 0, false, 0, ""},
        {"colour of 20,000 characters", "<font color=\"" + longColor + "\">x", 0, false, 0, ""},
        {"face", "<font face=\"Courier New, monospace\">x", 0, false, 0, "Courier New, monospace"},
        {"face with markup", "<font face=\"a;b{}\">x", 0, false, 0, ""},
        {"face too long", "<font face=\"" + QByteArray(65, 'a') + "\">x", 0, false, 0, ""},
        {"inner font keeps the outer's other attributes",
         "<font size=2 color=red><font face=Arial>x", 2, true, 0xFF0000, "Arial"},
        {"style attributes are not read", "<font style=\"font-size:1000px;color:red\">x", 0, false,
         0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TChatLine line = ReadChatLine(c.html);
        // This must stop the test on failure, because last() below needs at least one piece.
        ASSERT_EQ(line.PlainText(), "x");
        const TChatLook look = line.Pieces.last().Look;
        EXPECT_EQ(look.Size, c.size);
        EXPECT_EQ(look.HasColor, c.hasColor);
        if (c.hasColor) {
            EXPECT_EQ(look.Color, c.color);
        }
        EXPECT_EQ(look.Face, c.face);
    }
}

// Pictures and links: the source however the tag is written, sizes in range, no title.
TEST(ChatLine, PicturesAndLinks) {
    // A width or height of 0 means that none was read. A height written as 0 becomes 1, so the two
    // cannot be confused.
    struct Case {
        const char *name;
        QByteArray html;
        QString source;
        int width, height;
    };
    const QList<Case> cases = {
        {"plain", "<img src=\"http://h/a.gif\">", "http://h/a.gif", 0, 0},
        {"blanks around =", "<img src = \"/some/path.png\">", "/some/path.png", 0, 0},
        {"line break after src", "<img src\r\n=\"/some/path.png\">", "/some/path.png", 0, 0},
        {"unquoted and in capitals", "<IMG SRC=/a.gif WIDTH=20 height=30>", "/a.gif", 20, 30},
        {"line break inside the source", "<img src=\"/a\r\n.gif\">", "/a.gif", 0, 0},
        {"reference in the source", "<img src=\"/a&amp;b.gif\">", "/a&b.gif", 0, 0},
        {"sizes held to range", "<img src=a.gif width=100000000 height=0>", "a.gif",
         ChatLine::kMaxPictureSide, 1},
        {"sizes in percent are not read", "<img src=a.gif width=50% height=-3>", "a.gif", 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TChatLine line = ReadChatLine(c.html);
        const TChatPiece *picture = First(line, TKind::Picture);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->Source, c.source);
        EXPECT_EQ(picture->Width, c.width);
        EXPECT_EQ(picture->Height, c.height);
    }
    // A picture without a source, or with an empty one, makes no piece at all.
    EXPECT_EQ(Count(ReadChatLine("<img>a<img src=\"\">"), TKind::Picture), 0);
    // An address over the limit drops the whole picture; it is not shortened, which would point
    // somewhere else.
    EXPECT_EQ(
        Count(ReadChatLine("<img src=\"" + QByteArray(ChatLine::kMaxAddress + 1, 'a') + ".gif\">"),
              TKind::Picture),
        0);

    // The title holds a ">" and a whole img tag inside its quotes. If the quotes were not
    // respected, the tag would end early and the rest of it would show as text.
    const TChatLine link = ReadChatLine(
        "<a href=\"http://x/\" title=\"<img src=/etc/passwd>\" target=blank>x</a> after");
    ASSERT_EQ(link.PlainText(), "x after");
    EXPECT_EQ(link.Pieces[0].Look.Href, "http://x/");
    EXPECT_TRUE(link.Pieces[1].Look.Href.isEmpty());
    // A picture inside a link belongs to it.
    const TChatLine linked = ReadChatLine("<a href=\"http://x/\"><img src=a.gif></a>");
    ASSERT_NE(First(linked, TKind::Picture), nullptr);
    EXPECT_EQ(First(linked, TKind::Picture)->Look.Href, "http://x/");
}

// Nesting: deeper elements drop (their text stays), closing tags close what they name, and what
// a line leaves open ends with it.
TEST(ChatLine, NestingHeldToASmallDepth) {
    // The opening tags beyond kMaxDepth open nothing, and the 5000 closing tags must still leave
    // no element open, or y would be bold.
    const TChatLine deep = ReadChatLine(Repeat("<b>", 5000) + "x" + Repeat("</b>", 5000) + "y");
    EXPECT_EQ(deep.Depth, ChatLine::kMaxDepth);
    EXPECT_EQ(deep.PlainText(), "xy");
    EXPECT_TRUE(deep.Pieces[0].Look.Bold);
    EXPECT_FALSE(deep.Pieces[1].Look.Bold);

    // Once b has closed both elements, the later closing i finds nothing to close, so "bc" stays
    // plain.
    const TChatLine mixed = ReadChatLine("<b><i>a</b>b</i>c");
    ASSERT_EQ(mixed.PlainText(), "abc");
    EXPECT_TRUE(mixed.Pieces[0].Look.Bold && mixed.Pieces[0].Look.Italic);
    EXPECT_FALSE(mixed.Pieces[1].Look.Bold || mixed.Pieces[1].Look.Italic)
        << "closing b closes the i inside it";

    // Closing tags with no open partner are ignored: the closing i must not end the u around it,
    // so c is still underlined.
    const TChatLine stray = ReadChatLine("</font></b>a<u>b</i>c");
    ASSERT_EQ(stray.PlainText(), "abc");
    EXPECT_TRUE(stray.Pieces.last().Look.Underline);

    const TChatLine open = ReadChatLine("<font color=red><b><i><u><a href=x>open");
    EXPECT_EQ(open.Depth, 5);
    // A fresh call starts from the default look, so the five elements left open above do not reach
    // the next line.
    const TChatLine next = ReadChatLine("plain");
    EXPECT_EQ(next.Pieces[0].Look, TChatLook{});
}

// Lengths and counts: a long line is cut, and says so.
TEST(ChatLine, LongLinesAreCut) {
    // The text count leaves out line breaks, which are counted as pieces of their own. Pictures
    // add no characters to the text.
    struct Case {
        const char *name;
        QByteArray html;
        int text, pictures, breaks;
    };
    // The last two cases differ by one break. With 10,000 breaks the x is still read, so every
    // kept break has text after it; with 20,000 the x lies beyond the length read, so the final
    // break is trailing and goes.
    const QList<Case> cases = {
        {"word of 200,000 characters", QByteArray(200000, 'w'), ChatLine::kMaxText, 0, 0},
        {"2 MB of markup", Repeat("<b></b>", 300000) + "x", 0, 0, 0},
        {"300 pictures", Repeat("<img src=a.gif>", 300), 0, ChatLine::kMaxPictures, 0},
        {"10,000 breaks", Repeat("<br>", 10000) + "x", 1, 0, ChatLine::kMaxBreaks},
        {"markup past the length read", Repeat("<br>", 20000) + "x", 0, 0,
         ChatLine::kMaxBreaks - 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TChatLine line = ReadChatLine(c.html);
        EXPECT_TRUE(line.Cut);
        EXPECT_EQ(line.PlainText().remove(u'\n').size(), c.text);
        EXPECT_EQ(Count(line, TKind::Picture), c.pictures);
        EXPECT_EQ(Count(line, TKind::Break), c.breaks);
    }
    // 5,000 "<" are text, all of them.
    EXPECT_EQ(ReadChatLine(QByteArray(5000, '<')).PlainText(), QString(5000, u'<'));
    // The limit is inclusive: a line of exactly kMaxText characters is whole.
    EXPECT_FALSE(ReadChatLine(QByteArray(ChatLine::kMaxText, 'w')).Cut);
}

} // namespace
