#pragma once

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include "screen_grabber.h"

// The pure half of the portal grabber: turning the portal's picture into a grab, and deciding
// whether its file may be removed.

// The portal's picture shows the whole layout (the bounding box of screens, in global
// coordinates) in the outputs' device pixels: a uniform multiple of the layout's size. Cuts the
// device pixels under box out of it; what of box lies beyond every screen is black. Fails where
// the picture is smaller than the layout or not a uniform multiple of it.
GrabResult cut_portal_picture(const QImage &picture, const QList<QRect> &screens, const QRect &box);

// Whether the file the portal returned is a temporary file that this request created, which
// the program then removes: a regular file (no link) of this user directly in the temporary
// folder, last written no earlier than the request. Anything else (the user's pictures folder,
// the document portal's files, older files) is left alone.
bool is_disposable_portal_file(const QString &path, const QDateTime &request_start);
