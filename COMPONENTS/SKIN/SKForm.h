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

    int BWidth() const { return FBWidth; }
    void SetBWidth(int width);
    TSKLib *LibSource() const { return FLibSource; }
    void SetLibSource(TSKLib *lib);
    // The frame's colour: the window's until set.
    TColor Color() const;
    void SetColor(TColor colour);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool on);
    QString Caption() const;
    void SetCaption(const QString &caption);
    bool FormResize() const { return FFormResize; }
    void SetFormResize(bool on);
    bool TitMin() const { return FTitMin; }
    bool TitMax() const { return FTitMax; }
    bool TitClose() const { return FTitClose; }
    void SetTitMin(bool on);
    void SetTitMax(bool on);
    void SetTitClose(bool on);
    TSKMainMenu *Menu() const;
    void SetMenu(TSKMainMenu *menu);
    int MenuBarHeight() const { return FMenuBarHeight; }
    void SetMenuBarHeight(int height);

    void MinButtonClick();
    void MaxButtonClick();
    void CloseButtonClick();
    void ApplyMenuFont();
    void RebuildMenuBar();
    bool MaximizedByFrame() const { return FMaximized; }

    TSKTitleBar *TitleBar() const { return FTitleBar; }
    TSKMenuBar *MenuBar() const { return FMenuBar; }
    TSKButton *MinButton() const { return FMinButton; }
    TSKButton *MaxButton() const { return FMaxButton; }
    TSKButton *CloseButton() const { return FCloseButton; }
    QWidget *OwnerWindow() const { return FWindow; }
    // The area inside the border, below the caption bar and the menu bar, where the window
    // puts its controls.
    QWidget *Body() const { return FBody; }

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

    QPointer<QWidget> FWindow;
    QPointer<TSKLib> FLibSource;
    TSKTitleBar *FTitleBar = nullptr;
    TSKMenuBar *FMenuBar = nullptr;
    QWidget *FBody = nullptr;
    TSKButton *FMinButton = nullptr;
    TSKButton *FMaxButton = nullptr;
    TSKButton *FCloseButton = nullptr;
    QPointer<TSKMainMenu> FMenu;
    int FBWidth = 2;
    // The width in effect for the border and the inset; BWidth takes effect once there is a
    // style source.
    int FAppliedBWidth = 2;
    TColor FColor = 0;
    bool FParentColor = true;
    bool FShaded = false;
    TColor FLastShaded = 0;
    bool FFormResize = false;
    bool FTitMin = false, FTitMax = false, FTitClose = false;
    int FMenuBarHeight = 22;
    bool FMaximized = false;
    QRect FSaved;
    Qt::Edges FArmed;
    TWindowDrag FDrag;
};
