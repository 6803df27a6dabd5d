/*
 * Stages an install into a scratch directory once, then checks the staged tree: the files it
 * holds, their contents, their metadata and how the installed program behaves. initTestCase runs
 * first and fills _root, which the other slots read through installed(); if it fails, Qt Test runs
 * none of them. The table from expected_installed_files() drives both the file-by-file check and
 * the search for extra files. The last slot changes the shared tree and restores it.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include "installed_layout.h"
#include "installed_program.h"
#include "run_tool.h"
#include "support/test_support.h"

// `cmake --install` of this build into a temporary root, as a distribution would stage it.
class TestInstall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void puts_each_file_in_its_place_data();
    void puts_each_file_in_its_place();
    void installs_nothing_else();
    void desktop_entry_validates();
    void desktop_entry_names_installed_files();
    void metainfo_validates();
    void metainfo_names_the_desktop_entry();
    void installed_program_shows_its_icon();
    void installed_program_starts_without_its_icon();

private:
    QString installed(const QString &relative) const;

    IsolatedSettings _settings;
    QTemporaryDir _root;
};

QString TestInstall::installed(const QString &relative) const
{
    // The argument has no leading slash: "share/x" becomes "<root>/usr/share/x".
    return _root.filePath(QStringLiteral("usr/") + relative);
}

void TestInstall::initTestCase()
{
    QVERIFY(_root.isValid());
    // Holds DESTDIR alone, which run_tool adds to the test's own environment. CMake puts DESTDIR
    // in front of the /usr prefix, so the files land in <root>/usr, where installed() looks, and
    // not in the system's /usr.
    QProcessEnvironment destdir;
    destdir.insert(QStringLiteral("DESTDIR"), _root.path());
    const ToolResult install =
        run_tool(QStringLiteral(CMAKE_COMMAND_PATH),
                 {"--install", QStringLiteral(QUENDRIX_BUILD_DIR), "--prefix", "/usr"}, destdir);
    QVERIFY2(install.ok(), qPrintable(install.description));
}

void TestInstall::puts_each_file_in_its_place_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("icon_size");
    for (const InstalledFile &file : expected_installed_files())
        QTest::newRow(qPrintable(file.path)) << file.path << file.source << file.icon_size;
}

void TestInstall::puts_each_file_in_its_place()
{
    QFETCH(QString, path);
    QFETCH(QString, source);
    QFETCH(int, icon_size);
    const QFileInfo info(installed(path));
    QVERIFY2(info.isFile(), qPrintable(info.filePath() + " is missing"));
    if (path == PROGRAM) {
        QVERIFY2(info.isExecutable(), qPrintable(info.filePath() + " is not executable"));
        return;
    }
    if (source.isEmpty()) { // the windowed part: a library the program loads
        QFile library(info.filePath());
        QVERIFY(library.open(QIODevice::ReadOnly));
        // An ELF file starts with these four bytes. The literal is in two pieces because E is a
        // hex digit: in one piece, \x7fE would be read as a single escape.
        QCOMPARE(library.read(4), QByteArray("\x7f"
                                             "ELF"));
        return;
    }
    QFile copy(info.filePath());
    QFile original(QDir(QStringLiteral(QUENDRIX_SOURCE_DIR)).filePath(source));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QVERIFY(original.open(QIODevice::ReadOnly));
    // The source text is changed the way the install is expected to change it, then compared
    // whole. Both newlines belong to the search text, so only a complete Exec=quendrix line is
    // replaced.
    QByteArray expected = original.readAll();
    // The entry names the program by its installed path, for KWin to recognise it.
    if (path == DESKTOP_ENTRY)
        expected.replace("\nExec=quendrix\n", "\nExec=/usr/" + PROGRAM.toUtf8() + '\n');
    QVERIFY2(copy.readAll() == expected, qPrintable(path + " differs from " + source));
    if (icon_size > 0)
        QCOMPARE(QImage(info.filePath()).size(), QSize(icon_size, icon_size));
}

void TestInstall::installs_nothing_else()
{
    QStringList expected;
    for (const InstalledFile &file : expected_installed_files())
        expected.append(QStringLiteral("usr/") + file.path);
    // The comparison goes item by item, so both lists need the same order; a missing file fails it
    // as much as an extra one.
    expected.sort();
    QCOMPARE(files_below(_root.path()), expected);
}

void TestInstall::desktop_entry_validates()
{
    const ToolResult check =
        run_tool(QStringLiteral("desktop-file-validate"), {installed(DESKTOP_ENTRY)});
    // Hints and warnings also count: the validator reports them with exit code 0.
    QVERIFY2(check.ok() && check.output.trimmed().isEmpty(), qPrintable(check.description));
}

void TestInstall::desktop_entry_names_installed_files()
{
    const QString entry = installed(DESKTOP_ENTRY);
    // Only the first word of Exec is compared, so anything after the program's path does not
    // matter here.
    const QString exec = desktop_entry_value(entry, QStringLiteral("Exec"));
    // Absolute: KWin compares it with the running program's path, whatever its PATH holds.
    QCOMPARE(exec.section(QLatin1Char(' '), 0, 0), QStringLiteral("/usr/") + PROGRAM);
    QCOMPARE(desktop_entry_value(entry, QStringLiteral("X-KDE-DBUS-Restricted-Interfaces")),
             QStringLiteral("org.kde.KWin.ScreenShot2"));
    // Icon is used as a bare name: "quendrix" would lead to
    // share/icons/hicolor/48x48/apps/quendrix.png. Only the 48 px size is looked up.
    const QString icon = desktop_entry_value(entry, QStringLiteral("Icon"));
    QVERIFY2(QFileInfo::exists(
                 installed(QStringLiteral("share/icons/hicolor/48x48/apps/%1.png").arg(icon))),
             qPrintable("no hicolor icon named " + icon));
}

void TestInstall::metainfo_validates()
{
    // --no-net keeps the result independent of a network connection. Only the exit code decides,
    // unlike in desktop_entry_validates(), where printed remarks fail the check too.
    const ToolResult check =
        run_tool(QStringLiteral("appstreamcli"), {"validate", "--no-net", installed(METAINFO)});
    QVERIFY2(check.ok(), qPrintable(check.description));
}

void TestInstall::metainfo_names_the_desktop_entry()
{
    QFile file(installed(METAINFO));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString id, launchable, binary;
    QXmlStreamReader xml(&file);
    // Elements are matched by name at any depth, and a later one replaces the text of an earlier
    // one.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("id"))
            id = xml.readElementText();
        else if (xml.name() == QLatin1String("launchable"))
            launchable = xml.readElementText();
        else if (xml.name() == QLatin1String("binary"))
            binary = xml.readElementText();
    }
    // atEnd() is also true after a parse error, so without this check a file broken behind the
    // three elements would pass.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(id, APP_ID);
    QCOMPARE(launchable, QFileInfo(DESKTOP_ENTRY).fileName());
    QCOMPARE(binary, QFileInfo(PROGRAM).fileName());
}

void TestInstall::installed_program_shows_its_icon()
{
    InstalledProgram program(installed(PROGRAM));
    QVERIFY2(program.start(), qPrintable(program.error()));
    // A desktop groups the running window under its entry by this class.
    QCOMPARE(program.window_class(),
             desktop_entry_value(installed(DESKTOP_ENTRY), QStringLiteral("StartupWMClass")));

    const QList<QImage> icons = program.window_icons();
    QList<int> sizes;
    for (const QImage &icon : icons)
        sizes.append(icon.width());
    // The order counts as well: it makes icons.first() below the 16 px image.
    QCOMPARE(sizes, QList<int>({16, 24, 32, 48, 64, 128, 256}));
    // The 16 px image is ours, pixel for pixel, not some default of Qt.
    const QImage expected =
        QImage(installed(QStringLiteral("share/icons/hicolor/16x16/apps/quendrix.png")))
            .convertToFormat(QImage::Format_ARGB32);
    // QImage's == is false for images of different formats, hence the conversion of the PNG to
    // ARGB32 above.
    QCOMPARE(icons.first(), expected);
    QCOMPARE(program.quit(), 0);
}

void TestInstall::installed_program_starts_without_its_icon()
{
    const QString icon = installed(ICON_FILE);
    QVERIFY(QFile::remove(icon));
    InstalledProgram program(installed(PROGRAM));
    // The results are kept in locals and the icon is copied back before they are checked: a failed
    // check returns at once and would leave the shared tree without its icon. QFile::copy() does
    // not overwrite, so it relies on the remove() above.
    const bool started = program.start();
    const QList<QImage> icons = program.window_icons();
    const int exit_code = program.quit();
    QVERIFY(QFile::copy(QDir(QStringLiteral(QUENDRIX_SOURCE_DIR)).filePath("assets/Morvessa.ico"),
                        icon));

    QVERIFY2(started, qPrintable(program.error()));
    QVERIFY2(icons.isEmpty(), "the frame has an icon although the icon file is gone");
    QCOMPARE(exit_code, 0);
}

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
