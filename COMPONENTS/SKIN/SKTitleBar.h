// TSKTitleBar: the caption bar of a skinned window, and the window's region.
#pragma once

#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QWidget>

#include "COMPONENTS/SKIN/SKLib.h"

// Moves or resizes a window by hand where the window system cannot start its own loop
// (a bare X server, offscreen).
class TWindowDrag {
public:
    void Begin(QWidget *window, Qt::Edges edges, QPoint globalPos);
    void Move(QPoint globalPos);
    void End() { FActive = false; }
    bool Active() const { return FActive; }
    // Geometry after moving the given edges (none: the whole window) by delta.
    static QRect DraggedGeometry(const QRect &start, Qt::Edges edges, QPoint delta, QSize minimum);

private:
    QPointer<QWidget> FWindow;
    Qt::Edges FEdges;
    QPoint FStart;
    QRect FStartGeometry;
    bool FActive = false;
};

// Starts the window system's move (no edges) or resize loop; falls back to drag by hand.
void StartWindowDrag(QWidget *window, Qt::Edges edges, QPoint globalPos, TWindowDrag &fallback);

class TSKTitleBar : public QWidget {
    Q_OBJECT
public:
    explicit TSKTitleBar(QWidget *owner);

    TSKLib *LibSource() const { return FLibSource; }
    void SetLibSource(TSKLib *lib);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &caption);
    void SetTopResize(bool on);
    bool TopResize() const { return FTopResize; }
    bool TopArmed() const { return FTopArmed; }
    int AppliedCornerSize() const { return FCornerSize; }
    QWidget *OwnerWindow() const { return FWindow; }

    // Rebuilds the owner window's region with the given corner size.
    void UpdateWindowRegion(int cornerSize);

    // The region of a window of W x H whose top `top` rows are cut off and whose top corners
    // are rounded by quarter ellipses of corner x corner.
    static QRegion WindowRegion(int W, int H, int top, int corner);
    // A rounded rectangle from (l, t) to (r, b), right and bottom exclusive.
    static QRegion RoundRectRegion(int l, int t, int r, int b, int cw, int ch);
    // Black on light title colours (largest channel 192 or more), else white.
    static TColor ContrastTextColor(TColor colour);
    // Where the caption text starts and its baseline-free top, for tests and painting.
    int TextLeft() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    int OwnBorderWidth() const;

    QPointer<QWidget> FWindow;
    QPointer<TSKLib> FLibSource;
    QString FCaption;
    int FCornerSize = 0;
    bool FTopResize = false;
    bool FTopArmed = false;
    TWindowDrag FDrag;
};
