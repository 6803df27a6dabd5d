/*
 * Lists what a folder holds, sorts the entries into kinds, empties a folder and checks a PNG for
 * completeness. list_captures works on the sorted relative paths from all_entries, so its three
 * lists come out sorted too. png_problem stops at the first fault and returns it as text, ready
 * for a test to print.
 */
#include "capture_checks.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

QStringList all_entries(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.append(QDir(folder).relativeFilePath(it.next()));
    entries.sort();
    return entries;
}

QStringList all_files(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

CaptureListing list_captures(const QString &folder)
{
    CaptureListing listing;
    for (const QString &entry : all_entries(folder)) {
        // The paths are relative, so a slash means a subfolder: "a.png" is a final, while
        // "sub/a.png" and the hidden ".a.png" go to others.
        if (entry.startsWith(QLatin1String(".quendrix-")) && entry.endsWith(QLatin1String(".part")))
            listing.partials.append(entry);
        else if (entry.endsWith(QLatin1String(".png")) && !entry.startsWith(QLatin1Char('.')) &&
                 !entry.contains(QLatin1Char('/')))
            listing.finals.append(entry);
        else
            listing.others.append(entry);
    }
    return listing;
}

void empty_folder(const QString &folder)
{
    QDir dir(folder);
    for (const QString &entry :
         dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        // isDir() follows symbolic links, so a link to a folder is sorted out here and removed as
        // a link; the contents of its target stay.
        if (QFileInfo(dir.filePath(entry)).isDir() && !QFileInfo(dir.filePath(entry)).isSymLink())
            QDir(dir.filePath(entry)).removeRecursively();
        else
            dir.remove(entry);
    }
}

QString png_problem(const QString &path, QSize expected_size)
{
    QImageReader reader(path, "png");
    if (!reader.canRead())
        return QStringLiteral("%1 is no PNG: %2").arg(path, reader.errorString());
    if (reader.size() != expected_size)
        return QStringLiteral("%1 is %2x%3, not %4x%5")
            .arg(path)
            .arg(reader.size().width())
            .arg(reader.size().height())
            .arg(expected_size.width())
            .arg(expected_size.height());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 12)
        return QStringLiteral("%1 can't be read to its end").arg(path);
    file.seek(file.size() - 12);
    // The explicit length is needed because the chunk starts with NUL bytes: 4 bytes of length
    // (0), 4 of type and 4 of checksum make the 12 read here.
    static const QByteArray iend("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    if (file.read(12) != iend)
        return QStringLiteral("%1 does not end with IEND: truncated").arg(path);
    return QString();
}

bool reset_peak_memory()
{
    QFile clear_refs(QStringLiteral("/proc/self/clear_refs"));
    return clear_refs.open(QIODevice::WriteOnly) && clear_refs.write("5") == 1;
}
