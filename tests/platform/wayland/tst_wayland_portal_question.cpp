// Captures through a stand-in portal on a headless Wayland session (run_with_sway.sh with
// SWAY_PORTAL=none) while the desktop may be asking the user whether screenshots are allowed
// (nothing, or "ask", in the permission store, or no store at all): an answer after the usual
// 5 s is still taken, and only a minute without one is given up, the program running on all
// the while.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "capture_frame.h"
#include "control_panel.h"
#include "screen_grabber_backends.h"
#include "support/pattern_window.h"
#include "support/test_support.h"
#include "sway_session.h"
#include "ticking_capture.h"

namespace {

constexpr int QUESTION_LIMIT_MS = 60000;
// Hiding, showing and a loaded machine.
constexpr int MARGIN_MS = 5000;
// The stand-in answers after the usual limit of 5 s.
const QString LATE_MS = QStringLiteral("8000");
const QSize SCREEN(1600, 900);

} // namespace

class TestWaylandPortalQuestion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void waits_while_the_desktop_may_ask_data();
    void waits_while_the_desktop_may_ask();
    void gives_up_on_the_question_after_a_minute();

private:
    IsolatedSettings _isolated;
    QTemporaryDir _pictures;
    QString _screen_picture;
};

void TestWaylandPortalQuestion::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY(!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(QPoint(), SCREEN));
    QVERIFY(_pictures.isValid());
    // What a portal would show of the whole screen.
    _screen_picture = _pictures.filePath(QStringLiteral("screen.png"));
    QVERIFY(pattern_image(SCREEN).save(_screen_picture));
}

void TestWaylandPortalQuestion::waits_while_the_desktop_may_ask_data()
{
    QTest::addColumn<QStringList>("store");
    QTest::newRow("nothing stored") << QStringList{"--permission", "none"};
    QTest::newRow("a question every time") << QStringList{"--permission", "ask"};
    QTest::newRow("no permission store") << QStringList{};
}

void TestWaylandPortalQuestion::waits_while_the_desktop_may_ask()
{
    // The user answers the desktop's question after the time a silent portal is given.
    QFETCH(QStringList, store);
    QTemporaryDir home;
    const QString written = home.filePath(QStringLiteral("Screenshot.png"));
    const auto fake = sway_session::start_helper(
        QStringLiteral("fake_portal"),
        store + QStringList{"--after", LATE_MS, "write", "file", _screen_picture, written},
        "ready");
    QVERIFY(fake);
    QTemporaryDir out;
    CaptureFrame frame;
    frame.set_output_folder(out.path());
    frame.set_screen_grabber(create_portal_grabber());
    frame.set_capture_size(200, 100, QStringLiteral("custom"));
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QVERIFY(sway_session::wait_for_window(QStringLiteral("Quendrix")));

    QSignalSpy finished(&frame, &CaptureFrame::capture_finished);
    frame.capture();
    QVERIFY(finished.wait(LATE_MS.toInt() + MARGIN_MS));
    const QString message = finished.at(0).at(1).toString();
    QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(message));
    QVERIFY(frame.isVisible() && frame.panel()->isVisible());
    const QStringList files = QDir(out.path()).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    const QRect interior(frame.geometry().topLeft() + QPoint(3, 3), QSize(200, 100));
    const QString difference = first_difference(QImage(QDir(out.path()).filePath(files.first())),
                                                pattern_image(SCREEN).copy(interior));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QVERIFY(!QFileInfo::exists(written));
}

void TestWaylandPortalQuestion::gives_up_on_the_question_after_a_minute()
{
    const auto fake = sway_session::start_helper(QStringLiteral("fake_portal"),
                                                 {"--permission", "none", "silent"}, "ready");
    QVERIFY(fake);
    QTemporaryDir out;
    CaptureFrame frame;
    frame.set_output_folder(out.path());
    frame.set_screen_grabber(create_portal_grabber());
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QVERIFY(sway_session::wait_for_window(QStringLiteral("Quendrix")));

    // A minute without a frozen moment: timers run all along.
    const TickingCapture capture = capture_ticking(&frame, QUESTION_LIMIT_MS + MARGIN_MS);
    QVERIFY(capture.finished);
    QCOMPARE(capture.saved, false);
    QVERIFY2(capture.message.contains(
                 QStringLiteral("デスクトップのポータルが 60 秒以内に応答しませんでした"
                                "（スクリーンショットの許可を求められていたら、"
                                "許可してからもう一度キャプチャしてください）")),
             qPrintable(capture.message));
    QVERIFY2(capture.took_ms >= QUESTION_LIMIT_MS - 1000, qPrintable(capture.ticks_text()));
    QVERIFY2(capture.kept_ticking(), qPrintable(capture.ticks_text()));
    QVERIFY(frame.isVisible() && frame.panel()->isVisible());
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

QTEST_MAIN(TestWaylandPortalQuestion)
#include "tst_wayland_portal_question.moc"
