// TSKForm: the skinned frame that draws a borderless window's caption, border and menu bar.
#pragma once

#include <QPointer>
#include <QWidget>
#include <array>

#include "COMPONENTS/SKIN/SKLib.h"
#include "COMPONENTS/SKIN/SKTitleBar.h"

class TSKButton;
class TSKMainMenu;
class TSKMenuBar;

class TSKForm : public QWidget {
    Q_OBJECT
public:
    // On a window: makes it borderless and fills it. On anything else: a plain panel.
    explicit TSKForm(QWidget *owner);
    ~TSKForm() override;

    int BWidth() const { return BWidth_; }
    void SetBWidth(int width);
    TSKLib *LibSource() const { return LibSource_; }
    void SetLibSource(TSKLib *lib);
    // The frame's colour: the window's until set.
    TColor Color() const;
    void SetColor(TColor colour);
    bool ParentColor() const { return ParentColor_; }
    void SetParentColor(bool on);
    QString Caption() const;
    void SetCaption(const QString &caption);
    bool FormResize() const { return FormResize_; }
    void SetFormResize(bool on);
    bool TitMin() const { return TitMin_; }
    bool TitMax() const { return TitMax_; }
    bool TitClose() const { return TitClose_; }
    void SetTitMin(bool on);
    void SetTitMax(bool on);
    void SetTitClose(bool on);
    TSKMainMenu *Menu() const;
    void SetMenu(TSKMainMenu *menu);
    int MenuBarHeight() const { return MenuBarHeight_; }
    void SetMenuBarHeight(int height);

    void MinButtonClick();
    void MaxButtonClick();
    void CloseButtonClick();
    void ApplyMenuFont();
    void RebuildMenuBar();
    bool MaximizedByFrame() const { return Maximized_; }

    TSKTitleBar *TitleBar() const { return TitleBar_; }
    TSKMenuBar *MenuBar() const { return MenuBar_; }
    TSKButton *MinButton() const { return MinButton_; }
    TSKButton *MaxButton() const { return MaxButton_; }
    TSKButton *CloseButton() const { return CloseButton_; }
    QWidget *OwnerWindow() const { return Window_; }
    // The area inside the border, below the caption bar and the menu bar, where the window
    // puts its controls.
    QWidget *Body() const { return Body_; }

    // The shaded border of a W x H frame of the given width and base colour.
    static void PaintBorder(QPainter &p, int W, int H, int bwidth, TColor base);
    // Caption-button rectangles: minimize and close in caption-bar coordinates, maximize in
    // frame coordinates; an empty size means the button does not exist.
    struct TButtonPlaces {
        QRect Min, Max, Close;
    };
    static TButtonPlaces CaptionButtonPlaces(TSKUIStyle style, int frameWidth, QSize min, QSize max,
                                             QSize close);
    // Which edges a press at pt on a frame of size starts resizing (none: no edge).
    static Qt::Edges ResizeEdgeAt(QPoint pt, QSize size);

signals:
    void OnClick();
    void OnMouseDown(Qt::MouseButton button, QPoint pos);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void changeEvent(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    friend class TSKMainMenu;
    void MenuDestroyed();
    void SetBorderShades(TColor colour);
    void Relayout();
    void PlaceCaptionButtons();
    TSKButton *MakeCaptionButton(const QByteArray &role, QWidget *parent);
    void CreateMenuBar();

    QPointer<QWidget> Window_;
    QPointer<TSKLib> LibSource_;
    TSKTitleBar *TitleBar_ = nullptr;
    TSKMenuBar *MenuBar_ = nullptr;
    QWidget *Body_ = nullptr;
    TSKButton *MinButton_ = nullptr;
    TSKButton *MaxButton_ = nullptr;
    TSKButton *CloseButton_ = nullptr;
    QPointer<TSKMainMenu> Menu_;
    int BWidth_ = 2;
    // The width in effect for the border and the inset; BWidth takes effect once there is a
    // style source.
    int AppliedBWidth_ = 2;
    TColor Color_ = 0;
    bool ParentColor_ = true;
    bool Shaded_ = false;
    TColor LastShaded_ = 0;
    bool FormResize_ = false;
    bool TitMin_ = false, TitMax_ = false, TitClose_ = false;
    int MenuBarHeight_ = 22;
    bool Maximized_ = false;
    QRect Saved_;
    Qt::Edges Armed_;
    TWindowDrag Drag_;
};
