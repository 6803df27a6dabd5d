#include "window_manager.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QThread>

namespace {

QByteArray xprop(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xprop"), arguments);
    return process.waitForFinished(5000) && process.exitCode() == 0
               ? process.readAllStandardOutput()
               : QByteArray();
}

// A window manager that follows the EWMH names its check window on the root. One that was
// killed leaves the name behind: the window itself must still be there.
bool window_manager_running()
{
    const QRegularExpressionMatch id =
        QRegularExpression(QStringLiteral("window id # (0x[0-9a-f]+)"))
            .match(QString::fromLatin1(
                xprop({QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})));
    return id.hasMatch() &&
           xprop({QStringLiteral("-id"), id.captured(1), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
               .contains("window id");
}

} // namespace

WindowManager::~WindowManager()
{
    stop();
}

bool WindowManager::start()
{
    // It complains of a missing menu file on every start: nothing a test needs to see.
    _process.setStandardOutputFile(QProcess::nullDevice());
    _process.setStandardErrorFile(QProcess::nullDevice());
    _process.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!_process.waitForStarted())
        return false;
    const QDeadlineTimer deadline(10000);
    while (!window_manager_running()) {
        if (deadline.hasExpired() || _process.state() != QProcess::Running)
            return false;
        QThread::msleep(50);
    }
    return true;
}

void WindowManager::stop()
{
    if (_process.state() == QProcess::NotRunning)
        return;
    // Asked to end, it gives the windows back to the root and takes its names along.
    _process.terminate();
    if (!_process.waitForFinished(5000)) {
        _process.kill();
        _process.waitForFinished();
    }
}
