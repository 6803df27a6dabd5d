/*
 * Fills RGB32 images by formula, so that equal arguments give equal pixels: pattern_image hashes
 * each coordinate pair, mixed_picture lays out blocks of four kinds and takes its noise from a
 * seeded generator.
 */
#include "patterns.h"

#include <QRandomGenerator>

namespace {

constexpr QRgb FRAME_RED = 0xff2d2d;

// XOR shifts and odd multipliers can each be undone, so different inputs give different results
// until the caller masks them to 24 bits.
quint32 mix(quint32 value)
{
    value ^= value >> 16;
    value *= 0x7feb352dU;
    value ^= value >> 15;
    value *= 0x846ca68bU;
    value ^= value >> 16;
    return value;
}

} // namespace

QImage pattern_image(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            QRgb value = mix(quint32(x) * 2654435761U ^ quint32(y) * 40503U) & 0xffffff;
            // Flipping the lowest bit turns ff2d2d into ff2d2c, so the red never occurs.
            if (value == FRAME_RED)
                value ^= 1;
            line[x] = 0xff000000U | value;
        }
    }
    return image;
}

QImage mixed_picture(QSize size, quint32 seed)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // Blocks are 37 by 23 pixels and their kinds shift diagonally: x 40, y 50 gives 1 + 2
            // = 3, the default case.
            switch ((x / 37 + y / 23) % 4) {
            case 0:
                line[x] = qRgb(x & 0xff, y & 0xff, (x + y) & 0xff);
                break;
            case 1:
                line[x] = random.generate() | 0xff000000u;
                break;
            case 2:
                line[x] = qRgb(200, 30, 60);
                break;
            default:
                line[x] = qRgb((x * 7) & 0xff, 128 + (random.bounded(9)), (y * 3) & 0xff);
            }
        }
    }
    return image;
}
