// The text chunks of a file the frame saves on a real X screen: the program's name, the region
// asked for (also where it reaches past the screen) and the capture's local time with its
// offset.
#include <QDir>
#include <QGuiApplication>
#include <QImageReader>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include "app_constants.h"
#include "capture_frame.h"
#include "support/test_support.h"

class TestSavedPng : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void saved_file_describes_itself_data();
    void saved_file_describes_itself();
};

void TestSavedPng::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs real X windows");
}

void TestSavedPng::saved_file_describes_itself_data()
{
    QTest::addColumn<QDateTime>("time");

    const QDate date(2024, 3, 5);
    const QTime time(14, 7, 9);
    // The test runs in Asia/Kolkata (+05:30), so the local time has an offset that is not 0.
    QTest::newRow("local time") << QDateTime(date, time);
    QTest::newRow("offset -03:30") << QDateTime(date, time, Qt::OffsetFromUTC, -(3 * 3600 + 1800));
    QTest::newRow("time zone") << QDateTime(date, time, QTimeZone("America/St_Johns"));
    QTest::newRow("UTC") << QDateTime(date, time, Qt::UTC);
}

void TestSavedPng::saved_file_describes_itself()
{
    QFETCH(QDateTime, time);
    QVERIFY(time.isValid());
    IsolatedSettings settings;
    const QString output_folder = QDir(settings.path()).filePath(QStringLiteral("out"));
    CaptureFrame frame;
    frame.set_output_folder(output_folder);
    frame.set_clock([time] { return time; });
    frame.set_capture_size(90, 70, QStringLiteral("custom"));
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    frame.move(-40, 321); // partly off the screen: the region is what was asked for
    const QRect rect(frame.x() + BORDER_WIDTH, frame.y() + BORDER_WIDTH, 90, 70);

    QSignalSpy finished(&frame, &CaptureFrame::capture_finished);
    frame.capture();
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(finished.at(0).at(1).toString()));

    const QString path = QDir(output_folder).filePath(QStringLiteral("20240305_140709.png"));
    QImageReader reader(path);
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), rect.size());

    QCOMPARE(image.text(QStringLiteral("Software")), QStringLiteral("Quendrix"));
    QCOMPARE(image.text(QStringLiteral("Capture Region")),
             QStringLiteral("%1,%2,90,70").arg(rect.x()).arg(rect.y()));

    const QString created = image.text(QStringLiteral("Creation Time"));
    static const QRegularExpression rfc3339(QStringLiteral(
        "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(\\.\\d+)?(Z|[+-]\\d\\d:\\d\\d)$"));
    QVERIFY2(rfc3339.match(created).hasMatch(), qPrintable(created));
    const QDateTime read_back = QDateTime::fromString(created, Qt::ISODate);
    QCOMPARE(read_back.toMSecsSinceEpoch(), time.toMSecsSinceEpoch());
    QCOMPARE(read_back.offsetFromUtc(), time.offsetFromUtc());
    // The wall-clock digits are the capture's local ones, not converted to UTC.
    QVERIFY2(created.startsWith(QStringLiteral("2024-03-05T14:07:09")), qPrintable(created));
}

QTEST_MAIN(TestSavedPng)
#include "tst_saved_png_xcb.moc"
