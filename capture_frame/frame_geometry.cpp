/*
 * Works out the frame's rectangles and limits from arguments and constants alone, with no state
 * and no window calls. The desktop's bounding rectangle feeds the start position and the part of
 * the frame a window has to cover, while resizing turns a drag distance into a rectangle within
 * the size limits. Sums of x and width give the first pixel past an edge, whereas right() and
 * bottom() name the last one inside.
 */
#include "frame_geometry.h"

#include <algorithm>

#include "app_constants.h"

namespace frame_geometry {

int clamp_capture_size(int value)
{
    return std::max(MIN_CAPTURE_SIZE, std::min(MAX_CAPTURE_SIZE, value));
}

QRect virtual_geometry(const QList<QRect> &screens)
{
    if (screens.isEmpty())
        return QRect(0, 0, 1920, 1080);
    QRect united = screens.first();
    for (qsizetype i = 1; i < screens.size(); ++i)
        united = united.united(screens.at(i));
    return united;
}

QPoint first_run_position(const QRect &virtual_rect)
{
    return virtual_rect.topLeft() + QPoint(40, 40);
}

QPoint start_position(QPoint stored, const QRect &virtual_rect)
{
    // In 64 bits: a stored corner near the int limits must not overflow QRect's arithmetic.
    const qint64 left = stored.x();
    const qint64 top = stored.y();
    // The square spans stored to stored + 79. With the desktop's left at 0, a stored x of -79
    // still touches it and -80 doesn't.
    const bool intersects = left <= virtual_rect.right() && left + 79 >= virtual_rect.left() &&
                            top <= virtual_rect.bottom() && top + 79 >= virtual_rect.top();
    return intersects ? stored : first_run_position(virtual_rect);
}

int capture_screen_index(const QRect &frame, const QList<QRect> &screens)
{
    int best = -1;
    // Starting below zero lets the first screen win even with no overlap; the strict comparison
    // then leaves ties with the earlier screen.
    qint64 best_area = -1;
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const QRect overlap = frame.intersected(screens.at(i));
        const qint64 area = qint64(std::max(0, overlap.width())) * std::max(0, overlap.height());
        if (area > best_area) {
            best = int(i);
            best_area = area;
        }
    }
    return best;
}

QPoint control_bar_position(const QRect &frame, QSize bar, const QRect &available)
{
    const int min_x = available.left();
    const int max_x = available.right() - bar.width() + 1;
    // std::clamp needs ordered limits, so a bar wider than the area is left-aligned instead. An
    // area of 0 to 1919 and a bar of 400 give a max_x of 1520.
    const int x = max_x < min_x ? min_x : std::clamp(frame.x(), min_x, max_x);

    const int above_y = frame.y() - bar.height() - CONTROL_BAR_GAP;
    const int below_y = frame.y() + frame.height() + CONTROL_BAR_GAP;
    int y = above_y >= available.top() ? above_y : below_y;
    // Not std::clamp: when the bar is taller than the area the bottom limit must win.
    y = std::min(std::max(y, available.top()), available.bottom() - bar.height() + 1);
    return QPoint(x, y);
}

QRect resized_geometry(const QRect &start, EdgeSet edges, QPoint delta)
{
    int x = start.x();
    int y = start.y();
    int width = start.width();
    int height = start.height();

    if (edges.left) {
        const int right = start.x() + start.width();
        // Limiting x rather than the width holds the right edge still: from x 100 and width 200, a
        // delta of 180 stops at 300 - 56 = 244, width 56.
        x = std::max(right - MAX_OUTER_SIZE,
                     std::min(start.x() + delta.x(), right - MIN_OUTER_SIZE));
        width = right - x;
    } else if (edges.right) {
        width = std::max(MIN_OUTER_SIZE, std::min(MAX_OUTER_SIZE, start.width() + delta.x()));
    }
    if (edges.top) {
        const int bottom = start.y() + start.height();
        y = std::max(bottom - MAX_OUTER_SIZE,
                     std::min(start.y() + delta.y(), bottom - MIN_OUTER_SIZE));
        height = bottom - y;
    } else if (edges.bottom) {
        height = std::max(MIN_OUTER_SIZE, std::min(MAX_OUTER_SIZE, start.height() + delta.y()));
    }
    return QRect(x, y, width, height);
}

QRect window_part(const QRect &frame, const QRect &shown)
{
    QRect part = frame & shown;
    if (part.isEmpty())
        return frame;
    // Along one axis: at least the least length, within the frame, over the shown part.
    const auto grown = [](int start, int length, int frame_start, int frame_length) {
        // A frame from -500 to 9 on a desktop starting at 0 shows 10 pixels; wanted becomes 56 and
        // the start moves back to -46. Capping at frame_length keeps the clamp's limits in order.
        const int wanted = std::min(frame_length, std::max(length, MIN_OUTER_SIZE));
        return std::pair(std::clamp(start, frame_start, frame_start + frame_length - wanted),
                         wanted);
    };
    const auto [x, width] = grown(part.x(), part.width(), frame.x(), frame.width());
    const auto [y, height] = grown(part.y(), part.height(), frame.y(), frame.height());
    return QRect(x, y, width, height);
}

QRect capture_rect(QPoint top_left, int capture_width, int capture_height)
{
    return QRect(top_left + QPoint(BORDER_WIDTH, BORDER_WIDTH),
                 QSize(capture_width, capture_height));
}

} // namespace frame_geometry
