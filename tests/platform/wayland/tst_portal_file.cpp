// Which of the portal's files the program removes: only the new, regular, single-named file of
// this user that the answer names, never a link, an older file or one of its own captures.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "capture_metadata.h"
#include "portal_file.h"
#include "support/pattern_window.h"

namespace {

// Comfortably past the allowance for the kernel's coarse file clock.
constexpr int OLDER_MS = 200;

// Opening with WriteOnly empties an existing file but keeps the file itself, and so its creation
// time; older_file_rewritten_after_the_request() relies on that.
bool write_file(const QString &path, const QByteArray &data = QByteArrayLiteral("png"))
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// statx() can succeed on a file system that has no creation times, so the mask it returns must be
// checked as well as the result.
bool has_birth_time(const QString &path)
{
    struct statx info;
    return ::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_BTIME,
                   &info) == 0 &&
           (info.stx_mask & STATX_BTIME);
}

} // namespace

// Lets the enum be used as a column type in the test's data table.
Q_DECLARE_METATYPE(PortalFileVerdict)

class TestPortalFile : public QObject
{
    Q_OBJECT

private slots:
    void verdict_data();
    void verdict();
    void older_file_rewritten_after_the_request();
    void another_users_file();
};

// The kinds are matched by their text in verdict(), so a new one needs its branch there. "missing"
// has none on purpose: nothing is created and the path leads nowhere.
void TestPortalFile::verdict_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<PortalFileVerdict>("expected");
    QTest::newRow("new file") << "new" << PortalFileVerdict::Removed;
    QTest::newRow("new picture of another program") << "foreign png" << PortalFileVerdict::Removed;
    QTest::newRow("file from before the request") << "older" << PortalFileVerdict::Older;
    QTest::newRow("link to a new file") << "link" << PortalFileVerdict::Link;
    QTest::newRow("link to nothing") << "dangling link" << PortalFileVerdict::Link;
    QTest::newRow("file with a second name") << "hard link" << PortalFileVerdict::MoreNames;
    QTest::newRow("folder") << "folder" << PortalFileVerdict::NotRegular;
    QTest::newRow("pipe") << "fifo" << PortalFileVerdict::NotRegular;
    QTest::newRow("one of the program's captures") << "own" << PortalFileVerdict::OwnOutput;
    QTest::newRow("nothing there") << "missing" << PortalFileVerdict::Missing;
    QTest::newRow("relative path") << "relative" << PortalFileVerdict::NotAbsolute;
    QTest::newRow("no path") << "empty" << PortalFileVerdict::NotAbsolute;
}

void TestPortalFile::verdict()
{
    QFETCH(QString, kind);
    QFETCH(PortalFileVerdict, expected);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("Screenshot.png"));
    const QString other = folder.filePath(QStringLiteral("other.png"));
    // This is the only kind made before request_start is taken; the pause makes its age clear.
    if (kind == QLatin1String("older")) {
        QVERIFY(write_file(path));
        QThread::msleep(OLDER_MS);
    }
    // Must come before the branches below, whose files count as new only if they are made after
    // it.
    const QDateTime request_start = QDateTime::currentDateTime();

    QString asked = path;
    if (kind == QLatin1String("new")) {
        QVERIFY(write_file(path));
    } else if (kind == QLatin1String("foreign png")) {
        QImage picture = pattern_image(QSize(64, 32));
        picture.setText(QStringLiteral("Software"), QStringLiteral("gnome-screenshot"));
        QVERIFY(picture.save(path, "png"));
    } else if (kind == QLatin1String("link")) {
        // The target is new too, so age can't be the reason for refusing the link.
        QVERIFY(write_file(other));
        QVERIFY(QFile::link(other, path));
    } else if (kind == QLatin1String("dangling link")) {
        QVERIFY(QFile::link(other, path));
    } else if (kind == QLatin1String("hard link")) {
        QVERIFY(write_file(other));
        QCOMPARE(::link(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()),
                 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("Screenshot.png")));
    } else if (kind == QLatin1String("fifo")) {
        // Nothing ever writes to this pipe, so a check that opened it for reading in blocking mode
        // would hang the test.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("own")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // New, regular and single-named like the files that are removed: only what write_png()
        // puts inside sets it apart. The "foreign png" case is its counterpart, a picture with
        // another program's Software text.
        QVERIFY(!write_png(pattern_image(QSize(64, 32)), &file,
                           png_text_chunks({request_start, QRect(0, 0, 64, 32)}))
                     .failed());
    } else if (kind == QLatin1String("relative")) {
        QVERIFY(write_file(path));
        // The path still leads to the new file, so the refusal is for its form alone, and the
        // check below expects the file to remain.
        asked = QDir::current().relativeFilePath(path);
    } else if (kind == QLatin1String("empty")) {
        asked.clear();
    }

    QCOMPARE(remove_portal_file(asked, request_start), expected);
    const bool removed = expected == PortalFileVerdict::Removed;
    // exists() follows links and is false for a dangling one, so isSymLink() is needed to see that
    // the link itself remains. The two kinds left out never had a file at path.
    if (kind != QLatin1String("missing") && kind != QLatin1String("empty"))
        QCOMPARE(QFileInfo::exists(path) || QFileInfo(path).isSymLink(), !removed);
    // What a link or a second name leads to is never touched.
    if (kind == QLatin1String("link") || kind == QLatin1String("hard link"))
        QVERIFY(QFileInfo::exists(other));
}

void TestPortalFile::older_file_rewritten_after_the_request()
{
    // A portal that writes over a fixed name changes an older file's content and times, not
    // its creation.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("out.png"));
    QVERIFY(write_file(path));
    // Without a creation time, the rewritten file couldn't be told from a new one.
    if (!has_birth_time(path))
        QSKIP("this file system keeps no creation time");
    QThread::msleep(OLDER_MS);
    const QDateTime request_start = QDateTime::currentDateTime();
    // The rewrite gives the file a modification time after request_start, so only its creation
    // time shows that it is older.
    QVERIFY(write_file(path, QByteArrayLiteral("the portal's new picture")));
    QCOMPARE(remove_portal_file(path, request_start), PortalFileVerdict::Older);
    QVERIFY(QFileInfo::exists(path));
}

void TestPortalFile::another_users_file()
{
    if (::geteuid() != 0)
        QSKIP("only root can give a file to another user");
    QTemporaryDir folder;
    const QDateTime request_start = QDateTime::currentDateTime();
    const QString path = folder.filePath(QStringLiteral("Screenshot.png"));
    QVERIFY(write_file(path));
    // Root may delete a file whoever owns it, so file permissions wouldn't save this one; the
    // verdict has to come from comparing owners.
    QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    QCOMPARE(remove_portal_file(path, request_start), PortalFileVerdict::OtherOwner);
    QVERIFY(QFileInfo::exists(path));
}

QTEST_APPLESS_MAIN(TestPortalFile)
#include "tst_portal_file.moc"
