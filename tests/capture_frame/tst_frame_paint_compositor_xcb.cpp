// The frame under a real compositing manager, which blends its see-through interior with the
// desktop: what the screen shows of it, at the largest size too, and what painting costs the
// program's memory there.
#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <memory>

#include "app_constants.h"
#include "capture_frame.h"
#include "compositor_watch.h"
#include "control_panel.h"
#include "screen_grabber.h"
#include "support/root_background.h"
#include "support/test_support.h"

class TestFramePaintCompositorXcb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void screen_shows_ring_and_desktop_data();
    void screen_shows_ring_and_desktop();
    void frame_past_the_edge();

private:
    // Empty where the screen shows the frame at geometry (the 3-pixel ring red, the interior the
    // desktop, at most 1 off for the interior's alpha of 1), the bar aside; else the first
    // pixel that is wrong.
    QString _shown_wrongly(const QRect &geometry, const QRect &bar) const;

    QImage _desktop;
    QProcess _compositor;
    std::unique_ptr<ScreenGrabber> _grabber;
};

void TestFramePaintCompositorXcb::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    if (QStandardPaths::findExecutable(QStringLiteral("xcompmgr")).isEmpty())
        QSKIP("xcompmgr is not installed");
    _desktop = pattern_image(QGuiApplication::primaryScreen()->virtualGeometry().size());
    // Announced, so that the compositor paints it as the desktop.
    QVERIFY(set_root_background(_desktop, true));
    _compositor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    _compositor.start(QStringLiteral("xcompmgr"), {});
    QVERIFY(_compositor.waitForStarted());
    _grabber = create_screen_grabber();
}

void TestFramePaintCompositorXcb::cleanupTestCase()
{
    _compositor.kill();
    _compositor.waitForFinished();
}

QString TestFramePaintCompositorXcb::_shown_wrongly(const QRect &geometry, const QRect &bar) const
{
    const QRect desktop_area(QPoint(0, 0), _desktop.size());
    const QImage shown = _grabber->grab(desktop_area).image;
    if (shown.size() != _desktop.size())
        return QStringLiteral("no grab");
    const QRect interior = geometry.adjusted(3, 3, -3, -3);
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QPoint point(x, y);
            if (bar.contains(point))
                continue;
            const QRgb got = shown.pixel(point);
            const QRgb desktop = _desktop.pixel(point);
            bool right = false;
            if (geometry.contains(point) && !interior.contains(point)) {
                right = (got & 0xffffff) == 0xff2d2du;
            } else {
                right = std::abs(qRed(got) - qRed(desktop)) <= 1 &&
                        std::abs(qGreen(got) - qGreen(desktop)) <= 1 &&
                        std::abs(qBlue(got) - qBlue(desktop)) <= 1;
            }
            if (!right)
                return QStringLiteral("%1,%2: #%3 where the desktop is #%4")
                    .arg(x)
                    .arg(y)
                    .arg(got & 0xffffff, 6, 16, QLatin1Char('0'))
                    .arg(desktop & 0xffffff, 6, 16, QLatin1Char('0'));
        }
    }
    return QString();
}

void TestFramePaintCompositorXcb::screen_shows_ring_and_desktop_data()
{
    QTest::addColumn<QSize>("first");
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<QSize>("second");
    // The ring's old edges come to lie inside the interior, or new ones where nothing was.
    QTest::newRow("grows") << QSize(300, 200) << QPoint(150, 120) << QSize(420, 260);
    QTest::newRow("shrinks") << QSize(420, 260) << QPoint(150, 120) << QSize(300, 200);
    // A gigabyte of window, a corner of it on the screen.
    QTest::newRow("the largest, then small")
        << QSize(16384, 16384) << QPoint(0, 0) << QSize(500, 300);
}

void TestFramePaintCompositorXcb::screen_shows_ring_and_desktop()
{
    QFETCH(QSize, first);
    QFETCH(QPoint, place);
    QFETCH(QSize, second);
    IsolatedSettings store;
    store.write_raw(QStringLiteral("[General]\nwidth=%1\nheight=%2\nx=%3\ny=%4\nsizeMode=custom\n")
                        .arg(first.width())
                        .arg(first.height())
                        .arg(place.x())
                        .arg(place.y())
                        .toUtf8());
    CaptureFrame frame;
    QTRY_VERIFY_WITH_TIMEOUT(frame.compositor_watch()->active(), 10000);
    const qint64 before = status_kib("VmRSS") * 1024;
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QVERIFY(QTest::qWaitForWindowExposed(frame.panel()));
    const QRect frame_rect(place, first + QSize(6, 6));
    QCOMPARE(frame.frame_rect(), frame_rect);
    // The window is the part of the frame that the screen shows.
    QCOMPARE(frame.geometry(), frame_rect & _desktop.rect());
    QTRY_COMPARE_WITH_TIMEOUT(_shown_wrongly(frame_rect, frame.panel()->frameGeometry()), QString(),
                              10000);
    // Painted through a copy of the whole window, the largest frame would hold a gigabyte.
    const qint64 grown = status_kib("VmRSS") * 1024 - before;
    QVERIFY2(grown < 256 * 1024 * 1024,
             qPrintable(QStringLiteral("%1 MB more in memory").arg(grown >> 20)));

    frame.set_capture_size(second.width(), second.height(), QStringLiteral("custom"));
    QCOMPARE(frame.frame_rect(), QRect(place, second + QSize(6, 6)));
    QTRY_COMPARE_WITH_TIMEOUT(_shown_wrongly(frame.frame_rect(), frame.panel()->frameGeometry()),
                              QString(), 10000);
}

void TestFramePaintCompositorXcb::frame_past_the_edge()
{
    // The window is the part of the frame that the screen shows: the mouse, the store and the
    // capture still deal in the whole frame.
    IsolatedSettings store;
    store.write_raw("[General]\nwidth=800\nheight=400\nx=-60\ny=100\nsizeMode=custom\n");
    CaptureFrame frame;
    QTRY_VERIFY_WITH_TIMEOUT(frame.compositor_watch()->active(), 10000);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QVERIFY(QTest::qWaitForWindowExposed(frame.panel()));
    QCOMPARE(frame.frame_rect(), QRect(-60, 100, 806, 406));
    QCOMPARE(frame.geometry(), QRect(0, 100, 746, 406));
    QTRY_COMPARE_WITH_TIMEOUT(_shown_wrongly(frame.frame_rect(), frame.panel()->frameGeometry()),
                              QString(), 10000);

    const auto mouse = [&frame](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(global - frame.geometry().topLeft()), QPointF(global),
                          Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&frame, &event);
    };
    // A drag by the interior.
    mouse(QEvent::MouseButtonPress, QPoint(100, 300), Qt::LeftButton);
    mouse(QEvent::MouseMove, QPoint(0, 320), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, QPoint(0, 320), Qt::NoButton);
    QCOMPARE(frame.frame_rect(), QRect(-160, 120, 806, 406));
    QCOMPARE(frame.geometry(), QRect(0, 120, 646, 406));
    QCOMPARE(frame.capture_width(), 800);
    QTRY_COMPARE(store.stored(QStringLiteral("x")), QStringLiteral("-160"));
    QCOMPARE(store.stored(QStringLiteral("y")), QStringLiteral("120"));
    // The right edge, where the window's own right edge is the frame's.
    const QPoint right_edge(frame.frame_rect().right(), 300);
    mouse(QEvent::MouseButtonPress, right_edge, Qt::LeftButton);
    mouse(QEvent::MouseMove, right_edge + QPoint(40, 0), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, right_edge + QPoint(40, 0), Qt::NoButton);
    QCOMPARE(frame.frame_rect(), QRect(-160, 120, 846, 406));
    QCOMPARE(frame.capture_width(), 840);
    QTRY_COMPARE_WITH_TIMEOUT(_shown_wrongly(frame.frame_rect(), frame.panel()->frameGeometry()),
                              QString(), 10000);

    // The capture is the box inside the whole frame's border, black where no screen is.
    QTemporaryDir out;
    frame.set_output_folder(out.path());
    frame.activateWindow();
    QTRY_VERIFY(frame.isActiveWindow());
    QSignalSpy finished(&frame, &CaptureFrame::capture_finished);
    frame.capture();
    QVERIFY(finished.wait(10000));
    QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(finished.at(0).at(1).toString()));
    const QStringList files = QDir(out.path()).entryList({QStringLiteral("*.png")});
    QCOMPARE(files.size(), 1);
    const QImage saved(QDir(out.path()).filePath(files.first()), "PNG");
    const QRect box(-160 + BORDER_WIDTH, 120 + BORDER_WIDTH, 840, 400);
    QCOMPARE(saved.size(), box.size());
    QCOMPARE(first_difference(saved, expected_capture(_desktop, box, screen_geometries())),
             QString());
    QCOMPARE(frame.frame_rect(), QRect(-160, 120, 846, 406));
}

QTEST_MAIN(TestFramePaintCompositorXcb)
#include "tst_frame_paint_compositor_xcb.moc"
