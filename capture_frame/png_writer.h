#pragma once

#include <QDateTime>
#include <QImage>
#include <QRect>
#include <QString>

class QIODevice;

// What a saved file records about its capture, as PNG text chunks.
struct CaptureInfo
{
    QDateTime time;
    QRect region; // in desktop device pixels
};

// Writes image as an opaque 8-bit RGB PNG to device. Returns an empty text on success, else a
// description of the failure (the device's own error where it has one).
QString write_png(const QImage &image, QIODevice *device, const CaptureInfo &info);
