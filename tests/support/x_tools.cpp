/*
 * Moves the pointer and queries windows by running xdotool and xprop as child processes and
 * reading their exit codes or output. The queries wait up to five seconds for their tool, while
 * xdotool() waits without a limit. start_openbox instead leaves its program running in the
 * caller's QProcess and polls window_manager_running until the root window is marked.
 */
#include "x_tools.h"

#include <QMap>
#include <QProcess>
#include <QTest>
#include <QWidget>

bool xdotool(const QStringList &arguments)
{
    // execute returns a negative number if the tool can't start or crashes, so that reads as false
    // too.
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

bool pointer_to(QPoint global)
{
    return xdotool(
        {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())});
}

bool window_manager_running()
{
    QProcess process;
    process.start(QStringLiteral("xprop"),
                  {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    // Judged by the text: xprop prints "window id" only when the property is set.
    return process.waitForFinished(5000) && process.readAllStandardOutput().contains("window id");
}

bool start_openbox(QProcess *process)
{
    process->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    return process->waitForStarted() && QTest::qWaitFor(window_manager_running, 10000);
}

QRect x_geometry(const QWidget *window)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"),
                  {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
                   QString::number(window->winId())});
    if (!process.waitForFinished(5000) || process.exitCode() != 0)
        return QRect();
    QMap<QString, int> values;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split('=');
        // Lines look like "WIDTH=300"; the empty piece after the last newline is dropped here. A
        // name that never came reads as 0 below.
        if (parts.size() == 2)
            values.insert(QString::fromLatin1(parts.at(0)), parts.at(1).toInt());
    }
    return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
                 values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
}
