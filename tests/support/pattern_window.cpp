/*
 * Draws a generated picture unscaled into a window and works out how an area of the screen should
 * then look. The constructor sizes picture and window alike, and paintEvent and expected both read
 * that one _image.
 */
#include "pattern_window.h"

#include <QPainter>
#include <QTest>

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
    // A window at 100,50 seen from a rectangle at 90,40 puts the image at 10,10; the painter clips
    // what falls outside.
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
