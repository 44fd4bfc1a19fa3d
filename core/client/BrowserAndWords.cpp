/*
 * Tells the browser kind from a command string and searches text for listed words. AddBadWord and
 * FindBadWord both fold through AnsiLowerCase, so a word stored with capitals by some other road
 * would never match.
 */
#include "core/client/BrowserAndWords.h"

QByteArray BrowserKindFromCommand(const QByteArray &openCommand) {
    if (openCommand.contains("iexplore"))
        return "IExplore";
    if (openCommand.contains("netsc"))
        return "Netscape";
    return "None";
}

QByteArray AnsiLowerCase(const QByteArray &text) {
    QByteArray out = text;
    for (char &c : out) {
        const auto b = static_cast<unsigned char>(c);
        // 0xD7 is the multiplication sign and has no lower case; 0xC0 becomes 0xE0, as 'A' (0x41)
        // becomes 0x61.
        if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7))
            c = char(b + 0x20);
        else if (b == 0x8A || b == 0x8C || b == 0x8E) // S, OE, Z with their marks
            c = char(b + 0x10);
        else if (b == 0x9F) // Y with diaeresis
            c = char(0xFF);
    }
    return out;
}

void AddBadWord(QList<QByteArray> &words, const QByteArray &word) {
    const QByteArray lower = AnsiLowerCase(word);
    if (!words.contains(lower))
        words.append(lower);
}

int FindBadWord(const QList<QByteArray> &words, const QByteArray &text) {
    const QByteArray lower = AnsiLowerCase(text);
    for (int i = 0; i < words.size(); ++i)
        if (!words[i].isEmpty() && lower.contains(words[i]))
            return i;
    return -1;
}
