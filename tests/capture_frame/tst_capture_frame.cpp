#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "app_constants.h"
#include "capture_frame.h"
#include "control_panel.h"
#include "support/fake_grabber.h"
#include "support/test_support.h"

namespace {

QPoint virtual_top_left()
{
    QRect united;
    for (const QScreen *screen : QGuiApplication::screens())
        united = united.isNull() ? screen->geometry() : united.united(screen->geometry());
    return united.topLeft();
}

} // namespace

class TestCaptureFrame : public QObject
{
    Q_OBJECT

private slots:
    void first_run_on_empty_store();
    void stored_values_data();
    void stored_values();
    void unknown_size_mode_is_written_back();
    void set_capture_size_data();
    void set_capture_size();
    void swap_in_preset_mode_gives_custom();
    void close_writes_settings();
    void works_before_the_bar_is_made();
    void bring_to_front_restores_and_waits_for_a_capture();
    void shortcuts_work_in_every_window_data();
    void shortcuts_work_in_every_window();
};

void TestCaptureFrame::first_run_on_empty_store()
{
    IsolatedSettings store;
    CaptureFrame frame;
    QCOMPARE(frame.capture_width(), 1000);
    QCOMPARE(frame.capture_height(), 600);
    QCOMPARE(frame.size_mode(), QStringLiteral("preset"));
    QCOMPARE(QDir::cleanPath(frame.output_folder()),
             QDir::cleanPath(QDir::homePath() + QStringLiteral("/Pictures/Screenshots")));
    QCOMPARE(frame.pos(), virtual_top_left() + QPoint(40, 40));
    QCOMPARE(frame.size(), QSize(1006, 606));
    QCOMPARE(frame.windowTitle(), QStringLiteral("Quendrix"));
    QVERIFY(!frame.programmatic_geometry());
    QVERIFY(!frame.settings_save_timer()->isActive());
    // Constructing reads the store; nothing is written before the frame is shown or changed.
    QVERIFY(!store.exists());
}

void TestCaptureFrame::stored_values_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QSize>("capture_size");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QString>("mode");

    const QPoint fallback = QPoint(40, 40);
    QTest::newRow("plain values") << QByteArray(
                                         "width=1280\nheight=720\nx=300\ny=200\nsizeMode=preset\n")
                                  << QSize(1280, 720) << QPoint(300, 200) << "preset";
    QTest::newRow("width text not a whole number")
        << QByteArray("width=12abc\nheight=630\n") << QSize(1000, 630) << fallback << "preset";
    QTest::newRow("empty texts take the defaults")
        << QByteArray("width=\nheight=\nx=\ny=\n") << QSize(1000, 600) << fallback << "preset";
    QTest::newRow("text with spaces and sign") << QByteArray("width=\" +640 \"\nheight=\" 480\"\n")
                                               << QSize(640, 480) << fallback << "preset";
#ifndef Q_OS_WIN
    // Qt's typed form of a double: it reads back as a floating-point value, not text. (The
    // registry has no floating-point type.)
    QTest::newRow("float truncated toward zero")
        << QByteArray(R"(width=@Variant(\0\0\0\x6\x40\x93\x4a\xcc\xcc\xcc\xcc\xcd))"
                      "\n"
                      R"(height=@Variant(\0\0\0\x6\x40\x4b\xf3\x33\x33\x33\x33\x33))"
                      "\n")
        << QSize(1234, 55) << fallback << "preset";
    QTest::newRow("negative float truncated, then clamped")
        << QByteArray(R"(width=@Variant(\0\0\0\x6\xc0\x53\xf9\x99\x99\x99\x99\x9a))"
                      "\n")
        << QSize(50, 600) << fallback << "preset";
#endif
    QTest::newRow("10 reads as 50")
        << QByteArray("width=10\nheight=10\n") << QSize(50, 50) << fallback << "preset";
    QTest::newRow("0 and -1 read as 50")
        << QByteArray("width=0\nheight=-1\n") << QSize(50, 50) << fallback << "preset";
    QTest::newRow("20000 reads as 16384") << QByteArray("width=20000\nheight=99999999999\n")
                                          << QSize(16384, 16384) << fallback << "preset";
    QTest::newRow("int limits clamped") << QByteArray("width=-2147483648\nheight=2147483647\n")
                                        << QSize(50, 16384) << fallback << "preset";
    QTest::newRow("list is no number")
        << QByteArray("width=1, 2\n") << QSize(1000, 600) << fallback << "preset";
    QTest::newRow("position wholly off the desktop falls back")
        << QByteArray("x=5000\ny=-3000\n") << QSize(1000, 600) << fallback << "preset";
    QTest::newRow("position overlapping by one pixel stays")
        << QByteArray("x=-79\ny=-79\n") << QSize(1000, 600) << QPoint(-79, -79) << "preset";
    // The offscreen platform's one screen is the whole desktop.
    const QPoint last_pixel = QGuiApplication::primaryScreen()->geometry().bottomRight();
    QTest::newRow("position in the last pixel stays")
        << QStringLiteral("x=%1\ny=%2\n").arg(last_pixel.x()).arg(last_pixel.y()).toUtf8()
        << QSize(1000, 600) << last_pixel << "preset";
    QTest::newRow("position at INT_MAX falls back")
        << QByteArray("x=2147483647\ny=2147483647\n") << QSize(1000, 600) << fallback << "preset";
    QTest::newRow("position at INT_MIN falls back")
        << QByteArray("x=-2147483648\ny=-2147483648\n") << QSize(1000, 600) << fallback << "preset";
    QTest::newRow("position text unreadable")
        << QByteArray("x=left\ny=200\n") << QSize(1000, 600) << QPoint(40, 200) << "preset";
    QTest::newRow("custom mode") << QByteArray("sizeMode=custom\n") << QSize(1000, 600) << fallback
                                 << "custom";
    QTest::newRow("unknown mode kept")
        << QByteArray("sizeMode=weird\n") << QSize(1000, 600) << fallback << "weird";
}

void TestCaptureFrame::stored_values()
{
    QFETCH(QByteArray, content);
    QFETCH(QSize, capture_size);
    QFETCH(QPoint, position);
    QFETCH(QString, mode);
    // The offscreen platform has one screen at the origin, so the fallback is (40, 40).
    QCOMPARE(virtual_top_left(), QPoint(0, 0));

    IsolatedSettings store;
    store.write_raw("[General]\n" + content);
    CaptureFrame frame;
    QCOMPARE(QSize(frame.capture_width(), frame.capture_height()), capture_size);
    QCOMPARE(frame.size(), capture_size + QSize(6, 6));
    QCOMPARE(frame.pos(), position);
    QCOMPARE(frame.size_mode(), mode);
    QCOMPARE(frame.panel()->width_edit->text(), QString::number(capture_size.width()));
}

void TestCaptureFrame::unknown_size_mode_is_written_back()
{
    IsolatedSettings store;
    store.write_raw("[General]\nsizeMode=weird\noutputFolder=/tmp/elsewhere\n");
    CaptureFrame frame;
    QCOMPARE(frame.output_folder(), QStringLiteral("/tmp/elsewhere"));
    // Shown as a custom size, yet not changed by showing it.
    QCOMPARE(frame.panel()->size_combo->currentIndex(), frame.panel()->size_combo->count() - 1);
    // The close writes every value back as the frame holds it.
    QVERIFY(frame.close());
    QCOMPARE(store.stored(QStringLiteral("sizeMode")), QStringLiteral("weird"));
    // Written in the platform's own form.
    QCOMPARE(store.stored(QStringLiteral("outputFolder")),
             QDir::toNativeSeparators(QStringLiteral("/tmp/elsewhere")));
}

void TestCaptureFrame::set_capture_size_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("both clamped") << 10 << 20000 << "custom" << QSize(50, 16384);
    QTest::newRow("a preset") << 1280 << 720 << "preset" << QSize(1280, 720);
    QTest::newRow("the smallest") << 50 << 50 << "custom" << QSize(50, 50);
    QTest::newRow("negative") << -5 << 0 << "custom" << QSize(50, 50);
    QTest::newRow("the largest") << 16384 << 16384 << "custom" << QSize(16384, 16384);
    QTest::newRow("just above the largest") << 16385 << 333 << "custom" << QSize(16384, 333);
}

void TestCaptureFrame::set_capture_size()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, mode);
    QFETCH(QSize, expected);
    IsolatedSettings store;
    CaptureFrame frame;
    frame.set_capture_size(width, height, mode);
    QCOMPARE(QSize(frame.capture_width(), frame.capture_height()), expected);
    QCOMPARE(frame.size(), expected + QSize(6, 6));
    QCOMPARE(frame.size_mode(), mode);
    // A size the program sets itself is not taken for a user resize.
    QVERIFY(!frame.programmatic_geometry());
    QVERIFY(!frame.settings_save_timer()->isActive());
    // Written at once, with the clamped values.
    QCOMPARE(store.stored(QStringLiteral("width")), QString::number(expected.width()));
    QCOMPARE(store.stored(QStringLiteral("height")), QString::number(expected.height()));
    QCOMPARE(store.stored(QStringLiteral("sizeMode")), mode);
}

void TestCaptureFrame::swap_in_preset_mode_gives_custom()
{
    IsolatedSettings store;
    CaptureFrame frame;
    frame.set_capture_size(1280, 720, QStringLiteral("preset"));
    QCOMPARE(frame.panel()->size_combo->currentIndex(), 3);
    frame.swap_size();
    QCOMPARE(QSize(frame.capture_width(), frame.capture_height()), QSize(720, 1280));
    QCOMPARE(frame.size(), QSize(726, 1286));
    QCOMPARE(frame.size_mode(), QStringLiteral("custom"));
    QCOMPARE(frame.panel()->size_combo->currentIndex(), frame.panel()->size_combo->count() - 1);
    // Swapping back gives a preset's size, still in custom mode.
    frame.swap_size();
    QCOMPARE(QSize(frame.capture_width(), frame.capture_height()), QSize(1280, 720));
    QCOMPARE(frame.size_mode(), QStringLiteral("custom"));
    QCOMPARE(store.stored(QStringLiteral("sizeMode")), QStringLiteral("custom"));
}

void TestCaptureFrame::close_writes_settings()
{
    IsolatedSettings store;
    CaptureFrame frame;
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QVERIFY(frame.panel()->isVisible());
    frame.set_capture_size(777, 600, QStringLiteral("custom"));
    // A place that nothing has written yet: its timer can't fire before the close, which comes
    // without a turn of the event loop, so only the close can put it on disk.
    frame.move(321, 234);
    QVERIFY(store.stored(QStringLiteral("x")) != QStringLiteral("321"));
    QVERIFY(frame.close());
    QCOMPARE(store.stored(QStringLiteral("width")), QStringLiteral("777"));
    QCOMPARE(store.stored(QStringLiteral("x")), QStringLiteral("321"));
    QCOMPARE(store.stored(QStringLiteral("y")), QStringLiteral("234"));
    QCOMPARE(store.stored(QStringLiteral("sizeMode")), QStringLiteral("custom"));
    QVERIFY(!frame.panel()->isVisible());
}

// Start-up makes the bar after the frame's first show: until then every change, a capture and
// the close go without it.
void TestCaptureFrame::works_before_the_bar_is_made()
{
    IsolatedSettings store;
    CaptureFrame frame(CaptureFrame::BarCreation::AfterFirstShow);
    QVERIFY(!frame.panel());
    frame.set_output_folder(QDir(store.path()).filePath(QStringLiteral("shots")));
    frame.set_capture_size(640, 480, QStringLiteral("custom"));
    QCOMPARE(frame.size(), QSize(646, 486));
    QCOMPARE(store.stored(QStringLiteral("width")), QStringLiteral("640"));
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));

    // A size the window system gave: the capture size follows it.
    frame.resize(700, 500);
    QTRY_COMPARE(frame.capture_width(), 694);
    QCOMPARE(frame.capture_height(), 494);
    QCOMPARE(frame.size_mode(), QStringLiteral("custom"));

    // A capture ends, and tells its outcome, with nobody to show it.
    frame.set_screen_grabber(std::make_unique<FakeGrabber>(
        GrabResult{QImage(), {GrabFailure::Cause::NoGrabber, QStringLiteral("no grab here")}}));
    QSignalSpy finished(&frame, &CaptureFrame::capture_finished);
    frame.capture();
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QVERIFY(!frame.capture_in_progress());
    QTRY_VERIFY(frame.isVisible());

    // The bar, made now, shows the values of this moment beside the shown frame.
    frame.create_control_bar();
    QVERIFY(frame.panel());
    QVERIFY(frame.panel()->isVisible());
    QCOMPARE(frame.panel()->width_edit->text(), QStringLiteral("694"));
    QCOMPARE(frame.panel()->height_edit->text(), QStringLiteral("494"));

    // The close writes the store without a bar, too: a place only the close can have written.
    CaptureFrame other(CaptureFrame::BarCreation::AfterFirstShow);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    other.move(123, 145);
    QVERIFY(store.stored(QStringLiteral("x")) != QStringLiteral("123"));
    QVERIFY(other.close());
    QCOMPARE(store.stored(QStringLiteral("x")), QStringLiteral("123"));
    QCOMPARE(store.stored(QStringLiteral("y")), QStringLiteral("145"));
}

void TestCaptureFrame::bring_to_front_restores_and_waits_for_a_capture()
{
    IsolatedSettings store;
    CaptureFrame frame;
    frame.set_output_folder(QDir(store.path()).filePath(QStringLiteral("shots")));
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));

    // Asked during a capture, the windows stay off the screen until the grab is done. (The
    // desktop's picture behind the interior may be grabbed as well, after the capture.)
    QList<bool> shown_at_grab;
    frame.set_screen_grabber(std::make_unique<FakeGrabber>([&](const QRect &box) {
        shown_at_grab.append(frame.isVisible() || frame.panel()->isVisible());
        QImage image(box.size(), QImage::Format_RGB32);
        image.fill(Qt::gray);
        return GrabResult{image, {}};
    }));
    QSignalSpy finished(&frame, &CaptureFrame::capture_finished);
    frame.capture();
    frame.bring_to_front();
    QVERIFY(!frame.isVisible());
    QVERIFY(finished.wait(5000));
    QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(finished.at(0).at(1).toString()));
    QVERIFY(!shown_at_grab.isEmpty());
    QVERIFY(!shown_at_grab.first());
    QVERIFY(frame.isVisible());
    QVERIFY(frame.panel()->isVisible());

    // Minimized, with the bar gone with it: both come back.
    frame.showMinimized();
    frame.panel()->hide();
    QTRY_VERIFY(frame.isMinimized());
    frame.bring_to_front();
    QVERIFY(!frame.isMinimized());
    QVERIFY(frame.isVisible());
    QVERIFY(frame.panel()->isVisible());
}

void TestCaptureFrame::shortcuts_work_in_every_window_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("quits"); // or else starts a capture
    for (const char *where : {"frame", "size list", "width entry"}) {
        QTest::addRow("Return, %s", where) << where << int(Qt::Key_Return) << 0 << false;
        QTest::addRow("keypad Enter, %s", where)
            << where << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false;
        QTest::addRow("Escape, %s", where) << where << int(Qt::Key_Escape) << 0 << true;
    }
}

void TestCaptureFrame::shortcuts_work_in_every_window()
{
    QFETCH(QString, where);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, quits);
    IsolatedSettings store;
    CaptureFrame frame;
    frame.set_capture_size(300, 200, QStringLiteral("custom"));
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QWidget *target = &frame;
    if (where == QLatin1String("size list"))
        target = frame.panel()->size_combo;
    else if (where == QLatin1String("width entry"))
        target = frame.panel()->width_edit;
    // The bar is a window of its own: the keys work while it, not the frame, is active.
    target->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(target->window()));
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());

    // What the key does ends the loop: a quit with 0, a capture (which fails here, nothing
    // can read this platform's screen) with CAPTURED, and nothing at all with TIMED_OUT.
    constexpr int CAPTURED = 5;
    constexpr int TIMED_OUT = 3;
    connect(&frame, &CaptureFrame::capture_finished, qApp,
            [] { QCoreApplication::exit(CAPTURED); });
    QTimer::singleShot(0, target, [&] {
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    });
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(TIMED_OUT); });
    guard.start(5000);
    QCOMPARE(QCoreApplication::exec(), quits ? 0 : CAPTURED);
}

QTEST_MAIN(TestCaptureFrame)
#include "tst_capture_frame.moc"
