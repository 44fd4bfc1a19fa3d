#include "core/wire/ChatHtml.h"

#include <algorithm>

namespace {

struct TRemovalPass {
    const char *Open;
    const char *Close;
    int CloseLength;
};

// In their order; markers in lower case.
constexpr TRemovalPass kRemovalPasses[] = {
    {"<applet", "</applet>", 9},
    {"<body", "</body>", 7},
    {"<marquee", "</marquee>", 10},
    {"<form", "</form>", 7},
    {"<frame", "</frame>", 8},
    {"<embed", "</embed>", 8},
    {"<basefont", "</basefont>", 11},
    {"onclick", "onclick", 7},
    {"onblur", "onblur", 6},
    {"onfocus", "onfocus", 7},
    {"onchange", "onchange", 8},
    {"onload", "onload", 6},
    {"onunload", "onunload", 8},
    {"javascript", "javascript", 10},
    {"vbscript", "vbscript", 8},
    {"onmouse", "onmouse", 7},
    {"<center>", "<center>", 8},
    {"align", "align", 5},
    {"onkey", "onkey", 5},
    {"<!--", "-->", 3},
    {"<script", "</script>", 9},
    {"<object>", "</object>", 9},
};

// A pass repeats at most this many times.
constexpr int kMaxRounds = 100;

// Letters A to Z lowered; every other byte as it is.
QByteArray LowerAscii(const QByteArray &text) {
    QByteArray lower = text;
    for (char &c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return lower;
}

} // namespace

QByteArray SanitizeChatHtml(const QByteArray &text) {
    QByteArray t = text;
    // Cut in step with t, so it is lowered once rather than on every round.
    QByteArray lower = LowerAscii(t);

    if (lower.contains("src=") && !lower.contains(".gif") && !lower.contains(".jpg") &&
        !lower.contains(".wav") && !lower.contains(".mid"))
        return QByteArray();

    for (const TRemovalPass &pass : kRemovalPasses) {
        const qsizetype openLength = qsizetype(qstrlen(pass.Open));
        // Text before the first marker holds no marker, except where a cut joins two pieces:
        // each round searches again from just before the last cut.
        qsizetype from = 0;
        for (int round = 0; round < kMaxRounds; ++round) {
            const qsizetype p = lower.indexOf(pass.Open, from);
            if (p < 0)
                break;
            const qsizetype c = lower.indexOf(pass.Close, p);
            if (c >= 0) {
                const qsizetype end = std::min<qsizetype>(c + pass.CloseLength, t.size());
                t.remove(p, end - p);
                lower.remove(p, end - p);
            } else {
                t.truncate(p);
                lower.truncate(p);
            }
            from = std::max<qsizetype>(0, p - openLength + 1);
        }
    }

    if (t.endsWith("\r\n "))
        t.chop(3);
    if (t.endsWith("\r\n"))
        t.chop(2);
    return t;
}
