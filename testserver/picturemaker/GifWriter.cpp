/*
 * Turns images into GIF bytes in memory: one header with a colour table, then a block for each
 * frame, then a trailer byte. Pixels become table indices in IndexOf, whose arithmetic must stay
 * the inverse of ColourTable's, and Lzw packs those indices.
 */
#include "GifWriter.h"

namespace gifwriter {

namespace {

// A 6 x 7 x 6 colour cube (252 colours); index 252 is transparent.
constexpr int kTransparent = 252;

// Adding 127 rounds to the nearest level: 128 with 6 levels gives 767 / 255 = 3.
int Level(int value, int levels) { return (value * (levels - 1) + 127) / 255; }

int IndexOf(QRgb pixel) {
    if (qAlpha(pixel) < 128)
        return kTransparent;
    // Blue varies fastest, then green (steps of 6), then red (steps of 42). White gives 5 * 42 + 6
    // * 6 + 5 = 251, just below the transparent index.
    return Level(qRed(pixel), 6) * 42 + Level(qGreen(pixel), 7) * 6 + Level(qBlue(pixel), 6);
}

void Le16(QByteArray &out, int value) {
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

QByteArray ColourTable() {
    QByteArray table;
    for (int i = 0; i < 256; ++i) {
        if (i >= kTransparent) {
            table.append(3, '\0');
            continue;
        }
        table.append(char(i / 42 * 255 / 5));
        table.append(char(i / 6 % 7 * 255 / 6));
        table.append(char(i % 6 * 255 / 5));
    }
    return table;
}

// The image data: literal codes of 9 bits, a clear code every 250 of them.
QByteArray Lzw(const QImage &image) {
    // After a clear, 250 literals add 249 table entries from 258 on, so the decoder's next code is
    // 507. That is below 512, where it would start reading 10-bit codes.
    constexpr int kClear = 256, kEnd = 257, kWidth = 9;
    QByteArray packed;
    quint32 bits = 0;
    int count = 0;
    auto put = [&](int code) {
        bits |= quint32(code) << count;
        count += kWidth;
        while (count >= 8) {
            packed.append(char(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    // The conversion also undoes premultiplied alpha, so half-transparent edge pixels are matched
    // by their real colour.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int run = 0;
    put(kClear);
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (run == 250) {
                put(kClear);
                run = 0;
            }
            put(IndexOf(line[x]));
            ++run;
        }
    }
    put(kEnd);
    if (count > 0)
        packed.append(char(bits & 0xFF));
    QByteArray out;
    out.append(char(8)); // the smallest code size
    // A sub-block's length is a single byte, hence at most 255 bytes in each; the zero byte after
    // the loop ends the chain.
    for (qsizetype at = 0; at < packed.size(); at += 255) {
        const QByteArray block = packed.mid(at, 255);
        out.append(char(block.size()));
        out.append(block);
    }
    out.append('\0');
    return out;
}

QByteArray Frame(const QImage &image, int delayMs) {
    QByteArray out;
    // Graphic control: restore to the background after the frame, transparent index.
    out.append("\x21\xF9\x04", 3);
    out.append(char((2 << 2) | 1));
    // GIF delays count hundredths of a second: 250 ms is stored as 25.
    Le16(out, delayMs / 10);
    out.append(char(kTransparent));
    out.append('\0');
    out.append('\x2C');
    Le16(out, 0);
    Le16(out, 0);
    Le16(out, image.width());
    Le16(out, image.height());
    out.append('\0');
    out.append(Lzw(image));
    return out;
}

QByteArray Head(int width, int height) {
    QByteArray out("GIF89a");
    Le16(out, width);
    Le16(out, height);
    out.append(char(0xF7)); // a global table of 256 colours
    out.append(char(kTransparent));
    out.append('\0');
    out.append(ColourTable());
    return out;
}

} // namespace

QByteArray Still(const QImage &image) {
    QByteArray out = Head(image.width(), image.height());
    out.append(Frame(image, 0));
    out.append('\x3B');
    return out;
}

QByteArray Animation(const QList<QImage> &frames, int delayMs) {
    if (frames.isEmpty())
        return QByteArray();
    QByteArray out = Head(frames.first().width(), frames.first().height());
    // The length is explicit because the literal contains zero bytes: 3 + 11 + 5 = 19. The zero
    // loop count means repeat without end.
    out.append("\x21\xFF\x0B"
               "NETSCAPE2.0"
               "\x03\x01\x00\x00\x00",
               19);
    for (const QImage &f : frames)
        out.append(Frame(f, delayMs));
    out.append('\x3B');
    return out;
}

} // namespace gifwriter
