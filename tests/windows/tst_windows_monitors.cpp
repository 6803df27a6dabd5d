#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <windows.h>

#include "support/pattern_window.h"
#include "support/test_support.h"
#include "windows/deployed_program.h"
#include "windows/host_input.h"
#include "windows/two_monitors.h"
#include "windows/win32_test_support.h"

// The deployed program on two monitors, the left one at negative coordinates (an Xorg with the
// dummy driver, tests/windows/run_with_xorg_dummy.sh), run from outside as a user runs it: the
// first run's place, drags across both monitors and onto the left one, exact captures there,
// the store at the negative place and a restart that comes back to it.
class TestWindowsMonitors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void first_run_on_the_left_monitor();
    void drags_captures_and_restart();
    void cleanupTestCase();

private:
    // Drags the frame by its interior so that its outer top-left corner lands on to.
    void drag_frame(qint64 process_id, TopWindow *frame, QPoint to);
    // The frame's place, the bar's next to it, the exact ring and a capture with Return.
    void check_frame_and_capture(qint64 process_id, const TopWindow &frame);
    // Escape, exit status 0 and the stored place.
    void quit_and_check_store(QProcess *program, QPoint place);

    DeployedProgram _deployed;
    PatternWindow _pattern{PATTERN_AREA};
};

namespace {

const QSize FRAME_SIZE(1006, 606);

QString screen_list()
{
    QStringList list;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        list.append(
            QStringLiteral("%1,%2 %3x%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height()));
    }
    return list.join(QStringLiteral("; "));
}

// What a capture of box holds: the pattern on the monitors, black off them (below the
// shorter left monitor, though the root window and the pattern window reach there).
QImage expected_on_monitors(const PatternWindow &pattern, const QRect &box)
{
    QImage image = pattern.expected(box);
    QRegion off = QRegion(box);
    off -= QRegion(LEFT_MONITOR);
    off -= QRegion(PRIMARY_MONITOR);
    QPainter painter(&image);
    for (const QRect &rect : off)
        painter.fillRect(rect.translated(-box.topLeft()), Qt::black);
    return image;
}

} // namespace

void TestWindowsMonitors::initTestCase()
{
    const QString problem = _deployed.prepare(QStringLiteral(QUENDRIX_DIST_DIR));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // Wine must see the monitors as a Windows desktop would: primary at 0,0, the other left.
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), PRIMARY_MONITOR);
    QVERIFY2(QGuiApplication::screens().size() == 2, qPrintable(screen_list()));
    bool have_left = false;
    for (const QScreen *screen : QGuiApplication::screens())
        have_left = have_left || screen->geometry() == LEFT_MONITOR;
    QVERIFY2(have_left, qPrintable(screen_list()));
    QVERIFY(show_and_wait_painted(&_pattern));
}

void TestWindowsMonitors::init()
{
    // Every case starts as a first run.
    QVERIFY(delete_registry_key(program_store_key()));
    QDir(screenshots_folder()).removeRecursively();
}

void TestWindowsMonitors::cleanupTestCase()
{
    delete_registry_key(program_store_key());
}

void TestWindowsMonitors::drag_frame(qint64 process_id, TopWindow *frame, QPoint to)
{
    // A point well inside the border: the hit test answers "caption" there.
    const QPoint grip(500, 300);
    const QString problem = drag_through_server(frame->rect.topLeft() + grip, to + grip);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    TopWindow bar;
    QTRY_VERIFY_WITH_TIMEOUT(find_program_windows(process_id, frame, &bar) &&
                                 frame->rect == QRect(to, FRAME_SIZE),
                             10000);
}

void TestWindowsMonitors::check_frame_and_capture(qint64 process_id, const TopWindow &frame)
{
    QCOMPARE(frame.rect.size(), FRAME_SIZE);
    TopWindow now;
    TopWindow bar;
    // The bar follows the frame onto the monitor that holds most of it.
    QTRY_VERIFY_WITH_TIMEOUT(
        find_program_windows(process_id, &now, &bar) &&
            bar.rect.topLeft() ==
                expected_bar_position(frame.rect, bar.rect.size(),
                                      screen_of_frame(frame.rect)->availableGeometry()),
        5000);
    QTest::qWait(300);
    const QString ring = ring_fault(screen_pixels(frame.rect));
    QVERIFY2(ring.isEmpty(), qPrintable(ring));

    QTRY_VERIFY_WITH_TIMEOUT(is_foreground(frame.handle), 10000);
    const QStringList before = saved_files();
    press_key(VK_RETURN);
    QTRY_VERIFY_WITH_TIMEOUT(saved_files().size() == before.size() + 1, 20000);
    QString name;
    for (const QString &file : saved_files()) {
        if (!before.contains(file))
            name = file;
    }
    const QRect box = frame.rect.adjusted(3, 3, -3, -3);
    const QImage saved(QDir(screenshots_folder()).filePath(name));
    const QImage expected = expected_on_monitors(_pattern, box);
    const QString difference = first_difference(saved, expected);
    if (!difference.isEmpty()) {
        const QString place = QStringLiteral("%1,%2").arg(box.x()).arg(box.y());
        keep_picture(saved, QStringLiteral(QUENDRIX_PICTURE_DIR), place + QStringLiteral(".png"));
        keep_picture(expected, QStringLiteral(QUENDRIX_PICTURE_DIR),
                     place + QStringLiteral("-expected.png"));
    }
    QVERIFY2(difference.isEmpty(),
             qPrintable(
                 QStringLiteral("capture at %1,%2: %3").arg(box.x()).arg(box.y()).arg(difference)));
    QTRY_VERIFY_WITH_TIMEOUT(is_foreground(frame.handle), 10000);
}

void TestWindowsMonitors::quit_and_check_store(QProcess *program, QPoint place)
{
    press_key(VK_ESCAPE);
    QVERIFY(program->waitForFinished(20000));
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(program->exitCode(), 0);
    const QString key = program_store_key();
    QCOMPARE(registry_value(key, QStringLiteral("x")), QVariant(place.x()));
    QCOMPARE(registry_value(key, QStringLiteral("y")), QVariant(place.y()));
    QCOMPARE(registry_value(key, QStringLiteral("width")), QVariant(1000));
    QCOMPARE(registry_value(key, QStringLiteral("height")), QVariant(600));
}

void TestWindowsMonitors::first_run_on_the_left_monitor()
{
    // The first run's place is the whole desktop's top-left corner plus 40: on the left monitor.
    QProcess program;
    TopWindow frame;
    TopWindow bar;
    QVERIFY2(_deployed.start_shown(&program, &frame, &bar), "the program shows no windows");
    QCOMPARE(frame.rect, QRect(QPoint(-1240, 40), FRAME_SIZE));
    check_frame_and_capture(program.processId(), frame);
    if (QTest::currentTestFailed())
        return;
    quit_and_check_store(&program, QPoint(-1240, 40));
}

void TestWindowsMonitors::drags_captures_and_restart()
{
    QProcess program;
    TopWindow frame;
    TopWindow bar;
    QVERIFY2(_deployed.start_shown(&program, &frame, &bar), "the program shows no windows");

    // Across the monitors' edge, most of it on the primary one; then with a strip below the
    // left monitor, off every screen; then onto the left monitor alone. Every edge of the frame
    // stays more than 20 pixels from the monitors' edges, where the window manager would
    // hold it back.
    for (const QPoint to : {QPoint(-400, 200), QPoint(-700, 440), QPoint(-1150, 300)}) {
        drag_frame(program.processId(), &frame, to);
        if (QTest::currentTestFailed())
            return;
        check_frame_and_capture(program.processId(), frame);
        if (QTest::currentTestFailed())
            return;
    }
    quit_and_check_store(&program, QPoint(-1150, 300));
    if (QTest::currentTestFailed())
        return;

    // A restart comes back to the stored place on the left monitor.
    QProcess again;
    QVERIFY2(_deployed.start_shown(&again, &frame, &bar),
             "the program shows no windows after the restart");
    QCOMPARE(frame.rect, QRect(QPoint(-1150, 300), FRAME_SIZE));
    check_frame_and_capture(again.processId(), frame);
    if (QTest::currentTestFailed())
        return;
    quit_and_check_store(&again, QPoint(-1150, 300));
}

QTEST_MAIN(TestWindowsMonitors)
#include "tst_windows_monitors.moc"
