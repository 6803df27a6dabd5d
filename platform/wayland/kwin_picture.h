#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>
#include <QVariantMap>

#include "screen_grabber.h"

// The pure half of KWin's screenshot grabber: the call's error in our causes, and the raw
// pixels KWin writes into the pipe turned into a grab.

// KWin's D-Bus error (its name and message) as a cause; NoAuthorized is KwinNotAuthorized.
GrabFailure kwin_call_failure(const QString &error_name, const QString &message);

// The pixels of area (a part of box) that KWin wrote in the layout the reply names ("type"
// raw, "width", "height", "stride", "format" as Qt's image format number), placed
// into a grab of box: device pixels, what of box lies beyond area or every screen black.
GrabResult kwin_raw_grab(const QByteArray &pixels, const QVariantMap &reply, const QRect &box,
                         const QRect &area, const QList<QRect> &screens);
