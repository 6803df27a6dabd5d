/*
 * Turns space-separated edge names into an EdgeSet and back, the latter for test failure messages.
 * Order and repeats don't matter on the way in; the text comes out as left, right, top, bottom.
 */
#include "edge_names.h"

#include <QByteArrayList>
#include <QStringList>

EdgeSet edges_from(const QString &names)
{
    EdgeSet edges;
    for (const QString &name : names.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (name == QLatin1String("left"))
            edges.left = true;
        else if (name == QLatin1String("right"))
            edges.right = true;
        else if (name == QLatin1String("top"))
            edges.top = true;
        else if (name == QLatin1String("bottom"))
            edges.bottom = true;
        else
            qFatal("unknown edge name %s", qPrintable(name));
    }
    return edges;
}

char *toString(const EdgeSet &edges)
{
    QByteArrayList names;
    if (edges.left)
        names << "left";
    if (edges.right)
        names << "right";
    if (edges.top)
        names << "top";
    if (edges.bottom)
        names << "bottom";
    // QTest frees this text with delete[], so it has to be a qstrdup copy; the joined array lives
    // just until the statement ends.
    return qstrdup(names.isEmpty() ? "{}" : names.join(' ').constData());
}
