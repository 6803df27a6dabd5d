/*
 * Drives a real capture frame with synthetic mouse events and checks what a gesture does to its
 * geometry, cursor, control bar and stored settings. Before a row runs, init() writes the settings
 * and builds a shown frame from them, so rows start from the same 306 x 206 window; cleanup()
 * takes both down. send_mouse() hands a press, move or release straight to the frame, with the
 * local and the global point under separate control: the local point of a left press chooses
 * between moving and resizing, the global ones tell how far. The checks then read the frame, its
 * panel, its gesture state and the store.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>

#include "app_constants.h"
#include "capture_frame.h"
#include "control_panel.h"
#include "support/edge_names.h"
#include "support/test_support.h"

namespace {

// Start state of every case: capture 300 x 200 (no preset) at (100, 200), mode "preset".
const QRect START(100, 200, 306, 206);

// A coordinate in a table: negative counts from the far edge (-1 is the last pixel), MID is
// the middle.
constexpr int MID = INT_MIN;

// Lets the cursor table name pixels near the far edge without repeating the window size: for a
// side of 306, -1 gives 305 and -8 gives 298. MID has to be tested first, because INT_MIN is
// negative too and would otherwise be added to the size.
int at(int value, int size)
{
    if (value == MID)
        return size / 2;
    return value >= 0 ? value : size + value;
}

} // namespace

// Qt Test runs init() and cleanup() around every data row, not just around a whole test function,
// so a row may move, resize or save without affecting the next.
class TestFrameMouse : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void cursor_data();
    void cursor();
    void leave_resets_cursor_when_idle();
    void leave_keeps_cursor_during_drag();

    void resize_from_global_data();
    void resize_from_global();
    void left_held_move_without_press();
    void resize_leaves_writing_to_release_and_timer();

    void other_buttons_start_nothing_data();
    void other_buttons_start_nothing();
    void press_release_saves_data();
    void press_release_saves();
    void corner_press_resizes_diagonally();
    void edge_press_without_growth_still_goes_custom();
    void moves_without_the_left_button_only_hover_data();
    void moves_without_the_left_button_only_hover();
    void interior_drag_moves_and_keeps_mode();

private:
    void send_mouse(QEvent::Type type, QPoint local, Qt::MouseButton button,
                    Qt::MouseButtons buttons, QPoint global);
    // Local point with the matching global one for the frame where it is now.
    void send_mouse(QEvent::Type type, QPoint local, Qt::MouseButton button,
                    Qt::MouseButtons buttons);
    void verify_bar_above();

    // Members are destroyed in reverse order, so with the store declared first the frame goes
    // before it even if cleanup() has not run.
    std::optional<IsolatedSettings> store;
    std::unique_ptr<CaptureFrame> frame;
};

// A failure in here makes Qt Test skip the test body, so the tests can rely on a frame that stands
// exactly at START.
void TestFrameMouse::init()
{
    // The settings must be in place before the frame is constructed, since its start geometry and
    // mode are expected to come from them.
    store.emplace();
    store->write_raw("[General]\nwidth=300\nheight=200\nx=100\ny=200\nsizeMode=preset\n");
    frame = std::make_unique<CaptureFrame>();
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
    // The expected rectangles below are worked out from START, so a window placed elsewhere has to
    // stop the row here. The outer size is the stored 300 x 200 plus a 3-pixel border on both
    // sides.
    QCOMPARE(frame->geometry(), START);
    // Starting in "preset" makes a later switch to "custom" visible, and likewise a switch that
    // should not have happened.
    QCOMPARE(frame->size_mode(), QStringLiteral("preset"));
}

// Reverse order of init(): the isolated settings outlive the frame that uses them.
void TestFrameMouse::cleanup()
{
    frame.reset();
    store.reset();
}

// Takes the global point separately, so a test can move the mouse on the screen while the local
// point stays the same. For a move, button is NoButton and buttons holds what is down; for a
// release, buttons no longer contains the released one.
void TestFrameMouse::send_mouse(QEvent::Type type, QPoint local, Qt::MouseButton button,
                                Qt::MouseButtons buttons, QPoint global)
{
    QMouseEvent event(type, QPointF(local), QPointF(global), button, buttons, Qt::NoModifier);
    // sendEvent delivers synchronously, so the frame has handled the event when this returns and
    // the caller can check at once.
    QApplication::sendEvent(frame.get(), &event);
}

// Reads the frame's position at the moment of the call, so after a move or resize the same local
// point yields another global one.
void TestFrameMouse::send_mouse(QEvent::Type type, QPoint local, Qt::MouseButton button,
                                Qt::MouseButtons buttons)
{
    send_mouse(type, local, button, buttons, frame->geometry().topLeft() + local);
}

// A QCOMPARE that fails in here returns from this helper alone: the row is marked as failed, but
// the calling test carries on.
void TestFrameMouse::verify_bar_above()
{
    // Left-aligned with the frame unless that would push the bar off the screen's right end.
    const QRect bar = frame->panel()->frameGeometry();
    const int rightmost = frame->screen()->availableGeometry().right() + 1 - bar.width();
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to get the edge from
    // which the gap is measured.
    QCOMPARE(bar.bottom() + 1 + CONTROL_BAR_GAP, frame->frameGeometry().top());
    QCOMPARE(bar.left(), std::min(frame->frameGeometry().left(), rightmost));
}

// The bands along the sides are 8 pixels deep: 0 to 7 at the left and top, -8 to -1 at the right
// and bottom. A corner needs both coordinates in a band, so (7, 7) is diagonal, (7, 8) plain left
// and (8, 8) interior.
void TestFrameMouse::cursor_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<Qt::CursorShape>("shape");
    QTest::newRow("left top corner") << 0 << 0 << Qt::SizeFDiagCursor;
    QTest::newRow("left top band limit") << 7 << 7 << Qt::SizeFDiagCursor;
    QTest::newRow("right bottom corner") << -1 << -1 << Qt::SizeFDiagCursor;
    QTest::newRow("right bottom band limit") << -8 << -8 << Qt::SizeFDiagCursor;
    // Opposite corners share a diagonal: left top and right bottom take the SizeFDiag shape, right
    // top and left bottom the SizeBDiag one.
    QTest::newRow("right top") << -1 << 0 << Qt::SizeBDiagCursor;
    QTest::newRow("right top band limit") << -8 << 7 << Qt::SizeBDiagCursor;
    QTest::newRow("left bottom") << 0 << -1 << Qt::SizeBDiagCursor;
    QTest::newRow("left bottom band limit") << 7 << -8 << Qt::SizeBDiagCursor;
    QTest::newRow("left") << 3 << MID << Qt::SizeHorCursor;
    QTest::newRow("left, just below the corner") << 7 << 8 << Qt::SizeHorCursor;
    QTest::newRow("right") << -3 << MID << Qt::SizeHorCursor;
    QTest::newRow("right band limit") << -8 << MID << Qt::SizeHorCursor;
    QTest::newRow("top") << MID << 0 << Qt::SizeVerCursor;
    QTest::newRow("top, just right of the corner") << 8 << 7 << Qt::SizeVerCursor;
    QTest::newRow("bottom") << MID << -3 << Qt::SizeVerCursor;
    QTest::newRow("bottom band limit") << MID << -8 << Qt::SizeVerCursor;
    QTest::newRow("interior") << MID << MID << Qt::SizeAllCursor;
    QTest::newRow("interior near left top") << 8 << 8 << Qt::SizeAllCursor;
    QTest::newRow("interior near right bottom") << -9 << -9 << Qt::SizeAllCursor;
}

void TestFrameMouse::cursor()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(Qt::CursorShape, shape);
    // A shape that no row expects, so the check cannot pass on a cursor left over from before the
    // move.
    frame->setCursor(Qt::ForbiddenCursor);
    const QPoint point(at(x, frame->width()), at(y, frame->height()));
    send_mouse(QEvent::MouseMove, point, Qt::NoButton, Qt::NoButton);
    QCOMPARE(frame->cursor().shape(), shape);
}

void TestFrameMouse::leave_resets_cursor_when_idle()
{
    // The cursor is first changed by a hover, otherwise the arrow checked at the end could simply
    // be the initial one.
    send_mouse(QEvent::MouseMove, QPoint(2, 100), Qt::NoButton, Qt::NoButton);
    QCOMPARE(frame->cursor().shape(), Qt::SizeHorCursor);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(frame.get(), &leave);
    QCOMPARE(frame->cursor().shape(), Qt::ArrowCursor);
}

void TestFrameMouse::leave_keeps_cursor_during_drag()
{
    // The first point starts a move and the second a resize from the left band, as both gestures
    // must hold their cursor. The release at the end of the pass ends the gesture, so the second
    // pass begins idle.
    for (const QPoint press : {QPoint(150, 100), QPoint(2, 100)}) {
        send_mouse(QEvent::MouseMove, press, Qt::NoButton, Qt::NoButton);
        const Qt::CursorShape shape = frame->cursor().shape();
        send_mouse(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(frame.get(), &leave);
        QCOMPARE(frame->cursor().shape(), shape);
        send_mouse(QEvent::MouseButtonRelease, press, Qt::LeftButton, Qt::NoButton);
    }
}

// Deltas are global mouse movement. "left inwards" by 20 gives x = 100 + 20 and width 306 - 20 =
// 286, with the 7 in y ignored because no horizontal edge is held.
void TestFrameMouse::resize_from_global_data()
{
    QTest::addColumn<QString>("edges");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QRect>("expected");
    QTest::addColumn<bool>("bar_above");

    const int right = START.x() + START.width();   // 406, fixed while "left" moves
    const int bottom = START.y() + START.height(); // 406, fixed while "top" moves
    // Shortens the rows and builds the expected rectangles from plain numbers. Passing false skips
    // the check of the bar's position for that row.
    const auto row = [](const char *name, const char *edges, QPoint delta, QRect expected,
                        bool bar_above = true) {
        QTest::newRow(name) << QString::fromLatin1(edges) << delta << expected << bar_above;
    };
    row("left inwards", "left", {20, 7}, {120, 200, 286, 206});
    row("left outwards", "left", {-30, -7}, {70, 200, 336, 206});
    row("right outwards", "right", {40, 9}, {100, 200, 346, 206});
    row("right inwards", "right", {-100, 0}, {100, 200, 206, 206});
    row("top inwards", "top", {5, 10}, {100, 210, 306, 196});
    row("top outwards", "top", {0, -50}, {100, 150, 306, 256});
    row("bottom outwards", "bottom", {-4, 25}, {100, 200, 306, 231});
    row("bottom inwards", "bottom", {0, -25}, {100, 200, 306, 181});
    row("left top", "left top", {-10, -20}, {90, 180, 316, 226});
    row("right top", "right top", {15, -20}, {100, 180, 321, 226});
    row("left bottom", "left bottom", {-10, 30}, {90, 200, 316, 236});
    row("right bottom", "right bottom", {20, 30}, {100, 200, 326, 236});
    row("right, no movement", "right", {0, 0}, START);

    // 306 - 249 = 57 is one more than the least outer width; the next row takes the last pixel,
    // and from there on x must stay at 406 - 56 = 350.
    row("left to one above the minimum", "left", {249, 0}, {349, 200, 57, 206});
    row("left to the minimum", "left", {250, 0}, {350, 200, 56, 206});
    row("left past the right edge", "left", {1000, 0}, {right - 56, 200, 56, 206});
    row("right past the left edge", "right", {-1000, 0}, {100, 200, 56, 206});
    row("top past the bottom edge", "top", {0, 1000}, {100, bottom - 56, 306, 56}, false);
    row("bottom past the top edge", "bottom", {0, -1000}, {100, 200, 306, 56});
    row("left top past both", "left top", {1000, 1000}, {right - 56, bottom - 56, 56, 56}, false);
    row("left far out", "left", {-20000, 0}, {right - 16390, 200, 16390, 206}, false);
    row("right far out", "right", {20000, 0}, {100, 200, 16390, 206}, false);
    row("top far up", "top", {0, -20000}, {100, bottom - 16390, 306, 16390}, false);
    row("bottom far down", "bottom", {0, 20000}, {100, 200, 306, 16390}, false);
    // The axes are clamped independently: the width stops at 56, while the height still becomes
    // 206 + 44 = 250.
    row("right bottom, one axis clamped", "right bottom", {-1000, 44}, {100, 200, 56, 250});
}

void TestFrameMouse::resize_from_global()
{
    QFETCH(QString, edges);
    QFETCH(QPoint, delta);
    QFETCH(QRect, expected);
    QFETCH(bool, bar_above);

    // A left press in the bands of the row's edges, then a move by delta with the button held.
    const EdgeSet wanted = edges_from(edges);
    // Picks a point 2 pixels inside the wanted band, or the middle of a side that is not wanted.
    // For "left top" that is (2, 2), for "right" (303, 103).
    const QPoint press(wanted.left    ? 2
                       : wanted.right ? START.width() - 3
                                      : START.width() / 2,
                       wanted.top      ? 2
                       : wanted.bottom ? START.height() - 3
                                       : START.height() / 2);
    const QPoint global = START.topLeft() + press;
    send_mouse(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton, global);
    // Confirms that the press took hold of the edges the row names, so a wrong geometry below
    // points at the resize and not at the hit test.
    QCOMPARE(frame->mouse_gesture().resize_edges, wanted);
    // The local point is still the press point, so the expected size can come from the global
    // movement alone. A moving left or top edge shifts the window under the mouse, which makes
    // local points a poor measure.
    send_mouse(QEvent::MouseMove, press, Qt::NoButton, Qt::LeftButton, global + delta);

    QCOMPARE(frame->geometry(), expected);
    // The capture size is the outer size less the border on both sides: 286 outside is 280 inside.
    QCOMPARE(frame->capture_width(), expected.width() - 2 * BORDER_WIDTH);
    QCOMPARE(frame->capture_height(), expected.height() - 2 * BORDER_WIDTH);
    // Holds for the row without movement as well: a move during a held edge counts as a resize
    // even if the size stays the same.
    QCOMPARE(frame->size_mode(), QStringLiteral("custom"));

    ControlPanel *panel = frame->panel();
    QCOMPARE(panel->width_edit->text(), QString::number(frame->capture_width()));
    QCOMPARE(panel->height_edit->text(), QString::number(frame->capture_height()));
    // The last entry of the combo box stands for a custom size, so the index is taken from the
    // count and survives added presets.
    QCOMPARE(panel->size_combo->currentIndex(), panel->size_combo->count() - 1);
    // isVisibleTo asks whether the widget would show if the panel did, so the check does not
    // depend on the panel being on screen.
    QVERIFY(panel->custom_widget->isVisibleTo(panel));
    if (bar_above)
        verify_bar_above();

    // Once the window system has answered, the resize handler agrees with the values above.
    QCoreApplication::processEvents();
    QCOMPARE(frame->geometry(), expected);
    QCOMPARE(frame->capture_width(), expected.width() - 2 * BORDER_WIDTH);
    QCOMPARE(frame->capture_height(), expected.height() - 2 * BORDER_WIDTH);
}

// Guards the rule that a resize needs a left press on the frame itself; a held button and a point
// in a band are not enough.
void TestFrameMouse::left_held_move_without_press()
{
    // The left button went down elsewhere: a move over the right band resizes nothing.
    const QPoint edge(START.width() - 3, 100);
    // The global point is far from the frame, so a resize started by mistake would show up clearly
    // in the geometry.
    send_mouse(QEvent::MouseMove, edge, Qt::NoButton, Qt::LeftButton, QPoint(900, 900));
    QCOMPARE(frame->geometry(), START);
    QCOMPARE(frame->size_mode(), QStringLiteral("preset"));

    // Nor after a press there has been released.
    send_mouse(QEvent::MouseButtonPress, edge, Qt::LeftButton, Qt::LeftButton);
    send_mouse(QEvent::MouseButtonRelease, edge, Qt::LeftButton, Qt::NoButton);
    // The same move again after a full press and release: edges left over from the finished
    // gesture would resize the frame here.
    send_mouse(QEvent::MouseMove, edge, Qt::NoButton, Qt::LeftButton, QPoint(900, 900));
    QCOMPARE(frame->geometry(), START);
    QCOMPARE(frame->capture_width(), 300);
    QCOMPARE(frame->size_mode(), QStringLiteral("preset"));
}

// While dragging, the frame changes size many times; the store is to be written afterwards, either
// by the release or by a delayed timer. The release is left out here to see the timer's part.
void TestFrameMouse::resize_leaves_writing_to_release_and_timer()
{
    // init() has written the store, so it is removed first: from here on its existence proves a
    // write by the frame.
    QVERIFY(store->remove());
    const QPoint edge(START.width() - 3, 100);
    const QPoint global = START.topLeft() + edge;
    send_mouse(QEvent::MouseButtonPress, edge, Qt::LeftButton, Qt::LeftButton, global);
    send_mouse(QEvent::MouseMove, edge, Qt::NoButton, Qt::LeftButton, global + QPoint(50, 0));
    QCOMPARE(frame->width(), START.width() + 50);
    QVERIFY2(!store->exists(), "the resize itself wrote the store");
    // The resize handler's timer writes the store on its own if no release comes.
    QTRY_VERIFY(store->exists());
    // The store holds the capture size, not the outer one: 306 + 50 - 6 = 350.
    QCOMPARE(store->stored(QStringLiteral("width")), QStringLiteral("350"));
    QCOMPARE(store->stored(QStringLiteral("sizeMode")), QStringLiteral("custom"));
}

// The points cover the interior, a corner and the right band, so a wrong button is tried both
// where a left press would move the frame and where it would resize it.
void TestFrameMouse::other_buttons_start_nothing_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QPoint>("press");
    QTest::newRow("right, interior") << Qt::RightButton << QPoint(150, 100);
    QTest::newRow("right, corner (5, 5)") << Qt::RightButton << QPoint(5, 5);
    QTest::newRow("right, right edge") << Qt::RightButton << QPoint(303, 100);
    QTest::newRow("middle, interior") << Qt::MiddleButton << QPoint(150, 100);
}

void TestFrameMouse::other_buttons_start_nothing()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(QPoint, press);
    QVERIFY(store->remove());

    send_mouse(QEvent::MouseButtonPress, press, button, button);
    // A gesture is either a drag offset or a set of edges with its start geometry and start point.
    // After a press of another button none of these may be set.
    QVERIFY(!frame->mouse_gesture().drag_offset);
    QVERIFY(frame->mouse_gesture().resize_edges.empty());
    QVERIFY(!frame->mouse_gesture().resize_start_geometry);
    QVERIFY(!frame->mouse_gesture().resize_start_global);

    // With the other button still down, a move of (40, 30) must leave the frame where it is.
    send_mouse(QEvent::MouseMove, press + QPoint(40, 30), Qt::NoButton, button);
    QCOMPARE(frame->geometry(), START);
    send_mouse(QEvent::MouseButtonRelease, press + QPoint(40, 30), button, Qt::NoButton);
    // A left release without a left press is no drag either.
    send_mouse(QEvent::MouseButtonRelease, press + QPoint(40, 30), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(frame->geometry(), START);
    QCOMPARE(frame->size_mode(), QStringLiteral("preset"));
    QVERIFY2(!store->exists(), "the store was written without a drag");
}

// Gives points on both sides of the band limit: on the 306-pixel width, 298 is the first column of
// the right band and 297 still interior.
void TestFrameMouse::press_release_saves_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<bool>("resizing");
    QTest::newRow("interior") << QPoint(150, 100) << false;
    QTest::newRow("left band") << QPoint(2, 100) << true;
    QTest::newRow("corner (5, 5)") << QPoint(5, 5) << true;
    QTest::newRow("right band limit") << QPoint(306 - 8, 100) << true;
    QTest::newRow("bottom band limit") << QPoint(150, 206 - 8) << true;
    QTest::newRow("inside the right band limit") << QPoint(306 - 9, 100) << false;
}

// Even a click without movement saves, whether it began a move or a resize, and it leaves the
// geometry and the mode as they were.
void TestFrameMouse::press_release_saves()
{
    QFETCH(QPoint, press);
    QFETCH(bool, resizing);
    QVERIFY(store->remove());

    send_mouse(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    // The two kinds of gesture exclude each other, so the same flag predicts both values, once
    // negated and once not. The edge set is empty for a move.
    QCOMPARE(frame->mouse_gesture().resize_edges.empty(), !resizing);
    QCOMPARE(frame->mouse_gesture().drag_offset.has_value(), !resizing);
    QCOMPARE(frame->mouse_gesture().resize_start_geometry.has_value(), resizing);
    // A resize keeps the global press point as the base for later deltas. A move keeps the
    // distance from the window's corner to the mouse, which is the local press point itself.
    if (resizing)
        QCOMPARE(*frame->mouse_gesture().resize_start_global, START.topLeft() + press);
    else
        QCOMPARE(*frame->mouse_gesture().drag_offset, press);
    // The press alone must not write, otherwise the check after the release would prove nothing.
    QVERIFY(!store->exists());

    send_mouse(QEvent::MouseButtonRelease, press, Qt::LeftButton, Qt::NoButton);
    // Written by the release itself, not by a timer later.
    QVERIFY2(store->exists(), "press and release did not save");
    // The values are compared as text, the form in which stored() returns them, and equal the ones
    // init() wrote.
    QCOMPARE(store->stored(QStringLiteral("x")), QStringLiteral("100"));
    QCOMPARE(store->stored(QStringLiteral("y")), QStringLiteral("200"));
    QCOMPARE(store->stored(QStringLiteral("width")), QStringLiteral("300"));
    QCOMPARE(store->stored(QStringLiteral("sizeMode")), QStringLiteral("preset"));
    // The release must clear the whole gesture; what remained would act on the next move with the
    // button held.
    QVERIFY(!frame->mouse_gesture().drag_offset);
    QVERIFY(frame->mouse_gesture().resize_edges.empty());
    QVERIFY(!frame->mouse_gesture().resize_start_geometry);
    QVERIFY(!frame->mouse_gesture().resize_start_global);
    QCOMPARE(frame->geometry(), START);
}

void TestFrameMouse::corner_press_resizes_diagonally()
{
    const QPoint corner(5, 5);
    send_mouse(QEvent::MouseMove, corner, Qt::NoButton, Qt::NoButton);
    QCOMPARE(frame->cursor().shape(), Qt::SizeFDiagCursor);

    const QPoint global = START.topLeft() + corner;
    send_mouse(QEvent::MouseButtonPress, corner, Qt::LeftButton, Qt::LeftButton, global);
    QCOMPARE(frame->mouse_gesture().resize_edges, edges_from(QStringLiteral("left top")));
    // The window follows the mouse, so the local point stays at the corner.
    send_mouse(QEvent::MouseMove, corner, Qt::NoButton, Qt::LeftButton, global + QPoint(-10, -8));
    // The result is measured from the press and not from the previous move: x = 100 - 20 = 80, y =
    // 200 - 30 = 170, size 326 x 236. Adding the two deltas up would give 70 and 162 instead.
    send_mouse(QEvent::MouseMove, corner, Qt::NoButton, Qt::LeftButton, global + QPoint(-20, -30));
    QCOMPARE(frame->geometry(), QRect(80, 170, 326, 236));
    QCOMPARE(frame->cursor().shape(), Qt::SizeFDiagCursor);
    verify_bar_above();

    // The release carries the final global point, and the values are read right after it without
    // waiting for the timer.
    send_mouse(QEvent::MouseButtonRelease, corner, Qt::LeftButton, Qt::NoButton,
               global + QPoint(-20, -30));
    QCOMPARE(store->stored(QStringLiteral("width")), QStringLiteral("320"));
    QCOMPARE(store->stored(QStringLiteral("height")), QStringLiteral("230"));
    QCOMPARE(store->stored(QStringLiteral("x")), QStringLiteral("80"));
    QCOMPARE(store->stored(QStringLiteral("y")), QStringLiteral("170"));
    QCOMPARE(store->stored(QStringLiteral("sizeMode")), QStringLiteral("custom"));
    // The mouse still rests on the corner after the release, so the diagonal cursor stays.
    QCOMPARE(frame->cursor().shape(), Qt::SizeFDiagCursor);
}

// Moving is not resizing: size and mode must survive, and the bar has to follow after each step,
// not just at the end.
void TestFrameMouse::interior_drag_moves_and_keeps_mode()
{
    const QPoint press(150, 100);
    const QPoint global = START.topLeft() + press;
    send_mouse(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton, global);
    // The deltas count from the press, so each position is START plus that delta alone. Steps in
    // different directions would expose an offset that builds up from move to move.
    for (const QPoint delta : {QPoint(5, 3), QPoint(20, -40), QPoint(37, 23)}) {
        send_mouse(QEvent::MouseMove, press, Qt::NoButton, Qt::LeftButton, global + delta);
        QCOMPARE(frame->pos(), START.topLeft() + delta);
        QCOMPARE(frame->size(), START.size());
        verify_bar_above();
    }
    send_mouse(QEvent::MouseButtonRelease, press, Qt::LeftButton, Qt::NoButton,
               global + QPoint(37, 23));
    QCOMPARE(frame->size_mode(), QStringLiteral("preset"));
    QCOMPARE(frame->capture_width(), 300);
    // 100 + 37 = 137 and 200 + 23 = 223, the position after the last move.
    QCOMPARE(store->stored(QStringLiteral("x")), QStringLiteral("137"));
    QCOMPARE(store->stored(QStringLiteral("y")), QStringLiteral("223"));
    QCOMPARE(store->stored(QStringLiteral("sizeMode")), QStringLiteral("preset"));
}

// What counts is that an edge was held during a move, not whether the size changed in the end.
void TestFrameMouse::edge_press_without_growth_still_goes_custom()
{
    // START's size matches no preset. This one selects the first entry of the combo box, so the
    // jump to the last entry can be seen.
    frame->set_capture_size(1000, 600, QStringLiteral("preset"));
    ControlPanel *panel = frame->panel();
    QCOMPARE(panel->size_combo->currentIndex(), 0);
    // Taken after the size change, because START no longer describes the window.
    const QRect start = frame->geometry();

    // The right edge ignores vertical movement: the window keeps its size, yet it was a resize.
    const QPoint press(start.width() - 3, 100);
    const QPoint global = start.topLeft() + press;
    send_mouse(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton, global);
    send_mouse(QEvent::MouseMove, press, Qt::NoButton, Qt::LeftButton, global + QPoint(0, 25));
    QCOMPARE(frame->geometry(), start);
    QCOMPARE(frame->size_mode(), QStringLiteral("custom"));
    QCOMPARE(panel->size_combo->currentIndex(), panel->size_combo->count() - 1);
    QVERIFY(panel->custom_widget->isVisibleTo(panel));
    send_mouse(QEvent::MouseButtonRelease, press, Qt::LeftButton, Qt::NoButton, global);
    // The release stores the new mode too, so a restart would not bring the preset back.
    QCOMPARE(store->stored(QStringLiteral("sizeMode")), QStringLiteral("custom"));
}

// The rows leave a move and a resize unfinished; the expected cursor is the one a plain hover
// shows at the same point.
void TestFrameMouse::moves_without_the_left_button_only_hover_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<Qt::CursorShape>("shape");
    QTest::newRow("after an interior press") << QPoint(150, 100) << Qt::SizeAllCursor;
    QTest::newRow("after an edge press") << QPoint(303, 100) << Qt::SizeHorCursor;
}

void TestFrameMouse::moves_without_the_left_button_only_hover()
{
    QFETCH(QPoint, press);
    QFETCH(Qt::CursorShape, shape);
    const QPoint global = START.topLeft() + press;
    send_mouse(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton, global);
    // Hides the cursor set so far, so the final check shows that this move itself was handled as a
    // hover.
    frame->setCursor(Qt::ForbiddenCursor);
    // The release went elsewhere: without the button held a move neither drags nor resizes.
    send_mouse(QEvent::MouseMove, press, Qt::NoButton, Qt::NoButton, global + QPoint(40, 30));
    // Had the unfinished gesture still been applied, the window would have moved by (40, 30) or
    // grown by 40 and gone to "custom".
    QCOMPARE(frame->geometry(), START);
    QCOMPARE(frame->size_mode(), QStringLiteral("preset"));
    QCOMPARE(frame->cursor().shape(), shape);
}

// The frame and its panel are widgets, which need the application object and event loop support
// that this macro sets up.
QTEST_MAIN(TestFrameMouse)
#include "tst_frame_mouse.moc"
