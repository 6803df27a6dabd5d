#include "pictures_folder.h"

#include <QStandardPaths>

QString system_pictures_folder()
{
    // Qt reads user-dirs.dirs, and answers home/Pictures where it names no folder.
    // A disabled entry ("$HOME/") comes back as the home folder itself, and one outside the
    // file's forms ("~/Bilder", "${HOME}/x", "") as it stands, relative.
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}
