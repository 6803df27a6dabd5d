#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "setting_value.h"
#include "win32_layer.h"

// The first run's folder: "Screenshots" in the Pictures folder the system names, home/Pictures
// where it names none. A folder once stored is never replaced by it.
class TestOutputFolder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void follows_user_dirs_data();
    void follows_user_dirs();
    void follows_moved_pictures_data();
    void follows_moved_pictures();
    void no_known_folder();
    void stored_folder_is_kept();

private:
    // Names a Pictures folder the way the system at hand does; false where it can't.
    bool name_pictures_folder(const QString &folder);

    QTemporaryDir _home;
    QTemporaryDir _config;
    QByteArray _saved_home;
    QVariant _saved_registry_value;
};

namespace {

// Where the shell keeps the folders the user moved (the Location tab of Pictures' properties).
const QString SHELL_FOLDERS = QStringLiteral(
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell "
    "Folders");
const QString MY_PICTURES = QStringLiteral("My Pictures");

// "~" at the start of a row's folder is the home folder.
QString in_home(const QString &folder)
{
    return folder.startsWith(QLatin1Char('~')) ? QDir::homePath() + folder.mid(1) : folder;
}

} // namespace

void TestOutputFolder::init()
{
    QVERIFY(_home.isValid() && _config.isValid());
#ifdef Q_OS_WIN
    _saved_registry_value = QSettings(SHELL_FOLDERS, QSettings::NativeFormat).value(MY_PICTURES);
#else
    // A home of the test's own, so that "$HOME/..." is a folder no one else has.
    _saved_home = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(_home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(_config.path()));
#endif
}

void TestOutputFolder::cleanup()
{
    win32::set_proc_resolver(nullptr);
#ifdef Q_OS_WIN
    QSettings shell_folders(SHELL_FOLDERS, QSettings::NativeFormat);
    if (_saved_registry_value.isValid())
        shell_folders.setValue(MY_PICTURES, _saved_registry_value);
    else
        shell_folders.remove(MY_PICTURES);
#else
    QFile::remove(QDir(_config.path()).filePath(QStringLiteral("user-dirs.dirs")));
    qputenv("HOME", _saved_home);
#endif
}

bool TestOutputFolder::name_pictures_folder(const QString &folder)
{
#ifdef Q_OS_WIN
    QSettings shell_folders(SHELL_FOLDERS, QSettings::NativeFormat);
    shell_folders.setValue(MY_PICTURES, QDir::toNativeSeparators(folder));
    shell_folders.sync();
    return shell_folders.status() == QSettings::NoError;
#else
    QFile file(QDir(_config.path()).filePath(QStringLiteral("user-dirs.dirs")));
    return file.open(QIODevice::WriteOnly) &&
           file.write("XDG_PICTURES_DIR=\"" + QFile::encodeName(folder) + "\"\n") > 0;
#endif
}

void TestOutputFolder::follows_user_dirs_data()
{
#ifdef Q_OS_WIN
    QSKIP("Windows names its Pictures folder in the registry");
#endif
    QTest::addColumn<QByteArray>("user_dirs"); // the file's text; null for no file
    QTest::addColumn<QString>("expected");     // "~" for the home folder

    const QString fallback = QStringLiteral("~/Pictures/Screenshots");
    QTest::newRow("no file") << QByteArray() << fallback;
    QTest::newRow("no Pictures entry")
        << QByteArray("XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n") << fallback;
    QTest::newRow("Japanese desktop") << QByteArray("# written by xdg-user-dirs-update\n"
                                                    "XDG_DESKTOP_DIR=\"$HOME/デスクトップ\"\n"
                                                    "XDG_DOWNLOAD_DIR=\"$HOME/ダウンロード\"\n"
                                                    "XDG_PICTURES_DIR=\"$HOME/画像\"\n"
                                                    "XDG_VIDEOS_DIR=\"$HOME/ビデオ\"\n")
                                      << QStringLiteral("~/画像/Screenshots");
    QTest::newRow("outside the home folder") << QByteArray("XDG_PICTURES_DIR=\"/srv/写真\"\n")
                                             << QStringLiteral("/srv/写真/Screenshots");
    QTest::newRow("trailing slash") << QByteArray("XDG_PICTURES_DIR=\"$HOME/Bilder/\"\n")
                                    << QStringLiteral("~/Bilder/Screenshots");
    QTest::newRow("dot dot") << QByteArray("XDG_PICTURES_DIR=\"$HOME/x/../Fotos\"\n")
                             << QStringLiteral("~/Fotos/Screenshots");
    QTest::newRow("commented out")
        << QByteArray("#XDG_PICTURES_DIR=\"$HOME/Bilder\"\n") << fallback;
    // Forms that name no folder of their own: all fall back.
    QTest::newRow("disabled (the home folder)")
        << QByteArray("XDG_PICTURES_DIR=\"$HOME/\"\n") << fallback;
    QTest::newRow("home without slash") << QByteArray("XDG_PICTURES_DIR=\"$HOME\"\n") << fallback;
    QTest::newRow("relative") << QByteArray("XDG_PICTURES_DIR=\"画像\"\n") << fallback;
    QTest::newRow("empty") << QByteArray("XDG_PICTURES_DIR=\"\"\n") << fallback;
    QTest::newRow("tilde") << QByteArray("XDG_PICTURES_DIR=\"~/Bilder\"\n") << fallback;
    QTest::newRow("braces") << QByteArray("XDG_PICTURES_DIR=\"${HOME}/Bilder\"\n") << fallback;
}

void TestOutputFolder::follows_user_dirs()
{
    QFETCH(QByteArray, user_dirs);
    QFETCH(QString, expected);
    if (!user_dirs.isNull()) {
        QFile file(QDir(_config.path()).filePath(QStringLiteral("user-dirs.dirs")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(user_dirs);
    }
    QCOMPARE(default_output_folder(), in_home(expected));
}

void TestOutputFolder::follows_moved_pictures_data()
{
#ifndef Q_OS_WIN
    QSKIP("a moved Pictures folder is a registry value of Windows");
#endif
    QTest::addColumn<QString>("location"); // as the Location tab writes it
    QTest::addColumn<QString>("expected"); // "~" for the home folder

    QTest::newRow("another drive")
        << QStringLiteral("D:\\Bilder 画像") << QStringLiteral("D:/Bilder 画像/Screenshots");
    QTest::newRow("a synced folder")
        << QStringLiteral("C:\\users\\someone\\OneDrive\\Pictures")
        << QStringLiteral("C:/users/someone/OneDrive/Pictures/Screenshots");
    QTest::newRow("a share, offline")
        << QStringLiteral("\\\\nas\\photos") << QStringLiteral("//nas/photos/Screenshots");
    QTest::newRow("the profile itself")
        << QDir::toNativeSeparators(QDir::homePath()) << QStringLiteral("~/Pictures/Screenshots");
}

void TestOutputFolder::follows_moved_pictures()
{
    QFETCH(QString, location);
    QFETCH(QString, expected);
    QVERIFY(name_pictures_folder(location));
    QCOMPARE(default_output_folder(), in_home(expected));
}

void TestOutputFolder::no_known_folder()
{
#ifndef Q_OS_WIN
    QSKIP("the known folder is Windows' (no user-dirs.dirs is a row of follows_user_dirs)");
#endif
    // A system without the known-folder call, or without a Pictures folder at all.
    win32::set_proc_resolver([](const char *, const char *) -> void * { return nullptr; });
    QCOMPARE(default_output_folder(), in_home(QStringLiteral("~/Pictures/Screenshots")));
}

void TestOutputFolder::stored_folder_is_kept()
{
    const QString pictures = QDir(_home.path()).filePath(QStringLiteral("写真"));
    QVERIFY(name_pictures_folder(pictures));
    const QString first_run = QDir(pictures).filePath(QStringLiteral("Screenshots"));
    QCOMPARE(default_output_folder(), first_run);
    // The first run's folder where nothing is stored; what is stored stays, even the folder an
    // earlier version chose by default.
    QCOMPARE(output_folder_value(QVariant()), first_run);
    QCOMPARE(output_folder_value(QStringLiteral(" ")), first_run);
    const QString earlier_default =
        QDir(QDir::homePath()).filePath(QStringLiteral("Pictures/Screenshots"));
    QCOMPARE(output_folder_value(QDir::toNativeSeparators(earlier_default)), earlier_default);
    QCOMPARE(output_folder_value(QStringLiteral("/elsewhere/kept")),
             QStringLiteral("/elsewhere/kept"));
}

QTEST_GUILESS_MAIN(TestOutputFolder)
#include "tst_output_folder.moc"
