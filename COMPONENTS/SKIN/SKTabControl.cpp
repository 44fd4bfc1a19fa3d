#include "COMPONENTS/SKIN/SKTabControl.h"

#include "COMPONENTS/SKIN/SKPictures.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

TSKTabControlTopPanel::TSKTabControlTopPanel(TSKTab *control)
    : QWidget(control), Control_(control) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TSKTabControlTopPanel::SetUIStyle(TSKUIStyle style) {
    UIStyle_ = style;
    Active_ = SKThemeString(style, 69);
    Inactive_ = SKThemeString(style, 70);
    Line_ = SKThemeString(style, 71);
    StripHeight_ = SKThemeInt(style, 72);
    if (Control_)
        Control_->StripHeightChanged();
    update();
}

void TSKTabControlTopPanel::SetTabs(const QStringList &tabs) {
    Tabs_ = tabs;
    update();
}

void TSKTabControlTopPanel::SetLeftMargin(int margin) {
    LeftMargin_ = margin;
    update();
}

void TSKTabControlTopPanel::SetTabIndex(int index) {
    if (Tabs_.isEmpty()) {
        TabIndex_ = -1;
        update();
        return;
    }
    if (index >= -1 && index < Tabs_.size()) {
        TabIndex_ = index;
        update();
        if (Control_)
            Control_->TabChanged(index); // also when the index did not change
        return;
    }
    update();
}

int TSKTabControlTopPanel::TabWidth(const QString &text, const QFontMetrics &fm) {
    return text.isEmpty() ? 80 : fm.horizontalAdvance(text) + 20;
}

int TSKTabControlTopPanel::HitTab(const std::array<int, 64> &widths, int leftMargin, int tabHeight,
                                  int x, int y) {
    if (!(y > 0 && y < tabHeight))
        return -1;
    int left = leftMargin;
    for (int i = 0; i < 64 && widths[i] != 0; ++i) {
        if (x > left && x < left + widths[i])
            return i;
        left += widths[i];
    }
    return -1;
}

void TSKTabControlTopPanel::paintEvent(QPaintEvent *) {
    QImage off(size(), QImage::Format_ARGB32_Premultiplied);
    off.fill(ToQColor(Color));
    {
        QPainter p(&off);
        if (Control_)
            DrawParentBackground(p, Control_);
        const QImage active = SKPicture(Active_), inactive = SKPicture(Inactive_),
                     line = SKPicture(Line_);
        TabHeight_ = active.height();
        const int h = inactive.height();
        if (!line.isNull() && width() > 2)
            p.drawImage(QRect(1, h, width() - 2, line.height()), line);
        const QColor border = ToQColor(Control_ ? Control_->BorderColor() : 0);
        p.setPen(QPen(border, 0));
        p.drawLine(0, h, 0, h + line.height());
        p.drawLine(width() - 1, h, width() - 1, h + line.height());

        const QFont font = Control_ ? Control_->TabFont() : this->font();
        p.setFont(font);
        const QFontMetrics fm(font);
        p.setPen(palette().color(QPalette::WindowText));
        int x = LeftMargin_;
        for (int i = 0; i < Tabs_.size(); ++i) {
            const int w = TabWidth(Tabs_[i], fm);
            if (i < 63)
                Widths_[i] = w;
            QRect r;
            if (i == TabIndex_) {
                r = QRect(QPoint(x, 1), QPoint(x + w - 1, h));
                DrawThreePartBitmap(active, p, r, true);
            } else {
                r = QRect(QPoint(x, 0), QPoint(x + w - 1, h - 1));
                DrawThreePartBitmap(inactive, p, r, true);
            }
            p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, Tabs_[i]);
            x += w;
        }
    }
    QPainter(this).drawImage(QPoint(0, 0), off);
}

void TSKTabControlTopPanel::mousePressEvent(QMouseEvent *e) {
    update();
    QWidget::mousePressEvent(e);
    const QPoint pt = e->position().toPoint();
    const int i = HitTab(Widths_, LeftMargin_, TabHeight_, pt.x(), pt.y());
    if (i >= 0)
        SetTabIndex(i);
}

TSKTab::TSKTab(QWidget *owner, TSKTabControlTopPanel *strip)
    : QWidget(owner), Strip_(strip ? strip : new TSKTabControlTopPanel(this)) {
    if (strip)
        strip->setParent(this);
    Strip_->Control_ = this;
    TabFont_ = font();
    resize(200, 80);
    SetUIStyle(GetOwnerUIStyle(owner ? owner->window() : nullptr));
}

void TSKTab::SetUIStyle(TSKUIStyle style) {
    if (style == TSKUIStyle::Custom)
        return;
    UIStyle_ = style;
    Strip_->Color = SKThemeColor(style, 8);
    BorderColor_ = SKThemeColor(style, 7);
    BorderColorChanged();
    Strip_->SetUIStyle(style);
    Color_ = style == TSKUIStyle::WinXP ? clWhite : SKThemeColor(style, 8);
    ParentColor_ = false;
    ColorChanged();
    ApplyUIStyle(style);
    update();
}

void TSKTab::SetBorderColor(TColor colour) {
    BorderColor_ = colour;
    BorderColorChanged();
    update();
    Strip_->update();
}

TColor TSKTab::Color() const {
    if (ParentColor_ && parentWidget())
        return FromQColor(parentWidget()->palette().color(QPalette::Window));
    return Color_;
}

void TSKTab::SetColor(TColor colour) {
    Color_ = colour;
    ParentColor_ = false;
    ColorChanged();
    update();
}

void TSKTab::SetParentColor(bool on) {
    ParentColor_ = on;
    ColorChanged();
    update();
}

void TSKTab::changeEvent(QEvent *e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ParentChange || e->type() == QEvent::PaletteChange)
        if (ParentColor_)
            ColorChanged();
}

void TSKTab::SetTabFont(const QFont &font) {
    TabFont_ = font;
    Strip_->update();
}

void TSKTab::SetTabIndex(int index) { Strip_->SetTabIndex(index); }

void TSKTab::TabChanged(int index) {
    if (!Loading_)
        emit OnTabActive(this, index);
}

void TSKTab::StripHeightChanged() { resizeEvent(nullptr); }

void TSKTab::resizeEvent(QResizeEvent *) {
    Strip_->setGeometry(0, 0, width(), Strip_->StripHeight());
}

void TSKTab::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const int sh = Strip_->StripHeight();
    p.fillRect(QRect(0, sh, width(), height() - sh), ToQColor(Color()));
    p.setPen(QPen(ToQColor(BorderColor_), 0));
    p.drawLine(0, sh, 0, height() - 1);
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
    p.drawLine(width() - 1, height() - 1, width() - 1, sh - 1);
}

TSKTabControl::TSKTabControl(QWidget *owner) : TSKTab(owner) {}
