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

    const QImage &Glyph() const { return FGlyph; }
    void SetGlyph(const QImage &picture);
    TSKDrawStyle DrawStyle() const { return FDrawStyle; }
    void SetDrawStyle(TSKDrawStyle style);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool on);
    bool Transparent() const { return FTransparent; }
    virtual void SetTransparent(bool on);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &caption);
    Qt::Alignment Alignment() const { return FAlignment; }
    void SetAlignment(Qt::Alignment a);
    TColor Color() const;
    void SetColor(TColor colour);
    bool ParentColor() const { return FParentColor; }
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
    QImage FGlyph;
    TSKDrawStyle FDrawStyle = TSKDrawStyle::SKNormal;
    bool FAutoSize = false;
    bool FTransparent = false;
    QString FCaption;
    Qt::Alignment FAlignment = Qt::AlignHCenter;
    TColor FColor;
    bool FParentColor = false;
};

class TSKPanel : public TSKCustomPanel {
    Q_OBJECT
public:
    using TSKCustomPanel::TSKCustomPanel;
};
