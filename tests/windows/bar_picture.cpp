#include "bar_picture.h"

#include <QColor>
#include <QMargins>

#include <algorithm>

#include "support/test_support.h"

namespace {

constexpr QRgb BUTTON_BORDER = 0x737d8b;
constexpr QRgb SAVE_BORDER = 0x58a9e8;
constexpr QRgb SIZE_LIST_BORDER = 0x7a8492;
// Left of every text, the border's rounded corner (radius 4) is behind; the padding is ahead.
constexpr int BESIDE_CORNER = 5;

QRgb rgb(const QImage &image, int x, int y)
{
    return image.pixel(x, y) & 0xffffff;
}

// White text and its solid middle; the sheet's borders and backgrounds are all darker.
bool bright(QRgb pixel)
{
    return std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)}) >= 0xa0;
}

// The notification's green (#76db9b) against the bar's dark background and grey border.
bool green(QRgb pixel)
{
    return qGreen(pixel) >= 0x80 && qGreen(pixel) - qRed(pixel) >= 0x30;
}

template <typename Test> QRect ink_inside(const QImage &image, const QRect &area, Test test)
{
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (test(rgb(image, x, y)))
                ink = ink.united(QRect(x, y, 1, 1));
        }
    }
    return ink;
}

// The widgets whose border has colour on the middle row: its pixels come in pairs, left and
// right edge of one widget. Top and bottom are found beside the left corner.
QString add_widgets(const QImage &bar, QRgb colour, const QString &kind, BarTexts *found)
{
    const int middle = bar.height() / 2;
    QList<int> edges;
    for (int x = 0; x < bar.width(); ++x) {
        if (rgb(bar, x, middle) == colour)
            edges.append(x);
    }
    if (edges.isEmpty() || edges.size() % 2 != 0)
        return QStringLiteral("%1 %2 border pixels of %3 on the middle row")
            .arg(edges.size())
            .arg(kind)
            .arg(QColor(colour).name());
    for (int i = 0; i < edges.size(); i += 2) {
        const int left = edges[i];
        const int right = edges[i + 1];
        const int column = left + BESIDE_CORNER;
        int top = middle;
        while (top > 0 && rgb(bar, column, top) != colour)
            --top;
        int bottom = middle;
        while (bottom < bar.height() - 1 && rgb(bar, column, bottom) != colour)
            ++bottom;
        const QRect border(QPoint(left, top), QPoint(right, bottom));
        const QString what = kind == QLatin1String("size list")
                                 ? kind
                                 : QStringLiteral("%1 at %2").arg(kind).arg(left);
        found->texts.append({what, border, ink_inside(bar, border.adjusted(1, 1, -1, -1), bright)});
    }
    return QString();
}

// The text's distance from the inside of its border on each side, against the least a text
// that fits keeps; a side with a negative least is not looked at.
QString gaps_fault(const QString &what, const QRect &border, const QRect &ink,
                   const QMargins &least)
{
    if (ink.isEmpty())
        return what + QStringLiteral(": no text");
    const QMargins gaps(ink.left() - border.left() - 1, ink.top() - border.top() - 1,
                        border.right() - 1 - ink.right(), border.bottom() - 1 - ink.bottom());
    if (gaps.left() < least.left() || gaps.top() < least.top() || gaps.right() < least.right() ||
        gaps.bottom() < least.bottom())
        return QStringLiteral("%1: text %2 px from the left, %3 from the top, %4 from the right, "
                              "%5 from the bottom of its border; one that fits keeps %6, %7, "
                              "%8, %9")
            .arg(what)
            .arg(gaps.left())
            .arg(gaps.top())
            .arg(gaps.right())
            .arg(gaps.bottom())
            .arg(least.left())
            .arg(least.top())
            .arg(least.right())
            .arg(least.bottom());
    return QString();
}

} // namespace

BarTexts find_bar_texts(const QImage &bar)
{
    BarTexts found;
    for (const auto &[colour, kind] : {std::pair{SIZE_LIST_BORDER, QStringLiteral("size list")},
                                       std::pair{BUTTON_BORDER, QStringLiteral("button")},
                                       std::pair{SAVE_BORDER, QStringLiteral("save button")}}) {
        const QString problem = add_widgets(bar, colour, kind, &found);
        if (!problem.isEmpty()) {
            found.problem = problem;
            return found;
        }
    }
    std::sort(found.texts.begin(), found.texts.end(),
              [](const BarText &a, const BarText &b) { return a.border.left() < b.border.left(); });
    // The size list, "↔", save, folder and exit.
    if (found.texts.size() != 5)
        found.problem = QStringLiteral("%1 widgets with a border, not 5").arg(found.texts.size());
    return found;
}

QString text_cut(const BarText &text)
{
    // The size list's arrow is on its right: only its left side is looked at there.
    const bool size_list = text.what == QLatin1String("size list");
    return gaps_fault(text.what, text.border, text.ink, QMargins(6, 3, size_list ? -1 : 6, 3));
}

QString changed_text(const QImage &first, const BarText &in_first, const QImage &second,
                     const BarText &in_second)
{
    const QString difference =
        first_difference(second.copy(in_second.ink), first.copy(in_first.ink));
    return difference.isEmpty() ? QString() : in_second.what + QStringLiteral(": ") + difference;
}

QString message_fault(const QImage &bar)
{
    const BarTexts widgets = find_bar_texts(bar);
    if (!widgets.problem.isEmpty())
        return widgets.problem;
    // Right of the buttons, within the size list's rows (the tallest widget): the bar's rounded
    // corners, where the screen behind it shows, stay out.
    const QRect size_list = widgets.texts.first().border;
    const QRect area(QPoint(widgets.texts.last().border.right(), size_list.top()),
                     QPoint(bar.width() - 1, size_list.bottom()));
    return gaps_fault(QStringLiteral("message"), area,
                      ink_inside(bar, area.adjusted(1, 1, -1, -1), green), QMargins(-1, -1, 6, -1));
}
