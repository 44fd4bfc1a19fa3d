/*
 * Shows a scrolling log of chat lines, each with a text document of its own, so that lines can be
 * added, dropped or changed one at a time. AppendLine has the markup read into pieces, Build turns
 * these into a document, Lay measures it at the view's width, and the line is stacked under the
 * last one. The selection refers to lines by serial, which stays valid while lines are dropped
 * from the front. Painting, scrolling and hit testing all place lines through TopOf. New fonts or
 * palettes need Build again; a new width needs only Lay.
 */
#include "platform/htmlview/HtmlLite.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kPad = 4;      // blank around the lines, in pixels
constexpr int kLongRun = 40; // characters without a break opportunity that make a long word
constexpr int kMaxFaces = 4; // different fonts one line may name; later ones take the default
constexpr int kPlaceholderSide = 16;

// Point sizes of the HTML font sizes 1 to 7.
constexpr int kPointSizes[7] = {8, 10, 12, 14, 18, 24, 36};

// A line's document. Its pictures are put in as resources when it is built; anything else it
// asks for is the placeholder, so Qt's own loader (which reads files) never runs.
class TLineDocument : public QTextDocument {
public:
    TLineDocument() = default;

protected:
    QVariant loadResource(int, const QUrl &) override { return ThtmlLite::Placeholder(); }
};

// The names need to be unique only within one document; Build counts from 0 for each line.
QString PictureName(int index) { return QStringLiteral("picture:%1").arg(index); }

// Whether a run of characters has no place to break for longer than a row can be: such a line
// wraps anywhere (Qt's word-or-anywhere wrap looks far ahead for each row of a long word).
bool HasLongWord(const TChatLine &line) {
    // The count runs on across text pieces, since a word may change its look halfway; a break or
    // picture ends it. The 41st character in a row gives true.
    int run = 0;
    for (const TChatPiece &p : line.Pieces) {
        if (p.Kind != TChatPiece::TKind::Text) {
            run = 0;
            continue;
        }
        for (const QChar c : p.Text) {
            if (c.isSpace() || c == u'-' || c == u'/')
                run = 0;
            else if (++run > kLongRun)
                return true;
        }
    }
    return false;
}

// Turns Qt's internal characters into plain text: separators become newlines, and the character
// that stands for a picture is dropped.
QString Readable(QString text) {
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    text.replace(QChar::Nbsp, u' ');
    text.remove(QChar::ObjectReplacementCharacter);
    return text;
}

} // namespace

// Read is kept beside the document because a new font, palette or picture means building the
// document again from its pieces.
struct ThtmlLite::TShownLine {
    TChatLine Read;
    std::unique_ptr<QTextDocument> Document;
    // Pictures the owner answered, by source.
    QHash<QString, QImage> Pictures;
    // Rises by one from line to line and is not reused after Clear, so LineBySerial can compute a
    // line's index.
    qint64 Serial = 0;
    int Top = 0; // content y from the first line ever laid, see FOrigin
    int Height = 0;
};

QImage ThtmlLite::Placeholder() {
    static const QImage picture = [] {
        QImage img(kPlaceholderSide, kPlaceholderSide, QImage::Format_ARGB32_Premultiplied);
        img.fill(QColor(90, 90, 90, 160));
        QPainter p(&img);
        p.setPen(QColor(170, 170, 170));
        p.drawRect(0, 0, kPlaceholderSide - 1, kPlaceholderSide - 1);
        return img;
    }();
    return picture;
}

ThtmlLite::ThtmlLite(QWidget *parent) : QAbstractScrollArea(parent) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A bar that is always there keeps the viewport's width steady; one that came and went would
    // wrap all lines anew.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::ClickFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    // Without tracking, moves with no button held would not arrive, and the cursor could not
    // change over a link.
    viewport()->setMouseTracking(true);
    // paintEvent fills the exposed part itself.
    viewport()->setAutoFillBackground(false);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::black);
    p.setColor(QPalette::Text, Qt::white);
    setPalette(p);
    FDefaultFont = QFont(QStringLiteral("Times New Roman"));
    FDefaultFont.setStyleHint(QFont::Serif);
    FDefaultFont.setPointSize(kPointSizes[ChatLine::kNormalSize - 1]);
    verticalScrollBar()->setSingleStep(20);
    connect(this, &ThtmlLite::anchorClicked, this, [this](const QUrl &url) {
        if (OnHotSpotClick)
            OnHotSpotClick(url.toString());
    });
}

// Stands here because the lines are held by unique_ptr and TShownLine is complete only in this
// file.
ThtmlLite::~ThtmlLite() = default;

// ---- Lines ----

void ThtmlLite::Build(TShownLine &line, bool ask) {
    // Builds a whole new document and puts it in place at the end. The new one has no width yet,
    // so Lay must follow. With ask false the owner is not called, and a picture not held in
    // line.Pictures shows as the placeholder.
    auto doc = std::make_unique<TLineDocument>();
    doc->setUndoRedoEnabled(false);
    doc->setDocumentMargin(0);
    doc->setDefaultFont(FDefaultFont);
    QTextOption option = doc->defaultTextOption();
    option.setWrapMode(HasLongWord(line.Read) ? QTextOption::WrapAnywhere
                                              : QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc->setDefaultTextOption(option);

    const QColor link = palette().color(QPalette::Link);
    // The different faces this line has used so far, counted against kMaxFaces.
    QStringList faces;
    auto format = [&](const TChatLook &look) {
        QTextCharFormat f;
        if (look.Bold)
            f.setFontWeight(QFont::Bold);
        if (look.Italic)
            f.setFontItalic(true);
        if (look.Underline)
            f.setFontUnderline(true);
        if (look.Size > 0)
            f.setFontPointSize(kPointSizes[std::clamp(look.Size, 1, 7) - 1]);
        // A face already counted stays usable after the limit is reached; only a fifth different
        // one is ignored.
        if (!look.Face.isEmpty() && (faces.contains(look.Face) || faces.size() < kMaxFaces)) {
            if (!faces.contains(look.Face))
                faces << look.Face;
            QStringList families;
            for (const QString &family : look.Face.split(u',', Qt::SkipEmptyParts))
                if (families.size() < 4 && !family.trimmed().isEmpty())
                    families << family.trimmed();
            // A face that is not installed falls back to the view's own font.
            if (!families.isEmpty())
                f.setFontFamilies(families << FDefaultFont.family());
        }
        if (!look.Href.isEmpty()) {
            f.setAnchor(true);
            f.setAnchorHref(look.Href);
            f.setFontUnderline(true);
            f.setForeground(link);
        }
        // Comes after the link's format, so a colour given in the line wins over the link colour.
        // The alpha is forced to opaque: 0x00FF00 becomes 0xFF00FF00.
        if (look.HasColor)
            f.setForeground(QColor(QRgb(0xFF000000u | look.Color)));
        return f;
    };

    QTextCursor cursor(doc.get());
    // One edit: the cursor does not place itself in the growing line after every piece (which
    // lays the line out again each time).
    cursor.beginEditBlock();
    int pictures = 0;
    for (const TChatPiece &piece : line.Read.Pieces) {
        switch (piece.Kind) {
        case TChatPiece::TKind::Text:
            cursor.insertText(piece.Text, format(piece.Look));
            break;
        case TChatPiece::TKind::Break:
            // A line separator starts a new row within the same block, where a newline would start
            // a new block.
            cursor.insertText(QString(QChar::LineSeparator), format(piece.Look));
            break;
        case TChatPiece::TKind::Picture: {
            QImage image = line.Pictures.value(piece.Source);
            // An answer is kept by source, so a picture that occurs twice in the line is asked for
            // once. A null answer is not kept, and the placeholder stands until SetPicture brings
            // the picture.
            if (image.isNull() && ask && OnImageRequest) {
                image = OnImageRequest(piece.Source);
                if (!image.isNull())
                    line.Pictures.insert(piece.Source, image);
            }
            if (image.isNull())
                image = Placeholder();
            // The shown size: the line's, else the picture's own, no side past the bound.
            QSizeF size(piece.Width, piece.Height);
            const QSizeF own = image.size();
            // A missing side follows from the picture's proportions: with only a height of 50
            // given, a 200 by 100 picture becomes 200 * 50 / 100 = 100 wide.
            if (size.width() <= 0 && size.height() <= 0)
                size = own;
            else if (size.width() <= 0)
                size.setWidth(own.height() > 0 ? own.width() * size.height() / own.height() : 1);
            else if (size.height() <= 0)
                size.setHeight(own.width() > 0 ? own.height() * size.width() / own.width() : 1);
            // Each side is bounded by itself, so a very long picture loses its proportions here;
            // the lower bound of 1 keeps it from vanishing.
            size = size.boundedTo(QSizeF(ChatLine::kMaxPictureSide, ChatLine::kMaxPictureSide));
            size = size.expandedTo(QSizeF(1, 1));
            // Stores a reduced copy when the picture is more than twice the shown size: at a width
            // of 300, one 800 wide is scaled and one 600 wide is not. line.Pictures keeps the full
            // picture for later builds.
            if (image.width() > 2 * size.width() || image.height() > 2 * size.height())
                image =
                    image.scaled(size.toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            // Named by occurrence and not by source, because one source may appear at two sizes
            // with two different scaled copies.
            const QString name = PictureName(pictures++);
            doc->addResource(QTextDocument::ImageResource, QUrl(name), image);
            QTextImageFormat f;
            // Takes over the look, so that a picture inside a link can be clicked too.
            f.merge(format(piece.Look));
            f.setName(name);
            f.setWidth(size.width());
            f.setHeight(size.height());
            cursor.insertImage(f);
            break;
        }
        }
    }
    cursor.endEditBlock();
    line.Document = std::move(doc);
}

void ThtmlLite::Lay(TShownLine &line) {
    // Sets only the height; the caller must then place the line and those below it. Rounding up
    // (18.4 becomes 19) keeps a line from running into the next.
    line.Document->setTextWidth(TextWidth());
    line.Height = int(std::ceil(line.Document->size().height()));
}

int ThtmlLite::TextWidth() const { return std::max(20, viewport()->width() - 2 * kPad); }

void ThtmlLite::AppendLine(const QString &html) {
    auto line = std::make_unique<TShownLine>();
    line->Read = ReadChatLine(html);
    line->Serial = FNextSerial++;
    // The owner is asked before the line joins FLines, so an InsertImage called from within the
    // request does not reach this line; the picture has to be the request's return value.
    Build(*line, true);
    Lay(*line);
    line->Top = FLines.empty() ? FOrigin : FLines.back()->Top + FLines.back()->Height;
    const int top = TopOf(*line);
    FLines.push_back(std::move(line));
    UpdateRange();
    const int y = verticalScrollBar()->value();
    // A line that lands below the visible part needs no repaint.
    if (top < y + viewport()->height())
        viewport()->update();
}

void ThtmlLite::RemoveFirstLine() {
    if (FLines.empty())
        return;
    const int height = FLines.front()->Height;
    const bool wasSeen = TopOf(*FLines.front()) + height > verticalScrollBar()->value();
    // A selection with either end in this line would lose that end, so it is dropped whole.
    if (FAnchor.Serial == FLines.front()->Serial || FCursor.Serial == FLines.front()->Serial)
        ClearSelection();
    FLines.pop_front();
    if (FLines.empty())
        FOrigin = 0;
    else
        FOrigin = FLines.front()->Top;
    // What was in sight stays in sight.
    QScrollBar *bar = verticalScrollBar();
    // Read before UpdateRange, which may clamp it to the shorter range. With 500 and a dropped
    // line of 40, the bar goes to 460.
    const int value = bar->value();
    UpdateRange();
    bar->setValue(std::max(0, value - height));
    if (wasSeen)
        viewport()->update();
}

void ThtmlLite::Clear() {
    FLines.clear();
    FOrigin = 0;
    ClearSelection();
    UpdateRange();
    viewport()->update();
}

void ThtmlLite::RebuildAll() {
    // The owner is not asked again: the pictures already held are used, and the others stay
    // placeholders.
    for (auto &line : FLines)
        Build(*line, false);
    RelayAll();
}

void ThtmlLite::RelayAll() {
    // resizeEvent compares against this width to see whether the lines must be wrapped again.
    FLaidWidth = TextWidth();
    int top = 0;
    for (auto &line : FLines) {
        Lay(*line);
        line->Top = top;
        top += line->Height;
    }
    // Goes with the tops above, which were counted afresh from 0.
    FOrigin = 0;
    UpdateRange();
    viewport()->update();
}

// Content coordinates, with the pad above the first line at 0. After drops that left FOrigin at
// 300, a line with Top 340 lies at 4 + 340 - 300 = 44.
int ThtmlLite::TopOf(const TShownLine &line) const { return kPad + line.Top - FOrigin; }

int ThtmlLite::ContentHeight() const {
    if (FLines.empty())
        return 0;
    return TopOf(*FLines.back()) + FLines.back()->Height + kPad;
}

void ThtmlLite::UpdateRange() {
    QScrollBar *bar = verticalScrollBar();
    const int page = viewport()->height();
    bar->setPageStep(std::max(1, page));
    // The bar ends where the last page fills the view: content of 1000 in a view of 300 scrolls
    // from 0 to 700.
    bar->setRange(0, std::max(0, ContentHeight() - page));
}

void ThtmlLite::ScrollToEnd() {
    // Lines that arrive together (a payload of many lines, a burst between two turns of the
    // event loop) are scrolled to once, when the loop next runs.
    if (FScrollPending)
        return;
    FScrollPending = true;
    QTimer::singleShot(0, this, [this] {
        FScrollPending = false;
        QScrollBar *bar = verticalScrollBar();
        // The maximum is read only now, so it takes in the lines added since the call.
        bar->setValue(bar->maximum());
    });
}

// Gives -1 above the first line and FLines.size() below the last, so callers must check both ends.
// The binary search relies on the lines being stacked from top to bottom.
int ThtmlLite::IndexAtY(int contentY) const {
    if (FLines.empty() || contentY < TopOf(*FLines.front()))
        return -1;
    // The first line whose bottom lies below y.
    const auto it = std::upper_bound(FLines.begin(), FLines.end(), contentY,
                                     [this](int y, const std::unique_ptr<TShownLine> &line) {
                                         return y < TopOf(*line) + line->Height;
                                     });
    return int(it - FLines.begin());
}

ThtmlLite::TShownLine *ThtmlLite::LineBySerial(qint64 serial) const {
    if (FLines.empty())
        return nullptr;
    // Relies on serials without gaps: if the first line has 120, serial 123 is at index 3. A
    // dropped line gives a negative index and so null.
    const qint64 index = serial - FLines.front()->Serial;
    if (index < 0 || index >= qint64(FLines.size()))
        return nullptr;
    return FLines[size_t(index)].get();
}

// ---- Reading the lines ----

const TChatLine &ThtmlLite::Line(int index) const { return FLines.at(size_t(index))->Read; }

QString ThtmlLite::LineText(int index) const {
    return Readable(FLines.at(size_t(index))->Document->toPlainText());
}

QString ThtmlLite::toPlainText() const {
    QStringList lines;
    for (size_t i = 0; i < FLines.size(); ++i)
        lines << LineText(int(i));
    return lines.join(u'\n');
}

QRect ThtmlLite::LineRect(int index) const {
    const TShownLine &line = *FLines.at(size_t(index));
    return QRect(kPad, TopOf(line) - verticalScrollBar()->value(), TextWidth(), line.Height);
}

// The viewport point at the middle of the row that holds the character, or the line's top left
// corner when the block has no such row.
QPoint ThtmlLite::PointOf(int index, int position) const {
    const TShownLine &line = *FLines.at(size_t(index));
    const QTextBlock block = line.Document->findBlock(position);
    const QTextLayout *layout = block.layout();
    const int inBlock = position - block.position();
    const QTextLine row = layout->lineForTextPosition(inBlock);
    if (!row.isValid())
        return LineRect(index).topLeft();
    const QPointF at =
        layout->position() + QPointF(row.cursorToX(inBlock), row.y() + row.height() / 2);
    return LineRect(index).topLeft() + at.toPoint();
}

// ---- Selection and links ----

QPointF ThtmlLite::InLine(const TShownLine &line, const QPoint &point) const {
    // Undoes the shift that paintEvent applies, from viewport to document coordinates.
    return QPointF(point.x() - kPad, point.y() + verticalScrollBar()->value() - TopOf(line));
}

// Points outside the lines go to the nearest end, so a drag past the first or last line selects up
// to it.
ThtmlLite::TPlace ThtmlLite::PlaceAt(const QPoint &point) const {
    if (FLines.empty())
        return {};
    const int index = IndexAtY(point.y() + verticalScrollBar()->value());
    if (index < 0)
        return {FLines.front()->Serial, 0};
    if (index >= int(FLines.size())) {
        const TShownLine &last = *FLines.back();
        // The count includes the closing paragraph mark, so the last cursor position is one less.
        return {last.Serial, last.Document->characterCount() - 1};
    }
    const TShownLine &line = *FLines[size_t(index)];
    const int position =
        line.Document->documentLayout()->hitTest(InLine(line, point), Qt::FuzzyHit);
    return {line.Serial, std::max(0, position)};
}

QString ThtmlLite::LinkAt(const QPoint &point) const {
    const int index = IndexAtY(point.y() + verticalScrollBar()->value());
    // Unlike in PlaceAt, the blank space above and below the lines belongs to no line here.
    if (index < 0 || index >= int(FLines.size()))
        return QString();
    const TShownLine &line = *FLines[size_t(index)];
    return line.Document->documentLayout()->anchorAt(InLine(line, point));
}

bool ThtmlLite::HasSelection() const {
    // Both ends must still be in lines that exist, and a plain click, which sets both to one
    // place, is no selection.
    return FAnchor.Serial >= 0 && !(FAnchor == FCursor) && LineBySerial(FAnchor.Serial) &&
           LineBySerial(FCursor.Serial);
}

QTextCursor ThtmlLite::SelectedPart(const TShownLine &line, const TPlace &from, const TPlace &to) {
    QTextCursor c(line.Document.get());
    const int end = line.Document->characterCount() - 1;
    c.setPosition(line.Serial == from.Serial ? std::min(from.Position, end) : 0);
    c.setPosition(line.Serial == to.Serial ? std::min(to.Position, end) : end,
                  QTextCursor::KeepAnchor);
    return c;
}

QString ThtmlLite::SelectedText() const {
    if (!HasSelection())
        return QString();
    // Puts the ends in order, since a drag upwards leaves the cursor before the anchor.
    const TPlace from = std::min(FAnchor, FCursor);
    const TPlace to = std::max(FAnchor, FCursor);
    QStringList parts;
    for (qint64 s = from.Serial; s <= to.Serial; ++s) {
        const TShownLine *line = LineBySerial(s);
        if (!line)
            continue;
        parts << Readable(SelectedPart(*line, from, to).selectedText());
    }
    return parts.join(u'\n');
}

void ThtmlLite::SelectAll() {
    if (FLines.empty())
        return;
    FAnchor = {FLines.front()->Serial, 0};
    FCursor = {FLines.back()->Serial, FLines.back()->Document->characterCount() - 1};
    viewport()->update();
}

void ThtmlLite::ClearSelection() {
    FAnchor = FCursor = TPlace{};
    viewport()->update();
}

// ---- Pictures and looks ----

void ThtmlLite::InsertImage(const QString &source, const QImage &image) {
    if (!image.isNull())
        SetPicture(source, image);
}

// Puts in a transparent picture and not a null one, because Build shows the placeholder for null.
// Where the line gives a size, that much blank space stays.
void ThtmlLite::ShowNoImage(const QString &source) {
    static const QImage nothing = [] {
        QImage img(1, 1, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        return img;
    }();
    SetPicture(source, nothing);
}

QList<QImage> ThtmlLite::ShownImages(int index) const {
    QList<QImage> out;
    const QTextDocument *doc = FLines.at(size_t(index))->Document.get();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat())
                continue;
            const QString name = f.toImageFormat().name();
            // One fragment may cover several characters of the same format, each standing for a
            // picture. The images come as stored in the document, so large ones are already
            // scaled.
            for (int i = 0; i < it.fragment().length(); ++i)
                out << doc->resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
        }
    return out;
}

bool ThtmlLite::ShowsImage(const QString &source) const {
    return std::any_of(FLines.begin(), FLines.end(), [&](const std::unique_ptr<TShownLine> &l) {
        return std::any_of(l->Read.Pieces.begin(), l->Read.Pieces.end(), [&](const TChatPiece &p) {
            return p.Kind == TChatPiece::TKind::Picture && p.Source == source;
        });
    });
}

void ThtmlLite::SetPicture(const QString &source, const QImage &image) {
    QScrollBar *bar = verticalScrollBar();
    // Must be read before the heights change: a view that was at the end is moved to the new end
    // below.
    const bool atEnd = bar->value() >= bar->maximum();
    bool changed = false;
    for (auto &line : FLines) {
        const bool shows = std::any_of(
            line->Read.Pieces.begin(), line->Read.Pieces.end(), [&](const TChatPiece &p) {
                return p.Kind == TChatPiece::TKind::Picture && p.Source == source;
            });
        if (!shows)
            continue;
        // A line that shows this very picture already stays as it is.
        const auto held = line->Pictures.constFind(source);
        // The key comparison is quick and settles the usual case of a shared image; pixels are
        // compared only when the keys differ.
        if (held != line->Pictures.cend() &&
            (held->cacheKey() == image.cacheKey() || *held == image))
            continue;
        line->Pictures.insert(source, image);
        Build(*line, false);
        // Only the lines that show the picture are laid out again; the others move.
        Lay(*line);
        changed = true;
    }
    if (!changed)
        return;
    // A line that grew or shrank moves all those below it, so the tops are summed again from the
    // unchanged origin.
    int top = FOrigin;
    for (auto &line : FLines) {
        line->Top = top;
        top += line->Height;
    }
    UpdateRange();
    if (atEnd)
        bar->setValue(bar->maximum());
    viewport()->update();
}

void ThtmlLite::SetDefaultFont(const QFont &font) {
    FDefaultFont = font;
    RebuildAll();
}

void ThtmlLite::changeEvent(QEvent *event) {
    QAbstractScrollArea::changeEvent(event);
    // The link colour is built into the lines.
    if (event->type() == QEvent::PaletteChange)
        RebuildAll();
}

// ---- Events ----

void ThtmlLite::paintEvent(QPaintEvent *event) {
    QPainter painter(viewport());
    const QRect exposed = event->rect();
    painter.fillRect(exposed, palette().color(QPalette::Base));
    if (FLines.empty())
        return;
    const int y = verticalScrollBar()->value();
    // In the blank above the first line the index is -1 and painting starts at 0; below the last
    // line it is FLines.size() and the loop does not run.
    int index = std::max(0, IndexAtY(y + exposed.top()));
    const bool selected = HasSelection();
    const TPlace from = std::min(FAnchor, FCursor);
    const TPlace to = std::max(FAnchor, FCursor);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    for (; index < int(FLines.size()); ++index) {
        const TShownLine &line = *FLines[size_t(index)];
        const int top = TopOf(line) - y;
        if (top > exposed.bottom())
            break;
        context.selections.clear();
        if (selected && line.Serial >= from.Serial && line.Serial <= to.Serial) {
            QAbstractTextDocumentLayout::Selection selection;
            selection.cursor = SelectedPart(line, from, to);
            selection.format.setBackground(palette().brush(QPalette::Highlight));
            selection.format.setForeground(palette().brush(QPalette::HighlightedText));
            context.selections << selection;
        }
        painter.save();
        painter.translate(kPad, top);
        // The exposed part in the line's own coordinates, as the painter has been moved to the
        // line's corner.
        context.clip = QRectF(exposed.translated(-kPad, -top));
        painter.setClipRect(context.clip);
        line.Document->documentLayout()->draw(&painter, context);
        painter.restore();
    }
}

void ThtmlLite::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    QScrollBar *bar = verticalScrollBar();
    // Taken before the new layout alters the range, so that a view following the newest line goes
    // on doing so.
    const bool atEnd = bar->value() >= bar->maximum();
    // A change of height alone does not alter the wrapping, so the new range is enough.
    if (TextWidth() != FLaidWidth)
        RelayAll();
    else
        UpdateRange();
    if (atEnd)
        bar->setValue(bar->maximum());
}

void ThtmlLite::scrollContentsBy(int, int) { viewport()->update(); }

void ThtmlLite::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    // The link only counts as clicked if the release finds it again; until then the press also
    // starts a selection.
    FPressLink = LinkAt(at);
    FPressPoint = at;
    FAnchor = FCursor = PlaceAt(at);
    FSelecting = true;
    viewport()->update();
}

void ThtmlLite::mouseMoveEvent(QMouseEvent *event) {
    const QPoint at = event->position().toPoint();
    if (FSelecting && (event->buttons() & Qt::LeftButton)) {
        // Once the mouse has gone this far the press is a drag, even if it comes back to the link
        // before the release.
        if ((at - FPressPoint).manhattanLength() >= QApplication::startDragDistance())
            FPressLink.clear();
        FCursor = PlaceAt(at);
        viewport()->update();
        return;
    }
    viewport()->setCursor(LinkAt(at).isEmpty() ? Qt::IBeamCursor : Qt::PointingHandCursor);
}

void ThtmlLite::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    FSelecting = false;
    // Cleared with the same step, so one press can open a link at most once.
    const QString link = std::exchange(FPressLink, QString());
    if (!link.isEmpty() && LinkAt(event->position().toPoint()) == link && !HasSelection())
        emit anchorClicked(QUrl(link));
}

void ThtmlLite::mouseDoubleClickEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    const TPlace place = PlaceAt(event->position().toPoint());
    const TShownLine *line = LineBySerial(place.Serial);
    if (!line)
        return;
    QTextCursor c(line->Document.get());
    c.setPosition(place.Position);
    c.select(QTextCursor::WordUnderCursor);
    FAnchor = {place.Serial, c.selectionStart()};
    FCursor = {place.Serial, c.selectionEnd()};
    // Ends the drag, so a small move before the release does not undo the word selection; with the
    // link cleared too, that release opens nothing.
    FSelecting = false;
    FPressLink.clear();
    viewport()->update();
}

void ThtmlLite::keyPressEvent(QKeyEvent *event) {
    if (event == QKeySequence::Copy) {
        if (HasSelection())
            QApplication::clipboard()->setText(SelectedText());
        // The key is taken even with nothing selected, and the clipboard then keeps what it had.
        return;
    }
    if (event == QKeySequence::SelectAll) {
        SelectAll();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

bool ThtmlLite::viewportEvent(QEvent *event) {
    // No text of a line becomes a tooltip.
    if (event->type() == QEvent::ToolTip || event->type() == QEvent::WhatsThis)
        return true;
    return QAbstractScrollArea::viewportEvent(event);
}
