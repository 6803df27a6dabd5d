/*
 * Turns the Win32 layer's wide-string path into a '/'-separated QString.
 */
#include "pictures_folder.h"

#include <QDir>

#include "win32_layer.h"

QString system_pictures_folder()
{
    return QDir::fromNativeSeparators(QString::fromStdWString(win32::pictures_folder()));
}
