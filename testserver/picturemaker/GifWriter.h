// A small GIF89a writer for the pictures this project draws: 256 colours from a fixed colour
// cube, one transparent index, one frame or a looping animation. The image data is written as
// LZW codes of literal pixels only (a clear code before the table would widen the codes), which
// every GIF reader decodes; the pictures are small, so their size does not matter.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

namespace gifwriter {

// One picture (alpha below half is transparent).
QByteArray Still(const QImage &image);
// Frames of one size shown in turn, each for delayMs, for ever.
QByteArray Animation(const QList<QImage> &frames, int delayMs);

} // namespace gifwriter
