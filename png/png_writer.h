#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

#include "pixel_buffer.h"

class QIODevice;
class QImage;

// tEXt chunks in file order, as Latin-1 keyword and text.
using PngTextChunks = QList<std::pair<QByteArray, QByteArray>>;

// Why a PNG could not be written; the messages unit puts it into words.
struct PngFailure
{
    enum class Cause {
        None,
        EmptyImage,
        NoMemoryToConvert,     // the picture could not be turned into 8-bit RGB
        CompressionNotStarted, // the deflate codec refused to start
        CompressionFailed,
        NoMemoryToCompress,
        Device, // detail: the device's own error text
    };

    Cause cause = Cause::None;
    QString detail = {};

    bool failed() const { return cause != Cause::None; }
};

// Writes picture as an opaque 8-bit RGB PNG with texts to device; Cause::None on success.
PngFailure write_png(const PixelBuffer &picture, QIODevice *device, const PngTextChunks &texts);

// The same for an image of any format (png_writer_image.cpp, the one file here that needs
// Qt's GUI).
PngFailure write_png(const QImage &image, QIODevice *device, const PngTextChunks &texts);
