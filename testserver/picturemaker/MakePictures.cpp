// trelwyn-make-pictures DIR: draws the pictures the test server serves over HTTP into DIR: the
// 22 smileys of the chat views (20 by 20 GIF pictures), "none.gif" (what a relative picture
// source shows), and a few chat pictures: "lake.jpg", "balloon.gif" (animated), "badge.bmp".
// All of them are drawn here, shape by shape.
#include "GifWriter.h"

#include "core/wire/Smileys.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

namespace {

// Only the default canvas size follows this; the coordinates in the drawings are written for a
// side of 20 and do not scale with it.
constexpr int kSide = 20;
const QColor kInk(40, 28, 10);
const QColor kYellow(255, 214, 40);

// A new QImage holds undefined pixels, so the fill is required. What stays unpainted keeps alpha 0
// and ends up as the transparent index in the GIF files.
QImage Canvas(int w = kSide, int h = kSide) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// Drawing helpers over a painter owned by the caller, which must outlive the Face. Later shapes
// cover earlier ones, so a drawing starts with Head. The helpers leave their pen and brush behind,
// so code that paints through p directly has to set both first.
struct Face {
    QPainter &p;
    void Head(QColor fill = kYellow, QRectF r = QRectF(1.5, 1.5, 17, 17)) {
        // The highlight sits up and left of the middle: for the default head the centre (10, 10)
        // becomes (7, 7), and the colour fades from the lighter tone to the plain fill over 12.75
        // units.
        QRadialGradient g(r.center() - QPointF(3, 3), r.width() * 0.75);
        g.setColorAt(0, fill.lighter(125));
        g.setColorAt(1, fill);
        p.setBrush(g);
        p.setPen(QPen(kInk, 1.2));
        p.drawEllipse(r);
    }
    // The sizes are radii, and the vertical one is 1.2 times larger, which makes upright ovals:
    // 1.4 wide gives 1.68 high.
    void Dots(double y = 7.5, double r = 1.4, double lx = 7, double rx = 13) {
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        p.drawEllipse(QPointF(lx, y), r, r * 1.2);
        p.drawEllipse(QPointF(rx, y), r, r * 1.2);
    }
    // Angles are given in degrees and multiplied by 16 because Qt counts sixteenths of a degree,
    // anticlockwise from three o'clock. Start 200 with span 140 covers 200 to 340, the lower side
    // of the ellipse (a smile); start 20 covers the upper side. The rectangle bounds the whole
    // ellipse, not just the visible part.
    void Arc(QRectF r, int start, int span, double width = 1.4, QColor c = kInk) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(r, start * 16, span * 16);
    }
    void Smile() { Arc(QRectF(5, 6, 10, 8.5), 200, 140); }
    void Frown() { Arc(QRectF(5.5, 12, 9, 6), 25, 130); }
    // A mouth drawn as an open line along the path.
    void Stroke(const QPainterPath &path) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(kInk, 1.3, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(path);
    }
    void Line(QPointF a, QPointF b, double width = 1.4, QColor c = kInk) {
        p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(a, b);
    }
    // The left eye is an open oval and the right one a small lower arc. Arc gets y - 1.5 with a
    // height of 3, which centres its ellipse on the same y as the open eye.
    void Wink(double y = 7.5) {
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        p.drawEllipse(QPointF(7, y), 1.4, 1.7);
        Arc(QRectF(11, y - 1.5, 4, 3), 200, 140);
    }
    void Shades(QColor c = QColor(20, 20, 30)) {
        p.setPen(QPen(c, 1));
        p.setBrush(c);
        p.drawRoundedRect(QRectF(3.5, 6, 6, 3.5), 1.5, 1.5);
        p.drawRoundedRect(QRectF(10.5, 6, 6, 3.5), 1.5, 1.5);
        Line(QPointF(9, 7), QPointF(11, 7), 1, c);
        // Line has just set a pen in the frame's colour; without clearing it the two glints would
        // get a dark outline.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(150, 190, 255));
        p.drawRect(QRectF(4.5, 6.6, 1.6, 1));
        p.drawRect(QRectF(11.5, 6.6, 1.6, 1));
    }
    void Mouth(QRectF r, QColor fill = QColor(120, 20, 20)) {
        p.setPen(QPen(kInk, 1));
        p.setBrush(fill);
        p.drawEllipse(r);
    }
    void Cheeks() {
        p.setPen(Qt::NoPen);
        // Alpha 200 lets some of the face show through. The head beneath is opaque, so the blended
        // pixels stay opaque and survive the GIF's alpha threshold.
        p.setBrush(QColor(255, 120, 140, 200));
        p.drawEllipse(QPointF(5, 11), 2, 1.3);
        p.drawEllipse(QPointF(15, 11), 2, 1.3);
    }
    // The shift moves both pupils from the eye centres, with positive y pointing down. It has to
    // stay small enough to keep them inside the whites: -1.6 puts a pupil's top at 7.5 - 1.6 - 1.1
    // = 4.8, just under the white's top at 4.5.
    void BigEyes(QPointF pupilShift = QPointF(0, 0.5)) {
        p.setPen(QPen(kInk, 1));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(7, 7.5), 2.6, 3);
        p.drawEllipse(QPointF(13, 7.5), 2.6, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        p.drawEllipse(QPointF(7, 7.5) + pupilShift, 1.1, 1.1);
        p.drawEllipse(QPointF(13, 7.5) + pupilShift, 1.1, 1.1);
    }
};

using Drawing = std::function<void(Face &)>;

// Runs one drawing on a fresh transparent canvas, so nothing carries over from one smiley to the
// next. The painter is ended before the image is handed back.
QImage Draw(const Drawing &draw) {
    QImage img = Canvas();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    Face f{p};
    draw(f);
    p.end();
    return img;
}

// The map is built on the first call and the same object is returned from then on, so iterators
// from separate calls can be compared, as main does with find and end. Keys must equal the File
// names in SmileyTable exactly.
const std::map<std::string, Drawing> &Smileys() {
    static const std::map<std::string, Drawing> all = {
        {"coolalien.gif",
         [](Face &f) {
             f.Head(QColor(120, 220, 90), QRectF(2.5, 1, 15, 18));
             f.p.setPen(Qt::NoPen);
             f.p.setBrush(QColor(10, 10, 20));
             // Moving the origin to the eye's centre before rotating makes the ellipse turn in
             // place, its inner end dipping towards the nose. The save and restore pairs keep the
             // tilt from reaching the other eye and the mouth.
             f.p.save();
             f.p.translate(6.5, 8);
             f.p.rotate(25);
             f.p.drawEllipse(QPointF(0, 0), 3, 1.8);
             f.p.restore();
             f.p.save();
             f.p.translate(13.5, 8);
             f.p.rotate(-25);
             f.p.drawEllipse(QPointF(0, 0), 3, 1.8);
             f.p.restore();
             f.Arc(QRectF(7, 11, 6, 4), 200, 140, 1.2);
         }},
        {"colonpar.gif",
         [](Face &f) {
             f.Head();
             f.Dots();
             f.Smile();
         }},
        {"aaa.gif",
         [](Face &f) {
             f.Head(QColor(255, 190, 60));
             f.BigEyes(QPointF(0, 0));
             f.Mouth(QRectF(7, 11.5, 6, 6));
         }},
        {"angel.gif",
         [](Face &f) {
             // The head is smaller and starts at y = 4, leaving room for the halo, which spans 0.8
             // to 3.8. The eyes move down with it.
             f.Head(kYellow, QRectF(2.5, 4, 15, 15));
             f.p.setBrush(Qt::NoBrush);
             f.p.setPen(QPen(QColor(255, 250, 150), 1.6));
             f.p.drawEllipse(QRectF(5, 0.8, 10, 3));
             f.Dots(10, 1.2);
             f.Arc(QRectF(6, 9, 8, 6.5), 200, 140);
         }},
        {"blush.gif",
         [](Face &f) {
             f.Head();
             f.Arc(QRectF(5, 6.5, 4, 3), 20, 140, 1.2);
             f.Arc(QRectF(11, 6.5, 4, 3), 20, 140, 1.2);
             f.Cheeks();
             f.Arc(QRectF(7, 10, 6, 4.5), 200, 140, 1.2);
         }},
        {"eek.gif",
         [](Face &f) {
             f.Head();
             f.BigEyes(QPointF(0, 0));
             f.Mouth(QRectF(8.5, 13, 3, 3.5));
         }},
        {"chillin.gif",
         [](Face &f) {
             f.Head(QColor(150, 210, 255));
             f.Line(QPointF(5, 8), QPointF(9, 8));
             f.Line(QPointF(11, 8), QPointF(15, 8));
             // The span stops at 310 degrees instead of the usual 340, so the mouth ends early on
             // the right and looks lopsided.
             f.Arc(QRectF(7, 10, 7, 4), 200, 110, 1.3);
         }},
        {"colond.gif",
         [](Face &f) {
             f.Head();
             f.Dots(6.5);
             QPainterPath grin;
             grin.moveTo(4.5, 10.5);
             grin.lineTo(15.5, 10.5);
             // The negative sweep runs clockwise from the right end through the bottom to the left
             // end, giving a half-disc under the flat upper lip. The teeth are painted afterwards,
             // since the mouth's fill would hide them.
             grin.arcTo(QRectF(4.5, 5.5, 11, 10.5), 0, -180);
             f.p.setPen(QPen(kInk, 1));
             f.p.setBrush(QColor(130, 20, 30));
             f.p.drawPath(grin);
             f.p.setPen(Qt::NoPen);
             f.p.setBrush(Qt::white);
             f.p.drawRect(QRectF(5.5, 11, 9, 1.6));
         }},
        {"colonpar2.gif",
         [](Face &f) {
             f.Head();
             f.Dots();
             f.Frown();
         }},
        {"cool.gif",
         [](Face &f) {
             f.Head();
             f.Shades();
             f.Arc(QRectF(6, 8, 8, 6), 200, 140);
         }},
        {"what.gif",
         [](Face &f) {
             f.Head();
             f.Line(QPointF(5, 4.5), QPointF(8.5, 3.5), 1.2);
             f.Dots(7.5, 1.2);
             QPainterPath m;
             m.moveTo(6, 14);
             // The two control points pull to opposite sides, the first up to 12 and the second
             // down to 16, which bends the line into a wave.
             m.cubicTo(8, 12, 10, 16, 14, 13);
             f.Stroke(m);
         }},
        {"rolleyes.gif",
         [](Face &f) {
             f.Head();
             f.BigEyes(QPointF(0, -1.6));
             f.Line(QPointF(7, 14), QPointF(13, 14));
         }},
        {"colon3.gif",
         [](Face &f) {
             f.Head(QColor(255, 200, 120));
             f.Dots(7);
             QPainterPath m;
             m.moveTo(5.5, 11.5);
             // Two curves meet at (10, 12) to form the double-bowed mouth. A control point only
             // pulls the curve: the first one's midpoint lies at y = 11.5 / 4 + 15 / 2 + 12 / 4 =
             // 13.375, not at 15.
             m.quadTo(7.5, 15, 10, 12);
             m.quadTo(12.5, 15, 14.5, 11.5);
             f.Stroke(m);
         }},
        {"gonk.gif",
         [](Face &f) {
             f.Head(QColor(255, 170, 80));
             f.BigEyes(QPointF(0, 0));
             f.p.setPen(QPen(kInk, 1));
             f.p.setBrush(QColor(110, 20, 20));
             f.p.drawRoundedRect(QRectF(5, 12, 10, 4.5), 1.5, 1.5);
         }},
        {"keke.gif",
         [](Face &f) {
             f.Head();
             f.Arc(QRectF(4.5, 6, 5, 4), 20, 140, 1.3);
             f.Arc(QRectF(10.5, 6, 5, 4), 20, 140, 1.3);
             f.Mouth(QRectF(6, 10, 8, 5.5));
         }},
        {"mad.gif",
         [](Face &f) {
             f.Head(QColor(240, 70, 50));
             // The brows mirror each other about x = 10 (4.5 with 15.5, 8.5 with 11.5), and their
             // inner ends are lower, which gives the scowl.
             f.Line(QPointF(4.5, 5), QPointF(8.5, 7), 1.5);
             f.Line(QPointF(15.5, 5), QPointF(11.5, 7), 1.5);
             f.Dots(8.5, 1.2);
             f.Frown();
         }},
        {"screwy.gif",
         [](Face &f) {
             f.Head(QColor(200, 160, 255));
             f.p.setPen(QPen(kInk, 1));
             f.p.setBrush(Qt::white);
             f.p.drawEllipse(QPointF(6.5, 7.5), 2.8, 2.8);
             f.p.drawEllipse(QPointF(13.5, 7), 1.8, 1.8);
             f.p.setPen(Qt::NoPen);
             f.p.setBrush(kInk);
             f.p.drawEllipse(QPointF(7.5, 8.5), 1, 1);
             f.p.drawEllipse(QPointF(13, 6.5), 0.8, 0.8);
             QPainterPath m;
             m.moveTo(5, 13.5);
             m.quadTo(7.5, 11, 10, 13.5);
             m.quadTo(12.5, 16, 15, 13.5);
             f.Stroke(m);
         }},
        {"semidashstar.gif",
         [](Face &f) {
             f.Head();
             f.Wink();
             f.p.setPen(QPen(QColor(120, 0, 20), 0.8));
             f.p.setBrush(QColor(230, 30, 60));
             // The centres are 2 apart with a horizontal radius of 1.8, so the ellipses overlap
             // from x = 9.2 to 10.8 and read as one pair of lips.
             f.p.drawEllipse(QPointF(9, 13.3), 1.8, 1.4);
             f.p.drawEllipse(QPointF(11, 13.3), 1.8, 1.4);
         }},
        {"semipar.gif",
         [](Face &f) {
             f.Head();
             f.Wink();
             f.Smile();
         }},
        {"silent.gif",
         [](Face &f) {
             f.Head();
             f.Dots();
             f.Line(QPointF(5.5, 13), QPointF(14.5, 13), 1.3);
             // Draws four stitches across the mouth line, at x = 6.5, 8.5, 10.5 and 12.5; the
             // strict comparison leaves out 14.5, where the line ends.
             for (double x = 6.5; x < 14.5; x += 2)
                 f.Line(QPointF(x, 11.8), QPointF(x, 14.2), 0.8);
         }},
        {"squeak.gif",
         [](Face &f) {
             f.Head(QColor(255, 230, 120));
             // Each eye is two strokes meeting at an inner point, (8, 7.5) on the left and (12,
             // 7.5) on the right, like a > and a <.
             f.Line(QPointF(5, 6), QPointF(8, 7.5), 1.3);
             f.Line(QPointF(8, 7.5), QPointF(5, 9), 1.3);
             f.Line(QPointF(15, 6), QPointF(12, 7.5), 1.3);
             f.Line(QPointF(12, 7.5), QPointF(15, 9), 1.3);
             f.Mouth(QRectF(8.5, 11.5, 3, 2.5));
         }},
        {"noo.gif",
         [](Face &f) {
             f.Head();
             f.Dots();
             f.Frown();
             f.p.setPen(Qt::NoPen);
             f.p.setBrush(QColor(60, 150, 255));
             QPainterPath tear;
             tear.moveTo(5.5, 9.5);
             tear.quadTo(3.5, 13, 5.5, 13.5);
             tear.quadTo(7.5, 13, 5.5, 9.5);
             f.p.drawPath(tear);
             // The path is closed, starting and ending at (5.5, 9.5), so a shifted copy serves as
             // the tear of the other eye at x = 14.5.
             f.p.drawPath(tear.translated(9, 0));
         }},
    };
    return all;
}

// A picture frame with a cross: the picture of a source that could not be found.
QImage None() {
    QImage img = Canvas();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(150, 150, 150), 1.2));
    p.setBrush(QColor(235, 235, 235));
    p.drawRect(QRectF(2.5, 3.5, 15, 13));
    p.setPen(QPen(QColor(200, 40, 40), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(6, 7), QPointF(14, 13));
    p.drawLine(QPointF(14, 7), QPointF(6, 13));
    return img;
}

// Paints from back to front, and the order matters: the second mountain hides part of the sun, and
// the water, starting at y = 60, covers the mountains' feet at 62. The sky fills the whole image
// first, so no separate clearing is needed.
QImage Lake() {
    QImage img(160, 100, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 60);
    sky.setColorAt(0, QColor(40, 90, 190));
    sky.setColorAt(1, QColor(250, 170, 110));
    p.fillRect(img.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 230, 120));
    p.drawEllipse(QPointF(118, 40), 12, 12);
    p.setBrush(QColor(70, 60, 110));
    p.drawPolygon(QPolygonF({QPointF(0, 62), QPointF(35, 25), QPointF(70, 62)}));
    p.setBrush(QColor(90, 70, 120));
    p.drawPolygon(QPolygonF({QPointF(40, 62), QPointF(85, 18), QPointF(135, 62)}));
    QLinearGradient water(0, 60, 0, 100);
    water.setColorAt(0, QColor(60, 110, 170));
    water.setColorAt(1, QColor(20, 40, 80));
    p.fillRect(QRect(0, 60, 160, 40), water);
    p.setPen(QPen(QColor(255, 220, 140), 1.5));
    // The glints widen towards the viewer and stay centred under the sun at x = 118: the first
    // runs from 108 to 128 at y = 66, the last from 100 to 136 at y = 90.
    for (int i = 0; i < 5; ++i)
        p.drawLine(QPointF(108 - i * 2, 66 + i * 6), QPointF(128 + i * 2, 66 + i * 6));
    return img;
}

QList<QImage> Balloon() {
    QList<QImage> frames;
    for (int i = 0; i < 4; ++i) {
        QImage img = Canvas(40, 48);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        // Over the four frames the lift is 0, 3, 0 and -3, one full bob, so the step from the last
        // frame back to the first is as smooth as the others. It is subtracted because y grows
        // downwards.
        const double lift = std::sin(i * M_PI / 2) * 3;
        p.setPen(QPen(QColor(80, 80, 80), 1));
        // The string starts one unit above the balloon's lower edge (30 against 31, before the
        // lift) and is drawn first, so the balloon hides the joint. Its lower end swings between x
        // = 18 and 22.
        p.drawLine(QPointF(20, 30 - lift), QPointF(20 + (i % 2 ? 2 : -2), 47));
        QRadialGradient g(QPointF(16, 12 - lift), 16);
        g.setColorAt(0, QColor(255, 150, 150));
        g.setColorAt(1, QColor(200, 20, 40));
        p.setBrush(g);
        p.setPen(QPen(QColor(120, 0, 20), 1));
        p.drawEllipse(QRectF(8, 4 - lift, 24, 27));
        frames << img;
    }
    return frames;
}

QImage Badge() {
    QImage img(48, 32, QImage::Format_RGB32);
    img.fill(QColor(30, 40, 70));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPolygonF star;
    // Ten points 36 degrees apart alternate between radius 14 and 6, which makes a five-pointed
    // star. The first is at -90 degrees, straight up at (24, 3). The centre is at y = 17, a little
    // below the middle, because the lowest tips only reach about 28.3.
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? 6 : 14;
        const double a = -M_PI / 2 + i * M_PI / 5;
        star << QPointF(24 + r * std::cos(a), 17 + r * std::sin(a));
    }
    p.setPen(QPen(QColor(120, 80, 0), 1));
    p.setBrush(QColor(250, 200, 40));
    p.drawPolygon(star);
    return img;
}

// Replaces a file of the same name. A write that takes fewer bytes than given counts as a failure,
// just like a failed open; main turns the result into its exit code.
bool Write(const QDir &dir, const QString &name, const QByteArray &bytes) {
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "trelwyn-make-pictures: cannot write %s\n", qPrintable(f.fileName()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: trelwyn-make-pictures DIR\n");
        return 2;
    }
    QDir dir(QString::fromLocal8Bit(argv[1]));
    // Creates the folder with any missing parents, and also succeeds when it already exists.
    if (!dir.mkpath(".")) {
        std::fprintf(stderr, "trelwyn-make-pictures: cannot make %s\n", argv[1]);
        return 1;
    }
    bool ok = true;
    for (const TSmiley &s : SmileyTable) {
        const auto it = Smileys().find(s.File);
        // A table entry without a drawing ends the run at once, unlike a failed write, so a smiley
        // added to SmileyTable needs an entry in Smileys() too.
        if (it == Smileys().end()) {
            std::fprintf(stderr, "trelwyn-make-pictures: no drawing for %s\n", s.File);
            return 1;
        }
        // With &= the right side is evaluated even after an earlier failure, so one unwritable
        // file does not keep the rest from being made.
        ok &= Write(dir, s.File, gifwriter::Still(Draw(it->second)));
    }
    ok &= Write(dir, "none.gif", gifwriter::Still(None()));
    // Four frames of 250 ms make one bob a second.
    ok &= Write(dir, "balloon.gif", gifwriter::Animation(Balloon(), 250));
    {
        const QImage lake = Lake();
        ok &= lake.save(dir.filePath("lake.jpg"), "JPG", 85);
        ok &= Badge().save(dir.filePath("badge.bmp"), "BMP");
    }
    return ok ? 0 : 1;
}
