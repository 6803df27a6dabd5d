// The portal's picture turned into a grab, and which of its files the program may remove.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

#include "messages.h"
#include "portal_picture.h"
#include "support/pattern_window.h"
#include "support/test_support.h"

// No portal is needed here: the pictures are patterns made in memory, and the files are made by
// the test itself.
class TestPortalPicture : public QObject
{
    Q_OBJECT

private slots:
    void cut_data();
    void cut();
    void fractional_scale();
    void refused_data();
    void refused();
    void disposable_data();
    void disposable();
};

void TestPortalPicture::cut_data()
{
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QRect>("box");
    const QList<QRect> one{QRect(0, 0, 640, 360)};
    QTest::newRow("scale 1, inside") << one << 1 << QRect(13, 7, 300, 200);
    QTest::newRow("scale 1, whole screen") << one << 1 << QRect(0, 0, 640, 360);
    QTest::newRow("scale 1, beyond the right and bottom") << one << 1 << QRect(500, 300, 200, 100);
    QTest::newRow("scale 1, beyond the left and top") << one << 1 << QRect(-20, -10, 100, 50);
    QTest::newRow("scale 2, inside") << one << 2 << QRect(13, 7, 300, 200);
    QTest::newRow("scale 2, beyond the edge") << one << 2 << QRect(600, 340, 100, 50);
    const QList<QRect> two{QRect(0, 0, 400, 300), QRect(400, 0, 240, 200)};
    // The layout is 640 x 300, and the portal's picture covers the gap below the second screen
    // too. The box takes in 150 x 70 pixels of that gap, from 400,200 on, which must be black.
    QTest::newRow("two outputs, over the gap below the smaller")
        << two << 1 << QRect(350, 150, 200, 120);
    // The layout starts at x = -200 and the picture at its own 0, so the box's left edge at -50 is
    // picture column 150.
    QTest::newRow("layout not at the origin")
        << QList<QRect>{QRect(-200, 0, 200, 100), QRect(0, 0, 300, 100)} << 1
        << QRect(-50, 10, 120, 60);
    // Far off the screens, at the edges the command line accepts: black, nothing wraps around
    // onto the picture.
    constexpr int LOWEST = std::numeric_limits<int>::min();
    constexpr int HIGHEST = std::numeric_limits<int>::max();
    // Doubling this corner for scale 2 doesn't fit an int.
    QTest::newRow("scale 2, left and top at the smallest int")
        << one << 2 << QRect(LOWEST, LOWEST, 40, 20);
    // Here the distance from the layout's left edge at -200 already exceeds an int, before any
    // scaling.
    QTest::newRow("scale 2, right edge at the largest int, layout not at the origin")
        << QList<QRect>{QRect(-200, 0, 200, 100), QRect(0, 0, 300, 100)} << 2
        << QRect(HIGHEST - 40, 10, 40, 20);
    QTest::newRow("scale 1, bottom edge at the largest int")
        << one << 1 << QRect(10, HIGHEST - 30, 50, 30);
}

void TestPortalPicture::cut()
{
    QFETCH(QList<QRect>, screens);
    QFETCH(int, scale);
    QFETCH(QRect, box);
    QRect layout;
    for (const QRect &screen : screens)
        layout |= screen;
    // The pattern fills the whole bounding rectangle, gaps included, so a gap that isn't blacked
    // out shows up as a difference.
    const QImage picture = pattern_image(layout.size() * scale);

    const GrabResult result = cut_portal_picture(picture, screens, box);
    QVERIFY2(!result.failure.failed(), qPrintable(messages::reason(result.failure)));
    QCOMPARE(result.scale, qreal(scale));
    QCOMPARE(result.image.size(), box.size() * scale);
    // Every device pixel: the picture's where a screen is, black elsewhere.
    for (int y = 0; y < result.image.height(); ++y)
        for (int x = 0; x < result.image.width(); ++x) {
            const QPoint global = box.topLeft() + QPoint(x / scale, y / scale);
            bool on_screen = false;
            for (const QRect &screen : screens)
                on_screen = on_screen || screen.contains(global);
            // The position in the picture is worked out only for points on a screen. For the boxes
            // at the ends of the int range the same sum would overflow, but none of their pixels
            // is on a screen.
            const QRgb expected =
                on_screen ? picture.pixel((box.topLeft() - layout.topLeft()) * scale + QPoint(x, y))
                          : qRgb(0, 0, 0);
            if (result.image.pixel(x, y) != expected)
                QFAIL(qPrintable(QStringLiteral("%1,%2 differs").arg(x).arg(y)));
        }
}

void TestPortalPicture::fractional_scale()
{
    // A 1600 x 900 output at 1.5: XWayland's screen is 1064 x 600, not 1066.67 x 600.
    const QImage picture = pattern_image(QSize(1600, 900));
    // At 1.5 the box becomes 225,112.5 with 600 x 225 pixels, and the top edge is rounded to 113.
    // The scale has to come from the heights, 900 / 600; the widths give 1600 / 1064, about 1.504,
    // which would put the left edge near 225.6.
    const QRect box(150, 75, 400, 150);
    const GrabResult result = cut_portal_picture(picture, {QRect(0, 0, 1064, 600)}, box);
    QVERIFY2(!result.failure.failed(), qPrintable(messages::reason(result.failure)));
    QCOMPARE(result.scale, 1.5);
    const QString difference = first_difference(result.image, picture.copy(225, 113, 600, 225));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestPortalPicture::refused_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QString>("reason");
    QTest::newRow("smaller than the screen")
        << QSize(320, 180) << QStringLiteral("（320 × 180）が画面全体（640 × 360）より小さく");
    // One pixel short in one direction is enough to be refused.
    QTest::newRow("narrower only") << QSize(639, 360) << QStringLiteral("より小さく");
    // The height gives scale 1, yet the width is 20 pixels over. In fractional_scale() the excess
    // is only 4 pixels, 1600 against 1596, and is accepted.
    QTest::newRow("wider than any rounding")
        << QSize(660, 360)
        << QStringLiteral("（660 × 360）が画面全体（640 × 360）と縦横比が合いません");
    QTest::newRow("another shape")
        << QSize(1280, 360)
        << QStringLiteral("（1280 × 360）が画面全体（640 × 360）と縦横比が合いません");
    // A default QSize counts as empty, which refused() turns into a null image.
    QTest::newRow("empty") << QSize() << QStringLiteral("画像を読めませんでした");
}

void TestPortalPicture::refused()
{
    QFETCH(QSize, picture);
    QFETCH(QString, reason);
    const QImage image = picture.isEmpty() ? QImage() : pattern_image(picture);
    const GrabResult result =
        cut_portal_picture(image, {QRect(0, 0, 640, 360)}, QRect(10, 10, 100, 100));
    QVERIFY(result.image.isNull());
    // The table holds only a part of each message, so a change to the wording in messages must be
    // carried over there.
    const QString why = messages::reason(result.failure);
    QVERIFY2(why.contains(reason), qPrintable(why));
}

// Only the first row may be removed; each of the others differs from it in one column, so each
// condition is tested by itself.
void TestPortalPicture::disposable_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("age_s");
    QTest::addColumn<bool>("link");
    QTest::addColumn<bool>("removable");
    QTest::newRow("new file in the temporary folder") << "temp" << 0 << false << true;
    QTest::newRow("older file in the temporary folder") << "temp" << 60 << false << false;
    QTest::newRow("new link in the temporary folder") << "temp" << 0 << true << false;
    QTest::newRow("new file in a folder below it") << "below" << 0 << false << false;
    QTest::newRow("new file elsewhere (the user's pictures)") << "elsewhere" << 0 << false << false;
}

void TestPortalPicture::disposable()
{
    QFETCH(QString, where);
    QFETCH(int, age_s);
    QFETCH(bool, link);
    QFETCH(bool, removable);
    // Taken before any file is made, so that files with age 0 are newer than the request.
    const QDateTime request_start = QDateTime::currentDateTime();
    QTemporaryDir below;
    QTemporaryDir elsewhere(QDir::currentPath() + QStringLiteral("/portal-XXXXXX"));
    QVERIFY(below.isValid() && elsewhere.isValid());
    QString folder = QDir::tempPath();
    if (where == QLatin1String("below"))
        folder = below.path();
    else if (where == QLatin1String("elsewhere"))
        folder = elsewhere.path();
    const QString target = below.filePath(QStringLiteral("target.png"));
    // The row's name is hashed into the file name, because the "temp" rows put their files
    // straight into the shared temporary folder.
    const QString path = QDir(folder).filePath(
        QStringLiteral("quendrix-portal-%1.png")
            .arg(QTest::currentDataTag() ? qHash(QString::fromLatin1(QTest::currentDataTag()))
                                         : 0));
    // A leftover under this name would make QFile::link() fail.
    QFile::remove(path);
    if (link) {
        // The temporary QFile creates an empty target and closes it at the end of the statement.
        QVERIFY(QFile(target).open(QIODevice::WriteOnly));
        QVERIFY(QFile::link(target, path));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("png");
        // Data still in the buffer would be written on closing and set the modification time to
        // now, undoing the change below.
        file.flush();
        // Only the modification time moves back, by 60 seconds; the file is still created after
        // request_start.
        if (age_s)
            QVERIFY(
                file.setFileTime(request_start.addSecs(-age_s), QFileDevice::FileModificationTime));
    }
    const bool verdict = is_disposable_portal_file(path, request_start);
    // Removed before the comparison, since a failing QCOMPARE returns at once and would leave the
    // file behind.
    QFile::remove(path);
    QCOMPARE(verdict, removable);
}

QTEST_APPLESS_MAIN(TestPortalPicture)
#include "tst_portal_picture.moc"
