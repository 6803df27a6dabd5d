// The capture on a real headless KDE Plasma session (run_with_kwin.sh): KWin's own screenshot
// interface, an X11 window painting the known pattern and the frame over it; at output scale 1
// and 2 (KWIN_SCALE), where the files hold the device pixels. This test and the
// program are allowed KWin's screenshots by desktop entries of the session; a copy of the
// program that no entry names is refused, and says how to allow it, unless a portal answers.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "capture_frame.h"
#include "capture_metadata.h"
#include "control_panel.h"
#include "grab_failure.h"
#include "messages.h"
#include "platform_choice.h"
#include "support/pattern_window.h"
#include "support/test_support.h"
#include "window_position.h"
#include "x_server.h"

namespace {

const QRect PATTERN(120, 80, 400, 300);
const QRect INTERIOR(170, 110, 320, 200);
const QString FAILURE_PREFIX = QStringLiteral("保存できませんでした: ");

qreal session_scale()
{
    return qEnvironmentVariable("KWIN_SCALE", QStringLiteral("1")).toDouble();
}

// The first difference between a capture and the pattern's pixels under box. At an output
// scale KWin draws X11 windows magnified with filtering: the size is what can be known.
QString difference_from(const QImage &saved, const QImage &logical)
{
    if (session_scale() == 1)
        return first_difference(saved, logical);
    if (saved.size() != logical.size() * session_scale())
        return QStringLiteral("size %1x%2, expected %3x%4 at scale %5")
            .arg(saved.width())
            .arg(saved.height())
            .arg(logical.width() * session_scale())
            .arg(logical.height() * session_scale())
            .arg(session_scale());
    return QString();
}

// Runs xdotool with arguments; false when it failed.
bool xdotool(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    return tool.waitForFinished(10000) && tool.exitStatus() == QProcess::NormalExit &&
           tool.exitCode() == 0;
}

// Puts an X11 window where it belongs: KWin places new windows by its own rules.
bool place(QWidget *window, QPoint at)
{
    const QString id = QString::number(window->winId());
    if (!xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), id,
                  QString::number(at.x()), QString::number(at.y())}))
        return false;
    return QTest::qWaitFor(
        [&] { return window_system_position(window->windowHandle()) == std::optional(at); }, 5000);
}

struct Run
{
    bool ok = false;
    QString out;
    QString errors;
};

// The program (or a copy of it) with a command-line capture into path.
Run capture_with(const QString &program, const QRect &box, const QString &path)
{
    QProcess process;
    process.start(
        program, {QStringLiteral("--capture"), region_text(box), QStringLiteral("--output"), path});
    Run run;
    if (!process.waitForFinished(30000))
        return run;
    run.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

} // namespace

class TestKdeCapture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void return_saves_the_pixels_under_the_border();
    void command_line_capture();
    void refused_program_says_how_to_allow_it();
    void refused_program_takes_the_portal();

private:
    // A copy of the program at a path that no desktop entry names.
    QString _unlisted_program();

    IsolatedSettings _isolated;
    QTemporaryDir _work;
    std::unique_ptr<PatternWindow> _pattern;
};

void TestKdeCapture::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY(_work.isValid());
    QCOMPARE(preferred_grabber(QGuiApplication::platformName(), toolkit_x_server()),
             GrabberKind::Wayland);
    _pattern = std::make_unique<PatternWindow>(PATTERN);
    QVERIFY(show_and_wait_painted(_pattern.get()));
    QVERIFY(place(_pattern.get(), PATTERN.topLeft()));
    QTest::qWait(200);
}

void TestKdeCapture::cleanupTestCase()
{
    _pattern.reset();
}

void TestKdeCapture::return_saves_the_pixels_under_the_border()
{
    QTemporaryDir out;
    CaptureFrame frame;
    frame.set_output_folder(out.path());
    frame.set_capture_size(INTERIOR.width(), INTERIOR.height(), QStringLiteral("custom"));
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QVERIFY(place(&frame, INTERIOR.topLeft() - QPoint(3, 3)));

    QSignalSpy finished(&frame, &CaptureFrame::capture_finished);
    const QString id = QString::number(frame.winId());
    QVERIFY(xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id}));
    QTRY_VERIFY_WITH_TIMEOUT(frame.isActiveWindow(), 5000);
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    QVERIFY(finished.wait(10000));
    const QString message = finished.at(0).at(1).toString();
    QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(message));
    QVERIFY(frame.isVisible() && frame.panel()->isVisible());

    const QStringList files = QDir(out.path()).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY2(message.contains(files.first()), qPrintable(message));
    const QImage saved(QDir(out.path()).filePath(files.first()));
    const QString difference = difference_from(saved, _pattern->expected(INTERIOR));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestKdeCapture::command_line_capture()
{
    const QString path = _work.filePath(QStringLiteral("cli.png"));
    const QRect box(PATTERN.x() + 50, PATTERN.y() + 40, 200, 120);
    const Run run = capture_with(QStringLiteral(QUENDRIX_PROGRAM), box, path);
    QVERIFY2(run.ok, qPrintable(run.errors));
    QCOMPARE(run.out, path + QLatin1Char('\n'));
    const QString difference = difference_from(QImage(path), _pattern->expected(box));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestKdeCapture::refused_program_says_how_to_allow_it()
{
    // The session's bus starts no portal: both ways fail, and the words are KWin's refusal.
    const QString path = _work.filePath(QStringLiteral("refused.png"));
    const Run run = capture_with(_unlisted_program(), INTERIOR, path);
    QVERIFY(!run.ok);
    QCOMPARE(run.errors.trimmed(),
             FAILURE_PREFIX + messages::reason({GrabFailure::Cause::KwinNotAuthorized}));
    QVERIFY(!QFile::exists(path));
}

void TestKdeCapture::refused_program_takes_the_portal()
{
    // A stand-in portal hands out a picture of the whole screen: the copy cuts the box from it.
    QImage screen(QGuiApplication::primaryScreen()->geometry().size(), QImage::Format_RGB32);
    screen.fill(Qt::darkCyan);
    const QRect box(40, 30, 64, 48);
    QImage expected(box.size(), QImage::Format_RGB32);
    expected.fill(Qt::darkCyan);
    // A diagonal inside the box, so that a cut at the wrong place shows.
    for (int y = 0; y < box.height(); ++y) {
        screen.setPixel(box.x() + y, box.y() + y, 0xff112233);
        expected.setPixel(y, y, 0xff112233);
    }
    const QString picture = _work.filePath(QStringLiteral("portal-screen.png"));
    QVERIFY(screen.save(picture));

    QProcess portal;
    portal.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    portal.start(QStringLiteral(FAKE_PORTAL), {QStringLiteral("file"), picture});
    QVERIFY(portal.waitForReadyRead(10000));
    QCOMPARE(portal.readLine().trimmed(), QByteArray("ready"));
    const QString path = _work.filePath(QStringLiteral("portal.png"));
    const Run run = capture_with(_unlisted_program(), box, path);
    portal.kill();
    portal.waitForFinished();
    QVERIFY2(run.ok, qPrintable(run.errors));
    const QString difference = first_difference(QImage(path), expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

QString TestKdeCapture::_unlisted_program()
{
    const QString copy = _work.filePath(QStringLiteral("unlisted-quendrix"));
    if (!QFile::exists(copy)) {
        QFile::copy(QStringLiteral(QUENDRIX_PROGRAM), copy);
        // The windowed part, which the copy looks for beside itself.
        const QString library = QStringLiteral(QUENDRIX_WINDOW_LIBRARY);
        if (!library.isEmpty())
            QFile::copy(library, _work.filePath(QFileInfo(library).fileName()));
    }
    return copy;
}

QTEST_MAIN(TestKdeCapture)
#include "tst_kde_capture.moc"
