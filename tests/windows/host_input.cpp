#include "host_input.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <string>

#include <windows.h>

namespace {

// Runs a shell command line on the Unix side and waits for it. Wine starts a Unix program
// that CreateProcess is given, but does not follow it (its handle is signalled at once), so
// the command leaves its exit status in a file that is watched instead.
QString run_on_host(const QString &script, int timeout_ms)
{
    // Z: is the Unix root, so the folder is /tmp/... for the shell too.
    QTemporaryDir folder(QStringLiteral("Z:/tmp/quendrix-host-XXXXXX"));
    if (!folder.isValid())
        return QStringLiteral("no folder under Z:/tmp");
    const QString unix_folder = folder.path().mid(2);
    const QString status = folder.filePath(QStringLiteral("status"));
    const QString line =
        QStringLiteral("Z:\\bin\\sh -c \"%1; echo $? > %2/part && mv %2/part %2/status\"")
            .arg(script, unix_folder);
    std::wstring command = line.toStdWString();
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return QStringLiteral("could not start /bin/sh: error %1").arg(GetLastError());
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    QElapsedTimer waiting;
    waiting.start();
    while (!QFile::exists(status)) {
        if (waiting.elapsed() > timeout_ms)
            return QStringLiteral("no end of: ") + script;
        QThread::msleep(20);
    }
    QFile file(status);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unreadable status of: ") + script;
    const QByteArray code = file.readAll().trimmed();
    if (code != "0")
        return QStringLiteral("exit status %1 of: %2").arg(QString::fromLatin1(code), script);
    return QString();
}

// wine's desktop coordinates are the server's root coordinates less the virtual screen's
// top-left corner (the primary monitor is at 0,0 in wine, wherever it lies on the root).
QPoint on_root(QPoint desktop)
{
    return desktop -
           QPoint(GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN));
}

} // namespace

QString drag_through_server(QPoint from, QPoint to)
{
    // Small steps with pauses, as a hand moves: the window manager starts its move on the
    // first motion after the press, and the last step lands exactly on to.
    constexpr int STEPS = 8;
    const QPoint start = on_root(from);
    QStringList words = {QStringLiteral("xdotool mousemove %1 %2 sleep 0.2 mousedown 1 sleep 0.3")
                             .arg(start.x())
                             .arg(start.y())};
    for (int step = 1; step <= STEPS; ++step) {
        const QPoint point = on_root(from + (to - from) * step / STEPS);
        words.append(QStringLiteral("mousemove %1 %2 sleep 0.05").arg(point.x()).arg(point.y()));
    }
    words.append(QStringLiteral("sleep 0.3 mouseup 1"));
    return run_on_host(words.join(u' '), 20000);
}
