// The chat view's HTML viewer. It keeps lines, not one document: each received line is read once
// into the few elements chat formatting uses (core/wire/ChatLine.h), built into a small text
// document of its own and laid out once for the view's width; only the lines in sight are drawn.
// A new line never touches the others, and the oldest line leaving costs nothing. Selection runs
// across lines; links are reported to the owner, never followed; every picture is answered by the
// view itself (the owner's picture, or a placeholder until the owner has one), so nothing is ever
// read from a file; no text of a line becomes a tooltip.
#pragma once

#include "core/wire/ChatLine.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QUrl>

#include <deque>
#include <functional>
#include <memory>

class QTextCursor;
class QTextDocument;

class ThtmlLite : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ThtmlLite(QWidget *parent = nullptr);
    ~ThtmlLite() override;

    // Appends one received line (HTML) after the others.
    void AppendLine(const QString &html);
    // Removes the oldest line.
    void RemoveFirstLine();
    int LineCount() const { return int(FLines.size()); }
    void Clear();
    // The view scrolled to its end (the largest vertical position) when the event loop next
    // runs, once for all the lines added until then.
    void ScrollToEnd();

    // What the lines show, one line of text per chat line (breaks inside a line as "\n").
    QString toPlainText() const;
    QString LineText(int index) const;
    // A shown line as it was read.
    const TChatLine &Line(int index) const;
    // Where a line stands in the viewport, and the viewport point of one of its characters.
    QRect LineRect(int index) const;
    QPoint PointOf(int index, int position) const;

    // ---- Selection and links (the copy commands build on them) ----
    bool HasSelection() const;
    // The selected text, lines joined by "\n"; pictures give nothing.
    QString SelectedText() const;
    void SelectAll();
    void ClearSelection();
    // The address of the link at a viewport point, or empty.
    QString LinkAt(const QPoint &point) const;

    // ---- Pictures ----
    // The picture for a source: every shown place of that source takes it (the owner answers a
    // picture it fetched later this way).
    void InsertImage(const QString &source, const QImage &image);
    // The shown places of a source show nothing (a picture that could not be read).
    void ShowNoImage(const QString &source);
    // The pictures a shown line draws, in order (the placeholder where nobody answered yet).
    QList<QImage> ShownImages(int index) const;
    // Whether a shown line has a picture of that source.
    bool ShowsImage(const QString &source) const;
    // What stands for a picture that nobody answered (yet).
    static QImage Placeholder();

    // The font of text that names none; the lines are built again with it.
    QFont DefaultFont() const { return FDefaultFont; }
    void SetDefaultFont(const QFont &font);

    // A click on a link: the owner decides what to open; the view never follows a link.
    std::function<void(const QString &url)> OnHotSpotClick;
    // A picture a line shows, asked once when the line arrives. The owner answers a picture it
    // has, or a null image (the placeholder stands there until InsertImage).
    std::function<QImage(const QString &source)> OnImageRequest;

signals:
    // Emitted for a click on a link (OnHotSpotClick hears it).
    void anchorClicked(const QUrl &url);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    struct TShownLine;
    // A place in the lines: the line's serial number (it stays while older lines leave) and a
    // character position in its document.
    struct TPlace {
        qint64 Serial = -1;
        int Position = 0;
        bool operator==(const TPlace &) const = default;
        auto operator<=>(const TPlace &) const = default;
    };

    void Build(TShownLine &line, bool ask);
    void Lay(TShownLine &line);
    void RebuildAll();
    void SetPicture(const QString &source, const QImage &image);
    void RelayAll();
    void UpdateRange();
    int TextWidth() const;
    int ContentHeight() const;
    int TopOf(const TShownLine &line) const; // in content coordinates
    int IndexAtY(int contentY) const;        // -1 before the first line, size() past the last
    TShownLine *LineBySerial(qint64 serial) const;
    TPlace PlaceAt(const QPoint &point) const;
    QPointF InLine(const TShownLine &line, const QPoint &point) const;
    // The part of a line that lies between two places (from before to), as a selecting cursor.
    static QTextCursor SelectedPart(const TShownLine &line, const TPlace &from, const TPlace &to);

    std::deque<std::unique_ptr<TShownLine>> FLines;
    qint64 FNextSerial = 0;
    int FOrigin = 0; // content y of the first line, before its own offset
    int FLaidWidth = -1;
    QFont FDefaultFont;
    TPlace FAnchor;
    TPlace FCursor;
    bool FSelecting = false;
    QString FPressLink;
    QPoint FPressPoint;
    bool FScrollPending = false;
};
