/*
 * Starts a capture frame on a damaged settings store and checks what it makes of it. The data
 * function pairs the raw bytes of a store with the size, position, mode and folder expected from
 * it; special values in these columns loosen a check to a range. The test writes the store before
 * it creates the frame, reads the frame's state, closes it and compares the store it leaves with
 * that state. A second frame must then read the same values back, except where the store is a
 * folder and can't be written.
 */
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QScreen>
#include <QSettings>
#include <QTest>

#include <limits>
#include <memory>

#include "app_constants.h"
#include "capture_frame.h"
#include "support/test_support.h"

namespace {

// The fixed seed gives the same bytes on every run, so a failure can be repeated. bounded(256)
// yields 0 to 255, which includes NUL and line ends.
QByteArray garbage(qsizetype size)
{
    QRandomGenerator random(20240611);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

QString default_folder()
{
    return QDir(QDir::homePath()).filePath(QStringLiteral("Pictures/Screenshots"));
}

// The smallest rectangle around the screens. With no screen at all it falls back to 1920x1080 at
// the origin, so the expected positions still have something to refer to.
QRect virtual_desktop()
{
    QRect united;
    for (const QScreen *screen : QGuiApplication::screens())
        united = united.isNull() ? screen->geometry() : united.united(screen->geometry());
    return united.isNull() ? QRect(0, 0, 1920, 1080) : united;
}

// True when an 80x80 square at corner overlaps the desktop by at least one pixel. On a desktop
// that starts at x = 0, a corner at x = -79 still passes, as the square covers column 0, and one
// at x = -80 fails.
bool square_on_desktop(QPoint corner)
{
    return QRect(corner, QSize(80, 80)).intersects(virtual_desktop());
}

struct Read
{
    QSize size;
    QPoint position;
    QString mode;
    QString folder;
};

// Copies the state out of the frame, so that the first start's values can still be compared after
// that frame is destroyed.
Read read_of(const CaptureFrame &frame)
{
    return {QSize(frame.capture_width(), frame.capture_height()), frame.pos(), frame.size_mode(),
            frame.output_folder()};
}

} // namespace

// Damaged and hostile settings stores: the program must start with a sane frame and write sane
// values back, whatever the store holds. How one stored number reads is the settings' own test
// (tst_setting_value) and the frame's (tst_capture_frame); here the store as a whole is broken.
class TestBadSettings : public QObject
{
    Q_OBJECT

private slots:
    void hostile_store_data();
    void hostile_store();
};

void TestBadSettings::hostile_store_data()
{
    QTest::addColumn<QByteArray>("store");
    QTest::addColumn<bool>("store_is_folder");
    QTest::addColumn<QString>("typed_key"); // a key whose fixture must read as typed_type
    QTest::addColumn<int>("typed_type");
    QTest::addColumn<QSize>("size");      // invalid: any size in range
    QTest::addColumn<QPoint>("position"); // (INT_MIN, INT_MIN): anywhere on the desktop
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("folder"); // null: any non-empty folder

    const QSize defaults(1000, 600);
    const QRect desktop = virtual_desktop();
    // Where the frame is expected without a usable stored position: (40, 40) on a desktop that
    // begins at the origin.
    const QPoint fallback = desktop.topLeft() + QPoint(40, 40);
    const QPoint anywhere(std::numeric_limits<int>::min(), std::numeric_limits<int>::min());
    const QString preset = QStringLiteral("preset");
    const QString home = default_folder();
    const QString none;

    QTest::newRow("garbage bytes")
        << garbage(4096) << false << none << 0 << defaults << fallback << preset << home;
    QTest::newRow("empty file") << QByteArray() << false << none << 0 << defaults << fallback
                                << preset << home;
    QTest::newRow("broken section header") << QByteArray("[General\nwidth\n=\n==300\n") << false
                                           << none << 0 << defaults << fallback << preset << home;
    QTest::newRow("keys only in another section")
        << QByteArray("[Other]\nwidth=300\nheight=300\nx=5\ny=5\n") << false << none << 0
        << defaults << fallback << preset << home;
    // The literal is split after \0 because "\000" would be read as one octal escape; this way a
    // NUL is followed by two digits 0. The size passed below keeps the embedded NULs and drops
    // only the terminator, where a plain conversion from char * would stop after "width=7".
    static const char nul_store[] = "width=7\0"
                                    "00\nheight=\0\nx=\0\0\n";
    QTest::newRow("NUL bytes in values") << QByteArray(nul_store, sizeof(nul_store) - 1) << false
                                         << none << 0 << QSize() << anywhere << preset << home;
    const QString long_folder = QStringLiteral("/tmp/") + QString(100000, QLatin1Char('x'));
    QTest::newRow("very long folder")
        << "outputFolder=" + long_folder.toUtf8() + "\n"
        << false << none << 0 << defaults << fallback << preset << long_folder;
    // The null folder at the end asks only for a folder that isn't blank, so the row doesn't
    // depend on how the invalid bytes are decoded.
    QTest::newRow("non-UTF-8 folder")
        << QByteArray("outputFolder=/tmp/\xff\xfe\xc3(\x80\xed\xa0\x80q\n") << false << none << 0
        << defaults << fallback << preset << QString();
    // The path names an existing file, this test's own program, and is still expected back
    // unchanged: a start doesn't replace a folder that can't be used.
    QTest::newRow("folder is a file")
        << "outputFolder=" + QCoreApplication::applicationFilePath().toUtf8() + "\n"
        << false << none << 0 << defaults << fallback << preset
        << QCoreApplication::applicationFilePath();
    QTest::newRow("blank folder") << QByteArray("outputFolder=\" \t \"\n") << false << none << 0
                                  << defaults << fallback << preset << home;
    // QSettings turns "@Point(1 2)" into a QPoint when it reads an INI file, so the folder isn't
    // stored as text and the default is expected.
    QTest::newRow("typed folder") << QByteArray("outputFolder=@Point(1 2)\n") << false
                                  << QStringLiteral("outputFolder") << int(QMetaType::QPoint)
                                  << defaults << fallback << preset << home;
    // An unquoted comma makes QSettings return a string list instead of one string.
    QTest::newRow("folder list") << QByteArray("outputFolder=/a, /b\n") << false
                                 << QStringLiteral("outputFolder") << int(QMetaType::QStringList)
                                 << defaults << fallback << preset << home;
    QTest::newRow("odd size mode kept")
        << QByteArray("width=333\nheight=222\nsizeMode=\xe6\x89\x8b\xe5\x8b\x95 \xe2\x9c\x93\n")
        << false << none << 0 << QSize(333, 222) << fallback << QStringLiteral("手動 ✓") << home;
    // A size mode that is present but no text is expected as an empty string, unlike a missing
    // one, which gives "preset".
    QTest::newRow("typed size mode")
        << QByteArray("sizeMode=@Size(1 2)\n") << false << QStringLiteral("sizeMode")
        << int(QMetaType::QSize) << defaults << fallback << QStringLiteral("") << home;
    // The BOM stands right before the first key, so width is lost if it is taken as part of the
    // name; a carriage return that isn't stripped would show in the mode.
    QTest::newRow("BOM and CRLF")
        << QByteArray("\xef\xbb\xbfwidth=700\r\nheight=500\r\nsizeMode=custom\r\n") << false << none
        << 0 << QSize(700, 500) << fallback << QStringLiteral("custom") << home;
    // The 40000 lines come to 2,028,890 bytes. The one key that matters follows them, so it is
    // found only if the whole store is read; height is missing and stays at 600.
    QByteArray huge;
    for (int i = 0; i < 40000; ++i)
        huge += "junk" + QByteArray::number(i) + "=" + QByteArray(40, 'j') + "\n";
    QTest::newRow("two megabytes of other keys")
        << huge + "width=321\n"
        << false << none << 0 << QSize(321, 600) << fallback << preset << home;
    QTest::newRow("everything hostile at once")
        << QByteArray("width=@Point(1 1)\nheight=nan\nx=2147483647\ny=\noutputFolder=\n"
                      "sizeMode=\n")
        << false << none << 0 << defaults << fallback << QStringLiteral("") << home;
    QTest::newRow("store is a folder")
        << QByteArray() << true << none << 0 << defaults << fallback << preset << home;
}

void TestBadSettings::hostile_store()
{
    QFETCH(QByteArray, store);
    QFETCH(bool, store_is_folder);
    QFETCH(QString, typed_key);
    QFETCH(int, typed_type);
    QFETCH(QSize, size);
    QFETCH(QPoint, position);
    QFETCH(QString, mode);
    QFETCH(QString, folder);

    IsolatedSettings isolated;
    // A folder at the path of the settings file means that there is no file to read or to replace.
    if (store_is_folder)
        QVERIFY(QDir().mkpath(isolated.settings_file()));
    else
        isolated.write_raw(store);
    if (!typed_key.isEmpty()) {
        // The fixture itself: the store must really hold the typed value the row is about.
        QSettings check(QString::fromLatin1(APP_ORGANIZATION), QString::fromLatin1(APP_NAME));
        QCOMPARE(check.value(typed_key).typeId(), typed_type);
    }

    auto frame = std::make_unique<CaptureFrame>();
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
    const Read first = read_of(*frame);

    // The range is checked for every row, as it is the only check on the size where the row's own
    // size is invalid.
    QVERIFY2(first.size.width() >= MIN_CAPTURE_SIZE && first.size.width() <= MAX_CAPTURE_SIZE,
             qPrintable(QString::number(first.size.width())));
    QVERIFY2(first.size.height() >= MIN_CAPTURE_SIZE && first.size.height() <= MAX_CAPTURE_SIZE,
             qPrintable(QString::number(first.size.height())));
    QCOMPARE(frame->size(), first.size + QSize(2 * BORDER_WIDTH, 2 * BORDER_WIDTH));
    if (size.isValid())
        QCOMPARE(first.size, size);
    QVERIFY2(square_on_desktop(first.position),
             qPrintable(QStringLiteral("%1,%2").arg(first.position.x()).arg(first.position.y())));
    // Only x is tested against the marker, so a row can't leave just y open.
    if (position.x() != std::numeric_limits<int>::min())
        QCOMPARE(first.position, position);
    QCOMPARE(first.mode, mode);
    QVERIFY(!first.folder.trimmed().isEmpty());
    // isNull(), not isEmpty(), because the null string is the marker for a folder left open.
    if (!folder.isNull())
        QCOMPARE(first.folder, folder);

    // The next save (the close's) writes what the frame shows, and a second start reads back
    // the same.
    QVERIFY(frame->close());
    // The first frame is gone before the store is opened, so the values below are what it left
    // behind and it can't write again under the second one.
    frame.reset();
    if (store_is_folder)
        return; // nothing can be written there; the start with defaults is what counts
    {
        QSettings saved(QString::fromLatin1(APP_ORGANIZATION), QString::fromLatin1(APP_NAME));
        // NoError also means that the file parses again, even where it began as garbage. The
        // values are compared as text, so 1000 has to be stored as "1000" and not in another form
        // that merely converts to it.
        QCOMPARE(saved.status(), QSettings::NoError);
        QCOMPARE(saved.value(QStringLiteral("width")).toString(),
                 QString::number(first.size.width()));
        QCOMPARE(saved.value(QStringLiteral("height")).toString(),
                 QString::number(first.size.height()));
        QCOMPARE(saved.value(QStringLiteral("x")).toString(), QString::number(first.position.x()));
        QCOMPARE(saved.value(QStringLiteral("y")).toString(), QString::number(first.position.y()));
        QCOMPARE(saved.value(QStringLiteral("sizeMode")).toString(), first.mode);
        QCOMPARE(saved.value(QStringLiteral("outputFolder")).toString(),
                 QDir::toNativeSeparators(first.folder));
    }
    frame = std::make_unique<CaptureFrame>();
    // This frame is never shown: the stored values have to be in place once the constructor
    // returns.
    const Read second = read_of(*frame);
    QCOMPARE(second.size, first.size);
    QCOMPARE(second.position, first.position);
    QCOMPARE(second.mode, first.mode);
    QCOMPARE(second.folder, first.folder);
}

QTEST_MAIN(TestBadSettings)
#include "tst_bad_settings.moc"
