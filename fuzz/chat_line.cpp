// Received chat lines through the line reader that the chat views show them with: any bytes give
// a line within the view's bounds (text, pictures, breaks, nesting, sizes, address lengths), made
// only of characters a view may lay out, the same every time it is read.
#include "core/wire/ChatLine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray html(reinterpret_cast<const char *>(data), qsizetype(size));
    const TChatLine line = ReadChatLine(html);
    int text = 0, pictures = 0, breaks = 0;
    for (const TChatPiece &p : line.Pieces) {
        const TChatLook &look = p.Look;
        Check(look.Size >= 0 && look.Size <= 7);
        Check(look.Color <= 0xFFFFFF);
        Check(look.Face.size() <= ChatLine::kMaxFace);
        Check(look.Href.size() <= ChatLine::kMaxAddress);
        switch (p.Kind) {
        case TChatPiece::TKind::Text:
            Check(!p.Text.isEmpty());
            for (const QChar c : p.Text) {
                Check(c.unicode() >= 0x20 && c.unicode() != 0x7F);
                Check(c != QChar::LineSeparator && c != QChar::ParagraphSeparator);
                Check(c != QChar::ObjectReplacementCharacter);
                Check(c.unicode() < 0xFDD0 || c.unicode() > 0xFDEF);
            }
            text += int(p.Text.size());
            break;
        case TChatPiece::TKind::Picture:
            Check(!p.Source.isEmpty() && p.Source.size() <= ChatLine::kMaxAddress);
            Check(p.Width >= 0 && p.Width <= ChatLine::kMaxPictureSide);
            Check(p.Height >= 0 && p.Height <= ChatLine::kMaxPictureSide);
            ++pictures;
            break;
        case TChatPiece::TKind::Break:
            ++breaks;
            break;
        }
    }
    // Characters outside the basic plane take two code units.
    Check(text <= 2 * ChatLine::kMaxText);
    Check(pictures <= ChatLine::kMaxPictures);
    Check(breaks <= ChatLine::kMaxBreaks);
    Check(line.Depth >= 0 && line.Depth <= ChatLine::kMaxDepth);
    Check(ReadChatLine(html).Pieces == line.Pieces);
    return 0;
}
