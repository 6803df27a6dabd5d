/*
 * Paints a make-believe desktop in layers: noise as wallpaper, a panel of icons, then overlapping
 * windows of text, with a chart in about one of three. One random generator, seeded with a
 * constant, is handed through all the helpers, so a given size yields the same picture on each
 * call. The order in which they draw numbers is part of the result: one draw more or fewer changes
 * what is painted after it.
 */
#include "busy_picture.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

namespace {

// Smooth colour noise in several octaves, like an out-of-focus photograph.
QImage wallpaper(QSize size, QRandomGenerator *random)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(40, 70, 110));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Coarse octaves carry the shapes, fine ones only texture, as in a photograph.
    for (const auto &[cell, opacity] : {std::pair{256, 1.0}, {64, 0.4}, {16, 0.2}}) {
        painter.setOpacity(opacity);
        // One extra cell makes up for the division rounding down and one more is spare: a width of
        // 1000 with cells of 256 gives 3 + 2 = 5 cells, 1280 pixels, and what hangs over is
        // clipped.
        QImage coarse(size.width() / cell + 2, size.height() / cell + 2, QImage::Format_RGB32);
        for (int y = 0; y < coarse.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(coarse.scanLine(y));
            for (int x = 0; x < coarse.width(); ++x)
                line[x] = qRgb(int(random->bounded(256)), int(random->bounded(256)),
                               int(random->bounded(256)));
        }
        painter.drawImage(QRect(QPoint(0, 0), coarse.size() * cell), coarse);
    }
    painter.end();
    // Grain of a few levels on every pixel, as a camera leaves it.
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // bounded(7) gives 0 to 6, so the grain runs from -3 to 3. All three channels get the
            // same value, which changes the brightness, and qBound stops 254 + 3 from wrapping
            // round to 1.
            const int grain = int(random->bounded(7)) - 3;
            const QRgb p = line[x];
            line[x] = qRgb(qBound(0, qRed(p) + grain, 255), qBound(0, qGreen(p) + grain, 255),
                           qBound(0, qBlue(p) + grain, 255));
        }
    }
    return image;
}

QString words(QRandomGenerator *random, int count)
{
    static const char *const vocabulary[] = {
        "capture", "frame", "border", "pixel",   "window", "screen",   "region",   "render",
        "buffer",  "queue", "thread", "deflate", "filter", "Quendrix", "0x3fa2",   "12:45",
        "return",  "const", "QImage", "width",   "height", "offset",   "settings", "folder"};
    QString text;
    for (int i = 0; i < count; ++i)
        text += QLatin1String(vocabulary[random->bounded(int(std::size(vocabulary)))]) +
                QLatin1Char(' ');
    return text;
}

void paint_window(QPainter *painter, const QRect &rect, QRandomGenerator *random)
{
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0, 0, 0, 60));
    painter->drawRoundedRect(rect.translated(6, 8), 8, 8); // shadow
    painter->setBrush(random->bounded(2) ? QColor(250, 250, 248) : QColor(30, 32, 38));
    // Read here because the brush is replaced by the title's gradient below; the flag later picks
    // text light enough for a dark window (value 230) or dark enough for a light one (60).
    const bool dark = painter->brush().color().lightness() < 128;
    painter->drawRoundedRect(rect, 6, 6);
    QLinearGradient title(rect.topLeft(), rect.topLeft() + QPoint(0, 30));
    title.setColorAt(0, QColor::fromHsv(int(random->bounded(360)), 90, 200));
    title.setColorAt(1, QColor::fromHsv(int(random->bounded(360)), 120, 150));
    painter->setBrush(title);
    painter->drawRect(rect.x(), rect.y(), rect.width(), 30);
    for (int i = 0; i < 3; ++i) { // window buttons
        painter->setBrush(QColor::fromHsv(i * 60, 200, 230));
        painter->drawEllipse(QPoint(rect.right() - 20 - i * 22, rect.y() + 15), 7, 7);
    }
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13 + int(random->bounded(4)));
    painter->setFont(font);
    const int line_height = font.pixelSize() + 5;
    // drawText takes y as the baseline, so the first line sits 18 pixels below the 30 pixel title.
    // Lines aren't clipped to the window and may run past its right edge.
    for (int y = rect.y() + 48; y < rect.bottom() - 10; y += line_height) {
        const int indent = int(random->bounded(5)) * 16;
        painter->setPen(
            QColor::fromHsv(int(random->bounded(360)), int(random->bounded(180)), dark ? 230 : 60));
        painter->drawText(rect.x() + 12 + indent, y, words(random, 4 + int(random->bounded(10))));
    }
    painter->setPen(Qt::NoPen);
}

void paint_chart(QPainter *painter, const QRect &rect, QRandomGenerator *random)
{
    painter->fillRect(rect, QColor(245, 246, 250));
    painter->setPen(QPen(QColor(200, 200, 210), 1));
    for (int x = rect.left(); x < rect.right(); x += 40)
        painter->drawLine(x, rect.top(), x, rect.bottom());
    for (int series = 0; series < 4; ++series) {
        painter->setPen(QPen(QColor::fromHsv(series * 80, 220, 200), 2));
        QPolygonF line;
        double value = rect.center().y();
        for (int x = rect.left(); x < rect.right(); x += 6) {
            // A random walk: each step of 6 pixels moves the line by -15 up to just under 15, held
            // inside the chart's top and bottom.
            value = qBound(double(rect.top()), value + random->bounded(30.0) - 15,
                           double(rect.bottom()));
            line << QPointF(x, value);
        }
        painter->drawPolyline(line);
    }
}

} // namespace

QImage busy_picture(QSize size)
{
    QRandomGenerator random(20240501);
    QImage image = wallpaper(size, &random);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // A panel along the top with icons.
    painter.fillRect(0, 0, size.width(), 34, QColor(22, 24, 28, 230));
    for (int x = 8; x < size.width(); x += 44) {
        painter.setBrush(QColor::fromHsv(int(random.bounded(360)), 160, 220));
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(x, 5, 24, 24, 5, 5);
    }
    // Windows cascading over about half of the desktop, a chart in some of them.
    const int count = qMax(4, size.width() * size.height() / 400000);
    // One window for every 400000 pixels, but at least four: 1920x1080 gives 5, 3840x2160 gives
    // 20, and 1280x720 would give 2 and gets 4.
    for (int i = 0; i < count; ++i) {
        const int w = 300 + int(random.bounded(qMax(1, size.width() / 3)));
        const int h = 200 + int(random.bounded(qMax(1, size.height() / 3)));
        // The left edge stays below the width less w / 2, so on a usual screen at least half of a
        // window's width is visible; qMax keeps the bound passed to bounded positive on tiny
        // sizes.
        const QRect rect(int(random.bounded(qMax(1, size.width() - w / 2))),
                         40 + int(random.bounded(qMax(1, size.height() - h / 2))), w, h);
        paint_window(&painter, rect, &random);
        if (random.bounded(3) == 0)
            paint_chart(&painter, rect.adjusted(w / 2, 60, -12, -12), &random);
    }
    return image;
}
