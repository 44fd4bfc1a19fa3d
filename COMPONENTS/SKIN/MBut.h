// TMBut: a flat button with a glyph and a caption whose places can be shifted.
#pragma once

#include <QImage>
#include <QWidget>

#include "COMPONENTS/SKIN/SKPublic.h"

class TMBut : public QWidget {
    Q_OBJECT
public:
    explicit TMBut(QWidget *owner = nullptr);

    int DImgX() const { return DImgX_; }
    int DImgY() const { return DImgY_; }
    int DTextX() const { return DTextX_; }
    int DTextY() const { return DTextY_; }
    void SetDImgX(int v);
    void SetDImgY(int v);
    void SetDTextX(int v);
    void SetDTextY(int v);
    const QImage &Glyph() const { return Glyph_; }
    void SetGlyph(const QImage &glyph);
    bool Flat() const { return Flat_; }
    void SetFlat(bool on);
    bool Transparent() const { return Transparent_; }
    void SetTransparent(bool on);
    QString Caption() const { return Caption_; }
    void SetCaption(const QString &caption);
    TColor Color() const;
    void SetColor(TColor colour);
    bool ParentColor() const { return ParentColor_; }
    void SetParentColor(bool on);

    bool Pressed() const { return Pressed_; }
    bool RaisedOnce() const { return RaisedOnce_; }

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
    enum class THover { None, Entered, Left };
    void PaintFace(QPainter &p, bool edge, bool sunken, bool fill, bool glyphAlways);

    int DImgX_ = 0, DImgY_ = 0, DTextX_ = 0, DTextY_ = 0;
    QImage Glyph_, GrayGlyph_;
    bool Flat_ = false, Transparent_ = false;
    QString Caption_;
    TColor Color_ = 0;
    bool ParentColor_ = true;
    bool Pressed_ = false;
    bool RaisedOnce_ = true;
    THover Hover_ = THover::None;
};
