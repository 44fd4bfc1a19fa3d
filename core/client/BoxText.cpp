/*
 * Cuts server text to the character and line limits of a message box, decoding wire bytes first.
 */
#include "core/client/BoxText.h"

#include "platform/vcl/Codec.h"

QString CutBoxText(const QString &text) {
    qsizetype end = qMin<qsizetype>(text.size(), kBoxTextMaxChars);
    int lines = 1;
    for (qsizetype i = 0; i < end; ++i)
        if (text.at(i) == u'\n' && ++lines > kBoxTextMaxLines) {
            end = i;
            break;
        }
    if (end == text.size())
        return text;
    // Never half of a character that takes two UTF-16 units.
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end) + QLatin1String(kBoxTextCutMark);
}

QString ServerBoxText(const QByteArray &wire) { return CutBoxText(vcl::FromAnsi(wire)); }
