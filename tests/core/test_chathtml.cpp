// The chat HTML sanitizer: each removal rule, the media test, the round limit and the trailing
// cleanup, on texts like those users send.
#include "core/wire/ChatHtml.h"

#include <gtest/gtest.h>

namespace {

// Name is printed only when the comparison fails. The generated test names use the case's index
// instead, because googletest accepts only letters, digits and underscores there.
struct TCase {
    const char *Name;
    QByteArray Input;
    QByteArray Expected;
};

class Sanitizer : public ::testing::TestWithParam<TCase> {};

TEST_P(Sanitizer, Removes) {
    const TCase &c = GetParam();
    EXPECT_EQ(SanitizeChatHtml(c.Input), c.Expected) << c.Name;
}

// Two cases need the text searched again after a cut: "ononloadload=1" loses the inner onload,
// becomes "onload=1" and then "=1", and "<scr<!---->ipt>" is a script tag only once the comment is
// gone. Words are cut wherever they stand, so "Malignant" without "align" is "Mant".
INSTANTIATE_TEST_SUITE_P(
    Cases, Sanitizer,
    ::testing::Values(
        TCase{"png image drops the message", "hi <img src=\"a.png\">", ""},
        TCase{"gif image stays", "hi <img src=\"a.gif\">", "hi <img src=\"a.gif\">"},
        TCase{"extension anywhere counts", "<img src=\"x.png\"> see a.JPG",
              "<img src=\"x.png\"> see a.JPG"},
        TCase{"script without its end cuts to the end", "a<script>alert(1)", "a"},
        TCase{"script element in capitals", "Keep<SCRIPT>x</ScRiPt>This", "KeepThis"},
        TCase{"closing body before the opening one", "a</body>b<body>c", "a</body>b"},
        TCase{"align inside a word", "<p ALIGN=left>Malignant", "<p =left>Mant"},
        TCase{"onclick with a capital C keeps its value", "<a onClick=\"x()\">", "<a =\"x()\">"},
        TCase{"onmouse stem", "<b onmouseover=y>", "<b over=y>"},
        TCase{"javascript word in a link", "<a href=\"JavaScript:go()\">", "<a href=\":go()\">"},
        TCase{"centre opening tag only", "<center>mid</center>", "mid</center>"},
        TCase{"comment", "a<!-- hidden -->b", "ab"}, TCase{"unclosed comment", "a<!-- hidden", "a"},
        TCase{"object without attributes", "x<object>y</object>z", "xz"},
        TCase{"object with attributes is not a marker", "x<object data=1>y", "x<object data=1>y"},
        TCase{"frameset", "a<frameset><frame src=1.gif></frame>b", "ab"},
        TCase{"a removal joins a marker", "<scr<!---->ipt>bad</script>ok", "ok"},
        TCase{"onload removal joins a new onload", "ononloadload=1", "=1"},
        TCase{"CR LF and a blank at the end", "line\r\n ", "line"},
        TCase{"CR LF at the end", "line\r\n", "line"},
        TCase{"only one CR LF goes", "line\r\n\r\n", "line\r\n"},
        TCase{"empty stays empty", "", ""},
        TCase{"plain text stays", "Hello <b>World</b>", "Hello <b>World</b>"}),
    [](const ::testing::TestParamInfo<TCase> &info) { return std::to_string(info.index); });

// The first 100 markers go and each leaves its blank, so 100 blanks come before the 50 markers
// that stay. The blank at the very end stays too: in the cases above a trailing blank goes only
// together with a CR LF before it.
TEST(SanitizerRounds, AtMostOneHundredRemovalsPerMarker) {
    QByteArray text;
    for (int i = 0; i < 150; ++i)
        text += "onload ";
    QByteArray expected;
    for (int i = 0; i < 100; ++i)
        expected += " ";
    for (int i = 0; i < 50; ++i)
        expected += "onload ";
    EXPECT_EQ(SanitizeChatHtml(text), expected);
}

// Markers match whatever their case, but the cuts are made in the bytes as received, so "AbC",
// "DeF" and "gHi" are joined unchanged.
TEST(SanitizerRounds, KeepsTheCaseOfWhatStays) {
    EXPECT_EQ(SanitizeChatHtml("AbC<SCRIPT>x</SCRIPT>DeF<Embed src=1.gif></EMBED>gHi"),
              "AbCDeFgHi");
}

} // namespace
