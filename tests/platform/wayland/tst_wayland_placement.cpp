// Where the frame and the bar are on a real headless sway session (run_with_sway.sh), as sway
// itself has them: sway centres a floating X11 window at every map and at every request of a
// new place or size, so the program places its windows through sway's IPC. Start, keys, a
// drag, edge resizes, the hide and show of a capture, and a move of sway's own.
#include <QApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <memory>
#include <optional>

#include "app_constants.h"
#include "capture_frame.h"
#include "control_panel.h"
#include "frame_geometry.h"
#include "support/fake_grabber.h"
#include "support/test_support.h"
#include "support/x_tools.h"
#include "sway_session.h"
#include "window_position.h"
#include "x_server.h"

namespace {

const QString FRAME_TITLE = QStringLiteral("Quendrix");
const QSize OUTER(1006, 606);

QString described(const std::optional<QRect> &rect)
{
    if (!rect)
        return QStringLiteral("nowhere");
    return QStringLiteral("%1,%2 %3x%4")
        .arg(rect->x())
        .arg(rect->y())
        .arg(rect->width())
        .arg(rect->height());
}

// sway's word on where the window with this title is, once it has held still there.
bool sway_holds(const QString &title, const QRect &expected)
{
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (sway_session::window_rect(title) == expected &&
            sway_session::wait_for_window(title) == expected)
            return true;
        QTest::qWait(50);
    }
    return false;
}

} // namespace

// verify_placed, and the case ends at its first failure.
#define VERIFY_PLACED(geometry)                                                                    \
    do {                                                                                           \
        verify_placed(geometry);                                                                   \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

class TestWaylandPlacement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void starts_where_stored_data();
    void starts_where_stored();
    void keys_move_data();
    void keys_move();
    void drag_moves();
    void edge_resizes_data();
    void edge_resizes();
    void back_in_place_after_capture();
    void move_of_sways_own_is_kept();

private:
    // A frame of the first preset, stored at corner, shown and in place.
    void start_at(QPoint corner);
    // The frame at geometry (outer) as sway, the X server, Qt and the store have it,
    // and the bar beside it as the placement puts it.
    void verify_placed(const QRect &geometry);
    QString bar_title() const { return _frame->panel()->windowTitle(); }

    std::optional<IsolatedSettings> _store;
    std::unique_ptr<CaptureFrame> _frame;
};

void TestWaylandPlacement::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY(!qEnvironmentVariableIsEmpty("SWAYSOCK"));
    QCOMPARE(toolkit_x_server(), XServer::XWayland);
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is not installed");
}

void TestWaylandPlacement::cleanup()
{
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    _frame.reset();
    _store.reset();
}

void TestWaylandPlacement::start_at(QPoint corner)
{
    _store.emplace();
    _store->write_raw(QStringLiteral("[General]\nwidth=1000\nheight=600\nx=%1\ny=%2\n"
                                     "sizeMode=preset\n")
                          .arg(corner.x())
                          .arg(corner.y())
                          .toUtf8());
    // Out of the way, so that the frame does not start with a hover of its own.
    const bool pointer_away = pointer_to(QPoint(1595, 895));
    _frame = std::make_unique<CaptureFrame>();
    QVERIFY(pointer_away);
    _frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(_frame.get()));
    QVERIFY(QTest::qWaitForWindowExposed(_frame->panel()));
}

void TestWaylandPlacement::verify_placed(const QRect &geometry)
{
    // Filled on the screen itself, the frame's window is the part of it the output shows.
    const QRect window = _frame->testAttribute(Qt::WA_PaintOnScreen)
                             ? frame_geometry::window_part(
                                   geometry, QGuiApplication::primaryScreen()->virtualGeometry())
                             : geometry;
    QVERIFY2(sway_holds(FRAME_TITLE, window),
             qPrintable(QStringLiteral("sway has the frame at ") +
                        described(sway_session::window_rect(FRAME_TITLE))));
    QCOMPARE(window_system_position(_frame->windowHandle()), window.topLeft());
    // XWayland learns it once sway's clients have redrawn.
    QTRY_COMPARE(x_geometry(_frame.get()), window);
    QTRY_COMPARE(_frame->geometry(), window);
    QCOMPARE(_frame->frame_rect(), geometry);

    // Where the bar belongs beside the frame, by the size sway gave it.
    ControlPanel *bar = _frame->panel();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint expected = frame_geometry::control_bar_position(geometry, bar->size(), available);
    QVERIFY2(sway_holds(bar_title(), QRect(expected, bar->size())),
             qPrintable(QStringLiteral("sway has the bar at ") +
                        described(sway_session::window_rect(bar_title()))));
    if (geometry.top() >= bar->height() + CONTROL_BAR_GAP)
        QCOMPARE(expected.y() + bar->height() + CONTROL_BAR_GAP, geometry.top());
    else
        QCOMPARE(expected.y(), geometry.bottom() + 1 + CONTROL_BAR_GAP);

    // The store has the real place, once the save after the last move came.
    QTRY_COMPARE(_store->stored(QStringLiteral("x")), QString::number(geometry.x()));
    QTRY_COMPARE(_store->stored(QStringLiteral("y")), QString::number(geometry.y()));
}

void TestWaylandPlacement::starts_where_stored_data()
{
    QTest::addColumn<QPoint>("corner");
    QTest::newRow("room for the bar above") << QPoint(137, 57);
    QTest::newRow("bar below, near the top") << QPoint(211, 20);
    QTest::newRow("the output's corner") << QPoint(0, 0);
    QTest::newRow("partly beyond the right") << QPoint(1400, 150);
}

void TestWaylandPlacement::starts_where_stored()
{
    QFETCH(QPoint, corner);
    start_at(corner);
    VERIFY_PLACED(QRect(corner, OUTER));
    QCOMPARE(_store->stored(QStringLiteral("width")), QStringLiteral("1000"));
    QCOMPARE(_store->stored(QStringLiteral("sizeMode")), QStringLiteral("preset"));
}

void TestWaylandPlacement::keys_move_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QPoint>("step");
    QTest::newRow("right") << int(Qt::Key_Right) << false << QPoint(1, 0);
    QTest::newRow("left") << int(Qt::Key_Left) << false << QPoint(-1, 0);
    QTest::newRow("down") << int(Qt::Key_Down) << false << QPoint(0, 1);
    QTest::newRow("up") << int(Qt::Key_Up) << false << QPoint(0, -1);
    QTest::newRow("shift right") << int(Qt::Key_Right) << true << QPoint(10, 0);
    QTest::newRow("shift up") << int(Qt::Key_Up) << true << QPoint(0, -10);
}

void TestWaylandPlacement::keys_move()
{
    QFETCH(int, key);
    QFETCH(bool, shift);
    QFETCH(QPoint, step);
    const QPoint corner(300, 200);
    start_at(corner);
    VERIFY_PLACED(QRect(corner, OUTER));
    const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
    // Three presses in a row: each starts from where the one before put the frame.
    for (int press = 1; press <= 3; ++press) {
        QTest::keyClick(_frame.get(), Qt::Key(key), modifiers);
        VERIFY_PLACED(QRect(corner + step * press, OUTER));
    }
    QCOMPARE(_frame->capture_width(), 1000);
    QCOMPARE(_frame->size_mode(), QStringLiteral("preset"));
}

void TestWaylandPlacement::drag_moves()
{
    const QRect start(QPoint(300, 200), OUTER);
    start_at(start.topLeft());
    VERIFY_PLACED(start);
    const QPoint press = start.topLeft() + QPoint(500, 300);
    QVERIFY(pointer_to(press));
    QTRY_COMPARE(_frame->cursor().shape(), Qt::SizeAllCursor);
    QVERIFY(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
    QTRY_VERIFY(_frame->mouse_gesture().drag_offset.has_value());
    for (const QPoint delta : {QPoint(10, 5), QPoint(-40, 20), QPoint(123, -61)}) {
        QVERIFY(pointer_to(press + delta));
        VERIFY_PLACED(start.translated(delta));
    }
    QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    QTRY_VERIFY(!_frame->mouse_gesture().drag_offset.has_value());
    VERIFY_PLACED(start.translated(123, -61));
    QCOMPARE(_frame->capture_width(), 1000);
    QCOMPARE(_frame->size_mode(), QStringLiteral("preset"));
}

void TestWaylandPlacement::edge_resizes_data()
{
    // Where the press is (negative from the far edge) and how far the pointer goes.
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("left edge: the right one stays")
        << QPoint(2, 300) << QPoint(-80, 4) << QRect(220, 200, 1086, 606);
    QTest::newRow("top edge: the bottom one stays")
        << QPoint(500, 3) << QPoint(7, 40) << QRect(300, 240, 1006, 566);
    QTest::newRow("right edge: the left one stays")
        << QPoint(-3, 300) << QPoint(-150, 0) << QRect(300, 200, 856, 606);
    QTest::newRow("bottom right corner")
        << QPoint(-4, -4) << QPoint(60, 30) << QRect(300, 200, 1066, 636);
}

void TestWaylandPlacement::edge_resizes()
{
    QFETCH(QPoint, press);
    QFETCH(QPoint, delta);
    QFETCH(QRect, expected);
    const QRect start(QPoint(300, 200), OUTER);
    start_at(start.topLeft());
    VERIFY_PLACED(start);
    const QPoint global(start.x() + (press.x() >= 0 ? press.x() : start.width() + press.x()),
                        start.y() + (press.y() >= 0 ? press.y() : start.height() + press.y()));
    QVERIFY(pointer_to(global));
    QVERIFY(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
    QTRY_VERIFY(!_frame->mouse_gesture().resize_edges.empty());
    QVERIFY(pointer_to(global + delta));
    QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    QTRY_VERIFY(_frame->mouse_gesture().resize_edges.empty());
    VERIFY_PLACED(expected);
    QCOMPARE(_frame->capture_width(), expected.width() - BORDERS);
    QCOMPARE(_frame->capture_height(), expected.height() - BORDERS);
    QCOMPARE(_store->stored(QStringLiteral("width")), QString::number(expected.width() - BORDERS));
    QCOMPARE(_store->stored(QStringLiteral("sizeMode")), QStringLiteral("custom"));
}

void TestWaylandPlacement::back_in_place_after_capture()
{
    // sway maps the windows anew after the capture's hide and centres them as it does.
    const QRect placed(QPoint(147, 72), OUTER);
    start_at(placed.topLeft());
    VERIFY_PLACED(placed);
    _frame->set_screen_grabber(std::make_unique<FakeGrabber>(
        GrabResult{QImage(), {GrabFailure::Cause::NoGrabber, QStringLiteral("test")}}));
    for (int round = 0; round < 3; ++round) {
        QSignalSpy finished(_frame.get(), &CaptureFrame::capture_finished);
        _frame->capture();
        QVERIFY(finished.wait(10000));
        QVERIFY(_frame->isVisible() && _frame->panel()->isVisible());
        VERIFY_PLACED(placed);
    }
}

void TestWaylandPlacement::move_of_sways_own_is_kept()
{
    // A move the user makes through sway (a command, a drag with sway's modifier) is where the
    // frame is from then on: not fought, stored, and kept through a capture.
    start_at(QPoint(300, 200));
    VERIFY_PLACED(QRect(QPoint(300, 200), OUTER));
    const QRect moved(QPoint(411, 133), OUTER);
    QVERIFY(
        sway_session::command_on(FRAME_TITLE, QStringLiteral("move absolute position 411 133")));
    QVERIFY(sway_holds(FRAME_TITLE, moved));
    QTRY_COMPARE(_frame->geometry(), moved);
    _frame->set_screen_grabber(std::make_unique<FakeGrabber>(
        GrabResult{QImage(), {GrabFailure::Cause::NoGrabber, QStringLiteral("test")}}));
    QSignalSpy finished(_frame.get(), &CaptureFrame::capture_finished);
    _frame->capture();
    QVERIFY(finished.wait(10000));
    VERIFY_PLACED(moved);
}

QTEST_MAIN(TestWaylandPlacement)
#include "tst_wayland_placement.moc"
