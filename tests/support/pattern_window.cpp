#include "pattern_window.h"

#include <QPainter>
#include <QTest>

QImage pattern_image(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            quint32 h = quint32(x) * 0x9E3779B1u ^ quint32(y) * 0x85EBCA77u;
            h ^= h >> 15;
            h *= 0x2C1B3C6Du;
            h ^= h >> 12;
            line[x] = 0xff000000u | (h & 0xffffffu);
        }
    }
    return image;
}

PatternWindow::PatternWindow(const QRect &geometry)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint),
      _image(pattern_image(geometry.size()))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(geometry);
}

QImage PatternWindow::expected(const QRect &global) const
{
    QImage result(global.size(), QImage::Format_RGB32);
    result.fill(Qt::black);
    QPainter painter(&result);
    painter.drawImage(geometry().topLeft() - global.topLeft(), _image);
    return result;
}

void PatternWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(0, 0, _image);
}

bool show_and_wait_painted(QWidget *window)
{
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return false;
    // Let the backing store reach the server before anything reads the screen.
    QTest::qWait(200);
    return true;
}
