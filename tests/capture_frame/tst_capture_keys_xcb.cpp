// Keys typed while a capture has the windows hidden, under a real window manager (openbox on
// Xvfb): unmapping the frame hands the focus to another program's window, here xev logging
// every key it gets. None may reach it, none may start another capture, and afterwards the
// frame has the focus and its keys again.
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "capture_frame.h"
#include "control_panel.h"
#include "support/root_background.h"
#include "support/test_support.h"
#include "support/x_tools.h"

class TestCaptureKeysXcb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void keys_during_a_capture_go_nowhere_data();
    void keys_during_a_capture_go_nowhere();

private:
    // The key presses the logging window has reported since the last call.
    int logged_presses();

    QProcess _window_manager;
    QProcess _logger;
    QByteArray _log;
    std::unique_ptr<IsolatedSettings> _store;
    std::unique_ptr<QTemporaryDir> _out;
    std::unique_ptr<CaptureFrame> _frame;
};

void TestCaptureKeysXcb::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    for (const char *tool : {"openbox", "xev", "xdotool", "stdbuf"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(tool)));
    }
    QVERIFY(set_root_background(pattern_image(QSize(1920, 1080))));
    QVERIFY(start_openbox(&_window_manager));

    // The other program: focused first, so that the window manager goes back to it whenever
    // the frame is unmapped. Line-buffered, so that every event is read at once.
    _logger.start(QStringLiteral("stdbuf"),
                  {QStringLiteral("-oL"), QStringLiteral("xev"), QStringLiteral("-event"),
                   QStringLiteral("keyboard"), QStringLiteral("-geometry"),
                   QStringLiteral("500x300+1300+700")});
    QVERIFY(_logger.waitForStarted());
    // It logs what it is given: a key typed once a click has given it the focus.
    QTRY_VERIFY_WITH_TIMEOUT(
        xdotool({QStringLiteral("mousemove"), QStringLiteral("1550"), QStringLiteral("850"),
                 QStringLiteral("click"), QStringLiteral("1"), QStringLiteral("key"),
                 QStringLiteral("a")}) &&
            logged_presses() > 0,
        10000);
}

void TestCaptureKeysXcb::cleanupTestCase()
{
    for (QProcess *process : {&_logger, &_window_manager}) {
        process->kill();
        process->waitForFinished();
    }
}

void TestCaptureKeysXcb::init()
{
    _store = std::make_unique<IsolatedSettings>();
    _store->write_raw("[General]\nwidth=300\nheight=200\nx=200\ny=200\nsizeMode=custom\n");
    _out = std::make_unique<QTemporaryDir>();
    _frame = std::make_unique<CaptureFrame>();
    _frame->set_output_folder(_out->path());
    _frame->show();
    _frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(_frame.get()));
    QTRY_VERIFY(_frame->isActiveWindow());
    logged_presses();
}

void TestCaptureKeysXcb::cleanup()
{
    _frame.reset();
    _out.reset();
    _store.reset();
}

int TestCaptureKeysXcb::logged_presses()
{
    _logger.waitForReadyRead(100);
    _log += _logger.readAllStandardOutput();
    const int presses = int(_log.count("KeyPress event"));
    _log.clear();
    return presses;
}

void TestCaptureKeysXcb::keys_during_a_capture_go_nowhere_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("delay_ms"); // between the keys
    QTest::newRow("Return Return, 50 ms apart") << QStringList{"Return", "Return"} << 50;
    QTest::newRow("Return Return, 120 ms apart") << QStringList{"Return", "Return"} << 120;
    QTest::newRow("Return, then x and Escape")
        << QStringList{"Return", "x", "Escape", "KP_Enter"} << 40;
    QTest::newRow("ctrl+c, then Return") << QStringList{"ctrl+c", "Return"} << 60;
}

void TestCaptureKeysXcb::keys_during_a_capture_go_nowhere()
{
    QFETCH(QStringList, keys);
    QFETCH(int, delay_ms);
    QSignalSpy finished(_frame.get(), &CaptureFrame::capture_finished);
    // Typed while the event loop runs, as a person types: the first key starts the capture
    // before the next one comes.
    QProcess typing;
    typing.start(
        QStringLiteral("xdotool"),
        QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QString::number(delay_ms)} +
            keys);
    QVERIFY(typing.waitForStarted());
    QVERIFY(finished.wait(10000));
    QTRY_COMPARE(typing.state(), QProcess::NotRunning);
    QCOMPARE(typing.exitCode(), 0);
    QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(finished.at(0).at(1).toString()));
    QTRY_VERIFY(_frame->isActiveWindow());

    // The frame's keys are its own again: an arrow moves it.
    const QPoint before = _frame->pos();
    QTRY_VERIFY_WITH_TIMEOUT(
        xdotool({QStringLiteral("key"), QStringLiteral("Right")}) && _frame->pos() != before, 5000);
    QCOMPARE(logged_presses(), 0);
    QTest::qWait(300);
    QCOMPARE(finished.size(), 1);
    QVERIFY(_frame->isVisible());
    const int files = int(QDir(_out->path()).entryList({QStringLiteral("*.png")}).size());
    QCOMPARE(files, keys.first() == QLatin1String("ctrl+c") ? 0 : 1);
}

QTEST_MAIN(TestCaptureKeysXcb)
#include "tst_capture_keys_xcb.moc"
