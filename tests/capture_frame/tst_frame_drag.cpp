#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>

#include "app_constants.h"
#include "capture_frame.h"
#include "control_panel.h"
#include "frame_geometry.h"
#include "support/store_watch.h"
#include "support/test_support.h"
#include "support/x_tools.h"

// Real windows on a real X server, driven by xdotool's fake pointer: what a user's drag does.
// There is no window manager, so the windows sit exactly where the program puts them.
namespace {

// Capture 1000 x 600 (the first preset) at (300, 300): room for the bar above.
const QRect START(300, 300, 1006, 606);

// The timer waits 220 ms; coarse timers may fire up to 5 % early.
constexpr qint64 EARLIEST_SAVE_MS = SETTINGS_SAVE_DELAY_MS * 95 / 100 - 1;

// Negative counts from the far edge (-1 is the last pixel).
int at(int value, int size)
{
    return value >= 0 ? value : size + value;
}

} // namespace

class TestFrameDrag : public QObject
{
    Q_OBJECT

public:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void drag_moves_frame_bar_and_saves();
    void edge_drag_resizes_data();
    void edge_drag_resizes();

private:
    void verify_bar_above();

    std::optional<IsolatedSettings> store;
    std::unique_ptr<CaptureFrame> frame;
    std::unique_ptr<StoreWatch> watch;
    QElapsedTimer clock;
    QList<qint64> moves;
};

bool TestFrameDrag::eventFilter(QObject *watched, QEvent *event)
{
    // The frame restarts its save timer in this very move event: a write seen from here on
    // belongs to the time after it.
    if (watched == frame.get() && event->type() == QEvent::Move && watch) {
        watch->poll();
        moves.append(clock.elapsed());
    }
    return QObject::eventFilter(watched, event);
}

void TestFrameDrag::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs real windows on an X server (run under run_with_xvfb.sh)");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is not installed");
    QVERIFY(QGuiApplication::primaryScreen()->geometry().contains(QRect(0, 0, 1920, 1080)));
}

void TestFrameDrag::init()
{
    store.emplace();
    store->write_raw("[General]\nwidth=1000\nheight=600\nx=300\ny=300\nsizeMode=preset\n");
    // Out of the way, so that the frame does not start with a hover of its own.
    QVERIFY(pointer_to(QPoint(5, 1075)));
    clock.start();
    watch = std::make_unique<StoreWatch>(store->settings_file(), &clock);
    frame = std::make_unique<CaptureFrame>();
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
    QVERIFY(QTest::qWaitForWindowExposed(frame->panel()));
    QTRY_COMPARE(x_geometry(frame.get()), START);
    QCOMPARE(frame->panel()->size_combo->currentIndex(), 0);
    // The first show writes the store once, 220 ms later. On a busy machine that write can
    // come after the drag has begun, so it is waited for: it belongs to the start.
    QTRY_VERIFY_WITH_TIMEOUT((watch->poll(), !watch->writes().isEmpty()), 5000);
    QVERIFY(!frame->settings_save_timer()->isActive());

    clock.start();
    moves.clear();
    watch = std::make_unique<StoreWatch>(store->settings_file(), &clock);
    frame->installEventFilter(this);
}

void TestFrameDrag::cleanup()
{
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    watch.reset();
    frame.reset();
    store.reset();
}

void TestFrameDrag::verify_bar_above()
{
    QTRY_COMPARE(frame->panel()->frameGeometry().bottom() + 1 + CONTROL_BAR_GAP, frame->y());
    QCOMPARE(frame->panel()->x(), frame->x());
    const QRect bar = x_geometry(frame->panel());
    QCOMPARE(bar.topLeft(), frame->panel()->pos());
    QCOMPARE(bar.bottom() + 1 + CONTROL_BAR_GAP, x_geometry(frame.get()).top());
}

void TestFrameDrag::drag_moves_frame_bar_and_saves()
{
    const QPoint press = START.topLeft() + QPoint(500, 300);
    QVERIFY(pointer_to(press));
    QTRY_COMPARE(frame->cursor().shape(), Qt::SizeAllCursor);
    QVERIFY(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
    QTRY_VERIFY(frame->mouse_gesture().drag_offset.has_value());
    QCOMPARE(*frame->mouse_gesture().drag_offset, QPoint(500, 300));

    for (const QPoint delta : {QPoint(10, 5), QPoint(40, -20), QPoint(90, 35), QPoint(123, 61)}) {
        QVERIFY(pointer_to(press + delta));
        QTRY_COMPARE(frame->pos(), START.topLeft() + delta);
        QCOMPARE(frame->size(), START.size());
        verify_bar_above();
    }
    const QPoint end = START.topLeft() + QPoint(123, 61);
    QCOMPARE(x_geometry(frame.get()), QRect(end, START.size()));

    // One write, the timer's, once the mouse has rested; the button is still down.
    QTRY_VERIFY(!watch->writes().isEmpty() && watch->writes().last() > moves.last());
    QTest::qWait(4 * SETTINGS_SAVE_DELAY_MS);
    QCOMPARE(frame->pos(), end);
    const qint64 last_move = moves.last();
    const auto after_last_move = std::count_if(watch->writes().cbegin(), watch->writes().cend(),
                                               [&](qint64 t) { return t > last_move; });
    QCOMPARE(after_last_move, 1);
    // No write ever came sooner than the timer's delay after a move.
    // A write seen in the poll that runs at a move event happened before that move, and both
    // carry the same time: only strictly earlier moves precede a write.
    for (const qint64 write : watch->writes()) {
        qint64 previous_move = -1;
        for (const qint64 move : moves)
            if (move < write)
                previous_move = move;
        QVERIFY(previous_move >= 0);
        QVERIFY2(
            write - previous_move >= EARLIEST_SAVE_MS,
            qPrintable(QStringLiteral("written %1 ms after a move").arg(write - previous_move)));
    }
    QCOMPARE(store->stored(QStringLiteral("x")), QString::number(end.x()));
    QCOMPARE(store->stored(QStringLiteral("y")), QString::number(end.y()));

    const qsizetype before_release = watch->writes().size();
    QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    QTRY_VERIFY(!frame->mouse_gesture().drag_offset.has_value());
    watch->poll();
    QCOMPARE(watch->writes().size(), before_release + 1);
    QTest::qWait(2 * SETTINGS_SAVE_DELAY_MS);
    QCOMPARE(watch->writes().size(), before_release + 1);

    QCOMPARE(frame->pos(), end);
    verify_bar_above();
    QCOMPARE(frame->size_mode(), QStringLiteral("preset"));
    QCOMPARE(frame->capture_width(), 1000);
    QCOMPARE(frame->capture_height(), 600);
    QCOMPARE(store->stored(QStringLiteral("sizeMode")), QStringLiteral("preset"));
    QCOMPARE(store->stored(QStringLiteral("width")), QStringLiteral("1000"));
    QCOMPARE(frame->panel()->size_combo->currentIndex(), 0);
}

void TestFrameDrag::edge_drag_resizes_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QRect>("expected");
    QTest::addColumn<Qt::CursorShape>("shape");

    const int right = START.x() + START.width();
    QTest::newRow("right edge grows")
        << QPoint(-3, 300) << QPoint(150, 7) << QRect(300, 300, 1156, 606) << Qt::SizeHorCursor;
    QTest::newRow("right edge shrinks")
        << QPoint(-6, 300) << QPoint(-400, 0) << QRect(300, 300, 606, 606) << Qt::SizeHorCursor;
    QTest::newRow("bottom edge") << QPoint(500, -2) << QPoint(3, 90) << QRect(300, 300, 1006, 696)
                                 << Qt::SizeVerCursor;
    QTest::newRow("left edge") << QPoint(2, 300) << QPoint(-80, 4) << QRect(220, 300, 1086, 606)
                               << Qt::SizeHorCursor;
    // Interactive, so "custom", though 1200 x 630 is the second preset.
    QTest::newRow("right bottom corner to a preset")
        << QPoint(-4, -4) << QPoint(200, 30) << QRect(300, 300, 1206, 636) << Qt::SizeFDiagCursor;
    QTest::newRow("left edge past the right")
        << QPoint(5, 300) << QPoint(1200, 0) << QRect(right - 56, 300, 56, 606)
        << Qt::SizeHorCursor;
    QTest::newRow("left top corner")
        << QPoint(5, 5) << QPoint(-40, -25) << QRect(260, 275, 1046, 631) << Qt::SizeFDiagCursor;
}

void TestFrameDrag::edge_drag_resizes()
{
    QFETCH(QPoint, press);
    QFETCH(QPoint, delta);
    QFETCH(QRect, expected);
    QFETCH(Qt::CursorShape, shape);

    const QPoint global =
        START.topLeft() + QPoint(at(press.x(), START.width()), at(press.y(), START.height()));
    QVERIFY(pointer_to(global));
    QTRY_COMPARE(frame->cursor().shape(), shape);
    QVERIFY(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
    QTRY_VERIFY(!frame->mouse_gesture().resize_edges.empty());

    const EdgeSet edges = frame->mouse_gesture().resize_edges;
    for (int step = 1; step <= 3; ++step) {
        QVERIFY(pointer_to(global + delta * step / 3));
        QTRY_COMPARE(frame->geometry(),
                     frame_geometry::resized_geometry(START, edges, delta * step / 3));
        QCOMPARE(frame->capture_width(), frame->width() - 2 * BORDER_WIDTH);
        verify_bar_above();
    }
    QTRY_COMPARE(frame->geometry(), expected);
    QTRY_COMPARE(x_geometry(frame.get()), expected);
    QCOMPARE(frame->capture_width(), expected.width() - 2 * BORDER_WIDTH);
    QCOMPARE(frame->capture_height(), expected.height() - 2 * BORDER_WIDTH);
    QCOMPARE(frame->size_mode(), QStringLiteral("custom"));
    // The cursor stays as it was at the press while the resize runs.
    QCOMPARE(frame->cursor().shape(), shape);
    verify_bar_above();

    const qsizetype before_release = watch->writes().size();
    QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    QTRY_VERIFY(frame->mouse_gesture().resize_edges.empty());
    watch->poll();
    QCOMPARE(watch->writes().size(), before_release + 1);
    QCOMPARE(store->stored(QStringLiteral("width")), QString::number(expected.width() - 6));
    QCOMPARE(store->stored(QStringLiteral("height")), QString::number(expected.height() - 6));
    QCOMPARE(store->stored(QStringLiteral("x")), QString::number(expected.x()));
    QCOMPARE(store->stored(QStringLiteral("y")), QString::number(expected.y()));
    QCOMPARE(store->stored(QStringLiteral("sizeMode")), QStringLiteral("custom"));

    ControlPanel *panel = frame->panel();
    QCOMPARE(panel->size_combo->currentIndex(), panel->size_combo->count() - 1);
    QCOMPARE(panel->size_combo->currentText(), QStringLiteral("任意サイズ"));
    QVERIFY(panel->custom_widget->isVisible());
    QCOMPARE(panel->width_edit->text(), QString::number(expected.width() - 6));
    QCOMPARE(panel->height_edit->text(), QString::number(expected.height() - 6));
    QCOMPARE(frame->geometry(), expected);
}

QTEST_MAIN(TestFrameDrag)
#include "tst_frame_drag.moc"
