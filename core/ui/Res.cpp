/*
 * Draws the four status pictures when the form is constructed and keeps them for the form's
 * lifetime, so lists can paint them without drawing them again. Picture prepares the canvas and
 * calls one of the draw functions, which hold nothing but shapes in 16x16 coordinates. Sounds go
 * to the current player, and a close ends the event loop.
 */
#include "core/ui/Res.h"

#include "core/client/pub.h"
#include "core/wire/Guard.h"
#include "platform/sound/SoundPlayer.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>

// The constructor does not set this pointer. It stays null until the code that creates the form
// assigns it.
TResForm *ResForm = nullptr;

namespace {

// The status pictures: small 16x16 drawings of our own.
QPixmap Picture(void (*draw)(QPainter &)) {
    QPixmap pm(16, 16);
    // A new pixmap has undefined content, so it must be cleared before anything is drawn on it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return pm;
}

void DrawHand(QPainter &p) {
    p.setPen(QPen(QColor(120, 70, 20), 1));
    p.setBrush(QColor(250, 200, 140));
    p.drawRoundedRect(QRectF(4, 6, 8, 9), 2, 2);
    // Four fingers, each 2 wide, with left edges at 4, 6, 8 and 10. The outer two start at y = 3
    // and the inner two at 1.5, which makes them look longer.
    for (int i = 0; i < 4; ++i)
        p.drawRoundedRect(QRectF(4 + i * 2, 1.5 + (i == 0 || i == 3 ? 1.5 : 0), 2, 6), 1, 1);
}

void DrawAway(QPainter &p) {
    p.setPen(QPen(QColor(90, 90, 90), 1.2));
    p.setBrush(QColor(255, 230, 120));
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.drawLine(QPointF(8, 8), QPointF(8, 4));
    p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
}

void DrawSound(QPainter &p) {
    p.setPen(QPen(QColor(30, 60, 120), 1));
    p.setBrush(QColor(80, 130, 220));
    QPainterPath speaker;
    speaker.moveTo(2, 6);
    speaker.lineTo(5, 6);
    speaker.lineTo(9, 2.5);
    speaker.lineTo(9, 13.5);
    speaker.lineTo(5, 10);
    speaker.lineTo(2, 10);
    speaker.closeSubpath();
    p.drawPath(speaker);
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree: from -60 degrees over 120 to +60, a wave
    // open towards the speaker.
    p.drawArc(QRectF(8, 4, 6, 8), -60 * 16, 120 * 16);
}

void DrawCamera(QPainter &p) {
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(QColor(110, 110, 120));
    p.drawRoundedRect(QRectF(1.5, 4.5, 10, 8), 1.5, 1.5);
    QPolygonF lens({QPointF(11.5, 7), QPointF(14.5, 5), QPointF(14.5, 12), QPointF(11.5, 10)});
    p.drawPolygon(lens);
    p.setBrush(QColor(200, 220, 255));
    p.drawEllipse(QRectF(4.5, 6.5, 4, 4));
}

} // namespace

TResForm::TResForm(QWidget *parent) : QWidget(parent) {
    setObjectName("ResForm");
    handim = Picture(DrawHand);
    AFKImage = Picture(DrawAway);
    SCapImage = Picture(DrawSound);
    VCapImage = Picture(DrawCamera);
}

// A missing file is passed over silently; only a failure while playing reaches the guard.
void TResForm::PlaySoundFile(const QString &name) {
    const QString path = ProgramPath("Data\\" + name);
    if (!QFileInfo(path).isFile())
        return;
    // A sound that cannot be played is skipped, and said so.
    GuardHandler("TResForm.PlaySoundFile", [&] { sound::CurrentPlayer().Play(path); });
}

void TResForm::closeEvent(QCloseEvent *event) {
    event->accept();
    // The explicit quit ends the program even while other windows are open; Qt's own rule would
    // wait for the last one to close.
    QCoreApplication::quit();
}
