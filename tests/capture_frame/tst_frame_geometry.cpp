/*
 * Checks the rectangle arithmetic behind the capture frame: size limits, the union of the screens,
 * the start position, the choice of screen, the place of the control bar, edge drags and the part
 * of the frame that is shown. Qt Test pairs a slot with the one of the same name plus _data: the
 * latter fills a table, the former runs once per row and reads the row's columns by name. The rows
 * share nothing but constants, so they can be added or moved freely. Rectangles are written as x,
 * y, width, height, and rows on both sides of a limit pin it to the pixel.
 */
#include <QTest>

#include <limits>

#include "app_constants.h"
#include "frame_geometry.h"
#include "support/edge_names.h"

using RectList = QList<QRect>;
// The column type must be known to Qt's meta-type system before addColumn and QFETCH can carry it.
// The macro specialises a Qt template, so it has to stay at global scope, outside the unnamed
// namespace below.
Q_DECLARE_METATYPE(RectList)

namespace {

// The extreme ints probe both the clamping and the edge sums: a coordinate at the limit plus a
// window's extent no longer fits in an int.
constexpr int INT_MAX_VALUE = std::numeric_limits<int>::max();
constexpr int INT_MIN_VALUE = std::numeric_limits<int>::min();

// Two monitors side by side, the right one shorter: Qt's order is A, B.
const QRect SCREEN_A(0, 0, 1280, 800);
// Starts where A ends, so the pair spans 1280 + 1024 = 2304 pixels. The strip below it, y = 768 to
// 799, is on no screen.
const QRect SCREEN_B(1280, 0, 1024, 768);

} // namespace

// Qt Test finds a table by its _data suffix, so a slot renamed without its partner loses its rows
// and its QFETCH calls fail. capture_rect has no table and runs once.
class TestFrameGeometry : public QObject
{
    Q_OBJECT

private slots:
    void clamp_data();
    void clamp();
    void virtual_geometry_data();
    void virtual_geometry();
    void start_position_data();
    void start_position();
    void capture_screen_index_data();
    void capture_screen_index();
    void control_bar_position_data();
    void control_bar_position();
    void resized_geometry_data();
    void resized_geometry();
    void window_part_data();
    void window_part();
    void capture_rect();
};

// The accepted range is 50 to 16384 with both ends included. A value outside is pulled to the
// nearer limit and not rejected, so INT_MIN gives 50.
void TestFrameGeometry::clamp_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("inside") << 1280 << 1280;
    QTest::newRow("minimum") << 50 << 50;
    QTest::newRow("below minimum") << 49 << 50;
    QTest::newRow("ten") << 10 << 50;
    QTest::newRow("zero") << 0 << 50;
    QTest::newRow("negative") << -1 << 50;
    QTest::newRow("int min") << INT_MIN_VALUE << 50;
    QTest::newRow("maximum") << 16384 << 16384;
    QTest::newRow("above maximum") << 16385 << 16384;
    QTest::newRow("twenty thousand") << 20000 << 16384;
    QTest::newRow("int max") << INT_MAX_VALUE << 16384;
}

void TestFrameGeometry::clamp()
{
    // QFETCH looks the column up at run time, so the name and type here must match the addColumn
    // call.
    QFETCH(int, value);
    QFETCH(int, expected);
    QCOMPARE(frame_geometry::clamp_capture_size(value), expected);
}

void TestFrameGeometry::virtual_geometry_data()
{
    QTest::addColumn<RectList>("screens");
    QTest::addColumn<QRect>("expected");
    // An empty list gives a 1920 x 1080 rectangle at the origin and not an empty one.
    QTest::newRow("no screen") << RectList{} << QRect(0, 0, 1920, 1080);
    QTest::newRow("one screen") << RectList{QRect(0, 0, 2560, 1440)} << QRect(0, 0, 2560, 1440);
    QTest::newRow("side by side, different heights")
        << RectList{SCREEN_A, SCREEN_B} << QRect(0, 0, 2304, 800);
    // x runs from -1280 to 1920 and y from -200 to 1080, hence 3200 x 1280: the corner follows the
    // screens and is not pinned to (0, 0).
    QTest::newRow("second left of and above the primary")
        << RectList{QRect(0, 0, 1920, 1080), QRect(-1280, -200, 1280, 1024)}
        << QRect(-1280, -200, 3200, 1280);
    // The result is one bounding rectangle, so the empty space between the screens counts as part
    // of it: 300 + 100 = 400 wide, 500 + 100 = 600 high.
    QTest::newRow("gap between screens")
        << RectList{QRect(0, 0, 100, 100), QRect(300, 500, 100, 100)} << QRect(0, 0, 400, 600);
}

void TestFrameGeometry::virtual_geometry()
{
    QFETCH(RectList, screens);
    QFETCH(QRect, expected);
    QCOMPARE(frame_geometry::virtual_geometry(screens), expected);
}

// A stored position is kept while an 80 x 80 square placed there shares at least one pixel with
// the virtual rectangle. At x = -80 the square's last column is -1, outside; at x = -79 it is 0
// and still counts. Otherwise the fallback is used, 40 pixels right of and below the rectangle's
// corner.
void TestFrameGeometry::start_position_data()
{
    const QRect desktop(0, 0, 1920, 1080);
    const QPoint fallback(40, 40);
    QTest::addColumn<QPoint>("stored");
    QTest::addColumn<QRect>("virtual_rect");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("inside") << QPoint(500, 300) << desktop << QPoint(500, 300);
    QTest::newRow("origin") << QPoint(0, 0) << desktop << QPoint(0, 0);
    QTest::newRow("wholly right of it") << QPoint(1920, 300) << desktop << fallback;
    QTest::newRow("wholly below it") << QPoint(300, 1080) << desktop << fallback;
    QTest::newRow("wholly left of it") << QPoint(-80, 300) << desktop << fallback;
    QTest::newRow("wholly above it") << QPoint(300, -80) << desktop << fallback;
    QTest::newRow("far away, a monitor since unplugged")
        << QPoint(5000, -3000) << desktop << fallback;
    QTest::newRow("one pixel at the left edge") << QPoint(-79, 300) << desktop << QPoint(-79, 300);
    QTest::newRow("one pixel at the top edge") << QPoint(300, -79) << desktop << QPoint(300, -79);
    QTest::newRow("one pixel at the top-left corner")
        << QPoint(-79, -79) << desktop << QPoint(-79, -79);
    QTest::newRow("one pixel at the bottom-right corner")
        << QPoint(1919, 1079) << desktop << QPoint(1919, 1079);
    // INT_MAX plus the 79 pixels to the square's far edge overflows an int, yet the answer must be
    // the fallback, as for other points off the desktop. The rows with y inside test the x axis
    // alone.
    QTest::newRow("int max corner") << QPoint(INT_MAX_VALUE, INT_MAX_VALUE) << desktop << fallback;
    QTest::newRow("int min corner") << QPoint(INT_MIN_VALUE, INT_MIN_VALUE) << desktop << fallback;
    QTest::newRow("int max x, y inside") << QPoint(INT_MAX_VALUE, 300) << desktop << fallback;
    QTest::newRow("int min x, y inside") << QPoint(INT_MIN_VALUE, 300) << desktop << fallback;
    // The fallback is relative to the desktop: -1280 + 40 = -1240 and -200 + 40 = -160. A fixed
    // (40, 40) would fail here.
    QTest::newRow("desktop left of the origin, fallback from its corner")
        << QPoint(4000, 4000) << QRect(-1280, -200, 3200, 1280) << QPoint(-1240, -160);
    // The function gets the bounding rectangle and not the screens, so a point in the gap, on no
    // real screen, is accepted.
    QTest::newRow("in the gap between screens stays")
        << QPoint(150, 150) << QRect(0, 0, 400, 600) << QPoint(150, 150);
}

void TestFrameGeometry::start_position()
{
    QFETCH(QPoint, stored);
    QFETCH(QRect, virtual_rect);
    QFETCH(QPoint, expected);
    QCOMPARE(frame_geometry::start_position(stored, virtual_rect), expected);
}

// The screen sharing the largest area with the frame wins, and a tie goes to the lower index. A
// frame that touches no screen gives 0; an empty list gives -1, which must not be used as an
// index.
void TestFrameGeometry::capture_screen_index_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<RectList>("screens");
    QTest::addColumn<int>("expected");
    const RectList both{SCREEN_A, SCREEN_B};
    QTest::newRow("wholly on A") << QRect(100, 100, 506, 306) << both << 0;
    QTest::newRow("wholly on B") << QRect(1400, 100, 506, 306) << both << 1;
    // A holds 100 columns of the frame (1180 to 1279) and B the other 406. In the next row it is
    // 380 against 126.
    QTest::newRow("straddling, more on B") << QRect(1180, 100, 506, 306) << both << 1;
    QTest::newRow("straddling, more on A") << QRect(900, 100, 506, 306) << both << 0;
    QTest::newRow("tie goes to the earlier screen") << QRect(1180, 0, 200, 100) << both << 0;
    // Both screens hold 100 x 100 pixels. With the list reversed the answer is still 0, so the
    // place in the list breaks the tie, not the coordinates.
    QTest::newRow("tie goes to the earlier screen, reversed order")
        << QRect(1180, 0, 200, 100) << RectList{SCREEN_B, SCREEN_A} << 0;
    // Area decides, not width: A holds 100 x 200 = 20000 pixels, B 110 x 168 = 18480, because B
    // ends at y = 768.
    QTest::newRow("wider on B but taller on A") << QRect(1180, 600, 210, 200) << both << 0;
    // The frame starts at y = 770, under B's end, so B holds nothing of it while A still holds 80
    // x 30 pixels.
    QTest::newRow("below B, still on A") << QRect(1200, 770, 200, 100) << both << 0;
    QTest::newRow("off every screen") << QRect(5000, 5000, 56, 56) << both << 0;
    QTest::newRow("off every screen, left") << QRect(-900, 100, 56, 56) << both << 0;
    QTest::newRow("no screens") << QRect(0, 0, 56, 56) << RectList{} << -1;
    // The shared areas are 10000, 8294400 and 0 pixels. The third screen ends at x = 0, where the
    // frame begins, and edges that merely touch do not overlap.
    QTest::newRow("largest frame on three screens")
        << QRect(0, 0, 16390, 16390)
        << RectList{QRect(0, 0, 100, 100), QRect(100, 0, 3840, 2160), QRect(-1920, 0, 1920, 1080)}
        << 1;
}

void TestFrameGeometry::capture_screen_index()
{
    QFETCH(QRect, frame);
    QFETCH(RectList, screens);
    QFETCH(int, expected);
    QCOMPARE(frame_geometry::capture_screen_index(frame, screens), expected);
}

// The bar goes 6 pixels above the frame, or 6 below it if there is no room, or else against the
// bottom of the area. Its left edge follows the frame's, shifted as needed to stay inside the
// area. In the first row y is 200 - 40 - 6 = 154.
void TestFrameGeometry::control_bar_position_data()
{
    // A 1920 x 1080 screen with a 40-pixel taskbar at the bottom.
    const QRect available(0, 0, 1920, 1040);
    const QSize bar(500, 40);
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QSize>("bar_size");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("above, left-aligned")
        << QRect(100, 200, 1006, 606) << bar << available << QPoint(100, 154);
    QTest::newRow("above, exactly room")
        << QRect(100, 46, 1006, 606) << bar << available << QPoint(100, 0);
    // Above the frame, bar and gap need 40 + 6 = 46 pixels. At y = 46 the bar just fits at 0; at
    // 45 it goes below, to 45 + 606 + 6 = 657.
    QTest::newRow("below when one pixel short")
        << QRect(100, 45, 1006, 606) << bar << available << QPoint(100, 657);
    QTest::newRow("below, frame at the top")
        << QRect(300, 0, 206, 106) << bar << available << QPoint(300, 112);
    // The largest left edge that keeps the bar inside is 1920 - 500 = 1420, which the next row
    // approaches from just one pixel beyond.
    QTest::newRow("shifted left at the right edge")
        << QRect(1600, 300, 206, 106) << bar << available << QPoint(1420, 254);
    QTest::newRow("bar's right edge on the area's right edge")
        << QRect(1421, 300, 206, 106) << bar << available << QPoint(1420, 254);
    QTest::newRow("frame left of the area")
        << QRect(-150, 300, 206, 106) << bar << available << QPoint(0, 254);
    // The right limit alone would give 1920 - 2000 = -80. The left limit wins, so the bar's start
    // stays visible and its right end runs out.
    QTest::newRow("wider than the area goes to its left")
        << QRect(600, 300, 206, 106) << QSize(2000, 40) << available << QPoint(0, 254);
    // Above would start at 10 - 46 = -36 and below at 10 + 1030 + 6 = 1046, both outside. The bar
    // is put at 1040 - 40 = 1000, over the frame itself.
    QTest::newRow("no room above or below, kept inside")
        << QRect(100, 10, 506, 1030) << bar << available << QPoint(100, 1000);
    // Vertically the far limit wins, unlike in the horizontal case: 1040 - 1100 = -60 keeps the
    // bottom edge inside and lets the top run out.
    QTest::newRow("taller than the area, bottom limit wins")
        << QRect(100, 300, 206, 106) << QSize(500, 1100) << available << QPoint(100, -60);
    // Room is measured from the area's top, 24, not from zero: above would be 30 - 46 = -16, so
    // the bar goes below, to 30 + 106 + 6 = 142.
    QTest::newRow("second screen with a top panel")
        << QRect(1300, 30, 206, 106) << bar << QRect(1280, 24, 1024, 744) << QPoint(1300, 142);
    QTest::newRow("second screen, shifted left")
        << QRect(2200, 400, 206, 106) << bar << QRect(1280, 24, 1024, 744) << QPoint(1804, 354);
    QTest::newRow("screen left of the origin")
        << QRect(-1900, 500, 206, 106) << bar << QRect(-1920, 0, 1920, 1080) << QPoint(-1900, 454);
}

void TestFrameGeometry::control_bar_position()
{
    QFETCH(QRect, frame);
    QFETCH(QSize, bar_size);
    QFETCH(QRect, area);
    QFETCH(QPoint, expected);
    QCOMPARE(frame_geometry::control_bar_position(frame, bar_size, area), expected);
}

// A delta moves just the named edges, and the opposite ones stay put. The start rectangle spans x
// = 100 to 306 and y = 100 to 206, so those sums recur in the expected values.
void TestFrameGeometry::resized_geometry_data()
{
    const QRect start(100, 100, 206, 106);
    QTest::addColumn<QRect>("start_geometry");
    QTest::addColumn<QString>("edges");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("no edge") << start << QString() << QPoint(30, 40) << start;
    // The 99 in y must have no effect, as the left edge follows x alone: x is 100 + 10, the width
    // 206 - 10.
    QTest::newRow("left inward") << start << "left" << QPoint(10, 99) << QRect(110, 100, 196, 106);
    QTest::newRow("left outward") << start << "left" << QPoint(-20, 0) << QRect(80, 100, 226, 106);
    QTest::newRow("right") << start << "right" << QPoint(10, 99) << QRect(100, 100, 216, 106);
    QTest::newRow("top") << start << "top" << QPoint(99, 10) << QRect(100, 110, 206, 96);
    QTest::newRow("bottom") << start << "bottom" << QPoint(99, -10) << QRect(100, 100, 206, 96);
    QTest::newRow("top-left") << start << "left top" << QPoint(-20, -30) << QRect(80, 70, 226, 136);
    QTest::newRow("top-right") << start << "right top" << QPoint(20, -30)
                               << QRect(100, 70, 226, 136);
    QTest::newRow("bottom-left") << start << "left bottom" << QPoint(-20, 30)
                                 << QRect(80, 100, 226, 136);
    QTest::newRow("bottom-right") << start << "right bottom" << QPoint(20, 30)
                                  << QRect(100, 100, 226, 136);
    // The width stops at 56 and x at 306 - 56 = 250. Clamping the width without correcting x would
    // make the whole window slide along with the mouse.
    QTest::newRow("left dragged past the right edge")
        << start << "left" << QPoint(1000, 0) << QRect(250, 100, 56, 106);
    QTest::newRow("left dragged far out stops at the maximum")
        << start << "left" << QPoint(-100000, 0) << QRect(306 - 16390, 100, 16390, 106);
    QTest::newRow("top dragged far up stops at the maximum")
        << start << "top" << QPoint(0, -100000) << QRect(100, 206 - 16390, 206, 16390);
    QTest::newRow("top dragged past the bottom edge")
        << start << "top" << QPoint(0, 1000) << QRect(100, 150, 206, 56);
    QTest::newRow("right shrunk below the minimum")
        << start << "right" << QPoint(-1000, 0) << QRect(100, 100, 56, 106);
    QTest::newRow("right grown beyond the maximum")
        << start << "right" << QPoint(100000, 0) << QRect(100, 100, 16390, 106);
    QTest::newRow("bottom shrunk below the minimum")
        << start << "bottom" << QPoint(0, -1000) << QRect(100, 100, 206, 56);
    QTest::newRow("bottom grown beyond the maximum")
        << start << "bottom" << QPoint(0, 100000) << QRect(100, 100, 206, 16390);
    QTest::newRow("corner clamped on both axes")
        << start << "left top" << QPoint(1000, 1000) << QRect(250, 150, 56, 56);
}

void TestFrameGeometry::resized_geometry()
{
    QFETCH(QRect, start_geometry);
    QFETCH(QString, edges);
    QFETCH(QPoint, delta);
    QFETCH(QRect, expected);
    // The table holds edges as text to keep the rows readable; edges_from turns them into the set
    // the function takes.
    const QRect result = frame_geometry::resized_geometry(start_geometry, edges_from(edges), delta);
    QCOMPARE(result, expected);
    // Whatever the drag, the window stays within the outer size limits.
    QVERIFY(result.width() >= MIN_OUTER_SIZE && result.width() <= MAX_OUTER_SIZE);
    QVERIFY(result.height() >= MIN_OUTER_SIZE && result.height() <= MAX_OUTER_SIZE);
}

// The expected part is the overlap of the frame with the shown area, widened where needed to the
// least outer size without leaving the frame.
void TestFrameGeometry::window_part_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("shown");
    QTest::addColumn<QRect>("expected");
    const QRect desktop(0, 0, 2304, 800);
    QTest::newRow("inside") << QRect(40, 40, 1006, 606) << desktop << QRect(40, 40, 1006, 606);
    QTest::newRow("the largest at the corner")
        << QRect(0, 0, 16390, 16390) << desktop << QRect(0, 0, 2304, 800);
    QTest::newRow("larger every way") << QRect(-5000, -3000, 16390, 16390) << desktop << desktop;
    QTest::newRow("over the right edge")
        << QRect(2000, 100, 1006, 606) << desktop << QRect(2000, 100, 304, 606);
    QTest::newRow("over the top left")
        << QRect(-500, -200, 1006, 606) << desktop << QRect(0, 0, 506, 406);
    // A few pixels shown still make a window of the least size, within the frame.
    QTest::newRow("a sliver on the right")
        << QRect(2300, 10, 1006, 606) << desktop << QRect(2300, 10, MIN_OUTER_SIZE, 606);
    // The frame ends at x = -1000 + 1006 = 6, so six columns show. The part grows to the left,
    // back into the frame, and starts at 6 - 56 = -50.
    QTest::newRow("a sliver on the left") << QRect(-1000, 10, 1006, 606) << desktop
                                          << QRect(6 - MIN_OUTER_SIZE, 10, MIN_OUTER_SIZE, 606);
    // 24 columns show, and widening them to 56 gives the whole frame again.
    QTest::newRow("the least frame over the edge")
        << QRect(2280, 10, 56, 56) << desktop << QRect(2280, 10, 56, 56);
    // With no overlap the frame comes back unchanged, not an empty rectangle.
    QTest::newRow("off the desktop")
        << QRect(3000, 10, 1006, 606) << desktop << QRect(3000, 10, 1006, 606);
    // A desktop at negative coordinates (a monitor left of the primary one).
    QTest::newRow("negative desktop") << QRect(-3000, 0, 16390, 16390)
                                      << QRect(-1920, 0, 3840, 1080) << QRect(-1920, 0, 3840, 1080);
}

void TestFrameGeometry::window_part()
{
    QFETCH(QRect, frame);
    QFETCH(QRect, shown);
    QFETCH(QRect, expected);
    const QRect part = frame_geometry::window_part(frame, shown);
    QCOMPARE(part, expected);
    QVERIFY(frame.contains(part));
    // The least size applies up to the frame's own size, since the part cannot be larger than the
    // frame that contains it.
    QVERIFY(part.width() >= std::min(frame.width(), MIN_OUTER_SIZE));
    QVERIFY(part.height() >= std::min(frame.height(), MIN_OUTER_SIZE));
}

// The border is 3 pixels wide, so the capture area starts at -500 + 3 and 20 + 3. Width and height
// are already the inner size and pass through unchanged.
void TestFrameGeometry::capture_rect()
{
    QCOMPARE(frame_geometry::capture_rect(QPoint(-500, 20), 1280, 720), QRect(-497, 23, 1280, 720));
}

// No application object is created: the functions under test work on plain values and need no
// window or event loop.
QTEST_APPLESS_MAIN(TestFrameGeometry)
#include "tst_frame_geometry.moc"
