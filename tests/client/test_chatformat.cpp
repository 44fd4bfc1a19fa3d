// The composer's rules: the outgoing line's markup, the auto-link (of an address outside every
// element), the refused texts, the characters that would split a command, and the list of the
// newest 1000 lines.
#include "core/client/ChatFormat.h"

#include <gtest/gtest.h>

namespace {

TEST(ChatColor, RedByteFirst) {
    EXPECT_EQ(ChatColorHtml(0x00FF00), "#00ff00");
    EXPECT_EQ(ChatColorHtml(0x0000FF), "#ff0000");
    // The lowest byte of the number is red: 0x56, 0x34 and 0x12 come out in that order.
    EXPECT_EQ(ChatColorHtml(0x123456), "#563412");
}

TEST(FormatChatLine, NameThenTextWithBreaks) {
    TChatStyle style;
    style.FontName = "Tahoma";
    style.HtmlSize = 3;
    style.NameColor = 0x0000FF;
    style.TextColor = 0x00FF00;
    // Name and text each get a font tag of their own, alike but for the colour, and a CR LF
    // becomes a single br.
    EXPECT_EQ(FormatChatLine("hi\r\nthere", style, "ann"),
              "<font face=\"Tahoma\" size=\"3\" color=\"#ff0000\">ann: </font>"
              "<font face=\"Tahoma\" size=\"3\" color=\"#00ff00\">hi<br>there</font>");
    // An empty text gives an empty line, without even the name.
    EXPECT_EQ(FormatChatLine("", style, "ann"), "");
}

TEST(FormatChatLine, BoldOutsideItalic) {
    TChatStyle style;
    style.Bold = style.Italic = true;
    const QByteArray html = FormatChatLine("x", style, "ann");
    // The closing tags must mirror the opening ones, italic before bold.
    EXPECT_TRUE(html.startsWith("<b><i><font"));
    EXPECT_TRUE(html.endsWith("</font></i></b>"));
    // The last argument leaves the name out.
    EXPECT_FALSE(FormatChatLine("x", style, "ann", false).contains("ann: "));
}

struct TLinkCase {
    const char *Name;
    QByteArray Input;
    QByteArray Expected;
};
class AutoLink : public ::testing::TestWithParam<TLinkCase> {};
TEST_P(AutoLink, FirstWebAddress) {
    EXPECT_EQ(AutoLinkFirstUrl(GetParam().Input), GetParam().Expected) << GetParam().Name;
}
INSTANTIATE_TEST_SUITE_P(
    Cases, AutoLink,
    ::testing::Values(
        TLinkCase{"middle word", "see http://a.b now",
                  "see <a href=\"http://a.b\" target=\"blank\">http://a.b</a> now"},
        TLinkCase{"line break before a later blank stays in the word", "http://a.b\r\nx y",
                  "<a href=\"http://a.b\r\nx\" target=\"blank\">http://a.b\r\nx</a> y"},
        TLinkCase{"line break and no blank", "http://a.b\r\nnext",
                  "<a href=\"http://a.b\" target=\"blank\">http://a.b</a>\r\nnext"},
        TLinkCase{"only the first", "http://a http://b",
                  "<a href=\"http://a\" target=\"blank\">http://a</a> http://b"},
        TLinkCase{"whole rest", "go http://a.b/c",
                  "go <a href=\"http://a.b/c\" target=\"blank\">http://a.b/c</a>"},
        TLinkCase{"a quote cannot add attributes", "http://x\"onmouseover=\"y",
                  "<a href=\"http://x&quot;onmouseover=&quot;y\" target=\"blank\">"
                  "http://x\"onmouseover=\"y</a>"},
        TLinkCase{"no address", "plain", "plain"},
        // The elements the link panel writes stay as they are.
        TLinkCase{"the panel's picture", "<img src=\"http://h/p/lake.jpg\">\r",
                  "<img src=\"http://h/p/lake.jpg\">\r"},
        TLinkCase{"the panel's link", "<a href=\"http://h/x\" target=\"blank\">http://h/x</a>",
                  "<a href=\"http://h/x\" target=\"blank\">http://h/x</a>"},
        TLinkCase{"an address after an element", "<img src=\"http://h/a.jpg\"> see http://h/b",
                  "<img src=\"http://h/a.jpg\"> see <a href=\"http://h/b\" "
                  "target=\"blank\">http://h/b</a>"},
        TLinkCase{"the word ends before an element", "http://h/b<img src=\"http://h/a.jpg\"> x",
                  "<a href=\"http://h/b\" target=\"blank\">http://h/b</a><img "
                  "src=\"http://h/a.jpg\"> x"},
        TLinkCase{"inside a link's text, under another element",
                  "<A HREF=\"x\"><b>http://h/c</b></A> http://h/d",
                  "<A HREF=\"x\"><b>http://h/c</b></A> <a href=\"http://h/d\" "
                  "target=\"blank\">http://h/d</a>"},
        TLinkCase{"a tag that never ends", "<img src=\"http://h/a.jpg",
                  "<img src=\"http://h/a.jpg"},
        TLinkCase{"a lone less-than is text", "1 < 2 http://h",
                  "1 < 2 <a href=\"http://h\" target=\"blank\">http://h</a>"}),
    [](const ::testing::TestParamInfo<TLinkCase> &info) { return std::to_string(info.index); });

TEST(SendRoad, BlankTexts) {
    for (const QByteArray t :
         {QByteArray(), QByteArray("\r\n"), QByteArray("\r\n\r\n"), QByteArray("\r\n\r\n\r\n")})
        EXPECT_TRUE(IsBlankComposerText(t)) << t.size();
    // Up to three line breaks count as blank, that is sizes 0, 2, 4 and 6. Four breaks, or a
    // single space, are sent.
    EXPECT_FALSE(IsBlankComposerText("\r\n\r\n\r\n\r\n"));
    EXPECT_FALSE(IsBlankComposerText(" "));
}

TEST(SendRoad, CutTo51200BeforeTheMarkup) {
    const QByteArray text = PrepareOutgoingText(QByteArray(60000, 'a'), true);
    // Shorter texts gain a closing carriage return, as the next test shows; here the result is
    // exactly the bound, with nothing beyond it.
    EXPECT_EQ(text.size(), 51200);
}

TEST(SendRoad, SanitisedAndLinked) {
    // Tags other than links and images lose their brackets; a link keeps its tag and loses
    // its script word.
    EXPECT_EQ(PrepareOutgoingText("<script>x</script>", true), "scriptx/script\r");
    EXPECT_EQ(PrepareOutgoingText("<a href=\"javascript:go()\">y</a>", true),
              "<a href=\":go()\">y</a>\r");
    // The second argument turns the automatic link on. The added tag comes through whole, and with
    // false the address stays plain text.
    EXPECT_EQ(PrepareOutgoingText("go http://a.b now", true),
              "go <a href=\"http://a.b\" target=\"blank\">http://a.b</a> now\r");
    EXPECT_EQ(PrepareOutgoingText("go http://a.b now", false), "go http://a.b now\r");
}

// What the link panel puts into the composer goes out whole: a picture and a link as elements,
// and a plain address beside them linked.
TEST(SendRoad, TheLinkPanelsElementsGoOutWhole) {
    const QByteArray picture = "<img src=\"http://127.0.0.1/pictures/lake.jpg\">";
    const QByteArray link = "<a href=\"http://127.0.0.1/about.html\" "
                            "target=\"blank\">http://127.0.0.1/about.html</a>";
    EXPECT_EQ(PrepareOutgoingText(picture, true), picture + "\r");
    EXPECT_EQ(PrepareOutgoingText(link, true), link + "\r");
    EXPECT_EQ(PrepareOutgoingText("look " + picture + link + " and http://a.b now", true),
              "look " + picture + link +
                  " and <a href=\"http://a.b\" target=\"blank\">http://a.b</a> now\r");
}

TEST(ComposerText, MarkerCharactersBecomeReferences) {
    // Ÿ and ¦ would be the single bytes 0x9F and 0xA6, so they are written as numeric references.
    // A line feed becomes CR LF.
    const QByteArray text = ComposerTextToChat(QString::fromUtf8("Ÿes ¦ ok\nnext"));
    EXPECT_EQ(text, "&#376;es &#166; ok\r\nnext");
    EXPECT_FALSE(text.contains(char(0x9F)));
    EXPECT_FALSE(text.contains(char(0xA6)));
    // Other characters of the code page stay one byte: é is 0xE9, not its two UTF-8 bytes.
    EXPECT_EQ(ComposerTextToChat(QString::fromUtf8("caf\u00e9")), QByteArray("caf\xe9"));
}

TEST(ChatLines, KeepsTheNewestThousand) {
    TChatLines lines;
    for (int i = 1; i <= 1000; ++i)
        EXPECT_FALSE(lines.Append(QByteArray::number(i)));
    EXPECT_TRUE(lines.Append("1001"));
    EXPECT_EQ(lines.Count(), 1000);
    EXPECT_EQ(lines.Lines().first(), "2");
    EXPECT_EQ(lines.Lines().last(), "1001");
    EXPECT_TRUE(lines.Document().startsWith("2\r\n3\r\n"));
}

} // namespace
