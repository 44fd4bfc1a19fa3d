// The drawing routines of the utility unit pub, which the user lists share.
#pragma once

#include <QByteArray>

class QPainter;

// A user's name in a list row, in a box of the user's colour (decimal colour word) when it has
// one. The box takes that colour; the name is drawn with the canvas's pen, which the call leaves
// as it found it.
void DrawColorTag(int left, int right, int bottom, const QByteArray &name,
                  const QByteArray &colorText, QPainter &canvas);
