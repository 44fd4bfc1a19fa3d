/*
 * Builds a small fixed-size dialog whose two pictures are painted in code, and reuses the open one
 * when it is asked for again. ShowAboutForm looks the window up by its object name and makes one
 * when none is found. The constructor lays out the controls without skin colours; a show event
 * then runs FormShow, which applies the current look and fills in the version text. Closing clears
 * the object name at once, while Qt frees the window later.
 */
#include "windows/About.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKForm.h"
#include "COMPONENTS/SKIN/SKPanel.h"
#include "core/wire/Guard.h"
#include "core/ui/DialogKit.h"
#include "platform/vcl/Application.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

using namespace dialogkit;

namespace {
constexpr int kWidth = 267;
constexpr int kHeight = 209;
} // namespace

QImage TAboutForm::Picture1() {
    // Two speech bubbles over a dark blue ground.
    QImage image(85, 78, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient ground(0, 0, 0, 78);
    ground.setColorAt(0, QColor(38, 64, 120));
    ground.setColorAt(1, QColor(14, 24, 52));
    p.fillRect(image.rect(), ground);
    auto bubble = [&](QRectF r, QPointF tip, QColor colour) {
        QPainterPath path;
        path.addRoundedRect(r, 9, 9);
        QPainterPath tail;
        // The tail leaves the bottom edge on the side its tip lies on. The first bubble spans x 6
        // to 56 with its centre at 31; its tip at 12 is left of that, so the base is 18 and the
        // tail runs from 13 to 23.
        const qreal base = tip.x() < r.center().x() ? r.left() + 12 : r.right() - 12;
        // Starting one pixel above the bottom edge makes the tail overlap the body, so united()
        // joins the two into one outline.
        tail.moveTo(base - 5, r.bottom() - 1);
        tail.lineTo(tip);
        tail.lineTo(base + 5, r.bottom() - 1);
        tail.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPath(path.united(tail));
    };
    bubble(QRectF(6, 8, 50, 30), QPointF(12, 48), QColor(120, 200, 255));
    bubble(QRectF(28, 34, 50, 28), QPointF(70, 72), QColor(140, 230, 150));
    p.setBrush(QColor(30, 50, 90));
    // The dots fall at x 20, 31 and 42, around the first bubble's centre (31, 23).
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(20 + 11 * i, 23), 3, 3);
    return image;
}

QImage TAboutForm::Picture2() {
    // The program's name on a light band.
    QImage image(152, 46, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient band(0, 0, 152, 0);
    band.setColorAt(0, QColor(230, 236, 246));
    band.setColorAt(1, QColor(180, 198, 228));
    p.fillRect(image.rect(), band);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(24);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(28, 48, 100));
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Trelwyn"));
    return image;
}

TAboutForm::TAboutForm(QWidget *parent) : QWidget(parent) {
    setObjectName(FormNames::AboutForm);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kWidth, kHeight);
    LoadWindowIcon(this);
    CentreOnDesktop(this);

    Frame = MakeFrame(this, QStringLiteral("About"));
    QWidget *body = Frame->Body();
    ImagePanel = new TSKPanel(body);
    ImagePanel->setObjectName("SKPanel1");
    ImagePanel->BevelOuter = TBevelCut::bvLowered;
    // Four pixels more than the picture both ways: the 85 by 78 image at (2, 2) leaves a 2-pixel
    // edge for the bevel.
    ImagePanel->setGeometry(8, 8, 89, 82);
    Image1 = MakeLabel(ImagePanel, "Image1", QString(), QRect(2, 2, 85, 78));
    Image1->setPixmap(QPixmap::fromImage(Picture1()));
    Image2 = MakeLabel(body, "Image2", QString(), QRect(104, 26, 152, 46));
    Image2->setPixmap(QPixmap::fromImage(Picture2()));
    Label2 = MakeLabel(body, "Label2", QStringLiteral("Version:"), QRect(104, 96, 70, 20));
    Label3 = MakeLabel(body, "Label3", QString(), QRect(176, 96, 80, 20));
    OKBut =
        MakeButton(body, "OKBut", QStringLiteral("OK"), QRect((kWidth - 4 - 84) / 2, 136, 84, 24));
    connect(OKBut, &QAbstractButton::clicked, this,
            GuardedSlot("about box: OK", this, &TAboutForm::OKButClick));
}

TAboutForm::~TAboutForm() = default;

void TAboutForm::ApplySkin() { ApplySkin(CurrentWindowLook()); }

void TAboutForm::ApplySkin(const TWindowLook &look) {
    Frame->SetBWidth(look.BorderWidth);
    SetColour(this, QPalette::Window, look.FormColor);
    Frame->SetColor(look.FormColor);
    ImagePanel->SetColor(look.FormColor);
    SetColour(OKBut, QPalette::ButtonText, look.ButtonsFontColor);
    for (QLabel *l : {Label2, Label3})
        SetColour(l, QPalette::WindowText, look.LabelColor);
    update();
}

void TAboutForm::OKButClick() { close(); }

void TAboutForm::showEvent(QShowEvent *event) {
    // Shows after the first one come through here too, so a changed look is picked up when the
    // window reappears.
    QWidget::showEvent(event);
    GuardHandler("about box: show", [this] { FormShow(); });
}

void TAboutForm::FormShow() {
    ApplySkin();
    Label3->setText(QStringLiteral("8.5"));
}

void TAboutForm::closeEvent(QCloseEvent *event) {
    event->accept();
    // Deletion on close is deferred, so without this ShowAboutForm could still find the closing
    // window by name and return it.
    setObjectName(QString()); // clears the global reference
}

TAboutForm *ShowAboutForm() {
    auto *form = vcl::FindFormAs<TAboutForm>(FormNames::AboutForm);
    if (!form)
        form = new TAboutForm;
    vcl::ShowRestoreAndRaise(form);
    return form;
}
