/*
 * Shows a strip of tabs above a framed page. The panel owns the tab texts, their widths and the
 * active index, while TSKTab owns the font, the colours and the page frame, and each holds a
 * pointer to the other. A click goes through HitTab to the panel's SetTabIndex, which reports back
 * to TabChanged, and that emits OnTabActive unless loading is in progress. Style changes start in
 * TSKTab and pass to the strip, whose new height comes back through StripHeightChanged.
 */
#include "COMPONENTS/SKIN/SKTabControl.h"

#include "COMPONENTS/SKIN/SKPictures.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

TSKTabControlTopPanel::TSKTabControlTopPanel(TSKTab *control)
    : QWidget(control), FControl(control) {
    // paintEvent covers the whole strip from an off-screen image, so Qt need not erase it first,
    // which avoids flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TSKTabControlTopPanel::SetUIStyle(TSKUIStyle style) {
    FUIStyle = style;
    // Only picture names are kept here; paintEvent fetches the pictures.
    FActive = SKThemeString(style, 69);
    FInactive = SKThemeString(style, 70);
    FLine = SKThemeString(style, 71);
    FStripHeight = SKThemeInt(style, 72);
    if (FControl)
        FControl->StripHeightChanged();
    update();
}

void TSKTabControlTopPanel::SetTabs(const QStringList &tabs) {
    FTabs = tabs;
    // A click before the next paint lands on the tabs as they are now.
    RememberWidths();
    update();
}

QFont TSKTabControlTopPanel::TabFont() const { return FControl ? FControl->TabFont() : font(); }

void TSKTabControlTopPanel::RememberWidths() {
    // Tabs that no longer exist keep no width: the hit test walks only the current tabs.
    FWidths.fill(0);
    const QFontMetrics fm(TabFont());
    // Stops at 63 so that the last of the 64 entries stays 0, the end mark HitTab looks for.
    for (int i = 0; i < FTabs.size() && i < 63; ++i)
        FWidths[i] = TabWidth(FTabs[i], fm);
}

void TSKTabControlTopPanel::SetLeftMargin(int margin) {
    FLeftMargin = margin;
    update();
}

void TSKTabControlTopPanel::SetTabIndex(int index) {
    // With no tabs the index becomes -1 and the control is not told.
    if (FTabs.isEmpty()) {
        FTabIndex = -1;
        update();
        return;
    }
    // -1 is accepted and means no active tab. Any other index out of range leaves the current tab
    // in place.
    if (index >= -1 && index < FTabs.size()) {
        FTabIndex = index;
        update();
        if (FControl)
            FControl->TabChanged(index); // also when the index did not change
        return;
    }
    update();
}

int TSKTabControlTopPanel::TabWidth(const QString &text, const QFontMetrics &fm) {
    // Ten pixels of space on each side of the text. The result must not be 0 for any tab, since
    // HitTab would take it as the end of the list.
    return text.isEmpty() ? 80 : fm.horizontalAdvance(text) + 20;
}

int TSKTabControlTopPanel::HitTab(const std::array<int, 64> &widths, int leftMargin, int tabHeight,
                                  int x, int y) {
    if (!(y > 0 && y < tabHeight))
        return -1;
    int left = leftMargin;
    for (int i = 0; i < 64 && widths[i] != 0; ++i) {
        // Both bounds are exclusive, so the pixel where two tabs meet belongs to neither. With a
        // margin of 5 and widths 80 and 60, x = 84 hits tab 0, 85 hits nothing and 86 hits tab 1.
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
        // Passes the control, not the strip, so the background comes from the control's parent.
        // The offset fits because the strip sits at the control's (0,0).
        if (FControl)
            DrawParentBackground(p, FControl);
        const QImage active = SKPicture(FActive), inactive = SKPicture(FInactive),
                     line = SKPicture(FLine);
        // Kept for mousePressEvent, which has no picture at hand to measure.
        FTabHeight = active.height();
        const int h = inactive.height();
        if (!line.isNull() && width() > 2)
            p.drawImage(QRect(1, h, width() - 2, line.height()), line);
        const QColor border = ToQColor(FControl ? FControl->BorderColor() : 0);
        p.setPen(QPen(border, 0));
        p.drawLine(0, h, 0, h + line.height());
        p.drawLine(width() - 1, h, width() - 1, h + line.height());

        const QFont font = TabFont();
        p.setFont(font);
        const QFontMetrics fm(font);
        p.setPen(palette().color(QPalette::WindowText));
        int x = FLeftMargin;
        for (int i = 0; i < FTabs.size(); ++i) {
            const int w = TabWidth(FTabs[i], fm);
            if (i < 63)
                FWidths[i] = w;
            QRect r;
            if (i == FTabIndex) {
                // The active tab sits one pixel lower than the others and ends on row h, covering
                // the line's top border row so that it opens into the page. It relies on the line
                // having been drawn before.
                r = QRect(QPoint(x, 1), QPoint(x + w - 1, h));
                DrawThreePartBitmap(active, p, r, true);
            } else {
                r = QRect(QPoint(x, 0), QPoint(x + w - 1, h - 1));
                DrawThreePartBitmap(inactive, p, r, true);
            }
            p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, FTabs[i]);
            x += w;
        }
        // Clears the widths of tabs that are gone, so that HitTab stops after the last one.
        for (int i = int(FTabs.size()); i < 63; ++i)
            FWidths[i] = 0;
    }
    QPainter(this).drawImage(QPoint(0, 0), off);
}

void TSKTabControlTopPanel::mousePressEvent(QMouseEvent *e) {
    update();
    QWidget::mousePressEvent(e);
    const QPoint pt = e->position().toPoint();
    // Tests against the widths and height last stored, so hits match what is on screen. The button
    // is not checked: any mouse button selects.
    const int i = HitTab(FWidths, FLeftMargin, FTabHeight, pt.x(), pt.y());
    if (i >= 0)
        SetTabIndex(i);
}

TSKTab::TSKTab(QWidget *owner, TSKTabControlTopPanel *strip)
    : QWidget(owner), FStrip(strip ? strip : new TSKTabControlTopPanel(this)) {
    if (strip)
        strip->setParent(this);
    // Must be set before SetUIStyle below, because the strip reports its height through this
    // pointer; a strip passed in may have had another control or none.
    FStrip->FControl = this;
    FTabFont = font();
    resize(200, 80);
    SetUIStyle(GetOwnerUIStyle(owner ? owner->window() : nullptr));
}

void TSKTab::SetUIStyle(TSKUIStyle style) {
    // Custom leaves the colours, pictures and stored style as they are.
    if (style == TSKUIStyle::Custom)
        return;
    FUIStyle = style;
    FStrip->Color = SKThemeColor(style, 8);
    FBorderColor = SKThemeColor(style, 7);
    BorderColorChanged();
    FStrip->SetUIStyle(style);
    // On WinXP the page is white while the strip keeps the theme colour.
    FColor = style == TSKUIStyle::WinXP ? clWhite : SKThemeColor(style, 8);
    FParentColor = false;
    ColorChanged();
    ApplyUIStyle(style);
    update();
}

void TSKTab::SetBorderColor(TColor colour) {
    FBorderColor = colour;
    BorderColorChanged();
    update();
    FStrip->update();
}

TColor TSKTab::Color() const {
    // The control's own colour stays stored while the parent's is used, so switching ParentColor
    // off brings it back.
    if (FParentColor && parentWidget())
        return FromQColor(parentWidget()->palette().color(QPalette::Window));
    return FColor;
}

void TSKTab::SetColor(TColor colour) {
    FColor = colour;
    FParentColor = false;
    ColorChanged();
    update();
}

void TSKTab::SetParentColor(bool on) {
    FParentColor = on;
    ColorChanged();
    update();
}

void TSKTab::changeEvent(QEvent *e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ParentChange || e->type() == QEvent::PaletteChange)
        if (FParentColor)
            ColorChanged();
}

void TSKTab::SetTabFont(const QFont &font) {
    FTabFont = font;
    // Widths depend on the font, so they are measured again at once; a click before the repaint
    // would otherwise use the old ones.
    FStrip->RememberWidths();
    FStrip->update();
}

void TSKTab::SetTabIndex(int index) { FStrip->SetTabIndex(index); }

void TSKTab::TabChanged(int index) {
    if (!FLoading)
        emit OnTabActive(this, index);
}

// resizeEvent ignores its argument, so a null event is fine here; keep it that way.
void TSKTab::StripHeightChanged() { resizeEvent(nullptr); }

void TSKTab::resizeEvent(QResizeEvent *) {
    FStrip->setGeometry(0, 0, width(), FStrip->StripHeight());
}

void TSKTab::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const int sh = FStrip->StripHeight();
    p.fillRect(QRect(0, sh, width(), height() - sh), ToQColor(Color()));
    p.setPen(QPen(ToQColor(FBorderColor), 0));
    p.drawLine(0, sh, 0, height() - 1);
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
    // The frame has no top side, as the strip draws its own line there. The right side starts one
    // pixel higher, at sh - 1, to meet it.
    p.drawLine(width() - 1, height() - 1, width() - 1, sh - 1);
}

TSKTabControl::TSKTabControl(QWidget *owner) : TSKTab(owner) {}
