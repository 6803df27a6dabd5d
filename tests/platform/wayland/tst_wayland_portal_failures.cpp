// Captures through the portal on a headless Wayland session whose bus has no portal
// (run_with_sway.sh with SWAY_PORTAL=none), or a stand-in that answers wrongly or never: each
// ends in a red message within the portal's time limit, with the windows back and no file
// written. And what the compositor's screen copy can't copy goes to the portal.
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "capture_frame.h"
#include "control_panel.h"
#include "messages.h"
#include "screen_grabber_backends.h"
#include "support/pattern_window.h"
#include "support/test_support.h"
#include "sway_session.h"

namespace {

// The grabber gives up after 5 s; the rest is hiding, showing and a loaded machine.
constexpr int LIMIT_MS = 5000;
constexpr int MARGIN_MS = 5000;

} // namespace

class TestWaylandPortalFailures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fails_in_words_data();
    void fails_in_words();
    void screen_copy_hands_over_what_it_cannot_copy();

private:
    IsolatedSettings _isolated;
    QTemporaryDir _pictures;
    QString _small_picture;
};

void TestWaylandPortalFailures::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY(!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
    QVERIFY(_pictures.isValid());
    // A picture far smaller than the screen, in a folder of its own: not the portal's to lose.
    _small_picture = _pictures.filePath(QStringLiteral("small.png"));
    QVERIFY(pattern_image(QSize(100, 60)).save(_small_picture));
}

void TestWaylandPortalFailures::fails_in_words_data()
{
    QTest::addColumn<QStringList>("portal");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no portal on the bus")
        << QStringList{}
        << QStringLiteral("デスクトップのポータル（org.freedesktop.portal.Desktop）がありません");
    QTest::newRow("no screenshot interface")
        << QStringList{"no-screenshot"}
        << QStringLiteral(
               "スクリーンショットの機能（org.freedesktop.portal.Screenshot）がありません");
    QTest::newRow("refused by the user")
        << QStringList{"respond", "1"}
        << QStringLiteral("スクリーンショットが許可されませんでした");
    QTest::newRow("ended by the portal")
        << QStringList{"respond", "2"}
        << QStringLiteral("ポータルがスクリーンショットを中止しました");
    QTest::newRow("request without an answer")
        << QStringList{"silent"} << QStringLiteral("5 秒以内に応答しませんでした");
    QTest::newRow("call without a reply")
        << QStringList{"hang"} << QStringLiteral("5 秒以内に応答しませんでした");
    QTest::newRow("picture smaller than the screen")
        << QStringList{"file", "SMALL"}
        << QStringLiteral("（100 × 60）が画面全体（1600 × 900）より小さく");
}

void TestWaylandPortalFailures::fails_in_words()
{
    QFETCH(QStringList, portal);
    QFETCH(QString, reason);
    portal.replaceInStrings(QStringLiteral("SMALL"), _small_picture);
    sway_session::Helper fake;
    if (!portal.isEmpty()) {
        fake = sway_session::start_helper(QStringLiteral("fake_portal"), portal, "ready");
        QVERIFY(fake);
    }

    QTemporaryDir out;
    CaptureFrame frame;
    frame.set_output_folder(QDir(out.path()).filePath(QStringLiteral("shots")));
    // sway's own screen copy would answer: these are the portal's ways to fail.
    frame.set_screen_grabber(create_portal_grabber());
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    const auto placed = sway_session::wait_for_window(QStringLiteral("Quendrix"));
    QVERIFY(placed);
    // A tiling compositor leaves the frame floating at its own size.
    QVERIFY(sway_session::is_floating(QStringLiteral("Quendrix")));
    QCOMPARE(placed->size(), frame.size());

    // The program goes on while it waits for the portal: timers run, nothing freezes.
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    QSignalSpy finished(&frame, &CaptureFrame::capture_finished);
    QElapsedTimer elapsed;
    elapsed.start();
    ticker.start(100);
    frame.capture();
    QVERIFY(finished.wait(LIMIT_MS + MARGIN_MS));
    const qint64 took = elapsed.elapsed();
    ticker.stop();

    const QString message = finished.at(0).at(1).toString();
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QVERIFY2(message.startsWith(QStringLiteral("保存できませんでした: ")), qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));
    QVERIFY2(took < LIMIT_MS + MARGIN_MS, qPrintable(QString::number(took)));
    QVERIFY2(ticks >= int(took / 100) / 5,
             qPrintable(QStringLiteral("%1 ticks in %2 ms").arg(ticks).arg(took)));
    QVERIFY(frame.isVisible() && frame.panel()->isVisible());
    QCOMPARE(frame.panel()->notification->toolTip(), message);
    const auto shown = sway_session::wait_for_window(QStringLiteral("Quendrix"));
    QVERIFY(shown && sway_session::is_floating(QStringLiteral("Quendrix")));
    QCOMPARE(shown->size(), placed->size());
    QCOMPARE(frame.panel()->notification->property("error").toBool(), true);
    QCOMPARE(QDir(frame.output_folder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    QVERIFY(QFileInfo::exists(_small_picture));

    // The windows are usable again: a second try fails the same way, not worse.
    finished.clear();
    frame.capture();
    QVERIFY(finished.wait(LIMIT_MS + MARGIN_MS));
    QVERIFY2(finished.at(0).at(1).toString().contains(reason),
             qPrintable(finished.at(0).at(1).toString()));
}

void TestWaylandPortalFailures::screen_copy_hands_over_what_it_cannot_copy()
{
    const auto grabber = create_screencopy_grabber(create_portal_grabber());
    QVERIFY(grabber);
    const GrabResult inside = grabber->grab(QRect(1400, 700, 200, 200));
    QVERIFY2(!inside.failure.failed(), qPrintable(messages::reason(inside.failure)));
    QCOMPARE(inside.image.size(), QSize(200, 200));
    // Beyond the output: the portal's, which here is missing.
    const GrabResult beyond = grabber->grab(QRect(1401, 700, 200, 200));
    QVERIFY(beyond.image.isNull());
    const QString why = messages::reason(beyond.failure);
    QVERIFY2(why.contains(QStringLiteral("ポータル（org.freedesktop.portal.Desktop）がありません")),
             qPrintable(why));
}

QTEST_MAIN(TestWaylandPortalFailures)
#include "tst_wayland_portal_failures.moc"
