#include "installed_program.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QThread>

#include "run_tool.h"

InstalledProgram::InstalledProgram(const QString &executable) : _executable(executable)
{
    _process.setProcessChannelMode(QProcess::MergedChannels);
}

InstalledProgram::~InstalledProgram()
{
    if (_process.state() != QProcess::NotRunning) {
        _process.kill();
        _process.waitForFinished();
    }
}

bool InstalledProgram::start()
{
    _process.start(_executable, {});
    if (!_process.waitForStarted()) {
        _error = QStringLiteral("%1 did not start: %2").arg(_executable, _process.errorString());
        return false;
    }
    // A generous bound for a loaded machine; the frame usually shows within a second.
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        if (_process.waitForFinished(100)) {
            _error =
                QStringLiteral("the program ended before showing its frame (exit code %1):\n%2")
                    .arg(_process.exitCode())
                    .arg(QString::fromLocal8Bit(_process.readAll()));
            return false;
        }
        if (_find_frame())
            return true;
    }
    _error = QStringLiteral("no viewable window \"Quendrix\" appeared");
    return false;
}

bool InstalledProgram::_find_frame()
{
    // xwininfo -root -tree: `0x200006 "Quendrix": ("quendrix" "Quendrix")  1006x606+40+40 ...`
    static const QRegularExpression frame_line(
        QStringLiteral(R"re(^\s*(0x[0-9a-f]+) "Quendrix": \("([^"]*)" "([^"]*)"\))re"),
        QRegularExpression::MultilineOption);
    const ToolResult tree = run_tool(QStringLiteral("xwininfo"), {"-root", "-tree"});
    auto matches = frame_line.globalMatch(QString::fromUtf8(tree.output));
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const ToolResult info = run_tool(QStringLiteral("xwininfo"), {"-id", match.captured(1)});
        if (info.output.contains("Map State: IsViewable")) {
            _frame_window = match.captured(1);
            _window_class = match.captured(3);
            return true;
        }
    }
    return false;
}

int InstalledProgram::quit()
{
    // Right after the frame maps, the program may not hold the keyboard focus yet and the key
    // goes elsewhere: it is sent again until the program ends.
    for (int attempt = 0; attempt < 5; ++attempt) {
        run_tool(QStringLiteral("xdotool"), {"key", "Escape"});
        if (_process.waitForFinished(2000))
            return _process.exitStatus() == QProcess::NormalExit ? _process.exitCode() : -1;
    }
    _process.kill();
    _process.waitForFinished();
    return -1;
}

QList<QImage> InstalledProgram::window_icons() const
{
    // The program sets its icon once both windows are up.
    const QDeadlineTimer deadline(5000);
    QList<QImage> icons = _read_window_icons();
    while (icons.isEmpty() && !deadline.hasExpired()) {
        QThread::msleep(50);
        icons = _read_window_icons();
    }
    return icons;
}

QList<QImage> InstalledProgram::_read_window_icons() const
{
    // "_NET_WM_ICON = 16, 16, <256 ARGB values>, 24, 24, ..." or "_NET_WM_ICON:  not found."
    // -len: by default xprop cuts the property off after 250000 bytes.
    const ToolResult property =
        run_tool(QStringLiteral("xprop"),
                 {"-id", _frame_window, "-len", "16000000", "-notype", "32c", "_NET_WM_ICON"});
    const QByteArray text = property.output;
    const qsizetype equals = text.indexOf('=');
    if (!property.ok() || equals < 0)
        return {};
    QList<quint32> values;
    for (const QByteArray &item : text.mid(equals + 1).split(','))
        values.append(item.trimmed().toUInt());
    QList<QImage> icons;
    qsizetype at = 0;
    while (at + 2 <= values.size()) {
        const int width = int(values[at]);
        const int height = int(values[at + 1]);
        at += 2;
        if (width <= 0 || height <= 0 || at + qsizetype(width) * height > values.size())
            break;
        QImage icon(width, height, QImage::Format_ARGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                icon.setPixel(x, y, values[at++]);
        icons.append(icon);
    }
    return icons;
}
