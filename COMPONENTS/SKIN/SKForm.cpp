/*
 * Covers a top-level window with a child widget that takes over caption, border, menu bar, caption
 * buttons and edge resizing once the window's own decoration is switched off. Relayout is the
 * centre: it stacks caption bar, menu bar and body inside the border, then places the buttons.
 * Painting runs it again, so a style changed in the TSKLib is picked up at the next paint. A mouse
 * move arms an edge, the following press starts the drag from it, and the release ends it.
 */
#include "COMPONENTS/SKIN/SKForm.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKMainMenu.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <vector>

TSKForm::TSKForm(QWidget *owner) : QWidget(owner) {
    if (owner && owner->isWindow()) {
        FWindow = owner;
        // The window keeps its client size: only the window system's decoration goes.
        const bool shown = owner->isVisible();
        // Changing the flags of a window that is on screen hides it, so its visibility is read
        // first and the window is shown again afterwards.
        owner->setWindowFlag(Qt::FramelessWindowHint, true);
        if (shown)
            owner->show();
        owner->installEventFilter(this);
        setFont(owner->font());
    }
    QFont f = font();
    f.setFamily(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
    // Without tracking, moves would arrive only with a button held, and mouseMoveEvent could not
    // arm an edge before the press.
    setMouseTracking(true);
    FTitleBar = new TSKTitleBar(this);
    FTitleBar->setVisible(FWindow != nullptr); // on anything but a window: a plain panel
    FBody = new QWidget(this);
    FBody->setObjectName(QStringLiteral("SKFormBody"));
    // The frame shows a sizing cursor over its border; the parts inside keep their own normal
    // cursor instead of inheriting it.
    FTitleBar->setCursor(Qt::ArrowCursor);
    FBody->setCursor(Qt::ArrowCursor);
    if (FWindow)
        setGeometry(FWindow->rect());
    Relayout();
}

TSKForm::~TSKForm() {
    if (FMenu)
        FMenu->SetFrame(nullptr);
}

TSKMainMenu *TSKForm::Menu() const { return FMenu; }

// While FParentColor holds, the colour is read afresh from the palette and FColor is ignored;
// turning it off falls back to FColor, which is 0 until SetColor stores something.
TColor TSKForm::Color() const {
    if (!FParentColor)
        return FColor;
    const QWidget *source = parentWidget() ? parentWidget() : this;
    return FromQColor(source->palette().color(QPalette::Window));
}

void TSKForm::SetColor(TColor colour) {
    FColor = colour;
    FParentColor = false;
    update();
    if (FMenuBar)
        FMenuBar->update();
}

void TSKForm::SetParentColor(bool on) {
    FParentColor = on;
    SetBorderShades(Color());
}

QString TSKForm::Caption() const { return FTitleBar->Caption(); }
void TSKForm::SetCaption(const QString &caption) { FTitleBar->SetCaption(caption); }

// Without a style source the width is only stored: the border keeps FAppliedBWidth, 2 at the
// start, until a paint with a source copies FBWidth across.
void TSKForm::SetBWidth(int width) {
    FBWidth = width;
    if (!FLibSource)
        return;
    FLibSource->SetFrameBorderWidth(width);
    FAppliedBWidth = width;
    Relayout();
    update();
}

void TSKForm::SetLibSource(TSKLib *lib) {
    FLibSource = lib;
    if (FWindow && lib) {
        FTitleBar->SetLibSource(lib);
        // Calling the setters again with their own flags creates the buttons that were asked for
        // before there was a style source.
        SetTitClose(FTitClose);
        SetTitMin(FTitMin);
        SetTitMax(FTitMax);
    }
    Relayout();
    update();
}

void TSKForm::SetFormResize(bool on) {
    FFormResize = on;
    FTitleBar->SetTopResize(on);
    if (!on)
        FArmed = {};
}

TSKButton *TSKForm::MakeCaptionButton(const QByteArray &role, QWidget *parent) {
    auto *b = new TSKButton(parent);
    b->SetCaptionButton(role);
    b->SetLibSource(FLibSource);
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::ArrowCursor);
    b->show();
    return b;
}

void TSKForm::SetTitMin(bool on) {
    FTitMin = on;
    if (FLibSource && on && !FMinButton) {
        FMinButton = MakeCaptionButton("MIN", FTitleBar);
        connect(FMinButton, &QAbstractButton::clicked, this, &TSKForm::MinButtonClick);
        PlaceCaptionButtons();
    }
}

void TSKForm::SetTitMax(bool on) {
    FTitMax = on;
    if (FLibSource && on && !FMaxButton) {
        FMaxButton = MakeCaptionButton("MAX", this); // a child of the frame itself
        connect(FMaxButton, &QAbstractButton::clicked, this, &TSKForm::MaxButtonClick);
        // A full Relayout rather than PlaceCaptionButtons alone, because it also settles the
        // stacking order of this button and the caption bar.
        Relayout();
    }
}

void TSKForm::SetTitClose(bool on) {
    FTitClose = on;
    if (FLibSource && on && !FCloseButton) {
        FCloseButton = MakeCaptionButton("CLOSE", FTitleBar);
        connect(FCloseButton, &QAbstractButton::clicked, this, &TSKForm::CloseButtonClick);
        PlaceCaptionButtons();
    }
}

void TSKForm::SetMenu(TSKMainMenu *menu) {
    if (FMenu && FMenu != menu)
        FMenu->SetFrame(nullptr);
    FMenu = menu;
    if (menu) {
        menu->SetFrame(this);
        if (!FMenuBar)
            CreateMenuBar();
        RebuildMenuBar();
        ApplyMenuFont();
    } else if (FMenuBar) {
        delete FMenuBar;
        FMenuBar = nullptr;
    }
    Relayout();
}

// Called from the menu's destructor. FMenu is cleared by hand because the QPointer still holds the
// menu at that point, and the menu is not asked to release the frame since it is already going
// away.
void TSKForm::MenuDestroyed() {
    FMenu = nullptr;
    delete FMenuBar;
    FMenuBar = nullptr;
    Relayout();
}

void TSKForm::SetMenuBarHeight(int height) {
    FMenuBarHeight = height;
    Relayout();
}

void TSKForm::CreateMenuBar() {
    FMenuBar = new TSKMenuBar(this);
    FMenuBar->setCursor(Qt::ArrowCursor);
    FMenuBar->show();
}

void TSKForm::RebuildMenuBar() {
    if (FMenuBar)
        FMenuBar->Rebuild(FMenu);
}

void TSKForm::ApplyMenuFont() {
    if (!FMenuBar || !FMenu)
        return;
    FMenuBar->setFont(FMenu->Look.ItemFont());
    FMenuBar->Relayout();
    FMenuBar->update();
}

// Works from the top down. In a 300 x 200 frame with a border of 2, a caption picture 25 high and
// a menu bar of 22, the caption bar gets (2, 2) and 296 x 25, the menu bar starts at y = 27, and
// the body at y = 49 with a height of 200 - 2 - 49 = 149.
void TSKForm::Relayout() {
    if (!FTitleBar)
        return;
    const int bw = std::max(0, FAppliedBWidth);
    int capH = 22;
    if (FLibSource && !FLibSource->TitlePicture(0).isNull())
        capH = FLibSource->TitlePicture(0).height();
    const int innerW = std::max(0, width() - 2 * bw);
    FTitleBar->setGeometry(bw, bw, innerW, capH);
    int y = bw + capH;
    if (FMenuBar) {
        FMenuBar->setGeometry(bw, y, innerW, FMenuBarHeight);
        FMenuBar->Relayout();
        y += FMenuBarHeight;
    }
    FBody->setGeometry(bw, y, innerW, std::max(0, height() - bw - y));
    // The caption bar, then the maximize button, stay above the window's own controls.
    const QObjectList &kids = children();
    const bool onTop = FMaxButton ? (kids.size() >= 2 && kids.last() == FMaxButton &&
                                     kids[kids.size() - 2] == FTitleBar)
                                  : (!kids.isEmpty() && kids.last() == FTitleBar);
    // Raises only when the order is wrong. paintEvent calls Relayout, so lifting the caption bar
    // over the maximize button and back on each paint could ask for yet another paint.
    if (!onTop) {
        FTitleBar->raise();
        if (FMaxButton)
            FMaxButton->raise();
    }
    PlaceCaptionButtons();
}

// Works leftwards from R, near the right end. In DeepBlue at width 300 with three 20 x 18 buttons,
// R = 286 and t = 8: close goes to (266, 6), minimize to (243, 6) and maximize to (222, 8). The
// first two are relative to the caption bar, which sits inside the border; with a border of 2 that
// puts all three tops at y = 8 in the frame, with gaps of 3.
TSKForm::TButtonPlaces TSKForm::CaptionButtonPlaces(TSKUIStyle style, int frameWidth, QSize min,
                                                    QSize max, QSize close) {
    const int t = (style == TSKUIStyle::MacOS || style == TSKUIStyle::WinXP) ? 6
                  : style == TSKUIStyle::BlueGlass                           ? 9
                                                                             : 8;
    const int R = frameWidth - (style == TSKUIStyle::DeepBlue ? 14 : 12);
    TButtonPlaces out;
    const bool hasMin = !min.isEmpty(), hasMax = !max.isEmpty(), hasClose = !close.isEmpty();
    if (hasClose)
        out.Close = QRect(QPoint(R - close.width(), t - 2), close);
    if (hasMin) {
        int left = R - min.width();
        if (hasClose)
            left -= close.width() + 3;
        out.Min = QRect(QPoint(left, t - 2), min);
    }
    if (hasMax) {
        int left = R - max.width();
        if (hasMin && hasClose)
            left = R - max.width() - min.width() - close.width() - 4;
        else if (hasMin)
            left = R - max.width() - min.width() - 3;
        else if (hasClose)
            left = R - max.width() - close.width() - 3;
        out.Max = QRect(QPoint(left, t), max);
    }
    return out;
}

void TSKForm::PlaceCaptionButtons() {
    if (!FLibSource)
        return;
    auto size = [this](TSKButton *b, TSKLib::TTitleButton which) {
        if (!b)
            return QSize();
        const QSize s = FLibSource->TitleButtonPicture(which, TSKLib::bsNormal).size();
        // An existing button whose picture is missing still counts as present, because
        // CaptionButtonPlaces takes an empty size to mean that there is no button.
        return s.isEmpty() ? QSize(1, 1) : s;
    };
    const TButtonPlaces places =
        CaptionButtonPlaces(FLibSource->MTStyle(), width(), size(FMinButton, TSKLib::tbMin),
                            size(FMaxButton, TSKLib::tbMax), size(FCloseButton, TSKLib::tbClose));
    if (FMinButton)
        FMinButton->setGeometry(places.Min);
    if (FCloseButton)
        FCloseButton->setGeometry(places.Close);
    if (FMaxButton) {
        FMaxButton->setGeometry(places.Max);
    }
}

void TSKForm::SetBorderShades(TColor colour) {
    if (FMenuBar)
        FMenuBar->update();
    FShaded = true;
    FLastShaded = colour;
    update();
}

// Each list runs from the outer edge inwards. With a width of 2, column 0 is C and column 1 is p80
// on the left, while the outermost bottom row and right column are m80 and the next ones m40. The
// top gets one line only; further rows keep what was painted before.
void TSKForm::PaintBorder(QPainter &p, int W, int H, int bw, TColor C) {
    if (W <= 0 || H <= 0)
        return;
    const TColor m80 = ShadeColor(C, -80), m40 = ShadeColor(C, -40), m20 = ShadeColor(C, -20);
    const TColor p40 = ShadeColor(C, 40), p80 = ShadeColor(C, 80);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    auto hline = [&](int y, int x0, int x1, TColor c) {
        if (x1 >= x0)
            p.fillRect(QRect(x0, y, x1 - x0 + 1, 1), ToQColor(c));
    };
    auto vline = [&](int x, int y0, int y1, TColor c) {
        if (y1 >= y0)
            p.fillRect(QRect(x, y0, 1, y1 - y0 + 1), ToQColor(c));
    };
    std::vector<TColor> left, bottom, right;
    TColor top = C;
    switch (bw) {
    case 1:
        left = {p80}, bottom = {m80}, right = {m80}, top = C;
        break;
    case 2:
        left = {C, p80}, bottom = {m80, m40}, right = {m80, m40}, top = C;
        break;
    case 3:
        left = {m80, p80, m80}, bottom = {m80, p80, m80}, right = {m80, p80, m80}, top = m80;
        break;
    case 4:
        left = {m20, p80, p40, m80}, bottom = {m80, m40, p40, p80}, right = {m80, m40, p40, p80};
        top = m80;
        break;
    default:
        if (bw > 0) {
            // Any other width: solid black bands.
            hline(0, 0, W - 1, clBlack);
            p.fillRect(QRect(0, 0, bw, H), Qt::black);
            p.fillRect(QRect(0, H - bw, W, bw), Qt::black);
            p.fillRect(QRect(W - bw, 0, bw, H), Qt::black);
        }
        p.restore();
        return;
    }
    hline(0, 0, W - 1, top);
    // Column i stops one pixel above bottom row i, which gives stepped corners: with H = 100,
    // column 1 ends at y = 97 and row 98 starts at x = 1. The columns also overwrite the ends of
    // the top line, so the drawing order matters.
    for (int i = 0; i < bw; ++i)
        vline(i, 0, H - 2 - i, left[i]);
    for (int i = 0; i < bw; ++i)
        hline(H - 1 - i, i, W - 1 - i, bottom[i]);
    for (int i = 0; i < bw; ++i)
        vline(W - 1 - i, 0, H - 2 - i, right[i]);
    p.restore();
}

void TSKForm::paintEvent(QPaintEvent *) {
    // The caption bar's height and the caption buttons follow the style source, which may
    // have changed since the last paint.
    if (FLibSource)
        FAppliedBWidth = FBWidth;
    Relayout();
    QPainter p(this);
    const TColor colour = Color();
    p.fillRect(rect(), ToQColor(colour));
    if (FLibSource) {
        FLibSource->SetFrameBorderWidth(FBWidth);
        if (FMenu && FMenu->UIStyle() != FLibSource->MTStyle())
            FMenu->SetUIStyle(FLibSource->MTStyle());
        // The menu bar fills itself with the frame's colour, so it has to be repainted when that
        // colour changes.
        if (!FShaded || colour != FLastShaded) {
            FShaded = true;
            FLastShaded = colour;
            if (FMenuBar)
                FMenuBar->update();
        }
    }
    PaintBorder(p, width(), height(), FAppliedBWidth, FShaded ? FLastShaded : colour);
}

void TSKForm::resizeEvent(QResizeEvent *) { Relayout(); }

void TSKForm::changeEvent(QEvent *e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::PaletteChange && FParentColor)
        SetBorderShades(Color());
}

// Keeps the frame as large as the window. The event is only observed, and the window still handles
// it.
bool TSKForm::eventFilter(QObject *watched, QEvent *e) {
    if (watched == FWindow && e->type() == QEvent::Resize)
        setGeometry(FWindow->rect());
    return QWidget::eventFilter(watched, e);
}

// Later tests replace earlier ones. On a 300 x 200 frame (298, 150) gives the right edge, (1, 199)
// matches the bottom first but ends as the left edge, and (296, 196) lies outside both 3-pixel
// bands yet inside the 5-pixel corner, so it gives bottom and right together. The top is not
// tested here; SetFormResize passes that setting to the caption bar.
Qt::Edges TSKForm::ResizeEdgeAt(QPoint pt, QSize size) {
    const int x = pt.x(), y = pt.y(), W = size.width(), H = size.height();
    Qt::Edges edges;
    if (x >= 0 && x <= W && y >= H - 3 && y <= H)
        edges = Qt::BottomEdge;
    if (x >= 0 && x <= 3 && y >= 0 && y <= H)
        edges = Qt::LeftEdge;
    if (x >= W - 3 && x <= W && y >= 0 && y <= H)
        edges = Qt::RightEdge;
    if (x >= W - 5 && x <= W && y >= H - 5 && y <= H)
        edges = Qt::BottomEdge | Qt::RightEdge;
    return edges;
}

void TSKForm::mouseMoveEvent(QMouseEvent *e) {
    // A drag in progress takes the move first; otherwise the edge would be picked again, and the
    // cursor changed, while the window is being resized.
    if (FDrag.Active() && (e->buttons() & Qt::LeftButton)) {
        FDrag.Move(e->globalPosition().toPoint());
        return;
    }
    FArmed = {};
    setCursor(Qt::ArrowCursor);
    if (!FFormResize)
        return;
    FArmed = ResizeEdgeAt(e->position().toPoint(), size());
    if (FArmed == (Qt::BottomEdge | Qt::RightEdge))
        setCursor(Qt::SizeFDiagCursor);
    else if (FArmed == Qt::BottomEdge)
        setCursor(Qt::SizeVerCursor);
    else if (FArmed == Qt::LeftEdge || FArmed == Qt::RightEdge)
        setCursor(Qt::SizeHorCursor);
}

void TSKForm::mousePressEvent(QMouseEvent *e) {
    if (e->button() != Qt::LeftButton) {
        e->accept(); // other buttons are ignored entirely
        return;
    }
    // Uses the edge armed by the last mouse move; the press position itself is not tested again.
    if (FArmed != Qt::Edges() && FFormResize)
        StartWindowDrag(FWindow, FArmed, e->globalPosition().toPoint(), FDrag);
    emit OnMouseDown(e->button(), e->position().toPoint());
}

void TSKForm::mouseReleaseEvent(QMouseEvent *e) {
    // A release over the border does nothing but end a drag by hand.
    FDrag.End();
    e->accept();
}

void TSKForm::MinButtonClick() {
    if (FWindow)
        FWindow->showMinimized();
}

// Maximizes by plain move and resize, so Qt's own maximized state is not set and FMaximized is
// what tells the two states apart. FSaved has to be taken before the window is moved, since the
// next click restores position and size from it.
void TSKForm::MaxButtonClick() {
    if (!FWindow)
        return;
    if (FMaximized) {
        FWindow->resize(FSaved.size());
        FWindow->move(FSaved.topLeft());
        FMaximized = false;
    } else {
        FSaved = QRect(FWindow->pos(), FWindow->size());
        QScreen *screen = FWindow->screen() ? FWindow->screen() : QGuiApplication::primaryScreen();
        const QSize work = screen ? screen->availableGeometry().size() : FWindow->size();
        FWindow->move(0, 0);
        FWindow->resize(work);
        FMaximized = true;
    }
    FTitleBar->UpdateWindowRegion(FTitleBar->AppliedCornerSize());
}

void TSKForm::CloseButtonClick() {
    if (FWindow)
        FWindow->close();
}
