// Captures on a real headless GNOME session (run_with_gnome.sh, screenshots allowed): the
// program on XWayland over an X11 window painting the known pattern. Return in the program's
// frame saves exactly the pattern under the frame's interior, and Escape then ends it; the
// command line's capture is as exact; and ten captures leave nothing in the home folder but
// themselves, though GNOME's portal writes a picture of the whole desktop for each into the
// user's Pictures folder.
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include "capture_frame.h"
#include "capture_metadata.h"
#include "installed_program.h"
#include "platform_choice.h"
#include "reliability/capture_checks.h"
#include "run_tool.h"
#include "support/pattern_window.h"
#include "support/test_support.h"
#include "window_position.h"
#include "x_server.h"

namespace {

const QSize SCREEN(1280, 720);
// Below the top bar and the notice GNOME shows a root session at the top.
const QRect PATTERN(240, 200, 500, 360);
const QRect INTERIOR(300, 260, 320, 200);

QStringList added(const QStringList &before, const QStringList &after)
{
    QStringList result;
    for (const QString &file : after)
        if (!before.contains(file))
            result.append(file);
    return result;
}

} // namespace

class TestGnomeCapture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void return_saves_the_pattern();
    void command_line_capture_is_exact();
    void ten_captures_leave_only_themselves();

private:
    IsolatedSettings _isolated;
    std::unique_ptr<PatternWindow> _pattern;
    QString _home;
    QString _screenshots;
};

void TestGnomeCapture::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QCOMPARE(qEnvironmentVariable("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(QPoint(), SCREEN));
    QCOMPARE(preferred_grabber(QGuiApplication::platformName(), toolkit_x_server()),
             GrabberKind::Wayland);
    _home = QDir::homePath();
    QVERIFY(QFileInfo(_home + QStringLiteral("/Pictures")).isDir());
    // Where the program saves on a first run.
    _screenshots = _home + QStringLiteral("/Pictures/Screenshots");
    QVERIFY(QDir().mkpath(_screenshots));

    _pattern = std::make_unique<PatternWindow>(PATTERN);
    _pattern->setWindowTitle(QStringLiteral("pattern"));
    QVERIFY(show_and_wait_painted(_pattern.get()));
    // The shell places a window where it asks to be.
    QDeadlineTimer placed(10000);
    while (window_system_position(_pattern->windowHandle()) != PATTERN.topLeft() &&
           !placed.hasExpired())
        QTest::qWait(50);
    QCOMPARE(window_system_position(_pattern->windowHandle()), PATTERN.topLeft());
}

void TestGnomeCapture::cleanupTestCase()
{
    _pattern.reset();
}

void TestGnomeCapture::return_saves_the_pattern()
{
    // The program as a user starts it, with its frame stored over the pattern.
    {
        QSettings settings(QStringLiteral("Morvessa"), QStringLiteral("Quendrix"));
        settings.setValue(QStringLiteral("width"), INTERIOR.width());
        settings.setValue(QStringLiteral("height"), INTERIOR.height());
        settings.setValue(QStringLiteral("x"), INTERIOR.x() - 3);
        settings.setValue(QStringLiteral("y"), INTERIOR.y() - 3);
        settings.setValue(QStringLiteral("sizeMode"), QStringLiteral("custom"));
        settings.setValue(QStringLiteral("outputFolder"), _screenshots);
    }
    const QStringList before = all_files(_home);
    InstalledProgram program(QStringLiteral(QUENDRIX_PROGRAM));
    QVERIFY2(program.start(), qPrintable(program.error()));
    QVERIFY(
        run_tool(QStringLiteral("xdotool"), {"windowactivate", "--sync", program.frame_window()})
            .ok());
    QVERIFY(run_tool(QStringLiteral("xdotool"), {"key", "Return"}).ok());
    QDeadlineTimer deadline(10000);
    QStringList saved;
    while ((saved = QDir(_screenshots).entryList(QDir::Files)).isEmpty() && !deadline.hasExpired())
        QTest::qWait(50);
    QCOMPARE(saved.size(), 1);
    // Written whole before it gets its name.
    QTest::qWait(200);
    const QImage picture(QDir(_screenshots).filePath(saved.first()));
    const QString difference = first_difference(picture, _pattern->expected(INTERIOR));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    // The program answers at once after the portal's wait.
    QCOMPARE(program.quit(), 0);
    QCOMPARE(added(before, all_files(_home)),
             QStringList{QStringLiteral("Pictures/Screenshots/") + saved.first()});
    QVERIFY(QFile::remove(QDir(_screenshots).filePath(saved.first())));
}

void TestGnomeCapture::command_line_capture_is_exact()
{
    const QStringList before = all_files(_home);
    const QString output = _home + QStringLiteral("/Pictures/command-line.png");
    QProcess program;
    program.start(
        QStringLiteral(QUENDRIX_PROGRAM),
        {QStringLiteral("--capture"), region_text(INTERIOR), QStringLiteral("--output"), output});
    QVERIFY(program.waitForFinished(15000));
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(program.readAllStandardError(), QByteArray());
    QCOMPARE(QString::fromLocal8Bit(program.readAllStandardOutput()).trimmed(), output);
    const QString difference = first_difference(QImage(output), _pattern->expected(INTERIOR));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QCOMPARE(added(before, all_files(_home)), QStringList{"Pictures/command-line.png"});
    QVERIFY(QFile::remove(output));
}

void TestGnomeCapture::ten_captures_leave_only_themselves()
{
    const QStringList before = all_files(_home);
    CaptureFrame frame;
    frame.set_output_folder(_screenshots);
    frame.set_capture_size(INTERIOR.width(), INTERIOR.height(), QStringLiteral("custom"));
    frame.move(INTERIOR.topLeft() - QPoint(3, 3));
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QTRY_COMPARE(window_system_position(frame.windowHandle()), INTERIOR.topLeft() - QPoint(3, 3));
    QSignalSpy finished(&frame, &CaptureFrame::capture_finished);
    QStringList captures;
    for (int round = 0; round < 10; ++round) {
        frame.capture();
        QVERIFY(finished.wait(10000));
        QVERIFY2(finished.last().at(0).toBool(), qPrintable(finished.last().at(1).toString()));
        const QString name = finished.last().at(1).toString().section(QLatin1Char(' '), 1);
        captures.append(QStringLiteral("Pictures/Screenshots/") + name);
    }
    captures.sort();
    QCOMPARE(added(before, all_files(_home)), captures);
    const QStringList names = QDir(_screenshots).entryList(QDir::Files);
    QCOMPARE(names.size(), 10);
    for (const QString &name : names) {
        const QString difference = first_difference(QImage(QDir(_screenshots).filePath(name)),
                                                    _pattern->expected(INTERIOR));
        QVERIFY2(difference.isEmpty(), qPrintable(name + QLatin1Char(' ') + difference));
        QVERIFY(QFile::remove(QDir(_screenshots).filePath(name)));
    }
}

QTEST_MAIN(TestGnomeCapture)
#include "tst_gnome_capture.moc"
