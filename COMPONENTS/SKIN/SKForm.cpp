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
        Window_ = owner;
        // The window keeps its client size: only the window system's decoration goes.
        const bool shown = owner->isVisible();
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
    setMouseTracking(true);
    TitleBar_ = new TSKTitleBar(this);
    TitleBar_->setVisible(Window_ != nullptr); // on anything but a window: a plain panel
    Body_ = new QWidget(this);
    Body_->setObjectName(QStringLiteral("SKFormBody"));
    // The frame shows a sizing cursor over its border; the parts inside keep their own normal
    // cursor instead of inheriting it.
    TitleBar_->setCursor(Qt::ArrowCursor);
    Body_->setCursor(Qt::ArrowCursor);
    if (Window_)
        setGeometry(Window_->rect());
    Relayout();
}

TSKForm::~TSKForm() {
    if (Menu_)
        Menu_->SetFrame(nullptr);
}

TSKMainMenu *TSKForm::Menu() const { return Menu_; }

TColor TSKForm::Color() const {
    if (!ParentColor_)
        return Color_;
    const QWidget *source = parentWidget() ? parentWidget() : this;
    return FromQColor(source->palette().color(QPalette::Window));
}

void TSKForm::SetColor(TColor colour) {
    Color_ = colour;
    ParentColor_ = false;
    update();
    if (MenuBar_)
        MenuBar_->update();
}

void TSKForm::SetParentColor(bool on) {
    ParentColor_ = on;
    SetBorderShades(Color());
}

QString TSKForm::Caption() const { return TitleBar_->Caption(); }
void TSKForm::SetCaption(const QString &caption) { TitleBar_->SetCaption(caption); }

void TSKForm::SetBWidth(int width) {
    BWidth_ = width;
    if (!LibSource_)
        return;
    LibSource_->SetFrameBorderWidth(width);
    AppliedBWidth_ = width;
    Relayout();
    update();
}

void TSKForm::SetLibSource(TSKLib *lib) {
    LibSource_ = lib;
    if (Window_ && lib) {
        TitleBar_->SetLibSource(lib);
        SetTitClose(TitClose_);
        SetTitMin(TitMin_);
        SetTitMax(TitMax_);
    }
    Relayout();
    update();
}

void TSKForm::SetFormResize(bool on) {
    FormResize_ = on;
    TitleBar_->SetTopResize(on);
    if (!on)
        Armed_ = {};
}

TSKButton *TSKForm::MakeCaptionButton(const QByteArray &role, QWidget *parent) {
    auto *b = new TSKButton(parent);
    b->SetCaptionButton(role);
    b->SetLibSource(LibSource_);
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::ArrowCursor);
    b->show();
    return b;
}

void TSKForm::SetTitMin(bool on) {
    TitMin_ = on;
    if (LibSource_ && on && !MinButton_) {
        MinButton_ = MakeCaptionButton("MIN", TitleBar_);
        connect(MinButton_, &QAbstractButton::clicked, this, &TSKForm::MinButtonClick);
        PlaceCaptionButtons();
    }
}

void TSKForm::SetTitMax(bool on) {
    TitMax_ = on;
    if (LibSource_ && on && !MaxButton_) {
        MaxButton_ = MakeCaptionButton("MAX", this); // a child of the frame itself
        connect(MaxButton_, &QAbstractButton::clicked, this, &TSKForm::MaxButtonClick);
        Relayout();
    }
}

void TSKForm::SetTitClose(bool on) {
    TitClose_ = on;
    if (LibSource_ && on && !CloseButton_) {
        CloseButton_ = MakeCaptionButton("CLOSE", TitleBar_);
        connect(CloseButton_, &QAbstractButton::clicked, this, &TSKForm::CloseButtonClick);
        PlaceCaptionButtons();
    }
}

void TSKForm::SetMenu(TSKMainMenu *menu) {
    if (Menu_ && Menu_ != menu)
        Menu_->SetFrame(nullptr);
    Menu_ = menu;
    if (menu) {
        menu->SetFrame(this);
        if (!MenuBar_)
            CreateMenuBar();
        RebuildMenuBar();
        ApplyMenuFont();
    } else if (MenuBar_) {
        delete MenuBar_;
        MenuBar_ = nullptr;
    }
    Relayout();
}

void TSKForm::MenuDestroyed() {
    Menu_ = nullptr;
    delete MenuBar_;
    MenuBar_ = nullptr;
    Relayout();
}

void TSKForm::SetMenuBarHeight(int height) {
    MenuBarHeight_ = height;
    Relayout();
}

void TSKForm::CreateMenuBar() {
    MenuBar_ = new TSKMenuBar(this);
    MenuBar_->setCursor(Qt::ArrowCursor);
    MenuBar_->show();
}

void TSKForm::RebuildMenuBar() {
    if (MenuBar_)
        MenuBar_->Rebuild(Menu_);
}

void TSKForm::ApplyMenuFont() {
    if (!MenuBar_ || !Menu_)
        return;
    MenuBar_->setFont(Menu_->Look.ItemFont());
    MenuBar_->Relayout();
    MenuBar_->update();
}

void TSKForm::Relayout() {
    if (!TitleBar_)
        return;
    const int bw = std::max(0, AppliedBWidth_);
    int capH = 22;
    if (LibSource_ && !LibSource_->TitlePicture(0).isNull())
        capH = LibSource_->TitlePicture(0).height();
    const int innerW = std::max(0, width() - 2 * bw);
    TitleBar_->setGeometry(bw, bw, innerW, capH);
    int y = bw + capH;
    if (MenuBar_) {
        MenuBar_->setGeometry(bw, y, innerW, MenuBarHeight_);
        MenuBar_->Relayout();
        y += MenuBarHeight_;
    }
    Body_->setGeometry(bw, y, innerW, std::max(0, height() - bw - y));
    // The caption bar, then the maximize button, stay above the window's own controls.
    const QObjectList &kids = children();
    const bool onTop = MaxButton_ ? (kids.size() >= 2 && kids.last() == MaxButton_ &&
                                     kids[kids.size() - 2] == TitleBar_)
                                  : (!kids.isEmpty() && kids.last() == TitleBar_);
    if (!onTop) {
        TitleBar_->raise();
        if (MaxButton_)
            MaxButton_->raise();
    }
    PlaceCaptionButtons();
}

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
    if (!LibSource_)
        return;
    auto size = [this](TSKButton *b, TSKLib::TTitleButton which) {
        if (!b)
            return QSize();
        const QSize s = LibSource_->TitleButtonPicture(which, TSKLib::bsNormal).size();
        return s.isEmpty() ? QSize(1, 1) : s;
    };
    const TButtonPlaces places =
        CaptionButtonPlaces(LibSource_->MTStyle(), width(), size(MinButton_, TSKLib::tbMin),
                            size(MaxButton_, TSKLib::tbMax), size(CloseButton_, TSKLib::tbClose));
    if (MinButton_)
        MinButton_->setGeometry(places.Min);
    if (CloseButton_)
        CloseButton_->setGeometry(places.Close);
    if (MaxButton_) {
        MaxButton_->setGeometry(places.Max);
    }
}

void TSKForm::SetBorderShades(TColor colour) {
    if (MenuBar_)
        MenuBar_->update();
    Shaded_ = true;
    LastShaded_ = colour;
    update();
}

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
    if (LibSource_)
        AppliedBWidth_ = BWidth_;
    Relayout();
    QPainter p(this);
    const TColor colour = Color();
    p.fillRect(rect(), ToQColor(colour));
    if (LibSource_) {
        LibSource_->SetFrameBorderWidth(BWidth_);
        if (Menu_ && Menu_->UIStyle() != LibSource_->MTStyle())
            Menu_->SetUIStyle(LibSource_->MTStyle());
        if (!Shaded_ || colour != LastShaded_) {
            Shaded_ = true;
            LastShaded_ = colour;
            if (MenuBar_)
                MenuBar_->update();
        }
    }
    PaintBorder(p, width(), height(), AppliedBWidth_, Shaded_ ? LastShaded_ : colour);
}

void TSKForm::resizeEvent(QResizeEvent *) { Relayout(); }

void TSKForm::changeEvent(QEvent *e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::PaletteChange && ParentColor_)
        SetBorderShades(Color());
}

bool TSKForm::eventFilter(QObject *watched, QEvent *e) {
    if (watched == Window_ && e->type() == QEvent::Resize)
        setGeometry(Window_->rect());
    return QWidget::eventFilter(watched, e);
}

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
    if (Drag_.Active() && (e->buttons() & Qt::LeftButton)) {
        Drag_.Move(e->globalPosition().toPoint());
        return;
    }
    Armed_ = {};
    setCursor(Qt::ArrowCursor);
    if (!FormResize_)
        return;
    Armed_ = ResizeEdgeAt(e->position().toPoint(), size());
    if (Armed_ == (Qt::BottomEdge | Qt::RightEdge))
        setCursor(Qt::SizeFDiagCursor);
    else if (Armed_ == Qt::BottomEdge)
        setCursor(Qt::SizeVerCursor);
    else if (Armed_ == Qt::LeftEdge || Armed_ == Qt::RightEdge)
        setCursor(Qt::SizeHorCursor);
}

void TSKForm::mousePressEvent(QMouseEvent *e) {
    if (e->button() != Qt::LeftButton) {
        e->accept(); // other buttons are ignored entirely
        return;
    }
    if (Armed_ != Qt::Edges() && FormResize_)
        StartWindowDrag(Window_, Armed_, e->globalPosition().toPoint(), Drag_);
    emit OnMouseDown(e->button(), e->position().toPoint());
}

void TSKForm::mouseReleaseEvent(QMouseEvent *e) {
    // A release over the border does nothing but end a drag by hand.
    Drag_.End();
    e->accept();
}

void TSKForm::MinButtonClick() {
    if (Window_)
        Window_->showMinimized();
}

void TSKForm::MaxButtonClick() {
    if (!Window_)
        return;
    if (Maximized_) {
        Window_->resize(Saved_.size());
        Window_->move(Saved_.topLeft());
        Maximized_ = false;
    } else {
        Saved_ = QRect(Window_->pos(), Window_->size());
        QScreen *screen = Window_->screen() ? Window_->screen() : QGuiApplication::primaryScreen();
        const QSize work = screen ? screen->availableGeometry().size() : Window_->size();
        Window_->move(0, 0);
        Window_->resize(work);
        Maximized_ = true;
    }
    TitleBar_->UpdateWindowRegion(TitleBar_->AppliedCornerSize());
}

void TSKForm::CloseButtonClick() {
    if (Window_)
        Window_->close();
}
