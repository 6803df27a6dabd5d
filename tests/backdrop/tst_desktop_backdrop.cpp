// The picture of the desktop behind the program's windows, against a simulated screen: a desktop
// image with the program's windows drawn over it, read the way the X server reads the root.
#include <QPainter>
#include <QTest>

#include <memory>

#include "capture_frame/desktop_backdrop.h"
#include "platform/screen_grabber.h"
#include "support/fake_grabber.h"
#include "support/pattern_window.h"
#include "support/test_support.h"

namespace {

const QRect DESKTOP(0, 0, 400, 300);
constexpr QRgb OWN_WINDOW = 0xffff2d2d;

// What the screen shows: the desktop, and the program's windows over it in their own colour.
struct Screen
{
    QImage desktop = pattern_image(DESKTOP.size()).convertToFormat(QImage::Format_RGB32);
    QList<QRect> windows;
    int grabs = 0;
    bool fail = false;

    QImage shown(const QRect &box) const
    {
        QImage image = desktop.copy(box);
        QPainter painter(&image);
        for (const QRect &window : windows)
            painter.fillRect(window.translated(-box.topLeft()), QColor::fromRgb(OWN_WINDOW));
        return image;
    }
};

// Reads what the screen shows.
std::unique_ptr<ScreenGrabber> screen_reader(Screen *screen)
{
    return std::make_unique<FakeGrabber>([screen](const QRect &box) {
        ++screen->grabs;
        if (screen->fail)
            return GrabResult{QImage(), QStringLiteral("no screen")};
        return GrabResult{screen->shown(box), QString()};
    });
}

// The bar rides 6 pixels above the frame, as it does on the screen.
QRect bar_of(const QRect &frame)
{
    return QRect(frame.left(), frame.top() - 6 - 20, 120, 20);
}

QRegion covered_by(const QList<QRect> &windows)
{
    QRegion region;
    for (const QRect &window : windows)
        region |= window;
    return region;
}

} // namespace

class TestDesktopBackdrop : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void refresh_keeps_old_pixels_where_covered();
    void moves_show_what_lay_there_data();
    void moves_show_what_lay_there();
    void just_left_pixels_keep_their_value_until_settled();
    void failed_grabs_leave_the_picture();
    void paint_places_the_picture();

private:
    // Moves the frame (and the bar with it) the way the program does: first the picture reads
    // what the frame will cover, then the window moves, then the bar.
    void move_frame(const QRect &target);

    Screen screen;
    std::unique_ptr<DesktopBackdrop> backdrop;
    qint64 now = 1000;
};

void TestDesktopBackdrop::init()
{
    screen = Screen();
    backdrop = std::make_unique<DesktopBackdrop>();
    backdrop->set_grabber(screen_reader(&screen));
    now = 1000;
    backdrop->set_clock([this] { return now; });
}

void TestDesktopBackdrop::move_frame(const QRect &target)
{
    backdrop->before_cover(target, covered_by(screen.windows));
    screen.windows[0] = target;
    backdrop->before_cover(bar_of(target), covered_by(screen.windows));
    screen.windows[1] = bar_of(target);
}

void TestDesktopBackdrop::refresh_keeps_old_pixels_where_covered()
{
    backdrop->refresh(DESKTOP, QRegion());
    QCOMPARE(first_difference(backdrop->image(), screen.desktop), QString());
    QCOMPARE(backdrop->box(), DESKTOP);

    // A second picture while a window of ours stands on the screen: its place keeps the
    // desktop from the first picture, not the window's own pixels.
    const QRect window(50, 60, 100, 40);
    screen.windows = {window};
    backdrop->refresh(DESKTOP, window);
    QCOMPARE(first_difference(backdrop->image(), screen.desktop), QString());

    // Without an older picture that place is unknown: black, never the window.
    DesktopBackdrop fresh;
    fresh.set_grabber(screen_reader(&screen));
    fresh.refresh(DESKTOP, window);
    QCOMPARE(fresh.image().pixel(window.center()), qRgb(0, 0, 0));
    QCOMPARE(fresh.image().pixel(window.topLeft() - QPoint(1, 1)),
             screen.desktop.pixel(window.topLeft() - QPoint(1, 1)));
}

void TestDesktopBackdrop::moves_show_what_lay_there_data()
{
    QTest::addColumn<QList<QPoint>>("steps");
    QTest::addColumn<QSize>("growth");
    QTest::newRow("right") << QList<QPoint>(12, QPoint(7, 0)) << QSize();
    QTest::newRow("left") << QList<QPoint>(12, QPoint(-7, 0)) << QSize();
    // Steps longer than the gap carry the frame into the place the bar has just left.
    QTest::newRow("up through the bar") << QList<QPoint>(6, QPoint(0, -10)) << QSize();
    QTest::newRow("down") << QList<QPoint>(6, QPoint(0, 9)) << QSize();
    QTest::newRow("diagonal") << QList<QPoint>(8, QPoint(-5, 6)) << QSize();
    QTest::newRow("one jump") << QList<QPoint>{QPoint(100, -40)} << QSize();
    QTest::newRow("grown") << QList<QPoint>{} << QSize(90, 70);
}

void TestDesktopBackdrop::moves_show_what_lay_there()
{
    QFETCH(QList<QPoint>, steps);
    QFETCH(QSize, growth);
    QRect frame(120, 120, 150, 100);
    // Taken before the windows are shown, as at start.
    backdrop->refresh(DESKTOP, QRegion());
    screen.windows = {frame, bar_of(frame)};

    // The desktop changes while the windows stand still (another program repaints); only what
    // lies open can be seen, so the picture learns it as the windows move over it.
    const QImage before = screen.desktop;
    screen.desktop = pattern_image(QSize(800, 600)).copy(DESKTOP.translated(371, 233));
    const QRegion hidden_since_start = covered_by(screen.windows);

    for (const QPoint step : steps) {
        frame.translate(step);
        move_frame(frame);
        now += 5;
    }
    if (!growth.isEmpty()) {
        frame.setSize(frame.size() + growth);
        move_frame(frame);
    }

    QImage expected = screen.desktop.copy(frame);
    QPainter painter(&expected);
    for (const QRect &part : hidden_since_start &frame)
        painter.drawImage(part.topLeft() - frame.topLeft(), before, part);
    painter.end();
    QCOMPARE(first_difference(backdrop->image().copy(frame), expected), QString());
}

void TestDesktopBackdrop::just_left_pixels_keep_their_value_until_settled()
{
    const QRect start(100, 100, 120, 80);
    backdrop->refresh(DESKTOP, QRegion());
    screen.windows = {start, bar_of(start)};
    const QImage desktop = screen.desktop;

    // The frame steps right and back at once: the strip it left shows on the screen as its
    // owner has not repainted it yet (white here); the picture keeps what lay there.
    const QRect strip(100, 100, 10, 80);
    const auto show_in_strip = [&](Qt::GlobalColor colour) {
        screen.desktop = desktop;
        QPainter(&screen.desktop).fillRect(strip, colour);
    };
    move_frame(start.translated(10, 0));
    show_in_strip(Qt::white);
    now += 20;
    move_frame(start);
    QCOMPARE(first_difference(backdrop->image().copy(strip), desktop.copy(strip)), QString());

    // Left open while the windows rest, the strip counts as repainted and is read again.
    move_frame(start.translated(10, 0));
    now += 1000;
    show_in_strip(Qt::green);
    move_frame(start);
    QCOMPARE(backdrop->image().pixel(strip.center()), qRgb(0, 255, 0));
    // The rest of the frame's place lay under the windows all along: nothing of theirs is read.
    QCOMPARE(first_difference(backdrop->image().copy(start), screen.desktop.copy(start)),
             QString());
}

void TestDesktopBackdrop::failed_grabs_leave_the_picture()
{
    const QRect frame(100, 100, 120, 80);
    // Taken before the windows are shown, as at start.
    backdrop->refresh(DESKTOP, QRegion());
    screen.windows = {frame, bar_of(frame)};
    const QImage picture = backdrop->image();

    screen.fail = true;
    screen.desktop.fill(Qt::white);
    move_frame(frame.translated(30, 30));
    backdrop->refresh(DESKTOP, QRegion());
    QCOMPARE(first_difference(backdrop->image(), picture), QString());

    // No picture yet: nothing is read at all.
    backdrop->clear();
    QVERIFY(backdrop->is_empty());
    const int grabs = screen.grabs;
    move_frame(frame);
    QCOMPARE(screen.grabs, grabs);
}

void TestDesktopBackdrop::paint_places_the_picture()
{
    backdrop->refresh(DESKTOP, QRegion());
    // The interior of a frame whose left part hangs beyond the desktop.
    const QRect global(-20, 40, 60, 30);
    const QRect local(3, 3, 60, 30);
    QImage painted(66, 36, QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::transparent);
    QPainter painter(&painted);
    backdrop->paint(&painter, local, global);
    painter.end();
    painted = painted.convertToFormat(QImage::Format_ARGB32);

    for (int y = 0; y < painted.height(); ++y) {
        for (int x = 0; x < painted.width(); ++x) {
            const QPoint at(x, y);
            const QPoint desktop_at = at - local.topLeft() + global.topLeft();
            QRgb expected = qRgba(0, 0, 0, 0);
            if (local.contains(at))
                expected = DESKTOP.contains(desktop_at) ? screen.desktop.pixel(desktop_at)
                                                        : qRgba(0, 0, 0, 1);
            QCOMPARE(painted.pixel(at), expected);
        }
    }
}

QTEST_MAIN(TestDesktopBackdrop)
#include "tst_desktop_backdrop.moc"
