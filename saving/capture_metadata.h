#pragma once

#include <QDateTime>
#include <QRect>
#include <QString>

#include "png_writer.h"

// What a saved file records about its capture, as PNG text chunks.
struct CaptureInfo
{
    QDateTime time;
    QRect region; // in desktop device pixels
};

// The local time as RFC 3339 with its offset, e.g. "2024-05-01T14:03:09+09:00".
QString png_creation_time(const QDateTime &time);

// A region as "x,y,width,height": the "Capture Region" chunk's form, and --capture's.
QString region_text(const QRect &region);

// The text chunks every saved file carries: "Software", "Creation Time", "Capture Region"
// ("x,y,width,height").
PngTextChunks png_text_chunks(const CaptureInfo &info);
