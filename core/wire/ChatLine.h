// A received chat line read into the few elements a chat view shows: text in a font (face, size,
// colour, bold, italic, underline), links, pictures and line breaks. Everything else of the HTML
// is dropped, its text kept. The reader is the chat views' only road from received HTML to the
// screen, so its bounds are what keeps a hostile line from freezing the client: the line is read
// in one pass, cut to a readable length, nesting held to a small depth, numbers held to sane
// ranges and long attribute values dropped. Pure: no state, no failure.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>

namespace ChatLine {
// Characters of the received HTML that are read; the rest of a longer line is dropped. The
// sender cuts its text to 51,200 characters before it adds its font markup.
inline constexpr int kMaxHtml = 64 * 1024;
// Characters of text a line shows at most.
inline constexpr int kMaxText = 51200;
// Elements open at once; deeper ones are dropped (their text stays).
inline constexpr int kMaxDepth = 12;
inline constexpr int kMaxPictures = 100;
inline constexpr int kMaxBreaks = 100;
// A longer link address or picture source is dropped.
inline constexpr int kMaxAddress = 2048;
inline constexpr int kMaxFace = 64;
// A picture's width and height, in pixels.
inline constexpr int kMaxPictureSide = 512;
// Font sizes are the HTML sizes 1 to 7; 3 is the normal size.
inline constexpr int kNormalSize = 3;
} // namespace ChatLine

// How a piece of text (or a picture) is shown. Size 0 and no colour: the view's own.
struct TChatLook {
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    int Size = 0; // 1 to 7, or 0
    bool HasColor = false;
    uint32_t Color = 0; // 0xRRGGBB
    QString Face;       // a font family, or empty
    QString Href;       // the link this piece belongs to, or empty

    bool operator==(const TChatLook &) const = default;
};

struct TChatPiece {
    enum class TKind { Text, Picture, Break };
    TKind Kind = TKind::Text;
    QString Text;   // Text: the characters (white space already folded)
    QString Source; // Picture: the source as the line writes it
    int Width = 0;  // Picture: 1 to kMaxPictureSide, or 0 when the line does not say
    int Height = 0;
    TChatLook Look;

    bool operator==(const TChatPiece &) const = default;
};

struct TChatLine {
    QList<TChatPiece> Pieces;
    // The line was longer than a view shows (text, pictures, breaks or HTML) and was cut.
    bool Cut = false;
    // The deepest nesting of elements the line reached (at most kMaxDepth).
    int Depth = 0;

    // The shown text: pictures as nothing, breaks as "\n".
    QString PlainText() const;
};

// Reads a line of received HTML (already through the sanitizer). One final line break of the
// line (the views add one to every line) is not a piece.
TChatLine ReadChatLine(QStringView html);
// The same from the 8-bit text of the wire.
TChatLine ReadChatLine(const QByteArray &html);
