#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLayout>
#include <QLineEdit>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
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
    void constructed_numbers();
    void stored_values_data();
    void stored_values();
    void unknown_size_mode_is_written_back();
    void set_capture_size_data();
    void set_capture_size();
    void swap_in_preset_mode_gives_custom();
    void close_writes_settings();
    void works_before_the_bar_is_made();
    void shortcuts_are_application_wide();
    void escape_quits_while_bar_has_focus();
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

// The design's numbers as the constructors set them, in one place.
void TestCaptureFrame::constructed_numbers()
{
    IsolatedSettings store;
    CaptureFrame frame;
    const ControlPanel *panel = frame.panel();
    const QLayout *row = panel->layout();
    const QLayout *custom_row = panel->custom_widget->layout();
    QVERIFY(row && custom_row);
    struct Number
    {
        const char *what;
        QVariant actual;
        QVariant expected;
    };
    const Number numbers[] = {
        {"settings save delay (ms)", frame.settings_save_timer()->interval(), 220},
        {"settings save timer single-shot", frame.settings_save_timer()->isSingleShot(), true},
        {"frame shortcuts", frame.shortcuts().size(), 3},
        {"bar margins", QVariant::fromValue(row->contentsMargins()),
         QVariant::fromValue(QMargins(7, 6, 7, 6))},
        {"bar spacing", row->spacing(), 5},
        {"size list minimum width", panel->size_combo->minimumWidth(), 138},
        {"custom row margins", QVariant::fromValue(custom_row->contentsMargins()),
         QVariant::fromValue(QMargins(0, 0, 0, 0))},
        {"custom row spacing", custom_row->spacing(), 4},
    };
    for (const Number &number : numbers)
        QVERIFY2(number.actual == number.expected,
                 qPrintable(QStringLiteral("%1: %2, expected %3")
                                .arg(QLatin1String(number.what), QDebug::toString(number.actual),
                                     QDebug::toString(number.expected))));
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
    QTest::newRow("decimal point in text")
        << QByteArray("width=1234.7\n") << QSize(1000, 600) << fallback << "preset";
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
    QTest::newRow("20000 reads as 16384") << QByteArray("width=20000\nheight=99999999999\n")
                                          << QSize(16384, 16384) << fallback << "preset";
    QTest::newRow("list is no number")
        << QByteArray("width=1, 2\n") << QSize(1000, 600) << fallback << "preset";
    QTest::newRow("position wholly off the desktop falls back")
        << QByteArray("x=5000\ny=-3000\n") << QSize(1000, 600) << fallback << "preset";
    QTest::newRow("position overlapping by one pixel stays")
        << QByteArray("x=-79\ny=-79\n") << QSize(1000, 600) << QPoint(-79, -79) << "preset";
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
    QVERIFY2(store_has(store, "sizeMode=weird"), read_store(store).constData());
    // Written in the platform's own form.
    QVERIFY2(
        store_has(store, "outputFolder=" + QDir::toNativeSeparators("/tmp/elsewhere").toUtf8()),
        read_store(store).constData());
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
    QVERIFY(store_has(store, "width=" + QByteArray::number(expected.width())));
    QVERIFY(store_has(store, "height=" + QByteArray::number(expected.height())));
    QVERIFY(store_has(store, "sizeMode=" + mode.toUtf8()));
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
    QVERIFY(store_has(store, "sizeMode=custom"));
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
    QVERIFY(!store_has(store, "x=321"));
    QVERIFY(frame.close());
    QVERIFY2(store_has(store, "width=777"), read_store(store).constData());
    QVERIFY(store_has(store, "x=321"));
    QVERIFY(store_has(store, "y=234"));
    QVERIFY(store_has(store, "sizeMode=custom"));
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
    QVERIFY(store_has(store, "width=640"));
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));

    // A size the window system gave: the capture size follows it.
    frame.resize(700, 500);
    QTRY_COMPARE(frame.capture_width(), 694);
    QCOMPARE(frame.capture_height(), 494);
    QCOMPARE(frame.size_mode(), QStringLiteral("custom"));

    // A capture ends, and tells its outcome, with nobody to show it.
    frame.set_screen_grabber(
        std::make_unique<FakeGrabber>(GrabResult{QImage(), QStringLiteral("no grab here")}));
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
    QVERIFY(!store_has(store, "x=123"));
    QVERIFY(other.close());
    QVERIFY2(store_has(store, "x=123"), read_store(store).constData());
    QVERIFY(store_has(store, "y=145"));
}

void TestCaptureFrame::shortcuts_are_application_wide()
{
    IsolatedSettings store;
    CaptureFrame frame;
    const QList<QKeySequence> keys{QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter),
                                   QKeySequence(Qt::Key_Escape)};
    QCOMPARE(frame.shortcuts().size(), keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i) {
        QCOMPARE(frame.shortcuts().at(i)->key(), keys.at(i));
        QCOMPARE(frame.shortcuts().at(i)->context(), Qt::ApplicationShortcut);
        QCOMPARE(frame.shortcuts().at(i)->parent(), &frame);
    }
}

void TestCaptureFrame::escape_quits_while_bar_has_focus()
{
    IsolatedSettings store;
    CaptureFrame frame;
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    frame.panel()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frame.panel()));
    frame.panel()->size_combo->setFocus();
    QTRY_VERIFY(frame.panel()->size_combo->hasFocus());

    bool pressed = false;
    QTimer::singleShot(0, frame.panel(), [&] {
        pressed = true;
        QTest::keyClick(frame.panel()->size_combo, Qt::Key_Escape);
    });
    // A loop that Escape fails to end is stopped with a code the test rejects.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(3); });
    guard.start(5000);
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(pressed);
}

QTEST_MAIN(TestCaptureFrame)
#include "tst_capture_frame.moc"
