/*
 * Checks rounded_region(), pixel by pixel at the corners and as a whole by its bounding box. Qt
 * Test calls each _data slot first and then runs the slot of the same name once per row. QFETCH
 * looks the columns up by name, so a renamed column must be renamed in both places. No window is
 * made: the results follow from a size and a radius alone.
 */
#include <QRegion>
#include <QTest>

#include "bar_shape.h"

class TestBarShape : public QObject
{
    Q_OBJECT

private slots:
    void pixels_data();
    void pixels();
    void bounds_data();
    void bounds();
};

void TestBarShape::pixels_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("radius");
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<bool>("inside");

    // The 8-pixel corner of a 100 x 40 bar: a pixel counts when its centre lies within the
    // outline's outer arc, of radius 8.5 about (8.5, 8.5).
    const QSize bar(100, 40);
    QTest::newRow("corner pixel") << bar << 8 << QPoint(0, 0) << false;
    // The centre (5.5, 0.5) is 3 across and 8 down from (8.5, 8.5): 9 + 64 = 73, above 8.5
    // squared, 72.25. One pixel further, 4 + 64 = 68 lies within.
    QTest::newRow("top row, just outside") << bar << 8 << QPoint(5, 0) << false;
    QTest::newRow("top row, first inside") << bar << 8 << QPoint(6, 0) << true;
    QTest::newRow("row 1, just outside") << bar << 8 << QPoint(3, 1) << false;
    QTest::newRow("row 1, first inside") << bar << 8 << QPoint(4, 1) << true;
    // 6 across and 6 down: 36 + 36 = 72, only just below 72.25, so this row notices even a
    // slightly smaller arc.
    QTest::newRow("diagonal, inside") << bar << 8 << QPoint(2, 2) << true;
    QTest::newRow("row 3, just outside") << bar << 8 << QPoint(1, 3) << false;
    QTest::newRow("left column, row 5, outside") << bar << 8 << QPoint(0, 5) << false;
    QTest::newRow("left column, row 6, inside") << bar << 8 << QPoint(0, 6) << true;
    QTest::newRow("left column below the corner") << bar << 8 << QPoint(0, 8) << true;
    QTest::newRow("top edge between the corners") << bar << 8 << QPoint(50, 0) << true;
    QTest::newRow("top-right corner pixel") << bar << 8 << QPoint(99, 0) << false;
    // Mirrored columns: 94 is 5 from the last column, 99, and 93 is 6, so the results match
    // columns 5 and 6 at the left.
    QTest::newRow("top-right, just outside") << bar << 8 << QPoint(94, 0) << false;
    QTest::newRow("top-right, first inside") << bar << 8 << QPoint(93, 0) << true;
    QTest::newRow("bottom-left corner pixel") << bar << 8 << QPoint(0, 39) << false;
    QTest::newRow("bottom-left, first inside") << bar << 8 << QPoint(6, 39) << true;
    QTest::newRow("bottom-right corner pixel") << bar << 8 << QPoint(99, 39) << false;
    QTest::newRow("bottom-right, column, inside") << bar << 8 << QPoint(99, 33) << true;
    QTest::newRow("bottom-right, column, outside") << bar << 8 << QPoint(99, 34) << false;
    QTest::newRow("no radius: the corner stays") << bar << 0 << QPoint(0, 0) << true;
    // A radius beyond half the height is cut to it, as the sheet does.
    QTest::newRow("low bar, corner") << QSize(100, 10) << 8 << QPoint(0, 0) << false;
    // With the radius cut to 5, the arc is 5.5 about (5.5, 5.5), and this centre gives 25 + 1 = 26
    // against 30.25. Uncut, 64 + 16 = 80 against 72.25 would leave it out.
    QTest::newRow("low bar, middle rows") << QSize(100, 10) << 8 << QPoint(0, 4) << true;
    QTest::newRow("low bar, middle rows, lower") << QSize(100, 10) << 8 << QPoint(0, 5) << true;
}

void TestBarShape::pixels()
{
    QFETCH(QSize, size);
    QFETCH(int, radius);
    QFETCH(QPoint, pixel);
    QFETCH(bool, inside);
    QCOMPARE(rounded_region(size, radius).contains(pixel), inside);
}

void TestBarShape::bounds_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("bounds");
    QTest::newRow("bar") << QSize(364, 44) << QRect(0, 0, 364, 44);
    QTest::newRow("one pixel") << QSize(1, 1) << QRect(0, 0, 1, 1);
    // A size without area must give an empty region, whose bounding box is the null QRect.
    QTest::newRow("empty") << QSize(0, 44) << QRect();
    QTest::newRow("negative") << QSize(-5, -5) << QRect();
}

void TestBarShape::bounds()
{
    QFETCH(QSize, size);
    QFETCH(QRect, bounds);
    QCOMPARE(rounded_region(size, BAR_CORNER_RADIUS).boundingRect(), bounds);
}

QTEST_APPLESS_MAIN(TestBarShape)
#include "tst_bar_shape.moc"
