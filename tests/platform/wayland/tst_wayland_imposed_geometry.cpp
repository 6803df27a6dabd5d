// The program as a native Wayland client of sway (run_with_sway.sh, QT_QPA_PLATFORM=wayland):
// sway tiles the frame and no client learns where its window is. Neither the tile's size nor
// the place Qt reports is the user's: the store keeps what the user chose, and only
// the program's own paths change the capture size.
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <memory>

#include "app_constants.h"
#include "capture_frame.h"
#include "control_panel.h"
#include "support/test_support.h"
#include "sway_session.h"

namespace {

const QString FRAME_TITLE = QStringLiteral("Quendrix");
const QSize ASKED(1006, 606);

} // namespace

class TestWaylandImposedGeometry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void tile_is_not_the_users();
    void own_paths_still_change_the_size();

private:
    // The frame, shown, once sway has given it a size of its own.
    void show_tiled();

    IsolatedSettings _store;
    std::unique_ptr<CaptureFrame> _frame;
};

void TestWaylandImposedGeometry::initTestCase()
{
    QVERIFY(QGuiApplication::platformName().startsWith(QLatin1String("wayland")));
    QVERIFY(!qEnvironmentVariableIsEmpty("SWAYSOCK"));
}

void TestWaylandImposedGeometry::init()
{
    _frame.reset();
    _store.write_raw("[General]\nwidth=1000\nheight=600\nx=137\ny=57\nsizeMode=preset\n");
}

void TestWaylandImposedGeometry::show_tiled()
{
    _frame = std::make_unique<CaptureFrame>();
    _frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(_frame.get()));
    const auto tile = sway_session::wait_for_window(FRAME_TITLE);
    QVERIFY(tile);
    QVERIFY2(!sway_session::is_floating(FRAME_TITLE), "sway floats the frame: no tile to test");
    QVERIFY(tile->size() != ASKED);
    QTRY_COMPARE(_frame->size(), tile->size());
    // Long past the save that a move or resize of the user's would start.
    QTest::qWait(4 * SETTINGS_SAVE_DELAY_MS);
}

void TestWaylandImposedGeometry::tile_is_not_the_users()
{
    show_tiled();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(_frame->capture_width(), 1000);
    QCOMPARE(_frame->capture_height(), 600);
    QCOMPARE(_frame->size_mode(), QStringLiteral("preset"));
    QCOMPARE(_frame->panel()->width_edit->text(), QStringLiteral("1000"));
    QVERIFY(_frame->close());
    QCOMPARE(_store.stored(QStringLiteral("width")), QStringLiteral("1000"));
    QCOMPARE(_store.stored(QStringLiteral("height")), QStringLiteral("600"));
    QCOMPARE(_store.stored(QStringLiteral("sizeMode")), QStringLiteral("preset"));
    QCOMPARE(_store.stored(QStringLiteral("x")), QStringLiteral("137"));
    QCOMPARE(_store.stored(QStringLiteral("y")), QStringLiteral("57"));
}

void TestWaylandImposedGeometry::own_paths_still_change_the_size()
{
    show_tiled();
    if (QTest::currentTestFailed())
        return;
    _frame->set_capture_size(800, 500, QStringLiteral("custom"));
    QCOMPARE(_store.stored(QStringLiteral("width")), QStringLiteral("800"));
    QCOMPARE(_store.stored(QStringLiteral("height")), QStringLiteral("500"));
    QCOMPARE(_store.stored(QStringLiteral("sizeMode")), QStringLiteral("custom"));
    // The tile stays what it is; the capture size is the program's.
    QTest::qWait(4 * SETTINGS_SAVE_DELAY_MS);
    QCOMPARE(_frame->capture_width(), 800);
    QVERIFY(_frame->close());
    QCOMPARE(_store.stored(QStringLiteral("width")), QStringLiteral("800"));
    QCOMPARE(_store.stored(QStringLiteral("x")), QStringLiteral("137"));
    QCOMPARE(_store.stored(QStringLiteral("y")), QStringLiteral("57"));
}

QTEST_MAIN(TestWaylandImposedGeometry)
#include "tst_wayland_imposed_geometry.moc"
