#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QSocketNotifier>
#include <QTest>
#include <QWindow>

#include <memory>

#include <sys/inotify.h>
#include <unistd.h>

#include "app_constants.h"
#include "capture_frame.h"
#include "compositor_watch.h"
#include "control_panel.h"
#include "screen_grabber.h"
#include "support/root_background.h"
#include "support/test_support.h"

namespace {

// Counts completed writes of one file in a folder. QSettings saves through QSaveFile, which
// links a finished unnamed file in as the new name (IN_CREATE) or renames one over the old file
// (IN_MOVED_TO); inotify queues each of those, however close together the writes come.
class WriteCounter : public QObject
{
public:
    WriteCounter(const QString &folder, const QString &file_name)
        : _file_name(QFile::encodeName(file_name))
    {
        _fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (_fd < 0 || inotify_add_watch(_fd, QFile::encodeName(folder).constData(),
                                         IN_CREATE | IN_MOVED_TO) < 0)
            return;
        _notifier = new QSocketNotifier(_fd, QSocketNotifier::Read, this);
        connect(_notifier, &QSocketNotifier::activated, this, &WriteCounter::_read_events);
    }
    ~WriteCounter() override
    {
        if (_fd >= 0)
            ::close(_fd);
    }
    bool is_valid() const { return _notifier != nullptr; }
    // Each write's time on clock, as soon as the event loop saw it (never earlier than it was).
    void set_clock(const QElapsedTimer *clock) { _clock = clock; }
    QList<qint64> times() const { return _times; }
    int count()
    {
        _read_events();
        return _count;
    }

private:
    void _read_events()
    {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t length = ::read(_fd, buffer, sizeof buffer);
            if (length <= 0)
                return;
            for (ssize_t offset = 0; offset < length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
                if (event->len > 0 && _file_name == event->name) {
                    ++_count;
                    _times.append(_clock ? _clock->elapsed() : -1);
                }
                offset += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

    QByteArray _file_name;
    int _fd = -1;
    QSocketNotifier *_notifier = nullptr;
    int _count = 0;
    const QElapsedTimer *_clock = nullptr;
    QList<qint64> _times;
};

QScreen *screen_at(QPoint point)
{
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen->geometry().contains(point))
            return screen;
    }
    return nullptr;
}

// The window's geometry as the X server reports it back to Qt.
QRect native_geometry(const QWidget *widget)
{
    return widget->windowHandle() ? widget->windowHandle()->geometry() : QRect();
}

bool is_ring(int x, int y, int size)
{
    return x < 3 || y < 3 || x >= size - 3 || y >= size - 3;
}

} // namespace

class TestFrameWindowXcb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void painted_ring_and_interior();
    void ring_on_screen();
    void huge_frame_paints_only_the_screens();
    void first_show_writes_settings_once();
    void bar_placement_data();
    void bar_placement();
};

void TestFrameWindowXcb::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"),
             qPrintable(QGuiApplication::platformName()));
    // run_with_xvfb.sh splits the server's screen into monitors A (0,0 1280x800) and
    // B (1280,0 1024x768).
    QVERIFY2(QGuiApplication::screens().size() == 2, "two RandR monitors expected");
    QVERIFY(screen_at(QPoint(0, 0)));
    QVERIFY(screen_at(QPoint(1280, 0)));
    QCOMPARE(screen_at(QPoint(1280, 0))->geometry(), QRect(1280, 0, 1024, 768));
}

void TestFrameWindowXcb::painted_ring_and_interior()
{
    IsolatedSettings store;
    CaptureFrame frame;
    // The interior as a compositor blends it; without one the frame paints the desktop there.
    frame.compositor_watch()->set_active(true);
    frame.set_capture_size(50, 50, QStringLiteral("custom"));
    QCOMPARE(frame.size(), QSize(56, 56));
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));

    QImage image(frame.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    frame.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    image = image.convertToFormat(QImage::Format_ARGB32);

    const QRgb red = qRgba(0xff, 0x2d, 0x2d, 0xff);
    const QRgb interior = qRgba(0, 0, 0, 1);
    int wrong = 0;
    QString first_wrong;
    for (int y = 0; y < 56; ++y) {
        for (int x = 0; x < 56; ++x) {
            const QRgb expected = is_ring(x, y, 56) ? red : interior;
            if (image.pixel(x, y) != expected) {
                if (wrong++ == 0)
                    first_wrong = QStringLiteral("(%1, %2) is #%3")
                                      .arg(x)
                                      .arg(y)
                                      .arg(image.pixel(x, y), 8, 16, QLatin1Char('0'));
            }
        }
    }
    QVERIFY2(wrong == 0,
             qPrintable(QStringLiteral("%1 wrong pixels, first %2").arg(wrong).arg(first_wrong)));
    // The corners by name: the ones a bevel join leaves out.
    for (const QPoint corner : {QPoint(0, 0), QPoint(55, 0), QPoint(0, 55), QPoint(55, 55)})
        QCOMPARE(image.pixel(corner), red);
}

void TestFrameWindowXcb::ring_on_screen()
{
    // Without a compositor the server shows the window's own pixels: the ring must be red there
    // too, to its outermost corners, and nothing red may reach into the interior.
    IsolatedSettings store;
    store.write_raw("[General]\nx=200\ny=300\n");
    CaptureFrame frame;
    frame.set_capture_size(50, 50, QStringLiteral("custom"));
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QScreen *screen = screen_at(frame.pos());
    QVERIFY(screen);
    const QRgb red = qRgb(0xff, 0x2d, 0x2d);
    QImage shot;
    const auto ring_is_exact = [&] {
        shot = screen->grabWindow(0, frame.x(), frame.y(), 56, 56).toImage();
        if (shot.size() != QSize(56, 56))
            return false;
        for (int y = 0; y < 56; ++y) {
            for (int x = 0; x < 56; ++x) {
                if ((qRgb(qRed(shot.pixel(x, y)), qGreen(shot.pixel(x, y)),
                          qBlue(shot.pixel(x, y))) == red) != is_ring(x, y, 56))
                    return false;
            }
        }
        return true;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(ring_is_exact(), "the ring on screen is not exactly 3 pixels", 3000);
}

void TestFrameWindowXcb::huge_frame_paints_only_the_screens()
{
    // The largest frame, its corner at the desktop's: of its 16390 x 16390 pixels (a gigabyte
    // at 4 bytes each) only the two monitors show any. What they show must be right, and
    // painting it must not have touched the rest.
    const QImage desktop = pattern_image(QSize(2304, 800));
    QVERIFY(set_root_background(desktop));
    IsolatedSettings store;
    store.write_raw("[General]\nwidth=16384\nheight=16384\nx=0\ny=0\nsizeMode=custom\n");
    CaptureFrame frame;
    QVERIFY(!frame.compositor_watch()->active());
    const qint64 before = status_kib("VmRSS") * 1024;
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QCOMPARE(frame.geometry(), QRect(0, 0, 16390, 16390));

    QImage expected = desktop.convertToFormat(QImage::Format_RGB32);
    {
        QPainter painter(&expected);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xff, 0x2d, 0x2d));
        painter.drawRect(0, 0, expected.width(), 3);
        painter.drawRect(0, 0, 3, expected.height());
    }
    const std::unique_ptr<ScreenGrabber> grabber = create_screen_grabber();
    const auto monitors_show = [&] {
        for (const QScreen *screen : QGuiApplication::screens()) {
            const QRect area = screen->geometry();
            QImage shown = grabber->grab(area).image;
            // The bar over the frame is not the frame's to paint.
            const QRect bar = frame.panel()->frameGeometry();
            QPainter(&shown).drawImage(bar.topLeft() - area.topLeft(), expected, bar);
            const QString difference = first_difference(shown, expected.copy(area));
            if (!difference.isEmpty())
                return screen->name() + QStringLiteral(" ") + difference;
        }
        return QString();
    };
    QTRY_COMPARE(monitors_show(), QString());
    const qint64 grown = status_kib("VmRSS") * 1024 - before;
    QVERIFY2(grown < 256 * 1024 * 1024,
             qPrintable(QStringLiteral("%1 MB more in memory").arg(grown >> 20)));
}

void TestFrameWindowXcb::first_show_writes_settings_once()
{
    IsolatedSettings store;
    const QString folder = QFileInfo(store.settings_file()).absolutePath();
    QVERIFY(QDir().mkpath(folder));
    WriteCounter writes(folder, QFileInfo(store.settings_file()).fileName());
    QVERIFY(writes.is_valid());

    CaptureFrame frame;
    QTest::qWait(300);
    QCOMPARE(writes.count(), 0);

    QElapsedTimer since_show;
    writes.set_clock(&since_show);
    since_show.start();
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QTRY_COMPARE_WITH_TIMEOUT(writes.count(), 1, 3000);
    // The save waited for 220 ms of quiet after the first move event (a coarse timer may fire
    // 5 % early); a busy machine only makes it look later.
    QVERIFY2(writes.times().first() >= 200,
             qPrintable(QStringLiteral("written %1 ms after show").arg(writes.times().first())));
    QTest::qWait(1000);
    QCOMPARE(writes.count(), 1);

    // What was written is the frame's state at the time of the save.
    QFile file(store.settings_file());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QVERIFY(lines.contains("width=1000"));
    QVERIFY(lines.contains("height=600"));
    QVERIFY(lines.contains("x=" + QByteArray::number(frame.x())));
    QVERIFY(lines.contains("y=" + QByteArray::number(frame.y())));
    QVERIFY(lines.contains("sizeMode=preset"));
}

void TestFrameWindowXcb::bar_placement_data()
{
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QSize>("capture_size");
    QTest::addColumn<QPoint>("screen_point"); // a point of the screen expected to hold the bar
    QTest::addColumn<QString>("vertical");    // "above" or "below" the frame
    QTest::addColumn<QString>("horizontal");  // "frame", or the screen's "left end"/"right end"

    QTest::newRow("above on A") << QPoint(200, 300) << QSize(400, 200) << QPoint(0, 0) << "above"
                                << "frame";
    QTest::newRow("below at the top of A")
        << QPoint(200, 0) << QSize(400, 200) << QPoint(0, 0) << "below"
        << "frame";
    QTest::newRow("above on B") << QPoint(1400, 300) << QSize(300, 200) << QPoint(1280, 0)
                                << "above"
                                << "frame";
    QTest::newRow("A's right end: shifted left, stays on A")
        << QPoint(1100, 300) << QSize(150, 100) << QPoint(0, 0) << "above"
        << "right end";
    QTest::newRow("straddling, more on B")
        << QPoint(1200, 300) << QSize(600, 100) << QPoint(1280, 0) << "above"
        << "left end";
    QTest::newRow("B's right end: shifted left")
        << QPoint(2250, 400) << QSize(50, 50) << QPoint(1280, 0) << "above"
        << "right end";
    // Below B and right of A: inside the desktop's bounding box, on no screen at all.
    QTest::newRow("off every screen: first screen")
        << QPoint(1400, 775) << QSize(50, 50) << QPoint(-1, -1) << "above"
        << "right end";
}

void TestFrameWindowXcb::bar_placement()
{
    QFETCH(QPoint, position);
    QFETCH(QSize, capture_size);
    QFETCH(QPoint, screen_point);
    QFETCH(QString, vertical);
    QFETCH(QString, horizontal);

    IsolatedSettings store;
    store.write_raw(QStringLiteral("[General]\nx=%1\ny=%2\nwidth=%3\nheight=%4\n")
                        .arg(position.x())
                        .arg(position.y())
                        .arg(capture_size.width())
                        .arg(capture_size.height())
                        .toLatin1());
    CaptureFrame frame;
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QVERIFY(QTest::qWaitForWindowExposed(frame.panel()));
    QCOMPARE(frame.pos(), position);
    QTRY_COMPARE(native_geometry(&frame), QRect(position, capture_size + QSize(6, 6)));

    QScreen *screen = screen_point == QPoint(-1, -1) ? QGuiApplication::screens().first()
                                                     : screen_at(screen_point);
    QVERIFY(screen);
    const QRect available = screen->availableGeometry();
    const QSize bar = frame.panel()->size();
    const int x = horizontal == QLatin1String("frame")      ? position.x()
                  : horizontal == QLatin1String("left end") ? available.left()
                                                            : available.right() - bar.width() + 1;
    const int y = vertical == QLatin1String("above") ? position.y() - bar.height() - 6
                                                     : position.y() + frame.height() + 6;
    QTRY_COMPARE(native_geometry(frame.panel()), QRect(QPoint(x, y), bar));
    QVERIFY2(available.contains(native_geometry(frame.panel())), "the bar leaves its screen");
    // The screen the frame was taken to be on is the bar's.
    QTRY_COMPARE(frame.panel()->screen(), screen);
}

QTEST_MAIN(TestFrameWindowXcb)
#include "tst_frame_window_xcb.moc"
