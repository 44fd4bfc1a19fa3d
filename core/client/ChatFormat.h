// The rules of the chat composer and view shared by the room, lobby and private windows: the
// outgoing line's HTML, the auto-link of the first web address, the texts the send road
// refuses, and the list of shown lines. Pure functions over 8-bit texts.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

// A colour word 0x00BBGGRR as "#rrggbb" in lower case.
QByteArray ChatColorHtml(uint32_t colorWord);

// What the composer's buttons chose, with the chat settings of the data module.
struct TChatStyle {
    bool Bold = false;
    bool Italic = false;
    int HtmlSize = 3; // 1 to 4
    QByteArray FontName = "Tahoma";
    uint32_t NameColor = 0x00FF00;
    uint32_t TextColor = 0x00FF00;
};

// The outgoing line: bold and italic tags, the name element (own name and ": ") when withName,
// then the text element; every CR LF becomes "<br>". Empty for an empty text.
QByteArray FormatChatLine(const QByteArray &text, const TChatStyle &style,
                          const QByteArray &ownName, bool withName = true);

// Where the first "http://" stands that is outside every element: not inside a tag (the src of
// a picture, the href of a link) nor inside the text of a link. -1 when there is none.
qsizetype FirstPlainUrl(const QByteArray &text);

// The first "http://" word outside every element made a link (a element with href and target
// "blank"); the elements of the text, such as those the link panel writes, stay as they are. The
// word ends at the first blank after it, else at the first CR LF, else at the end, and in any
// case before the next element's "<". Inside href the word is escaped, so it cannot end the
// attribute.
QByteArray AutoLinkFirstUrl(const QByteArray &text);

// The composer texts the send road refuses before anything else: empty, or one to three line
// breaks (CR LF) and nothing else.
bool IsBlankComposerText(const QByteArray &text);

// The composer's text as the 8-bit text of a chat line, each line break as CR LF: characters whose
// codes are the command markers ('Ÿ' and '¦') are written as numeric character references, so they
// still show.
QByteArray ComposerTextToChat(const QString &text);

// The composer's text made ready to send: links and images kept, sanitised, cut to 51200 characters, the
// first web address linked (when autoLink). Empty when nothing is left to send.
QByteArray PrepareOutgoingText(const QByteArray &composerText, bool autoLink);

// The lines a chat view shows: the newest 1000.
class TChatLines {
public:
    static constexpr int kMaxLines = 1000;
    // Appends a line; answers true when the oldest line was dropped to make room.
    bool Append(const QByteArray &line);
    void Clear() { FLines.clear(); }
    const QList<QByteArray> &Lines() const { return FLines; }
    int Count() const { return int(FLines.size()); }
    // Every line followed by CR LF.
    QByteArray Document() const;

private:
    QList<QByteArray> FLines;
};
