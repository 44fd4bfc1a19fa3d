// The line of a private-message window: the name element in the own or the partner's colour,
// the name escaped so that it can never become markup of the line.
#include "core/client/PMLine.h"

#include <gtest/gtest.h>

namespace {

struct LineCase {
    const char *name;
    QByteArray sender, html, ownName;
    int size;
    QByteArray line;
};

void PrintTo(const LineCase &c, std::ostream *os) { *os << c.name; }

class PMLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(PMLine, IsTheNameElementAndTheText) {
    const LineCase &c = GetParam();
    EXPECT_EQ(FormatPMLine(c.sender, c.html, c.ownName, c.size), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, PMLine,
    ::testing::Values(
        LineCase{"Partner", "bob", "<b>hi</b>", "alice", 3,
                 "<font size=\"3\" color=\"#f00000\">bob</font>: <b>hi</b><br> "},
        LineCase{"Own", "alice", "yo", "alice", 2,
                 "<font size=\"2\" color=\"#f0f000\">alice</font>: yo<br> "},
        LineCase{"OwnNameInAnotherCase", "Alice", "yo", "alice", 3,
                 "<font size=\"3\" color=\"#f00000\">Alice</font>: yo<br> "},
        LineCase{"MarkupInTheName", "<img src=x onerror=a()>", "hi", "alice", 3,
                 "<font size=\"3\" color=\"#f00000\">&lt;img src=x onerror=a()&gt;</font>: "
                 "hi<br> "},
        LineCase{"NameClosingTheElement", "b</font><a href=\"x\">&", "hi", "alice", 4,
                 "<font size=\"4\" color=\"#f00000\">b&lt;/font&gt;&lt;a href=&quot;x&quot;&gt;"
                 "&amp;</font>: hi<br> "}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
