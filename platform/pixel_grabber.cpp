#include "pixel_grabber.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

QSize device_size(const QRect &box, qreal scale)
{
    return QSize(int(std::lround(box.width() * scale)), int(std::lround(box.height() * scale)));
}

QRect overlap(const QRect &box, const QRect &area)
{
    if (box.isEmpty() || area.isEmpty())
        return QRect();
    // Right and bottom exclusive, in 64 bits: a box may end at the largest int.
    const qint64 left = std::max(box.left(), area.left());
    const qint64 top = std::max(box.top(), area.top());
    const qint64 right =
        std::min(qint64(box.left()) + box.width(), qint64(area.left()) + area.width());
    const qint64 bottom =
        std::min(qint64(box.top()) + box.height(), qint64(area.top()) + area.height());
    if (right <= left || bottom <= top)
        return QRect();
    return QRect(int(left), int(top), int(right - left), int(bottom - top));
}

void blacken_outside_screens(const PixelBuffer &pixels, const QRect &box,
                             const QList<QRect> &screens)
{
    // Row by row, in the picture's own coordinates, which stay small wherever the box lies:
    // each row is black but where a screen covers it.
    const QRect whole(QPoint(0, 0), pixels.size());
    QList<QRect> parts;
    for (const QRect &screen : screens) {
        const QRect part = overlap(box, screen);
        if (part.size() == box.size())
            return; // the usual case: one screen holds the whole box
        if (!part.isEmpty())
            parts.append(part.translated(-box.topLeft()).intersected(whole));
    }
    std::vector<std::pair<int, int>> covered; // [from, to) of the row
    for (int y = 0; y < pixels.height(); ++y) {
        covered.clear();
        for (const QRect &part : parts) {
            if (y >= part.top() && y <= part.bottom())
                covered.emplace_back(part.left(), part.left() + part.width());
        }
        std::sort(covered.begin(), covered.end());
        uint32_t *row = pixels.row(y);
        int x = 0;
        for (const auto &[from, to] : covered) {
            if (from > x)
                std::fill(row + x, row + from, 0xff000000u);
            x = std::max(x, to);
        }
        if (x < pixels.width())
            std::fill(row + x, row + pixels.width(), 0xff000000u);
    }
}
