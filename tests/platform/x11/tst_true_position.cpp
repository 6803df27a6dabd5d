// Under a real window manager (openbox on Xvfb), the window may not be where the program asked:
// openbox keeps part of every window on the screen. The capture takes what is really inside
// the border, and the real position is what gets stored.
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app_constants.h"
#include "capture_frame.h"
#include "control_panel.h"
#include "support/root_background.h"
#include "support/test_support.h"
#include "support/x_tools.h"
#include "window_position.h"

namespace {

// The window's origin as the X server has it; far off every screen if xdotool fails.
QPoint x_position(const QWidget *window)
{
    const QRect geometry = x_geometry(window);
    return geometry.isNull() ? QPoint(INT_MIN, INT_MIN) : geometry.topLeft();
}

// The stacking order the window manager keeps, bottom first.
QList<WId> stacking_order()
{
    QProcess process;
    process.start(QStringLiteral("xprop"),
                  {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    if (!process.waitForFinished(5000))
        return {};
    const QByteArray output = process.readAllStandardOutput();
    QList<WId> order;
    for (const QByteArray &id : output.mid(output.indexOf('#') + 1).split(','))
        order.append(WId(id.trimmed().toULongLong(nullptr, 16)));
    return order;
}

} // namespace

class TestTruePosition : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void refused_position();
    void drag_against_the_left_edge();
    void bar_stays_above_the_frame();

private:
    // Captures and checks the file against the desktop at the window's real place.
    void capture_matches_real_place();

    QImage _desktop;
    QProcess _window_manager;
    std::unique_ptr<IsolatedSettings> _store;
    std::unique_ptr<QTemporaryDir> _out;
    std::unique_ptr<CaptureFrame> _frame;
};

void TestTruePosition::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    _desktop = pattern_image(QGuiApplication::primaryScreen()->virtualGeometry().size());
    QVERIFY(set_root_background(_desktop));
    QVERIFY(start_openbox(&_window_manager));
}

void TestTruePosition::cleanupTestCase()
{
    _window_manager.kill();
    _window_manager.waitForFinished();
}

void TestTruePosition::init()
{
    _store = std::make_unique<IsolatedSettings>();
    _store->write_raw("[General]\nwidth=1000\nheight=600\nx=300\ny=300\nsizeMode=preset\n");
    QVERIFY(pointer_to(QPoint(5, 1075)));
    _out = std::make_unique<QTemporaryDir>();
    _frame = std::make_unique<CaptureFrame>();
    _frame->set_output_folder(_out->path());
    _frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(_frame.get()));
    QTRY_COMPARE(x_position(_frame.get()), QPoint(300, 300));
}

void TestTruePosition::cleanup()
{
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    _frame.reset();
    _out.reset();
    _store.reset();
}

void TestTruePosition::capture_matches_real_place()
{
    const QPoint real = x_position(_frame.get());
    QCOMPARE(window_system_position(_frame->windowHandle()), real);

    QSignalSpy finished(_frame.get(), &CaptureFrame::capture_finished);
    _frame->capture();
    QVERIFY(finished.wait(5000));
    QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(finished.at(0).at(1).toString()));

    const QStringList files = QDir(_out->path()).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    const QImage saved(QDir(_out->path()).filePath(files.first()));
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append(screen->geometry());
    const QRect box(real + QPoint(BORDER_WIDTH, BORDER_WIDTH), QSize(1000, 600));
    const QString difference = first_difference(saved, expected_capture(_desktop, box, screens));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    // Qt now agrees, and the real place is the stored one.
    QCOMPARE(_frame->pos(), real);
    QCOMPARE(_store->stored(QStringLiteral("x")), QString::number(real.x()));
    QCOMPARE(_store->stored(QStringLiteral("y")), QString::number(real.y()));
}

void TestTruePosition::refused_position()
{
    const QPoint asked(-990, 200);
    _frame->move(QPoint(-950, 200));
    QTest::qWait(300);
    _frame->move(asked);
    QTest::qWait(300);
    // openbox keeps a part of the window on the screen. The window was already held at that
    // limit, so nothing tells Qt, which reports the asked place.
    QCOMPARE(_frame->pos(), asked);
    QVERIFY2(x_position(_frame.get()).x() > asked.x(),
             qPrintable(QString::number(x_position(_frame.get()).x())));
    capture_matches_real_place();
}

void TestTruePosition::drag_against_the_left_edge()
{
    // Pressed near the interior's right edge, the pointer at the screen's left edge drags the
    // frame 995 px beyond it.
    const QPoint press(300 + 995, 600);
    QVERIFY(pointer_to(press));
    QTRY_COMPARE(_frame->cursor().shape(), Qt::SizeAllCursor);
    QVERIFY(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
    QTRY_VERIFY(_frame->mouse_gesture().drag_offset.has_value());
    for (int x = press.x() - 100; x > 100; x -= 100) {
        QVERIFY(pointer_to(QPoint(x, 600)));
        QTest::qWait(20);
    }
    // The last steps push on against the window manager's limit.
    for (int x = 100; x >= 0; x -= 10) {
        QVERIFY(pointer_to(QPoint(x, 600)));
        QTest::qWait(20);
    }
    QTest::qWait(200);
    QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    QTRY_VERIFY(!_frame->mouse_gesture().drag_offset.has_value());
    QTest::qWait(300);
    QCOMPARE(_frame->pos(), QPoint(-995, 300));
    QVERIFY2(x_position(_frame.get()).x() > -995,
             qPrintable(QString::number(x_position(_frame.get()).x())));
    capture_matches_real_place();
}

void TestTruePosition::bar_stays_above_the_frame()
{
    // As tall as the screen, the frame leaves the bar room neither above nor below: they overlap.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    _frame->move(300, screen.top());
    _frame->set_capture_size(1000, screen.height() - 2 * BORDER_WIDTH, QStringLiteral("custom"));
    QTRY_COMPARE(x_position(_frame.get()), QPoint(300, screen.top()));
    QVERIFY(_frame->frameGeometry().intersects(_frame->panel()->frameGeometry()));
    const WId frame = _frame->winId();
    const WId bar = _frame->panel()->winId();
    const auto bar_on_top = [&] {
        const QList<WId> order = stacking_order();
        return order.contains(frame) && order.indexOf(bar) > order.indexOf(frame);
    };
    QTRY_VERIFY(bar_on_top());

    // The windows come back after a capture, and openbox raises a frame that is clicked.
    QSignalSpy finished(_frame.get(), &CaptureFrame::capture_finished);
    _frame->capture();
    QVERIFY(finished.wait(5000));
    QTest::qWait(300);
    QVERIFY(bar_on_top());
    const QPoint interior = _frame->geometry().center() - QPoint(0, screen.height() / 4);
    QVERIFY(!_frame->panel()->frameGeometry().contains(interior));
    QVERIFY(pointer_to(interior));
    QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    QTest::qWait(300);
    QVERIFY(bar_on_top());
}

QTEST_MAIN(TestTruePosition)
#include "tst_true_position.moc"
