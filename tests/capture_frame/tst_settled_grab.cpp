// The wait for a still screen on its own, over a grabber whose screen the test scripts: the
// picture is the last grab once two in a row agree, cut to the capture box; a screen that
// never stands still ends at the deadline; a failed grab ends the wait with its failure.
#include <QSignalSpy>
#include <QTest>

#include <optional>

#include "app_constants.h"
#include "settled_grab.h"
#include "support/fake_grabber.h"
#include "support/patterns.h"
#include "support/test_support.h"

namespace {

// The region a capture watches: the frame with the bar above it, and the box inside.
const QRect WATCHED(100, 50, 240, 180);
const QRect BOX(110, 90, 200, 120);

// The screen at step: the pattern, with step written into one pixel outside the box (a ring
// fading, say), or, past the box's edge, a changing stripe inside it.
QImage screen_at(int step, bool change_inside_box)
{
    QImage image = pattern_image(WATCHED.size()).convertToFormat(QImage::Format_RGB32);
    const QPoint at =
        change_inside_box ? BOX.topLeft() - WATCHED.topLeft() + QPoint(5, 5) : QPoint(0, 0);
    image.setPixel(at, qRgb(step, 255 - step, step / 2));
    return image;
}

} // namespace

class TestSettledGrab : public QObject
{
    Q_OBJECT

private slots:
    void picture_once_two_grabs_agree_data();
    void picture_once_two_grabs_agree();
    void a_screen_that_never_stands_still();
    void a_failed_grab_ends_the_wait();
    void box_beyond_the_watched_region_and_device_pixels_data();
    void box_beyond_the_watched_region_and_device_pixels();

private:
    // Runs one wait over grabber until it is done, and returns the picture.
    std::optional<GrabResult> run(FakeGrabber *grabber, const QRect &watched, const QRect &box,
                                  int deadline_ms, int *grabs = nullptr);
};

std::optional<GrabResult> TestSettledGrab::run(FakeGrabber *grabber, const QRect &watched,
                                               const QRect &box, int deadline_ms, int *grabs)
{
    SettledGrab settle;
    std::optional<GrabResult> picture;
    int calls = 0;
    settle.start([grabber](const QRect &region) { return grabber->grab(region); }, watched, box,
                 QDeadlineTimer(deadline_ms),
                 [&](const GrabResult &result) {
                     picture = result;
                     ++calls;
                 });
    if (!QTest::qWaitFor([&] { return calls > 0; }, 10000))
        return std::nullopt;
    // Done once, and nothing runs after.
    QTest::qWait(3 * CAPTURE_SETTLE_INTERVAL_MS);
    if (calls != 1 || settle.running())
        return std::nullopt;
    if (grabs)
        *grabs = settle.grabs();
    return picture;
}

void TestSettledGrab::picture_once_two_grabs_agree_data()
{
    QTest::addColumn<QList<int>>("steps"); // the screen at each grab; the last one stays
    QTest::addColumn<bool>("change_inside_box");
    QTest::addColumn<int>("grabs");
    QTest::newRow("still at once") << QList<int>{7} << false << 2;
    QTest::newRow("fading outside the box") << QList<int>{1, 2, 3, 4, 5} << false << 6;
    QTest::newRow("fading inside the box") << QList<int>{10, 20, 30} << true << 4;
    QTest::newRow("back to an earlier state") << QList<int>{1, 2, 1} << false << 4;
}

void TestSettledGrab::picture_once_two_grabs_agree()
{
    QFETCH(QList<int>, steps);
    QFETCH(bool, change_inside_box);
    QFETCH(int, grabs);
    FakeGrabber grabber([&, step = 0](const QRect &) mutable {
        return GrabResult{
            screen_at(steps.at(qMin(step++, int(steps.size()) - 1)), change_inside_box)};
    });
    int taken = 0;
    const std::optional<GrabResult> picture = run(&grabber, WATCHED, BOX, 5000, &taken);
    QVERIFY(picture);
    QCOMPARE(taken, grabs);
    QCOMPARE(grabber.boxes, QList<QRect>(grabs, WATCHED));
    QVERIFY(!picture->failure.failed());
    const QImage expected =
        screen_at(steps.last(), change_inside_box).copy(BOX.translated(-WATCHED.topLeft()));
    QCOMPARE(first_difference(picture->image, expected), QString());
}

void TestSettledGrab::a_screen_that_never_stands_still()
{
    // A video under the frame: every grab differs. The wait ends before the deadline would
    // pass, with the last grab as the picture.
    int step = 0;
    FakeGrabber grabber([&](const QRect &) { return GrabResult{screen_at(++step, true)}; });
    const int deadline_ms = 8 * CAPTURE_SETTLE_INTERVAL_MS;
    int taken = 0;
    const std::optional<GrabResult> picture = run(&grabber, WATCHED, BOX, deadline_ms, &taken);
    QVERIFY(picture);
    QVERIFY2(taken >= 2 && taken <= 10, qPrintable(QString::number(taken)));
    QCOMPARE(taken, step);
    QCOMPARE(first_difference(picture->image,
                              screen_at(step, true).copy(BOX.translated(-WATCHED.topLeft()))),
             QString());

    // A deadline passed already: the one grab is the picture.
    FakeGrabber once([&](const QRect &) { return GrabResult{screen_at(++step, true)}; });
    QVERIFY(run(&once, WATCHED, BOX, 0, &taken));
    QCOMPARE(taken, 1);
}

void TestSettledGrab::a_failed_grab_ends_the_wait()
{
    const GrabFailure failure{.cause = GrabFailure::Cause::ServerGaveNoImage, .number = 8};
    FakeGrabber grabber([&, step = 0](const QRect &) mutable {
        return ++step < 3 ? GrabResult{screen_at(step, false)} : GrabResult{QImage(), failure};
    });
    int taken = 0;
    const std::optional<GrabResult> picture = run(&grabber, WATCHED, BOX, 5000, &taken);
    QVERIFY(picture);
    QCOMPARE(taken, 3);
    QVERIFY(picture->image.isNull());
    QCOMPARE(picture->failure.cause, failure.cause);
    QCOMPARE(picture->failure.number, failure.number);
}

void TestSettledGrab::box_beyond_the_watched_region_and_device_pixels_data()
{
    QTest::addColumn<QRect>("box");
    QTest::addColumn<qreal>("scale");
    QTest::newRow("inside") << BOX << 1.0;
    QTest::newRow("beyond the right and bottom") << QRect(300, 200, 60, 50) << 1.0;
    QTest::newRow("beyond the left and top") << QRect(80, 30, 40, 40) << 1.0;
    QTest::newRow("device pixels twice as fine") << BOX << 2.0;
}

void TestSettledGrab::box_beyond_the_watched_region_and_device_pixels()
{
    // Only the screens' part of the frame is watched; the rest of the box is beyond every
    // screen, so black.
    QFETCH(QRect, box);
    QFETCH(qreal, scale);
    const QImage screen = pattern_image(device_size(WATCHED, scale));
    FakeGrabber grabber(GrabResult{screen, {}, scale});
    const std::optional<GrabResult> picture = run(&grabber, WATCHED, box, 5000);
    QVERIFY(picture);
    QCOMPARE(picture->scale, scale);
    QCOMPARE(picture->image.size(), device_size(box, scale));
    QImage expected(device_size(box, scale), QImage::Format_RGB32);
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QPoint on_screen = QPoint(x, y) + (box.topLeft() - WATCHED.topLeft()) * scale;
            expected.setPixel(
                x, y, screen.rect().contains(on_screen) ? screen.pixel(on_screen) : qRgb(0, 0, 0));
        }
    }
    QCOMPARE(first_difference(picture->image, expected), QString());
}

QTEST_GUILESS_MAIN(TestSettledGrab)
#include "tst_settled_grab.moc"
