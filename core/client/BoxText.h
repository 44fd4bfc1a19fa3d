// Texts from the server that a message box shows. Qt lays a box's whole text out before the box
// appears: a text of some megabytes holds the program up for half a minute and takes hundreds of
// megabytes, and nobody reads that much in a box anyway. Every handler that shows a server text
// in a box passes it through ServerBoxText.
#pragma once

#include <QByteArray>
#include <QString>

// The most a box shows of a server text.
inline constexpr int kBoxTextMaxChars = 4000;
inline constexpr int kBoxTextMaxLines = 40;
// Ends a text that was cut.
inline constexpr const char *kBoxTextCutMark = " [...]";

// The text itself when it has at most kBoxTextMaxChars characters in at most kBoxTextMaxLines
// lines; otherwise its beginning within both limits, without trailing blanks, followed by
// kBoxTextCutMark.
QString CutBoxText(const QString &text);

// A server text (wire bytes) as a box shows it: through the codec, then cut.
QString ServerBoxText(const QByteArray &wire);
