// The picture of the desktop behind the program's windows, against a simulated screen: a desktop
// image with the program's windows drawn over it, read the way the X server reads the root.
#include <QPainter>
#include <QTest>

#include <memory>

#include "desktop_backdrop.h"
#include "screen_grabber.h"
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
    qint64 grabbed_pixels = 0;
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
        screen->grabbed_pixels += qint64(box.width()) * box.height();
        if (screen->fail)
            return GrabResult{QImage(), {GrabFailure::Cause::NoRootScreen}};
        return GrabResult{screen->shown(box)};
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
    void refresh_reads_where_the_windows_will_be();
    void a_start_with_the_frame_alone_keeps_its_grab();
    void moves_show_what_lay_there_data();
    void moves_show_what_lay_there();
    void just_left_pixels_keep_their_value_until_settled();
    void failed_grabs_leave_the_picture();
    void paint_places_the_picture();

private:
    // Moves the frame (and the bar with it) the way the program does: first the picture reads
    // what the frame will cover, then the window moves, then the bar.
    void move_frame(const QRect &target);
    // What the picture holds for part, in desktop coordinates.
    QImage held(const QRect &part) const;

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

QImage TestDesktopBackdrop::held(const QRect &part) const
{
    return backdrop->image().copy(part.translated(-backdrop->box().topLeft()));
}

void TestDesktopBackdrop::refresh_reads_where_the_windows_will_be()
{
    // Only what the windows will cover is read: a whole 4K desktop would cost start-up time.
    const QRect frame(50, 60, 100, 40);
    const QRegion take = QRegion(frame) | bar_of(frame);
    backdrop->refresh(DESKTOP, take);
    QCOMPARE(backdrop->box(), DESKTOP);
    QCOMPARE(backdrop->known(), take);
    QCOMPARE(screen.grabbed_pixels, qint64(frame.width() * frame.height() + 120 * 20));
    for (const QRect &part : take)
        QCOMPARE(first_difference(held(part), screen.desktop.copy(part)), QString());

    // A new start forgets the rest: it may have changed while the windows were away.
    screen.desktop.fill(Qt::white);
    const QRect elsewhere = frame.translated(200, 150);
    backdrop->refresh(DESKTOP, elsewhere);
    QCOMPARE(backdrop->known(), QRegion(elsewhere));
    QCOMPARE(held(elsewhere).pixel(elsewhere.center() - elsewhere.topLeft()), qRgb(255, 255, 255));
}

void TestDesktopBackdrop::a_start_with_the_frame_alone_keeps_its_grab()
{
    // The first show has the frame alone: its grab is the whole picture, with no desktop-sized
    // copy, until a move reads more; then what it held stays.
    QRect frame(120, 120, 150, 100);
    backdrop->refresh(DESKTOP, frame);
    QCOMPARE(backdrop->box(), frame);
    QCOMPARE(backdrop->image().size(), frame.size());
    QCOMPARE(backdrop->known(), QRegion(frame));
    QCOMPARE(screen.grabs, 1);
    QCOMPARE(first_difference(held(frame), screen.desktop.copy(frame)), QString());
    screen.windows = {frame};

    const QImage before = screen.desktop;
    screen.desktop.fill(Qt::green);
    const QRect start = frame;
    frame.translate(40, 25);
    backdrop->before_cover(frame, covered_by(screen.windows));
    screen.windows = {frame};
    QCOMPARE(backdrop->box(), DESKTOP);
    QCOMPARE(backdrop->known(), QRegion(start) | frame);
    QCOMPARE(first_difference(held(start), before.copy(start)), QString());
    const QRect opened = QRect(start.right() + 1, frame.top(), 40, frame.height());
    QCOMPARE(first_difference(held(opened), screen.desktop.copy(opened)), QString());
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
    backdrop->refresh(DESKTOP, QRegion(frame) | bar_of(frame));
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
    QCOMPARE(first_difference(held(frame), expected), QString());
}

void TestDesktopBackdrop::just_left_pixels_keep_their_value_until_settled()
{
    const QRect start(100, 100, 120, 80);
    backdrop->refresh(DESKTOP, QRegion(start) | bar_of(start));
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
    QCOMPARE(first_difference(held(strip), desktop.copy(strip)), QString());

    // Left open while the windows rest, the strip counts as repainted and is read again.
    move_frame(start.translated(10, 0));
    now += 1000;
    show_in_strip(Qt::green);
    move_frame(start);
    QCOMPARE(held(strip).pixel(strip.center() - strip.topLeft()), qRgb(0, 255, 0));
    // The rest of the frame's place lay under the windows all along: nothing of theirs is read.
    QCOMPARE(first_difference(held(start), screen.desktop.copy(start)), QString());
}

void TestDesktopBackdrop::failed_grabs_leave_the_picture()
{
    const QRect frame(100, 100, 120, 80);
    backdrop->refresh(DESKTOP, QRegion(frame) | bar_of(frame));
    screen.windows = {frame, bar_of(frame)};
    const QRegion known = backdrop->known();

    // What could not be read stays unknown (painted as the plain interior), never made up.
    screen.fail = true;
    move_frame(frame.translated(30, 30));
    QCOMPARE(backdrop->known(), known);
    QCOMPARE(first_difference(held(frame), screen.desktop.copy(frame)), QString());

    // Nothing read at the start (a screen that can't be read at all): no grabs after it.
    backdrop->refresh(DESKTOP, QRegion(frame) | bar_of(frame));
    QVERIFY(backdrop->is_empty());
    const int grabs = screen.grabs;
    screen.fail = false;
    move_frame(frame);
    QCOMPARE(screen.grabs, grabs);
}

void TestDesktopBackdrop::paint_places_the_picture()
{
    const QRect hole(20, 50, 10, 10);
    backdrop->refresh(DESKTOP, QRegion(DESKTOP) - hole);
    // The interior of a frame whose left part hangs beyond the desktop, over an unknown hole.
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
                expected = DESKTOP.contains(desktop_at) && !hole.contains(desktop_at)
                               ? screen.desktop.pixel(desktop_at)
                               : qRgba(0, 0, 0, 1);
            QCOMPARE(painted.pixel(at), expected);
        }
    }
}

QTEST_MAIN(TestDesktopBackdrop)
#include "tst_desktop_backdrop.moc"
