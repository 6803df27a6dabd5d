#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <utility>

class QIODevice;

// tEXt chunks in file order, as Latin-1 keyword and text.
using PngTextChunks = QList<std::pair<QByteArray, QByteArray>>;

// Writes image as an opaque 8-bit RGB PNG with texts to device. Returns an empty text on
// success, else a description of the failure (the device's own error where it has one).
QString write_png(const QImage &image, QIODevice *device, const PngTextChunks &texts);
