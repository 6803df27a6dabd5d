#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>

#include "support/patterns.h"
#include "support/test_support.h"

// Makes image the X root window's background. The server repaints it by itself wherever a
// window above goes away, so it is on the screen again when a capture grabs, with no client
// painting in between. False without an X connection. With announce the picture is also named
// in _XROOTPMAP_ID, where a compositing manager looks for the desktop's picture.
bool set_root_background(const QImage &image, bool announce = false);

// What a capture of box must hold: the desktop's pixels where a screen covers them, black
// elsewhere (beyond the root and in the gaps between monitors).
QImage expected_capture(const QImage &desktop, const QRect &box, const QList<QRect> &screens);
