// KWin's raw pixels turned into a grab, and its errors into causes.
#include <QTest>

#include "grab_failure.h"
#include "kwin_picture.h"
#include "support/pattern_window.h"
#include "support/test_support.h"

namespace {

// What KWin writes: the image's rows, each padded to stride bytes, and the reply naming them.
struct Written
{
    QByteArray pixels;
    QVariantMap reply;
};

// Copies the image row by row and fills each row up to stride with 0x7f, so a reader that takes
// the padding for pixels gets a wrong picture. The stride must be at least bytesPerLine(), or the
// padding length turns negative. A 300 pixel wide 32-bit image has rows of 1200 bytes; with a
// stride of 1212, each gets 12 bytes of padding.
Written write_raw(const QImage &image, int stride)
{
    Written written;
    for (int y = 0; y < image.height(); ++y) {
        written.pixels.append(reinterpret_cast<const char *>(image.constScanLine(y)),
                              image.bytesPerLine());
        written.pixels.append(QByteArray(stride - image.bytesPerLine(), '\x7f'));
    }
    // The format is sent as QImage's own enum number, and all the numbers go in as uint.
    written.reply = {{QStringLiteral("type"), QStringLiteral("raw")},
                     {QStringLiteral("width"), uint(image.width())},
                     {QStringLiteral("height"), uint(image.height())},
                     {QStringLiteral("stride"), uint(stride)},
                     {QStringLiteral("format"), uint(image.format())}};
    return written;
}

// Uniting with a null rectangle gives the other one, so the empty start adds nothing; an empty
// list gives a null layout.
QRect bounding(const QList<QRect> &screens)
{
    QRect layout;
    for (const QRect &screen : screens)
        layout |= screen;
    return layout;
}

} // namespace

// Each test builds its raw bytes and reply in memory, so no running KWin is needed.
class TestKwinPicture : public QObject
{
    Q_OBJECT

private slots:
    void placed_data();
    void placed();
    void formats_data();
    void formats();
    void refused_data();
    void refused();
    void call_failures();
};

void TestKwinPicture::placed_data()
{
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QRect>("box");
    const QList<QRect> one{QRect(0, 0, 640, 360)};
    QTest::newRow("scale 1, inside") << one << 1 << QRect(13, 7, 300, 200);
    // The area is 500,300 140 x 60, so the right 60 columns and the bottom 40 rows of the box must
    // come out black.
    QTest::newRow("scale 1, beyond the right and bottom") << one << 1 << QRect(500, 300, 200, 100);
    QTest::newRow("scale 1, beyond the left and top") << one << 1 << QRect(-20, -10, 100, 50);
    QTest::newRow("scale 2, inside") << one << 2 << QRect(13, 7, 300, 200);
    QTest::newRow("scale 2, beyond the edge") << one << 2 << QRect(600, 340, 100, 50);
    const QList<QRect> two{QRect(0, 0, 400, 300), QRect(400, 0, 240, 200)};
    // The layout is 640 x 300, but below y = 200 nothing lies right of x = 400. The box therefore
    // covers 150 x 70 pixels of gap, which the raw image fills with pattern and the grab must
    // paint black.
    QTest::newRow("two screens, over the gap below the smaller")
        << two << 1 << QRect(350, 150, 200, 120);
}

void TestKwinPicture::placed()
{
    QFETCH(QList<QRect>, screens);
    QFETCH(int, scale);
    QFETCH(QRect, box);
    // KWin is asked for the part of the box within the layout; what it gives for the gap
    // between screens is its own (here the pattern) and must not show.
    const QRect area = box & bounding(screens);
    const QImage raw = pattern_image(area.size() * scale);
    // The 12 extra bytes per row make the stride differ from the image's own row length in every
    // case.
    const Written written = write_raw(raw, raw.bytesPerLine() + 12);

    const GrabResult result = kwin_raw_grab(written.pixels, written.reply, box, area, screens);
    QVERIFY(!result.failure.failed());
    QCOMPARE(result.scale, qreal(scale));
    QImage expected(box.size() * scale, QImage::Format_RGB32);
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            // Integer division maps device pixels back to layout points: at scale 2, x = 0 and x =
            // 1 both belong to the box's first column.
            const QPoint at = box.topLeft() + QPoint(x / scale, y / scale);
            const bool shown =
                std::any_of(screens.begin(), screens.end(),
                            [&](const QRect &screen) { return screen.contains(at); });
            // The raw image starts at the area's corner, not the box's. With the box at -20,-10
            // and the area at 0,0, result pixel 20,10 is raw pixel 0,0. Off the screens this point
            // may lie outside the raw image, so it is read only where shown is true.
            const QPoint in_raw = QPoint(x, y) - (area.topLeft() - box.topLeft()) * scale;
            expected.setPixel(x, y, shown ? raw.pixel(in_raw) : 0xff000000);
        }
    }
    const QString difference = first_difference(result.image, expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestKwinPicture::formats_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("ARGB32 premultiplied") << int(QImage::Format_ARGB32_Premultiplied);
    QTest::newRow("RGB32") << int(QImage::Format_RGB32);
    QTest::newRow("RGBA8888") << int(QImage::Format_RGBA8888);
    QTest::newRow("RGB888") << int(QImage::Format_RGB888);
}

void TestKwinPicture::formats()
{
    // The reply names the layout; the same pixels come out of each.
    QFETCH(int, format);
    const QRect box(10, 20, 33, 17);
    const QImage pattern = pattern_image(box.size());
    // The stride of 136 bytes fits every format in the table. The 32-bit ones fill 132 bytes of
    // it, while RGB888 needs 99, which QImage rounds up to 100.
    const Written written =
        write_raw(pattern.convertToFormat(QImage::Format(format)), box.width() * 4 + 4);
    const GrabResult result =
        kwin_raw_grab(written.pixels, written.reply, box, box, {QRect(0, 0, 640, 360)});
    QVERIFY(!result.failure.failed());
    QCOMPARE(result.image.format(), QImage::Format_RGB32);
    const QString difference = first_difference(result.image, pattern);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// Each row spoils one thing in an otherwise valid 40 x 60 picture: key and value replace one entry
// of the reply, and cut drops bytes from the end of the pixels.
void TestKwinPicture::refused_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("cut");
    QTest::addColumn<int>("cause");
    const int unreadable = int(GrabFailure::Cause::KwinPictureUnreadable);
    QTest::newRow("not raw") << "type" << QVariant(QStringLiteral("png")) << 0 << unreadable;
    QTest::newRow("invalid format") << "format" << QVariant(0u) << 0 << unreadable;
    QTest::newRow("unknown format") << "format" << QVariant(999u) << 0 << unreadable;
    // A row of 40 pixels at 4 bytes each needs 160 bytes.
    QTest::newRow("rows shorter than the width") << "stride" << QVariant(100u) << 0 << unreadable;
    QTest::newRow("no width") << "width" << QVariant(0u) << 0 << unreadable;
    // The type is replaced by the value it already has, so the only fault is the one byte missing
    // from 9600.
    QTest::newRow("the pipe ended early")
        << "type" << QVariant(QStringLiteral("raw")) << 1 << unreadable;
    // 50 rows need 8000 of the 9600 bytes, so there is data enough. The width matches the area at
    // scale 1 but the height doesn't, hence the other cause.
    QTest::newRow("not a multiple of the area")
        << "height" << QVariant(50u) << 0 << int(GrabFailure::Cause::KwinPictureMisshapen);
}

void TestKwinPicture::refused()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(int, cut);
    QFETCH(int, cause);
    const QRect box(0, 0, 40, 60);
    Written written = write_raw(pattern_image(box.size()), box.width() * 4);
    written.reply.insert(key, value);
    written.pixels.chop(cut);
    const GrabResult result =
        kwin_raw_grab(written.pixels, written.reply, box, box, {QRect(0, 0, 640, 360)});
    QVERIFY(result.image.isNull());
    QCOMPARE(int(result.failure.cause), cause);
}

// The error's name decides the cause. The detail is KWin's message, or the error's name when the
// message is empty, so a reason is still there to show.
void TestKwinPicture::call_failures()
{
    const GrabFailure refused = kwin_call_failure(
        QStringLiteral("org.kde.KWin.ScreenShot2.Error.NoAuthorized"), QStringLiteral("no"));
    QCOMPARE(refused.cause, GrabFailure::Cause::KwinNotAuthorized);
    const GrabFailure other =
        kwin_call_failure(QStringLiteral("org.kde.KWin.ScreenShot2.Error.InvalidArea"),
                          QStringLiteral("Invalid area requested"));
    QCOMPARE(other.cause, GrabFailure::Cause::KwinError);
    QCOMPARE(other.detail, QStringLiteral("Invalid area requested"));
    const GrabFailure unnamed =
        kwin_call_failure(QStringLiteral("org.kde.KWin.ScreenShot2.Error.Internal"), QString());
    QCOMPARE(unnamed.detail, QStringLiteral("org.kde.KWin.ScreenShot2.Error.Internal"));
}

QTEST_APPLESS_MAIN(TestKwinPicture)
#include "tst_kwin_picture.moc"
