// TMBut: a flat button with a glyph and a caption whose places can be shifted.
#pragma once

#include <QImage>
#include <QWidget>

#include "COMPONENTS/SKIN/SKPublic.h"

class TMBut : public QWidget {
    Q_OBJECT
public:
    explicit TMBut(QWidget *owner = nullptr);

    int DImgX() const { return FDImgX; }
    int DImgY() const { return FDImgY; }
    int DTextX() const { return FDTextX; }
    int DTextY() const { return FDTextY; }
    void SetDImgX(int v);
    void SetDImgY(int v);
    void SetDTextX(int v);
    void SetDTextY(int v);
    const QImage &Glyph() const { return FGlyph; }
    void SetGlyph(const QImage &glyph);
    bool Flat() const { return FFlat; }
    void SetFlat(bool on);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool on);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &caption);
    TColor Color() const;
    void SetColor(TColor colour);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool on);

    bool Pressed() const { return FPressed; }
    // True from construction or a left release until a paint clears it.
    bool RaisedOnce() const { return FRaisedOnce; }

signals:
    void OnClick();
    void OnMEnter(QObject *sender);
    void OnMExit(QObject *sender);

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    // None lasts until the mouse first enters. Until then a flat button still obeys FTransparent,
    // while Left makes it fill its face once FRaisedOnce is spent.
    enum class THover { None, Entered, Left };
    // Here sunken only swaps the light and dark sides, so it has no effect without edge;
    // glyphAlways keeps the glyph in colour on a disabled button.
    void PaintFace(QPainter &p, bool edge, bool sunken, bool fill, bool glyphAlways);

    int FDImgX = 0, FDImgY = 0, FDTextX = 0, FDTextY = 0;
    // FGrayGlyph is a cache filled by the first paint that needs it; null means it has not been
    // built for the current glyph.
    QImage FGlyph, FGrayGlyph;
    bool FFlat = false, FTransparent = false;
    QString FCaption;
    // Kept while FParentColor is on, so turning that off brings this colour back.
    TColor FColor = 0;
    bool FParentColor = true;
    bool FPressed = false;
    bool FRaisedOnce = true;
    THover FHover = THover::None;
};
