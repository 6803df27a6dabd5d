/*
 * Exercises SettingsStore on settings that belong to the running test. Each test first makes an
 * IsolatedSettings, then leaves the file missing, writes it raw or writes it through a
 * SettingsStore. What follows is checked by reading a store key by key or, away from Windows, by
 * comparing the file's bytes.
 */
#include <QDir>
#include <QFile>
#include <QTest>

#include "setting_keys.h"
#include "setting_value.h"
#include "settings_store.h"
#include "support/test_support.h"

// The store as a unit: which key holds what, each key's fall-back on its own, and the file a
// write leaves, which older and newer versions of the program must read alike.
class TestSettingsStore : public QObject
{
    Q_OBJECT

private slots:
    void empty_store_gives_the_first_run();
    void each_key_falls_back_alone_data();
    void each_key_falls_back_alone();
    void write_reads_back();
#ifndef Q_OS_WIN
    void written_file_byte_for_byte();
#endif
};

namespace {

// The caller's fall-back for position(). No test stores either number, so a coordinate that fell
// back can't be mistaken for a stored one.
const QPoint FALLBACK(-1880, 40);

#ifndef Q_OS_WIN
// Gives an empty array when the file can't be opened, which fails the comparison with the expected
// text. Without QIODevice::Text, line ends stay as written.
QByteArray file_bytes(const IsolatedSettings &store)
{
    QFile file(store.settings_file());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
#endif

} // namespace

void TestSettingsStore::empty_store_gives_the_first_run()
{
    IsolatedSettings store;
    const SettingsStore settings;
    QCOMPARE(settings.capture_width(), 1000);
    QCOMPARE(settings.capture_height(), 600);
    QCOMPARE(settings.position(FALLBACK), FALLBACK);
    QCOMPARE(settings.output_folder(), default_output_folder());
    // The check above would still pass if default_output_folder() itself changed; this one ties
    // the folder to a fixed place under home.
    QCOMPARE(QDir::cleanPath(settings.output_folder()),
             QDir::cleanPath(QDir::homePath() + QStringLiteral("/Pictures/Screenshots")));
    QCOMPARE(settings.size_mode(), QString(SIZE_MODE_PRESET));
    // Reading writes nothing.
    QVERIFY(!store.exists());
}

void TestSettingsStore::each_key_falls_back_alone_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("mode");

    // The rows rely on this giving the same folder here, before a row's IsolatedSettings exists,
    // as it does while the row runs.
    const QString home_folder = default_output_folder();
    QTest::newRow("all readable")
        << QByteArray("width=1280\nheight=720\nx=-300\ny=20\noutputFolder=/tmp/shots\n"
                      "sizeMode=custom\n")
        << QSize(1280, 720) << QPoint(-300, 20) << "/tmp/shots"
        << "custom";
    // Keys a row leaves out are expected at their defaults too, here the folder and the mode.
    QTest::newRow("width unreadable")
        << QByteArray("width=wide\nheight=720\nx=5\ny=6\n") << QSize(1000, 720) << QPoint(5, 6)
        << home_folder << "preset";
    QTest::newRow("height unreadable")
        << QByteArray("width=640\nheight=\nx=5\ny=6\n") << QSize(640, 600) << QPoint(5, 6)
        << home_folder << "preset";
    // Only x falls back: position() joins the caller's -1880 with the stored 6.
    QTest::newRow("x unreadable") << QByteArray("width=640\nx=left\ny=6\n") << QSize(640, 600)
                                  << QPoint(FALLBACK.x(), 6) << home_folder << "preset";
    // An unquoted comma makes QSettings read a list of strings, so y holds no int.
    QTest::newRow("y unreadable") << QByteArray("x=5\ny=1, 2\n") << QSize(1000, 600)
                                  << QPoint(5, FALLBACK.y()) << home_folder << "preset";
    // Sizes come as stored: the frame clamps them, the store doesn't.
    QTest::newRow("sizes beyond the limits kept")
        << QByteArray("width=10\nheight=99999\n") << QSize(10, 99999) << FALLBACK << home_folder
        << "preset";
    // The quotes keep the two spaces, which would otherwise be trimmed from the value.
    QTest::newRow("blank folder") << QByteArray("width=640\noutputFolder=\"  \"\n")
                                  << QSize(640, 600) << FALLBACK << home_folder << "preset";
    QTest::newRow("any mode text kept") << QByteArray("sizeMode=weird\nwidth=640\n")
                                        << QSize(640, 600) << FALLBACK << home_folder << "weird";
}

void TestSettingsStore::each_key_falls_back_alone()
{
    QFETCH(QByteArray, content);
    QFETCH(QSize, size);
    QFETCH(QPoint, position);
    QFETCH(QString, folder);
    QFETCH(QString, mode);
    IsolatedSettings store;
    // The file has to be in place before the SettingsStore below is opened. QSettings keeps keys
    // without a group under [General].
    store.write_raw("[General]\n" + content);
    const SettingsStore settings;
    QCOMPARE(QSize(settings.capture_width(), settings.capture_height()), size);
    QCOMPARE(settings.position(FALLBACK), position);
    QCOMPARE(settings.output_folder(), folder);
    QCOMPARE(settings.size_mode(), mode);
}

void TestSettingsStore::write_reads_back()
{
    IsolatedSettings store;
    // Each value differs from its default, so a key that was not written would show.
    const StoredSettings values{777, 16384, QPoint(-1200, -30),
                                QDir::fromNativeSeparators(store.path() + "/out"), "custom"};
    SettingsStore().write(values);
    // A second store, as the next run opens it: the write went to disk, not to a cache.
    const SettingsStore next;
    QCOMPARE(next.capture_width(), 777);
    QCOMPARE(next.capture_height(), 16384);
    QCOMPARE(next.position(FALLBACK), QPoint(-1200, -30));
    QCOMPARE(next.output_folder(), values.output_folder);
    QCOMPARE(next.size_mode(), QStringLiteral("custom"));
}

#ifndef Q_OS_WIN
void TestSettingsStore::written_file_byte_for_byte()
{
    IsolatedSettings store;
    SettingsStore().write({1200, 675, QPoint(-40, 60), "/tmp/a folder/shots", "preset"});
    // Keys stand sorted by name, not in the order the values were given, and the folder's space
    // needs no quotes.
    QCOMPARE(file_bytes(store), QByteArray("[General]\n"
                                           "height=675\n"
                                           "outputFolder=/tmp/a folder/shots\n"
                                           "sizeMode=preset\n"
                                           "width=1200\n"
                                           "x=-40\n"
                                           "y=60\n"));

    // A later write replaces every value and adds no key of its own.
    SettingsStore().write({50, 50, QPoint(0, 0), "/tmp", "weird"});
    QCOMPARE(file_bytes(store), QByteArray("[General]\nheight=50\noutputFolder=/tmp\n"
                                           "sizeMode=weird\nwidth=50\nx=0\ny=0\n"));
}
#endif

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settings_store.moc"
