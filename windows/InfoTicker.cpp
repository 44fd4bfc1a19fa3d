/*
 * Runs a text once across the panel by timer ticks. Start puts the offset at the panel's width,
 * each tick takes kStep off it, and paintEvent draws from there. SetLines leaves the offset alone,
 * so a new text goes on from where the old one stood.
 */
#include "windows/InfoTicker.h"

#include "core/wire/Guard.h"

#include <QPainter>
#include <QTimer>

TInfoTicker::TInfoTicker(QWidget *parent) : QWidget(parent) {
    setObjectName("InfoPanel");
    ScrollTimer = new QTimer(this);
    ScrollTimer->setObjectName("ScrollTimer");
    ScrollTimer->setInterval(30);
    connect(ScrollTimer, &QTimer::timeout, this,
            [this] { GuardHandler("info ticker: scroll", [this] { ScrollTimerTimer(); }); });
}

void TInfoTicker::SetLines(const QString &lines) {
    FLines = lines;
    // The pair goes first, so a CR LF becomes one blank, not two.
    FLines.replace(QLatin1String("\r\n"), QLatin1String(" "));
    FLines.replace(QLatin1Char('\n'), QLatin1Char(' '));
    FLines.replace(QLatin1Char('\r'), QLatin1Char(' '));
    update();
}

void TInfoTicker::Start() {
    FOffset = width();
    ScrollTimer->start();
    update();
}

void TInfoTicker::Stop() { ScrollTimer->stop(); }

bool TInfoTicker::Running() const { return ScrollTimer->isActive(); }

int TInfoTicker::TextWidth() const { return fontMetrics().horizontalAdvance(FLines); }

void TInfoTicker::ScrollTimerTimer() {
    if (!Running())
        return;
    FOffset -= kStep;
    update();
    // In a panel 300 wide, a text 100 wide ends at offset -100, after 200 ticks or about 6
    // seconds.
    if (FOffset + TextWidth() > 0)
        return;
    // Stopped first, so that OnStopPlay can call Start for another run.
    Stop();
    if (OnStopPlay)
        OnStopPlay();
}

void TInfoTicker::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    // Plain text: a server's announcement never reaches a rich-text renderer.
    p.drawText(QRect(FOffset, 0, std::max(1, TextWidth() + 4), height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, FLines);
}
