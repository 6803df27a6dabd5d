#include "notification_text.h"

#include <QRegularExpression>

namespace {

// Where the last path in text starts, or -1: a root, drive or share at the start of a word.
qsizetype last_path_start(const QString &text)
{
    static const QRegularExpression path_start(
        QStringLiteral(R"((?<![^\s:：（(「"'])(?:[A-Za-z]:[\\/]|\\\\|/))"));
    qsizetype start = -1;
    QRegularExpressionMatchIterator matches = path_start.globalMatch(text);
    while (matches.hasNext())
        start = matches.next().capturedStart();
    return start;
}

// The path with its middle left out so that it fits room, keeping its last part whole if it can.
QString shorten_path(const QString &path, const QFontMetrics &metrics, int room)
{
    static const QRegularExpression separator(QStringLiteral(R"([/\\])"));
    // A trailing separator belongs to the last part.
    const qsizetype cut = path.lastIndexOf(separator, path.size() - 2);
    const int ellipsis = metrics.horizontalAdvance(QChar(0x2026));
    if (cut > 0) {
        const QString name = path.mid(cut);
        const int folder_room = room - metrics.horizontalAdvance(name);
        if (folder_room >= ellipsis)
            return metrics.elidedText(path.left(cut), Qt::ElideMiddle, folder_room) + name;
    }
    return metrics.elidedText(path, Qt::ElideMiddle, room);
}

QString fit_once(const QString &text, const QFontMetrics &metrics, int width)
{
    const qsizetype start = last_path_start(text);
    if (start >= 0) {
        const QString head = text.left(start);
        const int room = width - metrics.horizontalAdvance(head);
        if (room >= metrics.horizontalAdvance(QStringLiteral("\u2026/\u2026")))
            return head + shorten_path(text.mid(start), metrics, room);
    }
    // The start says what failed and why: it is what stays.
    return metrics.elidedText(text, Qt::ElideRight, width);
}

} // namespace

QString fit_message(const QString &text, const QFontMetrics &metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    // The parts are measured one by one; kerning across the joins may add a pixel or two.
    int target = width;
    QString fitted = fit_once(text, metrics, target);
    for (int attempt = 0; attempt < 3 && metrics.horizontalAdvance(fitted) > width; ++attempt) {
        target -= metrics.horizontalAdvance(fitted) - width;
        fitted = fit_once(text, metrics, target);
    }
    return fitted;
}
