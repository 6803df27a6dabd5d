/*
 * Checks which hit-test code a point in a window gets with a margin of 8 pixels. hit_test runs
 * once for each row of hit_test_data and sends the point and the window size through
 * hit_test_edges and then hit_code.
 */
#include <QTest>

#include "platform/edges.h"

class TestEdges : public QObject
{
    Q_OBJECT

private slots:
    void hit_test_data();
    void hit_test();
};

void TestEdges::hit_test_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("code");
    QTest::newRow("interior") << 100 << 100 << 300 << 300 << HTCAPTION;
    QTest::newRow("x=7 left") << 7 << 100 << 300 << 300 << HTLEFT;
    // The margin covers offsets 0 to 7, so 8 is the first column inside.
    QTest::newRow("x=8 interior") << 8 << 100 << 300 << 300 << HTCAPTION;
    // The last 8 columns belong to the right edge: 300 - 8 = 292 is the first of them.
    QTest::newRow("w-8 right") << 292 << 100 << 300 << 300 << HTRIGHT;
    QTest::newRow("w-9 interior") << 291 << 100 << 300 << 300 << HTCAPTION;
    QTest::newRow("top-left corner") << 0 << 0 << 300 << 300 << HTTOPLEFT;
    // 55 is the last column and row of 56, so both edges apply and the corner code must win.
    QTest::newRow("bottom-right 56") << 55 << 55 << 56 << 56 << HTBOTTOMRIGHT;
}

void TestEdges::hit_test()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, code);
    QCOMPARE(hit_code(hit_test_edges(x, y, w, h, 8)), code);
}

QTEST_APPLESS_MAIN(TestEdges)
#include "tst_edges.moc"
