/*
 * Checks the version block and the manifest in the built quendrix.exe against expected values,
 * several of them taken from the constants the program shares, then runs the program once to see
 * the manifest's code page take effect. initTestCase comes first and fills _program and _manifest,
 * which the tests after it only read. The table-driven tests get their rows from the slot of the
 * same name ending in _data, which Qt Test calls before them. The version block is read again in
 * each test that needs it.
 */
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "app_constants.h"
#include "pe_resources.h"
#include "win32_layer.h"

// What the laid-out quendrix.exe tells Windows about itself before it runs: the version
// information of its Details tab and the application manifest the loader applies.
class TestWindowsResources : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void version_numbers();
    void version_texts_data();
    void version_texts();
    void one_manifest();
    void manifest_settings_data();
    void manifest_settings();
    void manifest_dpi_awareness_matches_the_start();
    void utf8_code_page_reaches_the_output();

private:
    QString _program;
    // The manifest with resource ID 1, read once in initTestCase; it stays empty where the program
    // has no such ID.
    QByteArray _manifest;
};

namespace {

const QString VERSION = QStringLiteral(QUENDRIX_VERSION);
const QString ASM_V1 = QStringLiteral("urn:schemas-microsoft-com:asm.v1");
const QString ASM_V3 = QStringLiteral("urn:schemas-microsoft-com:asm.v3");
const QString COMPATIBILITY = QStringLiteral("urn:schemas-microsoft-com:compatibility.v1");
// A setting is known by its namespace together with its name, so one written under the wrong
// year's namespace counts as absent.
const QString SETTINGS_2005 =
    QStringLiteral("http://schemas.microsoft.com/SMI/2005/WindowsSettings");
const QString SETTINGS_2016 =
    QStringLiteral("http://schemas.microsoft.com/SMI/2016/WindowsSettings");
const QString SETTINGS_2019 =
    QStringLiteral("http://schemas.microsoft.com/SMI/2019/WindowsSettings");

// The manifest's words for the awareness the program asks for at start.
QString awareness_context_name(std::intptr_t context)
{
    // A value outside the list becomes a text such as "context -1", which equals no word of the
    // manifest: the comparison then fails and shows the number.
    switch (context) {
    case -2:
        return QStringLiteral("System");
    case -3:
        return QStringLiteral("PerMonitor");
    case -4:
        return QStringLiteral("PerMonitorV2");
    default:
        return QStringLiteral("context %1").arg(context);
    }
}

// Turns the older, process-wide level into the manifest's word. Any level but 2 gives a text such
// as "level 1", so that a mismatch can be read in the test's output.
QString process_awareness_name(int awareness)
{
    return awareness == 2 ? QStringLiteral("PerMonitor")
                          : QStringLiteral("level %1").arg(awareness);
}

} // namespace

void TestWindowsResources::initTestCase()
{
    _program = QDir(QStringLiteral(QUENDRIX_DIST_DIR)).filePath(QStringLiteral("quendrix.exe"));
    // A failure in initTestCase keeps Qt Test from running the tests at all, so they can rely on
    // the file being there.
    QVERIFY2(QFileInfo::exists(_program),
             qPrintable(_program + QStringLiteral(" is missing: run make windows")));
    QString error;
    const QHash<int, QByteArray> manifests = manifest_resources(_program, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // A missing ID 1 goes unreported here, as value() then gives an empty array; one_manifest is
    // the test that compares the IDs.
    _manifest = manifests.value(1);
}

void TestWindowsResources::version_numbers()
{
    VersionResource version;
    QString error;
    QVERIFY2(read_version_resource(_program, &version, &error), qPrintable(error));
    // The numeric version has four parts where VERSION has three: "1.2.3" is expected as 1, 2, 3,
    // 0, in the file version and the product version alike.
    QList<int> expected;
    for (const QString &number : VERSION.split(u'.'))
        expected.append(number.toInt());
    expected.append(0);
    QCOMPARE(version.file_version, expected);
    QCOMPARE(version.product_version, expected);
}

void TestWindowsResources::version_texts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("product") << "ProductName" << QString::fromLatin1(APP_NAME);
    // Task Manager and the taskbar show the description as the program's name.
    QTest::newRow("description") << "FileDescription" << QString::fromLatin1(APP_NAME);
    QTest::newRow("company") << "CompanyName" << QString::fromLatin1(APP_ORGANIZATION);
    QTest::newRow("file version") << "FileVersion" << VERSION;
    QTest::newRow("product version") << "ProductVersion" << VERSION;
    QTest::newRow("original name") << "OriginalFilename" << QStringLiteral("quendrix.exe");
}

void TestWindowsResources::version_texts()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    VersionResource version;
    QString error;
    // QVERIFY2 leaves the test on failure, so the texts are compared only after the resource has
    // been read.
    QVERIFY2(read_version_resource(_program, &version, &error), qPrintable(error));
    QCOMPARE(version.strings.value(name), expected);
}

void TestWindowsResources::one_manifest()
{
    QString error;
    const QHash<int, QByteArray> manifests = manifest_resources(_program, &error);
    // Only ID 1 is read for a program; a second one would mean a toolchain added its own.
    QCOMPARE(manifests.keys(), QList<int>{1});
    // An empty text means the manifest is accepted; the second call puts the reason into the
    // failure message.
    QVERIFY2(manifest_error(_manifest).isEmpty(), qPrintable(manifest_error(_manifest)));
}

void TestWindowsResources::manifest_settings_data()
{
    QTest::addColumn<QString>("namespace_uri");
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("identity") << ASM_V1 << "assemblyIdentity"
                              << "name" << QStringList{QString::fromWCharArray(APP_USER_MODEL_ID)};
    QTest::newRow("identity version") << ASM_V1 << "assemblyIdentity"
                                      << "version" << QStringList{VERSION + QStringLiteral(".0")};
    QTest::newRow("no elevation") << ASM_V3 << "requestedExecutionLevel"
                                  << "level" << QStringList{"asInvoker"};
    // One ID stands for Windows 10 and Windows 11.
    QTest::newRow("Windows 10 and 11")
        << COMPATIBILITY << "supportedOS"
        << "Id" << QStringList{"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"};
    QTest::newRow("long paths") << SETTINGS_2016 << "longPathAware"
                                << "" << QStringList{"true"};
    QTest::newRow("UTF-8 code page") << SETTINGS_2019 << "activeCodePage"
                                     << "" << QStringList{"UTF-8"};
    // Read by versions before Windows 10 1607, which know no dpiAwareness.
    QTest::newRow("older DPI setting") << SETTINGS_2005 << "dpiAware"
                                       << "" << QStringList{"true/pm"};
}

void TestWindowsResources::manifest_settings()
{
    QFETCH(QString, namespace_uri);
    QFETCH(QString, element);
    QFETCH(QString, attribute);
    QFETCH(QStringList, expected);
    // Whole lists are compared: with one expected value in each row, a setting that is absent or
    // given twice fails as well as a wrong one.
    QCOMPARE(manifest_values(_manifest, namespace_uri, element, attribute), expected);
}

void TestWindowsResources::manifest_dpi_awareness_matches_the_start()
{
    // The program asks for the same levels itself at start: both must agree, in one order.
    const QStringList values =
        manifest_values(_manifest, SETTINGS_2016, QStringLiteral("dpiAwareness"));
    // QCOMPARE leaves the test when the count is wrong, so first() is never called on an empty
    // list.
    QCOMPARE(values.size(), 1);
    // "PerMonitorV2, PerMonitor" gives two levels, the blank after the comma trimmed off. Their
    // order matters, because Windows takes the first one it knows.
    QStringList levels;
    for (const QString &level : values.first().split(u','))
        levels.append(level.trimmed());
    QCOMPARE(levels,
             (QStringList{awareness_context_name(win32::DPI_CONTEXT_PER_MONITOR_AWARE_V2),
                          process_awareness_name(win32::PROCESS_PER_MONITOR_DPI_AWARE_VALUE)}));
}

void TestWindowsResources::utf8_code_page_reaches_the_output()
{
    // The code page the manifest sets is the one the program's text output uses: a file
    // name no single legacy code page holds comes out whole, as UTF-8.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Western code page 1252 has no 画面 and Japanese code page 932 has no Ä, so neither could carry
    // the whole name.
    const QString output = QDir(dir.path()).filePath(QStringLiteral("Ärger 画面.png"));
    QProcess program;
    program.start(_program, {QStringLiteral("--capture"), QStringLiteral("0,0,10,10"),
                             QStringLiteral("--output"), output});
    // Sixty seconds is the upper limit, not a fixed wait. The result is also false when the
    // program can't be started.
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitCode(), 0);
    // Compared as bytes: the path with backslashes, then a single line feed. Another encoding or a
    // carriage return before the line feed would fail here.
    QCOMPARE(program.readAllStandardOutput(),
             (QDir::toNativeSeparators(output) + QLatin1Char('\n')).toUtf8());
    // The printed name alone could be an echo of the argument; the file under that name shows that
    // the path also reached the file system whole.
    QVERIFY(QFileInfo::exists(output));
}

QTEST_MAIN(TestWindowsResources)
#include "tst_windows_resources.moc"
