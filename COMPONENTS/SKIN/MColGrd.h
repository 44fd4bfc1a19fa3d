// TMColorGrid: the 16-colour picker of the chat composers.
#pragma once

#include <QWidget>
#include <array>

#include "COMPONENTS/SKIN/SKPublic.h"

enum class TGridOrdering : std::uint8_t { go16x1 = 0, go8x2 = 1, go4x4 = 2, go2x8 = 3, go1x16 = 4 };

class TMColorGrid : public QWidget {
    Q_OBJECT
public:
    explicit TMColorGrid(QWidget *owner = nullptr);

    // The default palette's entries 0 to 7 and 12 to 19.
    static const std::array<TColor, 16> &Colors();

    TGridOrdering GridOrdering() const { return FOrdering; }
    void SetGridOrdering(TGridOrdering ordering);
    int Columns() const { return FColumns; }
    int Rows() const { return FRows; }
    int CellWidth() const { return width() / FColumns; }
    int CellHeight() const { return height() / FRows; }

    int ForegroundIndex() const { return FFg; }
    int BackgroundIndex() const { return FBg; }
    void SetForegroundIndex(int index);
    void SetBackgroundIndex(int index);
    bool ForegroundEnabled() const { return FFgEnabled; }
    bool BackgroundEnabled() const { return FBgEnabled; }
    void SetForegroundEnabled(bool on);
    void SetBackgroundEnabled(bool on);
    bool ClickEnablesColor = false;
    int Selection() const { return FSelection; }
    void SetSelection(int index);
    bool Ctl3D() const { return FCtl3D; }
    void SetCtl3D(bool on);
    bool ParentCtl3D = true;
    // Accepted for stored settings; both always read True and change nothing.
    bool Border3D() const { return true; }
    void SetBorder3D(bool) {}
    bool ParentBorder3D() const { return true; }
    void SetParentBorder3D(bool) {}
    bool TabStop() const { return focusPolicy() != Qt::NoFocus; }
    void SetTabStop(bool on);

    TColor GetForegroundColor() const { return Colors()[FFg & 15]; }
    TColor GetBackgroundColor() const { return Colors()[FBg & 15]; }

    // Snaps the size to whole cells.
    void AdjustSize();
    // The cell under a point, clamped into the grid; -1 while the grid has no cells.
    int CellAt(int x, int y) const;
    QRect CellRect(int index) const;
    // The marker's colour on a cell: 0 where the cell's channel is 128 or more, else 255.
    static TColor MarkColor(TColor cell);
    // Selection after a navigation key; -1 when the key does not navigate.
    static int NavigateKey(int key, int selection, int columns, int count);

signals:
    void OnChange(QObject *sender);
    void OnClick(QObject *sender);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    void DrawCell(QPainter &p, int index, bool cursor) const;
    void DrawMarks(QPainter &p) const;
    void Choose(bool foreground, int index);

    TGridOrdering FOrdering = TGridOrdering::go4x4;
    int FColumns = 4, FRows = 4;
    int FFg = 0, FBg = 0;
    bool FFgEnabled = true, FBgEnabled = true;
    int FSelection = 0;
    bool FCtl3D = true;
    bool FFocused = false;
    bool FTracking = false;
    Qt::MouseButton FTrackButton = Qt::NoButton;
    bool FAdjusting = false;
};
