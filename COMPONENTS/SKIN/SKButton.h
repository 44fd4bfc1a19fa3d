// TSKButton: the skinned push button, and the caption buttons of the skinned window frame.
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QHelpEvent>
#include <QImage>
#include <QPointer>
#include <QRadioButton>

#include "COMPONENTS/SKIN/SKLib.h"

enum class TButtonLayout : std::uint8_t {
    blGlyphCenter = 0,
    blGlyphLeft = 1,
    blGlyphRight = 2,
    blGlyphTop = 3,
    blGlyphBottom = 4
};

// The nine-part stretch: the picture's corners kept, its middle column and row stretched to
// W x H. Never reads outside the picture, also when the target is smaller than the picture.
QImage DrawSkinBitmap(const QImage &picture, int W, int H);

struct TGlyphPlace {
    QPoint Glyph;
    QPoint Caption;
};
// Glyph and caption origins for a button of W x H, glyph gw x gh, caption tw x th.
TGlyphPlace GlyphLayout(TButtonLayout layout, int W, int H, int gw, int gh, int tw, int th,
                        int spacing);

class TSKButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TSKButton(QWidget *owner = nullptr);

    TSKLib *LibSource() const { return FLibSource; }
    void SetLibSource(TSKLib *lib);
    QString Caption() const { return text(); }
    void SetCaption(const QString &caption);
    const QImage &Glyph() const { return FGlyph; }
    void SetGlyph(const QImage &glyph);
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(TButtonLayout layout);
    int Spacing() const { return FSpacing; }
    void SetSpacing(int spacing);
    int ModalResult = 0; // stored only

    // Caption-button mode with role "MIN", "MAX" or "CLOSE"; set by the window frame.
    void SetCaptionButton(const QByteArray &role);
    QByteArray CaptionRole() const { return FRole; }

    bool Hovered() const { return FHover; }
    bool Pressed() const { return FPressed; }

    // The picture of the caption button's role for its current state; null when none.
    QImage CaptionPicture() const;

signals:
    void OnMouseEnter(QObject *sender);
    void OnMouseExit(QObject *sender);
    // The hint is about to show; the handler may change the button's tool tip.
    void OnShowHint(QHelpEvent *event);

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void changeEvent(QEvent *e) override;
    virtual void DrawCaption(QPainter &p);

private:
    QColor OwnerWindowColour() const;

    QPointer<TSKLib> FLibSource;
    QImage FGlyph;
    QImage FGrayGlyph;
    TButtonLayout FLayout = TButtonLayout::blGlyphCenter;
    int FSpacing = 4;
    QByteArray FRole;
    bool FHover = false;
    bool FPressed = false;
};

// The platform's check box and radio button under their skinned names.
class TSKCheckBox : public QCheckBox {
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;
};
class TSKRadioButton : public QRadioButton {
    Q_OBJECT
public:
    using QRadioButton::QRadioButton;
};
