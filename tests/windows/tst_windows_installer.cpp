/*
 * Runs the older and the current installer, the uninstaller and the installed program as child
 * processes, then compares what they leave on disk and in the registry with the values the build
 * passed in as macros. The first slot fills in the paths and the settings key that the later ones
 * read. Qt Test calls the slots in declaration order, and one installation is carried through
 * them: installed, upgraded, inspected, removed, then installed and removed once more. A slot
 * moved or run alone therefore finds a different state from the one it checks.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "app_constants.h"
#include "installer_test_support.h"
#include "pe_resources.h"
#include "windows/win32_test_support.h"

// The installer as a user meets it, silently (/S): an older version installed first, the
// current one over it, the Start-menu shortcut and the uninstall entry it leaves, the
// installed program started, and the uninstaller with and without the user's settings. The
// cases run in order, each on what the one before left.
class TestWindowsInstaller : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void installer_asks_for_no_administrator();
    void previous_version_installs();
    void upgrade_replaces_the_previous_version();
    // Not a case itself: Qt Test calls a slot ending in _data just before its namesake, which then
    // runs once for each row.
    void uninstall_entry_data();
    void uninstall_entry();
    void uninstall_entry_size();
    void start_menu_shortcut();
    void installed_program_runs_data();
    void installed_program_runs();
    void uninstall_keeps_the_settings();
    void uninstall_removes_the_settings_when_asked();
    void shortcut_helper_reports_failures();
    void cleanupTestCase();

private:
    // Runs an installer or uninstaller with arguments and waits for it and whatever it
    // started; its exit status, or -1 when it did not end in time.
    int run_to_the_end(const QString &program, const QStringList &arguments);
    // The path of an installed file with backslashes, the form the uninstall entry and the
    // shortcut are compared in.
    QString native_in_folder(const QString &name) const;

    QString _folder;
    QString _shortcut;
    // The key of the program's own settings, apart from the uninstall entry, so that the two can
    // be checked and removed separately.
    QString _store_key;
};

namespace {

const QString VERSION = QStringLiteral(QUENDRIX_VERSION);
const QString INSTALLER = QStringLiteral(QUENDRIX_INSTALLER);
const QString PREVIOUS_INSTALLER = QStringLiteral(QUENDRIX_PREVIOUS_INSTALLER);
const QString DIST = QStringLiteral(QUENDRIX_DIST_DIR);
const QString UNINSTALL_KEY =
    QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quendrix");
// A setting the user made before any of this: no installer or uninstaller may touch it.
const QString KEPT_FOLDER = QStringLiteral("C:\\Shots");

// The files under folder, relative to it, sorted.
QStringList files_under(const QString &folder)
{
    QStringList files;
    // Hidden files count too, so a hidden leftover is noticed. Folders are not listed, so an empty
    // one has to be checked for separately.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    // The iterator promises no order; lists from two folders can be compared once both are sorted
    // the same way.
    files.sort(Qt::CaseInsensitive);
    return files;
}

// The result is empty for a file that cannot be opened as well as for an empty one, so callers
// establish first that the file exists.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void TestWindowsInstaller::initTestCase()
{
    for (const QString &installer : {INSTALLER, PREVIOUS_INSTALLER})
        QVERIFY2(QFileInfo::exists(installer),
                 qPrintable(installer + QStringLiteral(" is missing: run make windows-installer")));
    // Where NSIS's $LOCALAPPDATA and $SMPROGRAMS lead: the same known folders.
    _folder = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                  .filePath(QStringLiteral("Programs/Quendrix"));
    _shortcut = QDir(QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation))
                    .filePath(QStringLiteral("Quendrix.lnk"));
    _store_key = QStringLiteral("Software\\%1\\%2")
                     .arg(QLatin1String(APP_ORGANIZATION), QLatin1String(APP_NAME));
    QVERIFY(!QFileInfo::exists(_folder));
    // A stale entry could satisfy the later checks with values that these installers never wrote.
    QVERIFY(delete_registry_key(UNINSTALL_KEY));
    // Planted before the first installation, so that the upgrade and the plain uninstall can be
    // seen to leave it and the last uninstall to remove it.
    QVERIFY(set_registry_text(_store_key, QStringLiteral("outputFolder"), KEPT_FOLDER));
}

void TestWindowsInstaller::cleanupTestCase()
{
    // Results are ignored, since what is left depends on where the cases stopped. Even a full pass
    // leaves something: the last uninstall case deletes notes.txt but not the folder around it.
    delete_registry_key(_store_key);
    delete_registry_key(UNINSTALL_KEY);
    QDir(_folder).removeRecursively();
    QFile::remove(_shortcut);
}

int TestWindowsInstaller::run_to_the_end(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(30000))
        return -1;
    // Once it has ended, the process has no ID any more.
    const qint64 id = process.processId();
    // An NSIS uninstaller normally copies itself to a temporary folder, starts the copy and ends
    // at once. Waiting for the first process alone would let the checks run while files are still
    // being deleted. Each wait has its own limit, so with the start a call can take up to 270
    // seconds.
    if (!process.waitForFinished(120000) || !wait_for_processes_started_by(id, 120000))
        return -1;
    // The code is that of the process started here, not of its children. A crash becomes -1, so
    // comparing with 0 covers every kind of failure.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QString TestWindowsInstaller::native_in_folder(const QString &name) const
{
    return QDir::toNativeSeparators(QDir(_folder).filePath(name));
}

void TestWindowsInstaller::installer_asks_for_no_administrator()
{
    QString error;
    const QByteArray manifest = manifest_resources(INSTALLER, &error).value(1);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // asInvoker makes Windows start the installer with the caller's rights, without an elevation
    // prompt. Comparing the whole list also fails on a missing or a second level.
    QCOMPARE(manifest_values(manifest, QStringLiteral("urn:schemas-microsoft-com:asm.v3"),
                             QStringLiteral("requestedExecutionLevel"), QStringLiteral("level")),
             QStringList{QStringLiteral("asInvoker")});
    VersionResource version;
    QVERIFY2(read_version_resource(INSTALLER, &version, &error), qPrintable(error));
    QCOMPARE(version.strings.value(QStringLiteral("ProductName")), QLatin1String(APP_NAME));
    QCOMPARE(version.strings.value(QStringLiteral("CompanyName")), QLatin1String(APP_ORGANIZATION));
    QCOMPARE(version.strings.value(QStringLiteral("ProductVersion")), VERSION);
}

void TestWindowsInstaller::previous_version_installs()
{
    QCOMPARE(run_to_the_end(PREVIOUS_INSTALLER, {QStringLiteral("/S")}), 0);
    QVERIFY(QFileInfo::exists(QDir(_folder).filePath(QStringLiteral("quendrix.exe"))));
    // A file the current version does not have: the upgrade case needs it here first to show that
    // it gets removed.
    QVERIFY(QFileInfo::exists(QDir(_folder).filePath(QStringLiteral("retired/retired.txt"))));
    QCOMPARE(registry_value(UNINSTALL_KEY, QStringLiteral("DisplayVersion")),
             QVariant(QStringLiteral("0.0.1")));
}

void TestWindowsInstaller::upgrade_replaces_the_previous_version()
{
    QCOMPARE(run_to_the_end(INSTALLER, {QStringLiteral("/S")}), 0);
    // Exactly the laid-out folder and the uninstaller: what only the old version had is gone,
    // its folder too.
    QStringList expected = files_under(DIST);
    // The uninstaller is not part of the laid-out folder, so it is added by hand; the list must
    // then be sorted again, as append puts it last.
    expected.append(QStringLiteral("uninstall.exe"));
    expected.sort(Qt::CaseInsensitive);
    QCOMPARE(files_under(_folder), expected);
    // An empty folder would not show in the file lists compared above.
    QVERIFY(!QFileInfo::exists(QDir(_folder).filePath(QStringLiteral("retired"))));
    // Equal names are not enough: a file of the older version that was never overwritten would
    // pass the list check and fail here.
    for (const QString &file : files_under(DIST))
        QVERIFY2(contents(QDir(_folder).filePath(file)) == contents(QDir(DIST).filePath(file)),
                 qPrintable(file));
    QCOMPARE(registry_value(UNINSTALL_KEY, QStringLiteral("DisplayVersion")), QVariant(VERSION));
    QCOMPARE(registry_value(_store_key, QStringLiteral("outputFolder")), QVariant(KEPT_FOLDER));
}

void TestWindowsInstaller::uninstall_entry_data()
{
    QTest::addColumn<QString>("name");
    // A QVariant column lets text and numeric registry values share one comparison.
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("name") << "DisplayName" << QVariant(QLatin1String(APP_NAME));
    QTest::newRow("version") << "DisplayVersion" << QVariant(VERSION);
    QTest::newRow("publisher") << "Publisher" << QVariant(QLatin1String(APP_ORGANIZATION));
    QTest::newRow("icon") << "DisplayIcon"
                          << QVariant(native_in_folder(QStringLiteral("quendrix.exe")) + ",0");
    QTest::newRow("location") << "InstallLocation" << QVariant(QDir::toNativeSeparators(_folder));
    // The quotes belong to the stored value: the path runs through the user's profile, whose name
    // may contain spaces, and Windows would otherwise split the command there.
    const QString uninstaller = u'"' + native_in_folder(QStringLiteral("uninstall.exe")) + u'"';
    QTest::newRow("uninstall") << "UninstallString" << QVariant(uninstaller);
    QTest::newRow("quiet uninstall") << "QuietUninstallString" << QVariant(uninstaller + " /S");
    QTest::newRow("no modify") << "NoModify" << QVariant(1);
    QTest::newRow("no repair") << "NoRepair" << QVariant(1);
}

void TestWindowsInstaller::uninstall_entry()
{
    QFETCH(QString, name);
    QFETCH(QVariant, expected);
    // A missing value reads as an invalid QVariant and so fails against every row.
    QCOMPARE(registry_value(UNINSTALL_KEY, name), expected);
}

void TestWindowsInstaller::uninstall_entry_size()
{
    // In KiB, of what lies in the folder; each file may round by up to one.
    qint64 bytes = 0;
    const QStringList files = files_under(_folder);
    for (const QString &file : files)
        bytes += QFileInfo(QDir(_folder).filePath(file)).size();
    const int size = registry_value(UNINSTALL_KEY, QStringLiteral("EstimatedSize")).toInt();
    // Three files of 1500 bytes make 4500 bytes, 4 KiB after the division. Rounded up one by one
    // they give 6, rounded down 3; both lie within the 3 allowed for three files.
    QVERIFY2(qAbs(size - bytes / 1024) <= files.size(),
             qPrintable(QStringLiteral("%1 KiB for %2 bytes").arg(size).arg(bytes)));
}

void TestWindowsInstaller::start_menu_shortcut()
{
    QVERIFY2(QFileInfo::exists(_shortcut), qPrintable(_shortcut));
    ShortcutDetails details;
    QString error;
    QVERIFY2(read_shortcut(_shortcut, &details, &error), qPrintable(error));
    const QString program = native_in_folder(QStringLiteral("quendrix.exe"));
    // Windows paths ignore case, and the shell may hand one back spelled differently, so both
    // sides are lowered.
    QCOMPARE(details.target.toLower(), program.toLower());
    QCOMPARE(details.arguments, QString());
    QCOMPARE(details.working_folder.toLower(), QDir::toNativeSeparators(_folder).toLower());
    QCOMPARE(details.icon_file.toLower(), program.toLower());
    QCOMPARE(details.icon_index, 0);
    QCOMPARE(details.description, QStringLiteral(QUENDRIX_SUMMARY));
    // Placed after the other checks, so that those still count where this one has to be skipped.
    if (!details.app_id_readable)
        QSKIP("the shell here keeps no shortcut properties (wine): the taskbar identity is "
              "for real Windows to show");
    // Windows groups taskbar buttons by this ID, so the shortcut must carry exactly the program's
    // constant.
    QCOMPARE(details.app_id, QString::fromWCharArray(APP_USER_MODEL_ID));
}

void TestWindowsInstaller::installed_program_runs_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("the window program") << QStringLiteral("quendrix.exe");
    QTest::newRow("its console twin") << QStringLiteral("quendrix.com");
}

void TestWindowsInstaller::installed_program_runs()
{
    // From the installed folder alone: no Qt or compiler folder on the search path.
    QFETCH(QString, file);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // PATH is replaced, not extended: a DLL absent from the installed folder then stops the start
    // instead of being found in a build folder.
    environment.insert(QStringLiteral("PATH"), QStringLiteral("C:\\windows\\system32;C:\\windows"));
    // Wine puts the folders in WINEPATH on the search path as well, which would undo the line
    // above.
    environment.remove(QStringLiteral("WINEPATH"));
    program.setProcessEnvironment(environment);
    program.start(QDir(_folder).filePath(file), {QStringLiteral("--version")});
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitCode(), 0);
    // The match is exact, down to a single line feed: a carriage return before it would fail.
    QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()),
             QStringLiteral("%1 %2\n").arg(QLatin1String(APP_NAME), VERSION));
}

void TestWindowsInstaller::uninstall_keeps_the_settings()
{
    // As the list of installed programs runs it, without the settings box ticked.
    const QString uninstaller =
        registry_value(UNINSTALL_KEY, QStringLiteral("UninstallString")).toString().remove(u'"');
    // The quotes were stripped because QProcess takes a bare program path. A missing entry ends up
    // as an empty string and is caught here, before anything is started.
    QVERIFY(!uninstaller.isEmpty());
    QCOMPARE(run_to_the_end(uninstaller, {QStringLiteral("/S")}), 0);
    QVERIFY2(!QFileInfo::exists(_folder), qPrintable(files_under(_folder).join(u' ')));
    QVERIFY(!QFileInfo::exists(_shortcut));
    // An invalid QVariant stands for a value that is gone.
    QCOMPARE(registry_value(UNINSTALL_KEY, QStringLiteral("DisplayName")), QVariant());
    QCOMPARE(registry_value(_store_key, QStringLiteral("outputFolder")), QVariant(KEPT_FOLDER));
}

void TestWindowsInstaller::uninstall_removes_the_settings_when_asked()
{
    // The case before removed everything, so there must be a fresh installation to uninstall.
    QCOMPARE(run_to_the_end(INSTALLER, {QStringLiteral("/S")}), 0);
    // A file of the user's own in the folder stays, and with it the folder.
    const QString notes = QDir(_folder).filePath(QStringLiteral("notes.txt"));
    QFile file(notes);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("mine\n");
    // Closing writes the text out and releases the file before the uninstaller looks at the
    // folder.
    file.close();

    QCOMPARE(run_to_the_end(QDir(_folder).filePath(QStringLiteral("uninstall.exe")),
                            {QStringLiteral("/S"), QStringLiteral("/REMOVESETTINGS")}),
             0);
    QCOMPARE(registry_value(_store_key, QStringLiteral("outputFolder")), QVariant());
    QCOMPARE(registry_value(UNINSTALL_KEY, QStringLiteral("DisplayName")), QVariant());
    // The exact list shows both halves: the installed files are gone, and the user's file was not
    // swept away with them.
    QCOMPARE(files_under(_folder), QStringList{QStringLiteral("notes.txt")});
    QVERIFY(!QFileInfo::exists(_shortcut));
    QVERIFY(QFile::remove(notes));
}

void TestWindowsInstaller::shortcut_helper_reports_failures()
{
    // The installer goes on without the taskbar identity when the helper fails, and logs the
    // status: it must tell failure from success.
    QProcess helper;
    // The uninstall cases have emptied the folder by now, so the named shortcut cannot exist and
    // loading it has to fail.
    helper.start(QStringLiteral(QUENDRIX_SHORTCUT_HELPER),
                 {QDir(_folder).filePath(QStringLiteral("missing.lnk"))});
    QVERIFY(helper.waitForFinished(30000));
    QCOMPARE(helper.exitCode(), 1);
    QVERIFY2(helper.readAllStandardError().contains("loading the shortcut failed"),
             "the helper does not say why");
    // Without a path the status is 2 instead of 1, so a logged status tells a wrong call from a
    // shortcut that would not load.
    helper.start(QStringLiteral(QUENDRIX_SHORTCUT_HELPER), {});
    QVERIFY(helper.waitForFinished(30000));
    QCOMPARE(helper.exitCode(), 2);
}

QTEST_MAIN(TestWindowsInstaller)
#include "tst_windows_installer.moc"
