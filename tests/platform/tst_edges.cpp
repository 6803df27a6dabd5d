/*
 * Checks which frame edges a point lies on, which number each combination of edges maps to, and
 * how a packed lParam splits into signed coordinates. Every test is a pair: the _data slot fills a
 * table, then Qt Test runs the slot of the same name once per row. Expected edges are stored as
 * words and become edge values through edges_from only when compared.
 */
#include <QTest>

#include <cstdint>
#include <limits>

#include "app_constants.h"
#include "edges.h"
#include "support/edge_names.h"

// QCOMPARE finds this overload by argument-dependent lookup and prints a failed point as, say,
// (100, -300). Qt Test frees the result with delete[], so it has to come from qstrdup.
char *toString(const ScreenPoint &point)
{
    return qstrdup(
        QByteArray("(" + QByteArray::number(point.x) + ", " + QByteArray::number(point.y) + ")")
            .constData());
}

class TestEdges : public QObject
{
    Q_OBJECT

private slots:
    void hit_test_data();
    void hit_test();
    void hit_code_data();
    void hit_code();
    void decode_point_data();
    void decode_point();
};

void TestEdges::hit_test_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<QString>("edges");

    // The smallest frame, an ordinary one, a non-square one and the largest.
    const QList<QSize> sizes = {{MIN_OUTER_SIZE, MIN_OUTER_SIZE},
                                {306, 206},
                                {1006, 606},
                                {MAX_OUTER_SIZE, MAX_OUTER_SIZE}};
    for (const QSize size : sizes) {
        const int w = size.width();
        const int h = size.height();
        // The midpoints have to miss the bands on both sides, which takes a side of at least 17:
        // 17 / 2 = 8 lies between 0..7 and 9..16.
        const int mx = w / 2;
        const int my = h / 2;
        const auto row = [&](const char *name, int x, int y, const char *edges) {
            QTest::addRow("%dx%d %s", w, h, name) << x << y << w << h << QString::fromLatin1(edges);
        };
        row("centre", mx, my, "");
        row("x=0", 0, my, "left");
        // The 7 and w-8 rows spell out a band of 8 pixels, while hit_test passes RESIZE_MARGIN, so
        // changing that constant means changing these rows too.
        row("x=7", 7, my, "left");
        row("x=8", 8, my, "");
        row("x=w-9", w - 9, my, "");
        row("x=w-8", w - 8, my, "right");
        row("x=w-1", w - 1, my, "right");
        row("y=0", mx, 0, "top");
        row("y=7", mx, 7, "top");
        row("y=8", mx, 8, "");
        row("y=h-9", mx, h - 9, "");
        row("y=h-8", mx, h - 8, "bottom");
        row("y=h-1", mx, h - 1, "bottom");
        row("corner 0,0", 0, 0, "left top");
        row("corner w-1,0", w - 1, 0, "right top");
        row("corner 0,h-1", 0, h - 1, "left bottom");
        row("corner w-1,h-1", w - 1, h - 1, "right bottom");
        row("inner corner 7,7", 7, 7, "left top");
        row("inner corner w-8,7", w - 8, 7, "right top");
        row("inner corner 7,h-8", 7, h - 8, "left bottom");
        row("inner corner w-8,h-8", w - 8, h - 8, "right bottom");
        row("past corner 8,8", 8, 8, "");
        row("past corner w-9,h-9", w - 9, h - 9, "");
        // A corner needs both bands at once: x=7 is the last left column, but y=8 is already below
        // the top band.
        row("corner band x only", 7, 8, "left");
        row("corner band y only", w - 9, h - 8, "bottom");
    }
    // Narrower than two bands (the frame never is): the left and top bands win.
    QTest::newRow("overlap 10x10 middle") << 5 << 5 << 10 << 10 << QStringLiteral("left top");
    // On a side of 10 the left band is 0..7 and the right one 2..9. Both hold 5, but only the
    // right one holds 9.
    QTest::newRow("overlap 10x10 far") << 9 << 9 << 10 << 10 << QStringLiteral("right bottom");
}

void TestEdges::hit_test()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(QString, edges);
    QCOMPARE(hit_test_edges(x, y, w, h, RESIZE_MARGIN), edges_from(edges));
}

void TestEdges::hit_code_data()
{
    QTest::addColumn<QString>("edges");
    QTest::addColumn<int>("code");
    // The codes can't be computed from the single edges: left is 10 and top is 12, yet together
    // they give 13.
    QTest::newRow("left top") << QStringLiteral("left top") << 13;
    QTest::newRow("right top") << QStringLiteral("right top") << 14;
    QTest::newRow("left bottom") << QStringLiteral("left bottom") << 16;
    QTest::newRow("right bottom") << QStringLiteral("right bottom") << 17;
    QTest::newRow("left") << QStringLiteral("left") << 10;
    QTest::newRow("right") << QStringLiteral("right") << 11;
    QTest::newRow("top") << QStringLiteral("top") << 12;
    QTest::newRow("bottom") << QStringLiteral("bottom") << 15;
    QTest::newRow("interior") << QString() << 2;
}

void TestEdges::hit_code()
{
    QFETCH(QString, edges);
    QFETCH(int, code);
    // The leading :: is needed because the slot of the same name hides the free function here.
    QCOMPARE(::hit_code(edges_from(edges)), code);
}

void TestEdges::decode_point_data()
{
    QTest::addColumn<qint64>("lparam");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");

    const auto pack = [](int x, int y) {
        // The 16-bit casts keep a negative's two's complement bits: (-1920, 50) packs to
        // 0x0032f880. Widening y before the shift keeps a set top bit from overflowing a signed
        // int.
        return qint64((std::uint32_t(std::uint16_t(y)) << 16) | std::uint16_t(x));
    };
    QTest::newRow("origin") << qint64(0) << 0 << 0;
    QTest::newRow("primary") << pack(100, 200) << 100 << 200;
    QTest::newRow("left of primary") << pack(-1920, 50) << -1920 << 50;
    QTest::newRow("above primary") << pack(100, -300) << 100 << -300;
    QTest::newRow("both -1") << qint64(0xffffffffLL) << -1 << -1;
    QTest::newRow("max 0x7fff") << qint64(0x7fff7fffLL) << 32767 << 32767;
    QTest::newRow("min 0x8000") << qint64(0x80008000LL) << -32768 << -32768;
    QTest::newRow("x 0x8000 y 0x7fff") << qint64(0x7fff8000LL) << -32768 << 32767;
    QTest::newRow("x 0x7fff y 0x8000") << qint64(0x80007fffLL) << 32767 << -32768;
    // A 64-bit lParam carries the packed 32 bits sign-extended, or leftovers; only 32 count.
    QTest::newRow("sign-extended -10") << qint64(-10) << -10 << -1;
    // Gives 0xfffffffffffe0005: the low word is 5 and the next one, 0xfffe, is -2.
    QTest::newRow("sign-extended y=-2") << (qint64(-2) << 16 | 5) << 5 << -2;
    QTest::newRow("garbage high bits") << qint64(0x12345678006400c8LL) << 200 << 100;
    QTest::newRow("high bits only") << qint64(0x7fffffff00000000LL) << 0 << 0;
    QTest::newRow("int64 min") << std::numeric_limits<qint64>::min() << 0 << 0;
    QTest::newRow("int64 max") << std::numeric_limits<qint64>::max() << -1 << -1;
    QTest::newRow("garbage with negatives") << qint64(0xdeadbeeffed4ff38LL) << -200 << -300;
}

void TestEdges::decode_point()
{
    QFETCH(qint64, lparam);
    QFETCH(int, x);
    QFETCH(int, y);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(decode_point_lparam(lparam), (ScreenPoint{x, y}));
}

QTEST_APPLESS_MAIN(TestEdges)
#include "tst_edges.moc"
