#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <utility>

class QIODevice;

// What a saved file records about its capture, as PNG text chunks.
struct CaptureInfo
{
    QDateTime time;
    QRect region; // in desktop device pixels
};

// The local time as RFC 3339 with its offset, e.g. "2024-05-01T14:03:09+09:00".
QString png_creation_time(const QDateTime &time);

// The text chunks every saved file carries: "Software", "Creation Time", "Capture Region"
// ("x,y,width,height"), as Latin-1 keyword and text.
QList<std::pair<QByteArray, QByteArray>> png_text_chunks(const CaptureInfo &info);

// Writes image as an opaque 8-bit RGB PNG to device. Returns an empty text on success, else a
// description of the failure (the device's own error where it has one).
QString write_png(const QImage &image, QIODevice *device, const CaptureInfo &info);
