#pragma once

#include <QImage>
#include <QWidget>

#include "support/patterns.h"

// A frameless window covering geometry that paints pattern_image 1:1 (device pixels), for
// tests that compare a capture with what was on the screen.
class PatternWindow : public QWidget
{
public:
    explicit PatternWindow(const QRect &geometry);
    const QImage &image() const { return _image; }
    // The expected pixels of a global rectangle (black where the window does not reach).
    QImage expected(const QRect &global) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage _image;
};

// Shows window and waits until the X server has painted it.
bool show_and_wait_painted(QWidget *window);
