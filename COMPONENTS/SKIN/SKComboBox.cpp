#include "COMPONENTS/SKIN/SKComboBox.h"

#include "COMPONENTS/SKIN/SKPictures.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>

#include <utility>

TSKComboBox::TSKComboBox(QWidget *owner) : QComboBox(owner) {
    // Rows drawn as list items in the list's own palette, not as menu items.
    setItemDelegate(new QStyledItemDelegate(this));
    SetUIStyle(GetOwnerUIStyle(owner ? owner->window() : nullptr));
    ApplyListLook();
}

void TSKComboBox::ApplyListLook() {
    QAbstractItemView *list = view();
    const QColor field = palette().color(QPalette::Base);
    const QColor text = palette().color(QPalette::Text);
    // Starting from the list's own palette leaves the roles not set here, such as the selection
    // colours, as they were.
    QPalette pal = list->palette();
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Window})
        pal.setColor(role, field);
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        pal.setColor(role, text);
    list->setPalette(pal);
    // The frame around the list (a window of its own, which takes nothing from the box).
    if (QWidget *frame = list->parentWidget())
        frame->setPalette(pal);
    list->setFont(font());
}

void TSKComboBox::showPopup() {
    ApplyListLook();
    FListOpen = true;
    QComboBox::showPopup();
}

void TSKComboBox::hidePopup() {
    QComboBox::hidePopup();
    if (!std::exchange(FListOpen, false) || !OnCloseUp)
        return;
    // The list closes before the clicked item becomes the choice: the close-up follows that.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (OnCloseUp)
                OnCloseUp();
        },
        Qt::QueuedConnection);
}

// Overwrites all three colours, so a colour of the caller's own has to be set after the style.
void TSKComboBox::SetUIStyle(TSKUIStyle style) {
    FUIStyle = style;
    FButtonColor = SKThemeColor(style, 73);
    FArrowColor = SKThemeColor(style, 7);
    FBorderColor = SKThemeColor(style, 7);
    update();
}

void TSKComboBox::SetBorderColor(TColor c) {
    FBorderColor = c;
    update();
}
void TSKComboBox::SetArrowColor(TColor c) {
    FArrowColor = c;
    update();
}
void TSKComboBox::SetButtonColor(TColor c) {
    FButtonColor = c;
    update();
}

TColor TSKComboBox::Color() const { return FromQColor(palette().color(QPalette::Base)); }

// Color() reads back the Base role. Changing the palette also reaches changeEvent, which passes
// the new field colour on to the list.
void TSKComboBox::SetColor(TColor colour) {
    QPalette pal = palette();
    pal.setColor(QPalette::Base, ToQColor(colour));
    pal.setColor(QPalette::Button, ToQColor(colour));
    pal.setColor(QPalette::Window, ToQColor(colour));
    setPalette(pal);
}

// Asking the style keeps the painted button on the place where the platform puts its arrow.
QRect TSKComboBox::ButtonRect() const {
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    return style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, this);
}

// Seven pixels wide and pointing down. A button at x 80, y 0, 17 wide and 20 high gives X = 80 + 8
// - 3 = 85 and Y = 10, so the points are (85, 10), (91, 10) and (88, 13).
QPolygon TSKComboBox::ArrowTriangle(const QRect &b) {
    const int X = b.left() + b.width() / 2 - 3;
    const int Y = b.height() / 2;
    return QPolygon({QPoint(X, Y), QPoint(X + 6, Y), QPoint(X + 3, Y + 3)});
}

void TSKComboBox::paintEvent(QPaintEvent *) {
    QStylePainter sp(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    opt.frame = false;
    // The field: the edit colour with the current text, the platform's label drawing.
    sp.fillRect(rect(), palette().color(QPalette::Base));
    sp.drawControl(QStyle::CE_ComboBoxLabel, opt);

    const QRect b = ButtonRect();
    if (FUIStyle == TSKUIStyle::MacOS) {
        const QImage pic = SKPicture("MACOS_COMBOBOX_BUTTON");
        if (!pic.isNull())
            sp.drawImage(b, pic);
    } else {
        sp.fillRect(b, ToQColor(FButtonColor));
    }
    const QPolygon tri = ArrowTriangle(b);
    // At this size smoothing would blur the arrow's edges, so it is drawn in whole pixels.
    sp.setRenderHint(QPainter::Antialiasing, false);
    auto triangle = [&](const QPolygon &poly, const QColor &c) {
        sp.setPen(QPen(c, 0));
        sp.setBrush(c);
        sp.drawPolygon(poly);
    };
    if (isEnabled()) {
        triangle(tri, ToQColor(FArrowColor));
    } else {
        // The shifted white copy comes first, so that the grey arrow covers all but a thin rim of
        // it.
        triangle(tri.translated(1, 1), Qt::white);
        triangle(tri, QColor(128, 128, 128));
    }
    // Drawn last, because the field and the button fill would otherwise cover the border.
    DrawControlFrame(sp, rect(), FBorderColor, Color());
}

void TSKComboBox::changeEvent(QEvent *e) {
    QComboBox::changeEvent(e);
    switch (e->type()) {
    case QEvent::EnabledChange:
        update();
        break;
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::StyleChange:
        // After the platform's handling, which gives the list's frame the menu colours again.
        ApplyListLook();
        break;
    default:
        break;
    }
}
