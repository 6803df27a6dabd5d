/*
 * Formats a capture's time and region as the ASCII text that its PNG chunks carry.
 */
#include "capture_metadata.h"

#include <cstdlib>

#include "app_constants.h"

QString png_creation_time(const QDateTime &time)
{
    // Qt's ISO format leaves the offset out for local times; RFC 3339 needs it.
    const int offset = time.offsetFromUtc();
    // The sign is taken from the offset itself, since whole hours can lose it: -1800 seconds gives
    // 30 minutes, 0 hours and "-00:30".
    const int minutes = std::abs(offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
           QStringLiteral("%1%2:%3")
               .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString region_text(const QRect &region)
{
    // Left of or above the desktop's origin, x and y are negative and keep their sign, as in
    // "-1920,0,1920,1080".
    return QStringLiteral("%1,%2,%3,%4")
        .arg(region.x())
        .arg(region.y())
        .arg(region.width())
        .arg(region.height());
}

PngTextChunks png_text_chunks(const CaptureInfo &info)
{
    const QString region = region_text(info.region);
    return {
        {"Software", QByteArray(APP_NAME)},
        {"Creation Time", png_creation_time(info.time).toLatin1()},
        {"Capture Region", region.toLatin1()},
    };
}
