// TSKPanel: a panel that can show a picture normal, stretched or tiled, or be transparent.
#pragma once

#include <QImage>
#include <QWidget>

#include "COMPONENTS/SKIN/SKPublic.h"

enum class TSKDrawStyle : std::uint8_t { SKNormal = 0, SKStretch = 1, SKTile = 2 };
enum class TBevelCut : std::uint8_t { bvNone, bvLowered, bvRaised, bvSpace };
enum class TAlign : std::uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };

class TSKCustomPanel : public QWidget {
    Q_OBJECT
public:
    explicit TSKCustomPanel(QWidget *owner = nullptr);

    const QImage &Glyph() const { return Glyph_; }
    void SetGlyph(const QImage &picture);
    TSKDrawStyle DrawStyle() const { return DrawStyle_; }
    void SetDrawStyle(TSKDrawStyle style);
    bool AutoSize() const { return AutoSize_; }
    void SetAutoSize(bool on);
    bool Transparent() const { return Transparent_; }
    virtual void SetTransparent(bool on);
    QString Caption() const { return Caption_; }
    void SetCaption(const QString &caption);
    Qt::Alignment Alignment() const { return Alignment_; }
    void SetAlignment(Qt::Alignment a);
    TColor Color() const;
    void SetColor(TColor colour);
    bool ParentColor() const { return ParentColor_; }
    void SetParentColor(bool on);
    TBevelCut BevelInner = TBevelCut::bvNone;
    TBevelCut BevelOuter = TBevelCut::bvRaised;
    int BevelWidth = 1;
    int BorderWidth = 0;
    // Used by AutoSize only: an aligned panel keeps the size its alignment gives it.
    TAlign Align = TAlign::alNone;
    // Edge resizing of the window through the panel; every window keeps them off.
    bool ResizeTop = false, ResizeLeft = false, ResizeBottom = false, ResizeRight = false,
         ResizeRightBot = false;

    // The frames of a panel without a picture: outer bevel, border, inner bevel.
    static void PaintFrames(QPainter &p, QRect r, TBevelCut outer, TBevelCut inner, int bevelWidth,
                            int borderWidth, TColor colour);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    virtual void FillBackground();
    virtual void CaptionChanged() {}
    virtual void GlyphChanged();

private:
    void ApplyAutoSize();
    QImage Glyph_;
    TSKDrawStyle DrawStyle_ = TSKDrawStyle::SKNormal;
    bool AutoSize_ = false;
    bool Transparent_ = false;
    QString Caption_;
    Qt::Alignment Alignment_ = Qt::AlignHCenter;
    TColor Color_;
    bool ParentColor_ = false;
};

class TSKPanel : public TSKCustomPanel {
    Q_OBJECT
public:
    using TSKCustomPanel::TSKCustomPanel;
};
