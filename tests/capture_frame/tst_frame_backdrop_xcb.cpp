// The frame's interior on a plain X server, where no compositor blends it with the desktop:
// the screen inside the border must show the root's known picture, after drags, keys and
// captures too; with xcompmgr running the interior is see-through again.
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

#include "capture_frame.h"
#include "compositor_watch.h"
#include "control_panel.h"
#include "desktop_backdrop.h"
#include "screen_grabber.h"
#include "support/root_background.h"
#include "support/store_watch.h"
#include "support/test_support.h"
#include "support/x_tools.h"

namespace {

// A capture of 400 x 300 at (300, 300): the bar sits above it.
const QRect FRAME(300, 300, 406, 306);

QString number(int value)
{
    return QString::number(value);
}

// A press at from, the pointer moved to to in a few steps, and the release.
bool drag(QPoint from, QPoint to)
{
    QStringList arguments{QStringLiteral("mousemove"), number(from.x()), number(from.y()),
                          QStringLiteral("mousedown"), QStringLiteral("1")};
    constexpr int STEPS = 6;
    for (int step = 1; step <= STEPS; ++step) {
        const QPoint at = from + (to - from) * step / STEPS;
        arguments << QStringLiteral("mousemove") << number(at.x()) << number(at.y());
    }
    arguments << QStringLiteral("mouseup") << QStringLiteral("1");
    return xdotool(arguments);
}

QList<QRect> screens()
{
    QList<QRect> geometries;
    for (const QScreen *screen : QGuiApplication::screens())
        geometries.append(screen->geometry());
    return geometries;
}

// The largest difference of one colour channel between two images of one size.
int largest_channel_difference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 256;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)),
                                std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

} // namespace

class TestFrameBackdropXcb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void interior_shows_the_desktop_through_moves_keys_and_captures();
    void compositor_starting_and_stopping();
    void capture_while_the_picture_is_retaken();
    void first_growth_over_the_bars_first_place_data();
    void first_growth_over_the_bars_first_place();

private:
    QRect interior() const { return _frame->geometry().adjusted(3, 3, -3, -3); }
    QImage on_screen(const QRect &box) { return _grabber->grab(box).image; }
    // The whole frame as the screen shows it, and as it must look: the red ring around inside.
    QImage frame_on_screen() { return on_screen(_frame->geometry()); }
    QImage framed(const QImage &inside) const;
    // What the root shows at box: first where the windows stood at the start, then elsewhere.
    QImage mixed(const QRect &box, const QRegion &covered_at_start) const;
    bool start_frame();
    bool run_capture(QString *message);

    QImage _first = pattern_image(QSize(1920, 1080));
    QImage _second = pattern_image(QSize(2600, 1500)).copy(QRect(517, 263, 1920, 1080));
    std::unique_ptr<ScreenGrabber> _grabber;
    std::optional<IsolatedSettings> _store;
    std::unique_ptr<QTemporaryDir> _out;
    std::unique_ptr<CaptureFrame> _frame;
};

void TestFrameBackdropXcb::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is not installed");
    QCOMPARE(QGuiApplication::primaryScreen()->virtualGeometry(), QRect(0, 0, 1920, 1080));
    _grabber = create_screen_grabber();
    QVERIFY(!on_screen(QRect(0, 0, 10, 10)).isNull());
}

void TestFrameBackdropXcb::init()
{
    QVERIFY(set_root_background(_first, true));
    QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("5"), QStringLiteral("1075")}));
    _store.emplace();
    _out = std::make_unique<QTemporaryDir>();
    _store->write_raw("[General]\nwidth=400\nheight=300\nx=300\ny=300\nsizeMode=custom\n");
}

void TestFrameBackdropXcb::cleanup()
{
    _frame.reset();
    _out.reset();
    _store.reset();
}

bool TestFrameBackdropXcb::start_frame()
{
    _frame = std::make_unique<CaptureFrame>();
    _frame->set_output_folder(_out->path());
    // Time stands still for the picture: whatever the windows swept over keeps its first value,
    // however slowly this machine runs the drags.
    _frame->desktop_backdrop()->set_clock([] { return qint64(0); });
    _frame->show();
    _frame->raise();
    _frame->activateWindow();
    return QTest::qWaitForWindowExposed(_frame.get()) &&
           QTest::qWaitForWindowExposed(_frame->panel()) && _frame->geometry() == FRAME;
}

QImage TestFrameBackdropXcb::mixed(const QRect &box, const QRegion &covered_at_start) const
{
    QImage image = _second.copy(box);
    for (const QRect &part : covered_at_start &box)
        for (int y = part.top(); y <= part.bottom(); ++y)
            for (int x = part.left(); x <= part.right(); ++x)
                image.setPixel(x - box.left(), y - box.top(), _first.pixel(x, y));
    return image;
}

QImage TestFrameBackdropXcb::framed(const QImage &inside) const
{
    QImage image(_frame->size(), QImage::Format_RGB32);
    image.fill(QColor(0xff, 0x2d, 0x2d));
    QPainter(&image).drawImage(3, 3, inside);
    return image;
}

bool TestFrameBackdropXcb::run_capture(QString *message)
{
    QSignalSpy finished(_frame.get(), &CaptureFrame::capture_finished);
    if (!xdotool({QStringLiteral("key"), QStringLiteral("Return")}) || !finished.wait(10000))
        return false;
    *message = finished.at(0).at(1).toString();
    return finished.at(0).at(0).toBool();
}

void TestFrameBackdropXcb::interior_shows_the_desktop_through_moves_keys_and_captures()
{
    QVERIFY(start_frame());
    QVERIFY(!_frame->compositor_watch()->active());
    QTRY_COMPARE(first_difference(frame_on_screen(), framed(_first.copy(interior()))), QString());

    // The root changes under the resting windows: what they hide can't be seen, so the picture
    // keeps the first pattern there and learns the second wherever the windows go.
    const QRegion covered_at_start =
        QRegion(_frame->frameGeometry()) | _frame->panel()->frameGeometry();
    QVERIFY(set_root_background(_second, true));

    // Up and to the right: the frame moves into the place the bar has left.
    const QPoint grip = FRAME.center();
    QVERIFY(drag(grip, grip + QPoint(140, -60)));
    QTRY_COMPARE(_frame->geometry(), FRAME.translated(140, -60));
    QTRY_COMPARE(first_difference(frame_on_screen(), framed(mixed(interior(), covered_at_start))),
                 QString());

    QTRY_VERIFY(_frame->isActiveWindow());
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("shift+Left"), QStringLiteral("Down")}));
    QTRY_COMPARE(_frame->geometry(), FRAME.translated(130, -59));
    QTRY_COMPARE(first_difference(frame_on_screen(), framed(mixed(interior(), covered_at_start))),
                 QString());

    // The right edge pulled out by 50 pixels.
    const QPoint edge(_frame->geometry().right() - 2, _frame->geometry().center().y());
    QVERIFY(drag(edge, edge + QPoint(50, 0)));
    QTRY_COMPARE(_frame->geometry().width(), FRAME.width() + 50);
    QTRY_COMPARE(first_difference(frame_on_screen(), framed(mixed(interior(), covered_at_start))),
                 QString());

    // A capture saves the root itself, and the new picture taken with it is the root as well.
    const QRect saved_box = interior();
    QString message;
    QVERIFY2(run_capture(&message), qPrintable(message));
    const QStringList files = QDir(_out->path()).entryList({QStringLiteral("*.png")});
    QCOMPARE(files.size(), 1);
    const QImage saved(QDir(_out->path()).filePath(files.first()));
    QCOMPARE(first_difference(saved, expected_capture(_second, saved_box, screens())), QString());
    QTRY_VERIFY(_frame->isVisible());
    QTRY_COMPARE(first_difference(frame_on_screen(), framed(_second.copy(interior()))), QString());
}

void TestFrameBackdropXcb::compositor_starting_and_stopping()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xcompmgr")).isEmpty())
        QSKIP("xcompmgr is not installed");
    QVERIFY(start_frame());
    QTRY_COMPARE(first_difference(frame_on_screen(), framed(_first.copy(interior()))), QString());

    // The root changes under the frame, which goes on showing its still picture of the first
    // pattern. Changed before the compositor starts: one that is starting may not see it yet.
    QVERIFY(set_root_background(_second, true));
    QProcess compositor;
    compositor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    compositor.start(QStringLiteral("xcompmgr"), QStringList());
    QVERIFY(compositor.waitForStarted());
    const auto stop = qScopeGuard([&] {
        compositor.kill();
        compositor.waitForFinished();
    });
    QTRY_VERIFY_WITH_TIMEOUT(_frame->compositor_watch()->active(), 10000);
    QVERIFY(_frame->desktop_backdrop()->is_empty());

    // See-through again: the interior shows the root, darkened at most by the interior's alpha
    // of 1. The still picture would show the first pattern.
    QTRY_VERIFY_WITH_TIMEOUT(
        largest_channel_difference(frame_on_screen(), framed(_second.copy(interior()))) <= 1,
        10000);
    QVERIFY(first_difference(frame_on_screen(), framed(_first.copy(interior()))) != QString());

    // Without the compositor the windows hide once for a new picture and come back with the
    // focus they had, in their place: no move, so nothing is written to the store.
    // The first show's own write comes 220 ms after it; that one belongs to the start.
    QTRY_VERIFY(!_frame->settings_save_timer()->isActive());
    QElapsedTimer clock;
    clock.start();
    StoreWatch store(_store->settings_file(), &clock);
    compositor.kill();
    QVERIFY(compositor.waitForFinished());
    QTRY_VERIFY_WITH_TIMEOUT(!_frame->compositor_watch()->active(), 10000);
    QTRY_VERIFY(_frame->isVisible());
    QTRY_COMPARE(first_difference(frame_on_screen(), framed(_second.copy(interior()))), QString());
    QVERIFY(_frame->isVisible() && _frame->panel()->isVisible());
    QTRY_VERIFY(_frame->isActiveWindow());
    QCOMPARE(_frame->geometry(), FRAME);
    QVERIFY(!_frame->settings_save_timer()->isActive());
    store.poll();
    QVERIFY(store.writes().isEmpty());

    // The keyboard, held while the windows were away, is the frame's again.
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Down")}));
    QTRY_COMPARE(_frame->geometry(), FRAME.translated(0, 1));
}

void TestFrameBackdropXcb::capture_while_the_picture_is_retaken()
{
    QVERIFY(start_frame());
    _frame->compositor_watch()->set_active(true);
    QVERIFY(set_root_background(_second));
    // The stand-in compositor goes away: the windows hide for a new picture, and a capture
    // that comes in meanwhile (a queued Enter) must still save the root and show them again.
    QSignalSpy finished(_frame.get(), &CaptureFrame::capture_finished);
    _frame->compositor_watch()->set_active(false);
    QVERIFY(!_frame->isVisible());
    const QRect box = interior();
    _frame->capture();
    QVERIFY(finished.wait(10000));
    QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(finished.at(0).at(1).toString()));
    const QStringList files = QDir(_out->path()).entryList({QStringLiteral("*.png")});
    QCOMPARE(files.size(), 1);
    QCOMPARE(first_difference(QImage(QDir(_out->path()).filePath(files.first())),
                              expected_capture(_second, box, screens())),
             QString());
    QVERIFY(_frame->isVisible() && _frame->panel()->isVisible());
    QVERIFY(!_frame->capture_in_progress());
    QTRY_COMPARE(first_difference(frame_on_screen(), framed(_second.copy(interior()))), QString());
}

void TestFrameBackdropXcb::first_growth_over_the_bars_first_place_data()
{
    QTest::addColumn<bool>("keys");
    QTest::newRow("the largest preset picked") << false;
    QTest::newRow("ctrl+shift+Down eight times") << true;
}

void TestFrameBackdropXcb::first_growth_over_the_bars_first_place()
{
    // A first run under a window manager, started as the program starts: the frame shows first,
    // the bar is made and placed below it afterwards. The frame then grows over the bar's
    // first place, which the picture must hold as well.
    QFETCH(bool, keys);
    QProcess window_manager;
    const auto stop = qScopeGuard([&] {
        window_manager.kill();
        window_manager.waitForFinished();
    });
    QVERIFY(start_openbox(&window_manager));
    _store.emplace();
    _frame = std::make_unique<CaptureFrame>(CaptureFrame::BarCreation::AfterFirstShow);
    _frame->set_output_folder(_out->path());
    _frame->show();
    _frame->raise();
    _frame->activateWindow();
    _frame->create_control_bar();
    _frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(_frame.get()));
    QVERIFY(QTest::qWaitForWindowExposed(_frame->panel()));
    QCOMPARE(_frame->geometry(), QRect(40, 40, 1006, 606));
    const QRect first_bar = _frame->panel()->frameGeometry();
    QCOMPARE(first_bar.top(), 40 + 606 + 6);
    QTRY_COMPARE(x_geometry(_frame->panel()), first_bar);
    QTRY_COMPARE(first_difference(frame_on_screen(), framed(_first.copy(interior()))), QString());

    if (keys) {
        QTRY_VERIFY(_frame->isActiveWindow());
        for (int step = 0; step < 8; ++step)
            QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+Down")}));
        QTRY_COMPARE(_frame->geometry(), QRect(40, 40, 1006, 686));
    } else {
        _frame->set_capture_size(1280, 720, QStringLiteral("preset"));
        QCOMPARE(_frame->geometry(), QRect(40, 40, 1286, 726));
    }
    QVERIFY(interior().intersects(first_bar));
    QTRY_VERIFY(!x_geometry(_frame->panel()).intersects(_frame->geometry()));
    QTRY_COMPARE(first_difference(frame_on_screen(), framed(_first.copy(interior()))), QString());
}

QTEST_MAIN(TestFrameBackdropXcb)
#include "tst_frame_backdrop_xcb.moc"
