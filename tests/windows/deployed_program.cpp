/*
 * Copies a built program folder to a temporary place, starts the copy with a reduced environment
 * and provides what tests need to judge its windows. A successful prepare has to come first,
 * because it sets the path that folder and the start methods use. start_shown then launches the
 * program and polls until both windows are visible together. The rectangles found can go on to the
 * screen and bar position calculations, and a picture of the frame to the ring check.
 */
#include "deployed_program.h"

#include <QColor>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <algorithm>

#include "app_constants.h"

namespace {

const QColor BORDER_COLOUR(0xff, 0x2d, 0x2d);

bool copy_tree(const QString &from, const QString &to)
{
    // Only files are visited, so empty folders are not copied. QFile::copy does not overwrite, so
    // a target that already exists makes the whole copy fail.
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(source));
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(source, target))
            return false;
    }
    return true;
}

} // namespace

QString DeployedProgram::prepare(const QString &dist)
{
    if (!QFileInfo::exists(QDir(dist).filePath(QStringLiteral("quendrix.exe"))))
        return dist + QStringLiteral(" holds no quendrix.exe: run make windows");
    if (!_install.isValid())
        return QStringLiteral("no temporary folder");
    const QString folder = QDir(_install.path()).filePath(QStringLiteral("Quendrix copy"));
    if (!copy_tree(dist, folder))
        return QStringLiteral("could not copy ") + dist;
    // Set only once the copy is complete, so a failed first prepare leaves no path to start.
    _program = QDir(folder).filePath(QStringLiteral("quendrix.exe"));
    return QString();
}

QString DeployedProgram::folder() const
{
    return QFileInfo(_program).absolutePath();
}

QProcessEnvironment DeployedProgram::environment()
{
    // Nothing but the system folders on the search path: every DLL must come from the folder.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), QStringLiteral("C:\\windows\\system32;C:\\windows"));
    environment.remove(QStringLiteral("WINEPATH"));
    environment.remove(QStringLiteral("QT_PLUGIN_PATH"));
    return environment;
}

bool DeployedProgram::start(QProcess *process) const
{
    process->setProcessEnvironment(environment());
    // The working directory is not the program's folder, so a file the program looks for by a
    // relative path is not found there by chance.
    process->setWorkingDirectory(QDir::tempPath());
    // The program's output goes straight to the test's own streams and can't be read from the
    // QProcess.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(_program, {});
    return process->waitForStarted(20000);
}

bool DeployedProgram::start_shown(QProcess *process, TopWindow *frame, TopWindow *bar) const
{
    return start(process) && find_program_windows(process->processId(), frame, bar);
}

bool find_program_windows(qint64 process_id, TopWindow *frame, TopWindow *bar)
{
    QElapsedTimer waiting;
    waiting.start();
    while (waiting.elapsed() < 30000) {
        // Reset in each round, so both windows have to be visible in the same one. The frame's
        // title is exactly the name, while the bar's goes on after a space. On a timeout, one of
        // the two outputs may still have been written.
        bool have_frame = false;
        bool have_bar = false;
        for (const TopWindow &window : visible_windows_of(process_id)) {
            if (window.title == QLatin1String("Quendrix")) {
                *frame = window;
                have_frame = true;
            } else if (window.title.startsWith(QLatin1String("Quendrix "))) {
                *bar = window;
                have_bar = true;
            }
        }
        if (have_frame && have_bar)
            return true;
        QTest::qWait(100);
    }
    return false;
}

QString program_store_key()
{
    return QStringLiteral("Software\\%1\\%2")
        .arg(QLatin1String(APP_ORGANIZATION), QLatin1String(APP_NAME));
}

QString screenshots_folder()
{
    return QDir(QDir::homePath()).filePath(QStringLiteral("Pictures/Screenshots"));
}

QStringList saved_files()
{
    return QDir(screenshots_folder()).entryList({QStringLiteral("*.png")}, QDir::Files);
}

const QScreen *screen_of_frame(const QRect &frame)
{
    const QScreen *best = nullptr;
    // Below zero, so that the first screen is taken even when the frame touches none; null is
    // returned only when there are no screens. On equal areas the earlier screen stays.
    qint64 best_area = -1;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect common = frame.intersected(screen->geometry());
        const qint64 area = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        if (area > best_area) {
            best = screen;
            best_area = area;
        }
    }
    return best;
}

QPoint expected_bar_position(const QRect &frame, QSize bar_size, const QRect &area)
{
    const int min_x = area.left();
    // QRect's right is the last pixel inside, hence the + 1: in an area from 0 to 1919 a bar 400
    // wide may start at 1520 at most and then ends on 1919.
    const int max_x = area.right() - bar_size.width() + 1;
    // std::clamp needs its low limit not above the high one, so a bar wider than the area is put
    // at the left edge without it.
    const int x = max_x < min_x ? min_x : std::clamp(frame.x(), min_x, max_x);
    // With the area's top at 0 and a bar 40 high, a frame at y = 100 gives 54. At y = 30 it gives
    // -16, so the bar goes 6 pixels below the frame instead.
    const int above = frame.y() - bar_size.height() - 6;
    int y = above >= area.top() ? above : frame.y() + frame.height() + 6;
    // The bottom limit is applied last and wins: a bar taller than the area ends at its bottom and
    // sticks out above the top.
    y = std::min(std::max(y, area.top()), area.bottom() - bar_size.height() + 1);
    return {x, y};
}

void keep_picture(const QImage &image, const QString &folder, const QString &name)
{
    QDir().mkpath(folder);
    image.save(QDir(folder).filePath(name));
}

QString ring_fault(const QImage &on_screen)
{
    // First column of the right side of the ring: for a width of 100 it is 97, so columns 97 to 99
    // belong to the ring.
    const int right = on_screen.width() - 3;
    const int bottom = on_screen.height() - 3;
    for (int y = 0; y < on_screen.height(); ++y) {
        for (int x = 0; x < on_screen.width(); ++x) {
            const bool ring = x < 3 || y < 3 || x >= right || y >= bottom;
            if (ring && QColor(on_screen.pixel(x, y)) != BORDER_COLOUR)
                return QStringLiteral("ring pixel %1,%2 is not the border red").arg(x).arg(y);
        }
    }
    // Two opposite corners are enough to notice a border that is too thick: a fourth red line at
    // the left or top covers the first point, one at the right or bottom the second.
    for (const QPoint corner : {QPoint(3, 3), QPoint(right - 1, bottom - 1)}) {
        if (QColor(on_screen.pixel(corner)) == BORDER_COLOUR)
            return QStringLiteral("interior pixel %1,%2 is red").arg(corner.x()).arg(corner.y());
    }
    return QString();
}
