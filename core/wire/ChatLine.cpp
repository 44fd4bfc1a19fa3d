/*
 * Reads the HTML of one chat line in a single forward pass and turns it into text, picture and
 * break pieces. The main loop hands markup to the tag reader and everything else to a character
 * step that folds white space. A stack of open tags supplies the current look, and text gathers in
 * a buffer until the look changes or another kind of piece comes. Bounds on input, text, pictures
 * and breaks set Cut when they are exceeded. Broken markup causes no error: it is shown as text or
 * dropped.
 */
#include "core/wire/ChatLine.h"

#include "platform/vcl/Codec.h"

#include <QStringView>
#include <QVarLengthArray>

#include <optional>

using namespace ChatLine;

namespace {

// The no-break space is not in this set, so it does not separate attributes.
bool IsSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

bool IsAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Answers 0 to 15, so 'c' gives 12, and -1 for anything else, which callers use as the end of the
// number.
int HexValue(QChar c) {
    if (IsAsciiDigit(c))
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// Names are compared with case, because "Auml" and "auml" are different letters. ReadReference
// reads at most 8 characters of a name, so a longer entry would never match.
struct TNamedCharacter {
    const char *Name;
    char16_t Code;
};

// The names chat lines use; any other is left as it stands.
constexpr TNamedCharacter kNamedCharacters[] = {
    {"amp", u'&'},      {"lt", u'<'},       {"gt", u'>'},       {"quot", u'"'},
    {"apos", u'\''},    {"nbsp", 0x00A0},   {"copy", 0x00A9},   {"reg", 0x00AE},
    {"trade", 0x2122},  {"euro", 0x20AC},   {"pound", 0x00A3},  {"yen", 0x00A5},
    {"cent", 0x00A2},   {"sect", 0x00A7},   {"deg", 0x00B0},    {"plusmn", 0x00B1},
    {"times", 0x00D7},  {"divide", 0x00F7}, {"middot", 0x00B7}, {"bull", 0x2022},
    {"hellip", 0x2026}, {"ndash", 0x2013},  {"mdash", 0x2014},  {"laquo", 0x00AB},
    {"raquo", 0x00BB},  {"lsquo", 0x2018},  {"rsquo", 0x2019},  {"ldquo", 0x201C},
    {"rdquo", 0x201D},  {"iexcl", 0x00A1},  {"iquest", 0x00BF}, {"para", 0x00B6},
    {"frac12", 0x00BD}, {"frac14", 0x00BC}, {"frac34", 0x00BE}, {"szlig", 0x00DF},
    {"auml", 0x00E4},   {"ouml", 0x00F6},   {"uuml", 0x00FC},   {"Auml", 0x00C4},
    {"Ouml", 0x00D6},   {"Uuml", 0x00DC},   {"eacute", 0x00E9}, {"egrave", 0x00E8},
    {"agrave", 0x00E0}, {"aacute", 0x00E1}, {"ccedil", 0x00E7}, {"ntilde", 0x00F1},
    {"oacute", 0x00F3}, {"iacute", 0x00ED}, {"uacute", 0x00FA}, {"hearts", 0x2665},
};

// A character that a line may show: no controls (white space aside, which folds), no line or
// paragraph separators (they would be line breaks past the bound), no object placeholders.
std::optional<char32_t> Shown(char32_t code) {
    // Line breaks and tabs become a plain blank, which Character then folds with its neighbours.
    if (code == u'\t' || code == u'\n' || code == u'\r' || code == u'\f')
        return char32_t(u' ');
    if (code < 0x20 || code == 0x7F)
        return std::nullopt;
    if (code == 0x2028 || code == 0x2029)
        return char32_t(u' ');
    // Object placeholders, and the noncharacters that Qt's text cursor takes for frame marks.
    if (code == 0xFFFC || code == 0xFFFE || code == 0xFFFF || (code >= 0xFDD0 && code <= 0xFDEF))
        return std::nullopt;
    // Read joins proper surrogate pairs before it asks here, so what arrives is a lone half, or
    // one written as a reference such as &#xD800;. It shows as the replacement character.
    if (code >= 0xD800 && code <= 0xDFFF)
        return char32_t(0xFFFD);
    return code;
}

// A character reference at s[i] == '&'. On success i is past it.
std::optional<char32_t> ReadReference(QStringView s, qsizetype &i) {
    // The scan uses its own index j, so every failure leaves i on the '&' and the caller can show
    // it as text.
    qsizetype j = i + 1;
    if (j < s.size() && s[j] == u'#') {
        ++j;
        const bool hex = j < s.size() && (s[j] == u'x' || s[j] == u'X');
        if (hex)
            ++j;
        const qsizetype digitsAt = j;
        uint64_t value = 0;
        // Eight digits at most keep the value far inside 64 bits; digits after them are left as
        // text. For "&#x41;" the value is 4 * 16 + 1 = 65, the letter A.
        while (j < s.size() && j - digitsAt < 8) {
            const int d = hex ? HexValue(s[j]) : (IsAsciiDigit(s[j]) ? s[j].unicode() - u'0' : -1);
            if (d < 0)
                break;
            value = value * (hex ? 16 : 10) + uint64_t(d);
            ++j;
        }
        if (j == digitsAt)
            return std::nullopt;
        // The semicolon is optional after a number, whereas a name needs it.
        if (j < s.size() && s[j] == u';')
            ++j;
        // Moved before the range tests, so a number that stands for no character is still used up
        // and shows as one replacement character.
        i = j;
        if (value == 0 || value > 0x10FFFF)
            return char32_t(0xFFFD);
        // For example &#150; is byte 0x96, which decodes to the en dash U+2013. Taken as it
        // stands, it would be an invisible control.
        if (value >= 0x80 && value <= 0x9F) // written as the Windows-1252 code, as browsers take it
            return char32_t(vcl::FromAnsi(QByteArray(1, char(value))).at(0).unicode());
        return char32_t(value);
    }
    const qsizetype nameAt = j;
    while (j < s.size() && j - nameAt < 8 && (IsAsciiLetter(s[j]) || IsAsciiDigit(s[j])))
        ++j;
    // This keeps the ampersand of "AT&T" as text, and also "&lt" without its semicolon.
    if (j == nameAt || j >= s.size() || s[j] != u';')
        return std::nullopt;
    const QStringView name = s.sliced(nameAt, j - nameAt);
    for (const TNamedCharacter &n : kNamedCharacters) {
        if (name == QLatin1StringView(n.Name)) {
            i = j + 1;
            return char32_t(n.Code);
        }
    }
    return std::nullopt;
}

// An attribute value with its references read; empty when longer than the bound.
QString AttributeText(QStringView raw, int maxLength) {
    // The raw length is measured before any reference is read. A value that is too long is dropped
    // whole, because a shortened address would lead somewhere else.
    if (raw.size() > maxLength)
        return QString();
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size();) {
        // The value is read one UTF-16 unit at a time. The two halves of a surrogate pair are
        // appended one after the other and form the same character again.
        char32_t code = raw[i].unicode();
        if (raw[i] == u'&') {
            if (const auto ref = ReadReference(raw, i)) {
                code = *ref;
            } else {
                ++i;
            }
        } else {
            ++i;
        }
        // Tested after the reference is read, so "a&#10;b" becomes "ab" just as a typed line break
        // would.
        if (code < 0x20 || code == 0x7F) // a line break inside an address is no part of it
            continue;
        out += QStringView(QChar::fromUcs4(code));
    }
    return out.trimmed();
}

struct TNamedColor {
    const char *Name;
    uint32_t Rgb;
};

constexpr TNamedColor kNamedColors[] = {
    {"black", 0x000000},   {"silver", 0xC0C0C0},  {"gray", 0x808080},  {"grey", 0x808080},
    {"white", 0xFFFFFF},   {"maroon", 0x800000},  {"red", 0xFF0000},   {"purple", 0x800080},
    {"fuchsia", 0xFF00FF}, {"magenta", 0xFF00FF}, {"green", 0x008000}, {"lime", 0x00FF00},
    {"olive", 0x808000},   {"yellow", 0xFFFF00},  {"navy", 0x000080},  {"blue", 0x0000FF},
    {"teal", 0x008080},    {"aqua", 0x00FFFF},    {"cyan", 0x00FFFF},  {"orange", 0xFFA500},
    {"pink", 0xFFC0CB},    {"brown", 0xA52A2A},   {"gold", 0xFFD700},  {"violet", 0xEE82EE},
};

std::optional<uint32_t> ParseColor(QStringView raw) {
    if (raw.size() > 16)
        return std::nullopt;
    QStringView v = raw.trimmed();
    if (v.startsWith(u'#'))
        v = v.sliced(1);
    // A word of 3 or 6 letters is first tried as hex digits. "red" fails at its 'r' and goes on to
    // the names below.
    if (v.size() == 6 || v.size() == 3) {
        uint32_t rgb = 0;
        bool hex = true;
        for (const QChar c : v) {
            const int d = HexValue(c);
            if (d < 0) {
                hex = false;
                break;
            }
            rgb = rgb << 4 | uint32_t(d);
            // A short form doubles each digit: "#f80" grows to 0xFF, 0xFF88 and then 0xFF8800.
            if (v.size() == 3)
                rgb = rgb << 4 | uint32_t(d);
        }
        if (hex)
            return rgb;
    }
    for (const TNamedColor &n : kNamedColors)
        if (v.compare(QLatin1StringView(n.Name), Qt::CaseInsensitive) == 0)
            return n.Rgb;
    return std::nullopt;
}

// A whole number of at most nine digits (a longer one counts as very large), with an optional
// sign; anything after the digits is ignored.
std::optional<int> ParseNumber(QStringView raw, bool *signedValue = nullptr) {
    QStringView v = raw.trimmed();
    int sign = 0;
    if (!v.isEmpty() && (v[0] == u'+' || v[0] == u'-')) {
        // The sign is kept apart from the value because "+2" and "2" mean different things to
        // FontLook.
        sign = v[0] == u'-' ? -1 : 1;
        v = v.sliced(1);
    }
    qsizetype n = 0;
    int64_t value = 0;
    while (n < v.size() && IsAsciiDigit(v[n])) {
        // From the tenth digit on, the value is pinned at 999999999, so any length of digits fits
        // an int.
        if (n < 9)
            value = value * 10 + (v[n].unicode() - u'0');
        else
            value = 999999999;
        ++n;
    }
    if (n == 0)
        return std::nullopt;
    // A percentage is refused because callers expect a plain count: "50%" gives nothing, while
    // "50px" gives 50.
    if (n < v.size() && v[n] == u'%')
        return std::nullopt;
    // Written only on success, so the caller must give its flag a starting value.
    if (signedValue)
        *signedValue = sign != 0;
    return int(sign < 0 ? -value : value);
}

// A font family list of letters, digits, blanks, hyphens and commas.
QString ParseFace(QStringView raw) {
    // One character outside the set refuses the whole list: "Arial, Helvetica" passes, "a;b" gives
    // an empty face. Letters of any script are accepted.
    const QString v = AttributeText(raw, kMaxFace);
    for (const QChar c : v)
        if (!(c.isLetterOrNumber() || c == u' ' || c == u'-' || c == u'_' || c == u','))
            return QString();
    return v;
}

// Other stands for tags that are ignored while their content is shown; Hidden stands for those
// whose content is skipped too.
enum class TTag { Other, B, I, U, Font, A, Img, Br, Hidden };

TTag TagOf(QStringView name) {
    auto is = [&](const char *n) {
        return name.compare(QLatin1StringView(n), Qt::CaseInsensitive) == 0;
    };
    if (name.size() == 1) {
        if (is("b"))
            return TTag::B;
        if (is("i"))
            return TTag::I;
        if (is("u"))
            return TTag::U;
        if (is("a"))
            return TTag::A;
    }
    if (is("font"))
        return TTag::Font;
    if (is("img"))
        return TTag::Img;
    if (is("br"))
        return TTag::Br;
    // Elements whose content is no text to show.
    if (is("script") || is("style") || is("title") || is("head"))
        return TTag::Hidden;
    return TTag::Other;
}

// Both views point into the text being read and are valid only while that text lives.
struct TAttribute {
    QStringView Name;
    QStringView Value;
};

// A tag from s[i] == '<' to its '>'. Answers false when s[i] starts no tag (the '<' is text).
// Attributes past the bound are read over and not kept.
struct TTagRead {
    bool End = false;
    bool Complete = false; // the '>' was found
    QStringView Name;
    QVarLengthArray<TAttribute, 8> Attributes;
};

// Moves i only on success. The caller relies on this to show a '<' that starts no tag.
bool ReadTag(QStringView s, qsizetype &i, TTagRead &tag) {
    qsizetype j = i + 1;
    if (j < s.size() && s[j] == u'/') {
        tag.End = true;
        ++j;
    }
    // A letter must follow directly, so "<3" and "a < b" stay text.
    if (j >= s.size() || !IsAsciiLetter(s[j]))
        return false;
    const qsizetype nameAt = j;
    while (j < s.size() && (IsAsciiLetter(s[j]) || IsAsciiDigit(s[j])))
        ++j;
    tag.Name = s.sliced(nameAt, j - nameAt);
    for (;;) {
        // Skipping the slash makes "<br/>" read like "<br>".
        while (j < s.size() && (IsSpace(s[j]) || s[j] == u'/'))
            ++j;
        if (j >= s.size())
            break;
        if (s[j] == u'>') {
            tag.Complete = true;
            ++j;
            break;
        }
        const qsizetype attrAt = j;
        while (j < s.size() && !IsSpace(s[j]) && s[j] != u'=' && s[j] != u'>' && s[j] != u'/')
            ++j;
        // Without this step j would not move and the loop would never end.
        if (j == attrAt) // a stray '=' before any name
            ++j;
        TAttribute attr{s.sliced(attrAt, j - attrAt), {}};
        // k looks ahead over blanks for a '=', and j follows only when there is one. In "a b=1"
        // the blank therefore ends attribute a, and b starts a new one.
        qsizetype k = j;
        while (k < s.size() && IsSpace(s[k]))
            ++k;
        if (k < s.size() && s[k] == u'=') {
            ++k;
            while (k < s.size() && IsSpace(s[k]))
                ++k;
            if (k < s.size() && (s[k] == u'"' || s[k] == u'\'')) {
                const QChar quote = s[k];
                const qsizetype valueAt = ++k;
                // A quoted value may hold a '>'. When the quote is never closed, the value runs to
                // the end of the text and the tag stays incomplete.
                while (k < s.size() && s[k] != quote)
                    ++k;
                attr.Value = s.sliced(valueAt, k - valueAt);
                if (k < s.size())
                    ++k;
            } else {
                const qsizetype valueAt = k;
                // A slash does not end an unquoted value, so an unquoted address keeps its path.
                while (k < s.size() && !IsSpace(s[k]) && s[k] != u'>')
                    ++k;
                attr.Value = s.sliced(valueAt, k - valueAt);
            }
            j = k;
        }
        if (tag.Attributes.size() < 8)
            tag.Attributes.append(attr);
    }
    i = j;
    return true;
}

// The first of several equal attributes wins. A null view means the attribute is absent; one
// written without a value gives an empty view that is not null.
QStringView Attribute(const TTagRead &tag, const char *name) {
    for (const TAttribute &a : tag.Attributes)
        if (a.Name.compare(QLatin1StringView(name), Qt::CaseInsensitive) == 0)
            return a.Value.isNull() ? QStringView(u"") : a.Value;
    return QStringView();
}

// Good for one Read, which moves the finished line out. The HTML behind the view must outlive the
// reader.
class TReader {
public:
    explicit TReader(QStringView html) : FHtml(html) {}

    TChatLine Read() {
        const QStringView s = FHtml;
        qsizetype i = 0;
        // Each branch moves i forward, by itself or through the function it calls, so the loop
        // ends with the text or as soon as Put sets FDone.
        while (i < s.size() && !FDone) {
            const QChar c = s[i];
            if (c == u'<') {
                if (ReadMarkup(s, i))
                    continue;
                Character(u'<');
                ++i;
            } else if (c == u'&') {
                if (const auto ref = ReadReference(s, i)) {
                    Character(*ref);
                } else {
                    Character(u'&');
                    ++i;
                }
            } else if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
                Character(QChar::surrogateToUcs4(c, s[i + 1]));
                i += 2;
            } else {
                Character(c.unicode());
                ++i;
            }
        }
        // The last run of text is still in the buffer here. A blank that is still pending is
        // dropped, so a line has no trailing white space.
        Flush();
        // Only one closing break is removed: "a<br><br>" keeps the first and ends in one empty
        // row.
        if (!FLine.Pieces.isEmpty() && FLine.Pieces.last().Kind == TChatPiece::TKind::Break)
            FLine.Pieces.removeLast();
        return std::move(FLine);
    }

    void SetCut() { FLine.Cut = true; }

private:
    // Look is the complete look inside the tag, not just what the tag changes, so closing it needs
    // no undoing: the entry below already holds the outer look.
    struct TOpen {
        TTag Tag;
        TChatLook Look;
    };

    const TChatLook &Look() const { return FOpen.isEmpty() ? FPlain : FOpen.last().Look; }

    // Comments, declarations and tags; false when s[i] == '<' starts none of them.
    bool ReadMarkup(QStringView s, qsizetype &i) {
        if (i + 1 < s.size() && (s[i + 1] == u'!' || s[i + 1] == u'?')) {
            // A comment ends at "-->" even when it holds a '>', while other declarations end at
            // the first '>'. Without an end, the rest of the line is swallowed.
            const bool comment = s.sliced(i).startsWith(u"<!--");
            const qsizetype end = comment ? s.indexOf(u"-->", i + 4) : s.indexOf(u'>', i + 2);
            i = end < 0 ? s.size() : end + (comment ? 3 : 1);
            return true;
        }
        TTagRead tag;
        if (!ReadTag(s, i, tag))
            return false;
        if (!tag.Complete) // a tag the line never closes ends the line
            return true;
        const TTag kind = TagOf(tag.Name);
        if (tag.End)
            Close(kind);
        else if (kind == TTag::Hidden)
            SkipContent(s, i, tag.Name);
        else
            Open(kind, tag);
        return true;
    }

    // Starts just behind the opening tag and stops behind the closing one, so neither the content
    // nor the end tag reaches the main loop. Without a closing tag the rest of the line is hidden.
    void SkipContent(QStringView s, qsizetype &i, QStringView name) {
        const QString closing = QLatin1String("</") + name.toString();
        const qsizetype end = s.indexOf(closing, i, Qt::CaseInsensitive);
        if (end < 0) {
            i = s.size();
            return;
        }
        const qsizetype gt = s.indexOf(u'>', end);
        i = gt < 0 ? s.size() : gt + 1;
    }

    void Open(TTag kind, const TTagRead &tag) {
        switch (kind) {
        case TTag::Br:
            Break();
            return;
        case TTag::Img:
            Picture(tag);
            return;
        case TTag::B:
        case TTag::I:
        case TTag::U:
        case TTag::Font:
        case TTag::A:
            break;
        default:
            return;
        }
        // Past this depth a tag is not put on the stack, and its text keeps the look around it.
        if (FOpen.size() >= kMaxDepth)
            return;
        // Starts from a copy of the current look, so nested tags add up: italic inside bold is
        // both.
        TChatLook look = Look();
        if (kind == TTag::B)
            look.Bold = true;
        else if (kind == TTag::I)
            look.Italic = true;
        else if (kind == TTag::U)
            look.Underline = true;
        else if (kind == TTag::A) {
            // An anchor without an address clears the inherited one, so its text is no link even
            // inside another link.
            look.Href = AttributeText(Attribute(tag, "href"), kMaxAddress);
            // A link shows in the link colour, whatever font it stands in; a font inside it
            // may colour it again.
            if (!look.Href.isEmpty())
                look.HasColor = false;
        }
        else
            FontLook(tag, look);
        FOpen.append({kind, look});
        FLine.Depth = std::max(FLine.Depth, int(FOpen.size()));
    }

    static void FontLook(const TTagRead &tag, TChatLook &look) {
        if (const QString face = ParseFace(Attribute(tag, "face")); !face.isEmpty())
            look.Face = face;
        bool relative = false;
        if (const auto size = ParseNumber(Attribute(tag, "size"), &relative)) {
            // A Size of 0 means that none was set, and a relative size then counts from the normal
            // one. Inside size 4, "+2" gives 6 and "+9" gives 13, which is clamped to 7.
            const int base = look.Size ? look.Size : kNormalSize;
            look.Size = std::clamp(relative ? base + std::clamp(*size, -10, 10) : *size, 1, 7);
        }
        if (const auto color = ParseColor(Attribute(tag, "color"))) {
            look.HasColor = true;
            look.Color = *color;
        }
    }

    // Closes the nearest open tag of this kind and everything opened inside it: after
    // "<b><i>x</b>" the italic ends too. An end tag with no partner changes nothing.
    void Close(TTag kind) {
        for (qsizetype k = FOpen.size() - 1; k >= 0; --k) {
            if (FOpen[k].Tag == kind) {
                FOpen.resize(k);
                return;
            }
        }
    }

    static int Side(const TTagRead &tag, const char *name) {
        const auto n = ParseNumber(Attribute(tag, name));
        // 0 stands for a side that was not given or is unreadable, so a written "0" or negative
        // number becomes 1 to stay apart from it.
        return n ? std::clamp(*n, 1, kMaxPictureSide) : 0;
    }

    void Picture(const TTagRead &tag) {
        const QString source = AttributeText(Attribute(tag, "src"), kMaxAddress);
        if (source.isEmpty())
            return;
        // Pictures past the limit are left out, but the text after them is still read.
        if (FPictures >= kMaxPictures) {
            FLine.Cut = true;
            return;
        }
        ++FPictures;
        // The waiting blank belongs to the text before the picture, so it must enter the buffer
        // before Flush turns that text into a piece.
        Pending();
        Flush();
        TChatPiece piece;
        piece.Kind = TChatPiece::TKind::Picture;
        piece.Source = source;
        piece.Width = Side(tag, "width");
        piece.Height = Side(tag, "height");
        piece.Look = Look();
        FLine.Pieces.append(std::move(piece));
        FAtLineStart = false;
    }

    void Break() {
        // A break past the limit is dropped and the text goes on in the same row.
        if (FBreaks >= kMaxBreaks) {
            FLine.Cut = true;
            return;
        }
        ++FBreaks;
        Flush();
        TChatPiece piece;
        piece.Kind = TChatPiece::TKind::Break;
        FLine.Pieces.append(std::move(piece));
        // Blanks before a break are dropped here, and the line-start flag set next does the same
        // for those after it.
        FPendingSpace = false;
        FAtLineStart = true;
    }

    void Character(char32_t code) {
        const auto shown = Shown(code);
        if (!shown)
            return;
        // A blank is only noted, and written when something visible follows. A no-break space is
        // not equal to it and so goes out as a visible character, never folded.
        if (*shown == u' ') {
            // The blank takes the look of the place where it stands.
            if (!FPendingSpace)
                FPendingLook = Look();
            FPendingSpace = true;
            return;
        }
        Pending();
        Put(*shown, Look());
    }

    // White space before shown content folds to one blank, none at the start of a row.
    void Pending() {
        if (FPendingSpace && !FAtLineStart)
            Put(u' ', FPendingLook);
        FPendingSpace = false;
    }

    void Put(char32_t code, const TChatLook &look) {
        // Tested when a further character arrives, so a text of exactly kMaxText characters is not
        // marked as cut. The count is in whole characters, not UTF-16 units.
        if (FText >= kMaxText) {
            FLine.Cut = true;
            FDone = true;
            return;
        }
        ++FText;
        if (FBuffer.isEmpty() || !(FBufferLook == look)) {
            // The old text must leave the buffer before FBufferLook changes, or it would be stored
            // with the new look.
            Flush();
            FBufferLook = look;
        }
        FBuffer += QStringView(QChar::fromUcs4(code));
        FAtLineStart = false;
    }

    void Flush() {
        if (FBuffer.isEmpty())
            return;
        // Text is joined to a preceding text piece of the same look, so neighbouring text pieces
        // always differ in look.
        if (!FLine.Pieces.isEmpty()) {
            TChatPiece &last = FLine.Pieces.last();
            if (last.Kind == TChatPiece::TKind::Text && last.Look == FBufferLook) {
                last.Text += FBuffer;
                FBuffer.clear();
                return;
            }
        }
        TChatPiece piece;
        piece.Text = std::move(FBuffer);
        piece.Look = FBufferLook;
        FLine.Pieces.append(std::move(piece));
        // A moved-from string has no promised content, and Put tests the buffer for emptiness, so
        // it is reset.
        FBuffer = QString();
    }

    QStringView FHtml;
    TChatLine FLine;
    QVarLengthArray<TOpen, kMaxDepth> FOpen;
    TChatLook FPlain;
    QString FBuffer;
    TChatLook FBufferLook;
    int FText = 0;
    int FPictures = 0;
    int FBreaks = 0;
    bool FPendingSpace = false;
    TChatLook FPendingLook;
    // Starts as true so that blanks at the very beginning of the line vanish like those after a
    // break.
    bool FAtLineStart = true;
    bool FDone = false;
};

} // namespace

// Pictures add nothing to the result, not even a blank.
QString TChatLine::PlainText() const {
    QString out;
    for (const TChatPiece &p : Pieces) {
        if (p.Kind == TChatPiece::TKind::Text)
            out += p.Text;
        else if (p.Kind == TChatPiece::TKind::Break)
            out += u'\n';
    }
    return out;
}

TChatLine ReadChatLine(QStringView html) {
    TReader reader(html.left(kMaxHtml));
    // Must be set before Read, which moves the line out of the reader.
    if (html.size() > kMaxHtml)
        reader.SetCut();
    return reader.Read();
}

TChatLine ReadChatLine(const QByteArray &html) {
    // The bytes are cut before decoding, which spares the work on an oversized line. The inner
    // call then sees a text within the bound, so the cut has to be recorded here.
    const bool cut = html.size() > kMaxHtml;
    const QString text = vcl::FromAnsi(cut ? html.left(kMaxHtml) : html);
    TChatLine line = ReadChatLine(QStringView(text));
    line.Cut = line.Cut || cut;
    return line;
}
