/*
 * Checks how captures are named and written to disk, from the time stamp and the series counter to
 * the finished PNG. The saving tests prepare a temporary folder, often with an obstacle in it,
 * then compare the returned path or failure message with what the folder holds afterwards.
 * Obstacles range from taken names and blocked paths to full, read-only and FAT disks, which are
 * mounted through ScopedMount. Outside Windows the process's umask() is replaced as well, so that
 * one test can count the calls made during a save.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include <atomic>
#include <sys/stat.h>
#include <unistd.h>
#ifndef Q_OS_WIN
#include <sys/syscall.h>
#endif

#include "capture_file.h"
#include "capture_names.h"
#include "file_claim.h"
#include "image_pixels.h"
#include "messages.h"
#include "output_folder.h"
#include "pending_save.h"
#include "support/patterns.h"
#include "support/scoped_mount.h"

namespace {

// Root writes through permission bits; Windows has no such user.
bool is_root()
{
#ifdef Q_OS_WIN
    return false;
#else
    // The effective user counts here, not the real one, because file access is judged by it.
    return ::geteuid() == 0;
#endif
}

// The same second as the time in info(), written out by hand; change the two together.
const QString STAMP = QStringLiteral("20240305_070809");

// Time and rectangle are fixed, so two saves of one image can be compared byte for byte. The 64 by
// 48 rectangle is not tied to the size of the images saved with it.
CaptureInfo info()
{
    return {QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)), QRect(10, 20, 64, 48)};
}

// Every entry of dir, hidden ones included: a leftover temporary file must show up too.
QStringList entries(const QString &dir)
{
    // Name order is part of the result: tests compare this list with expected names in series
    // order, and the bare stamp comes before its numbered names.
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool write_file(const QString &path, const QByteArray &bytes)
{
    // NewOnly refuses a path that is already taken. A test therefore can't overwrite what the
    // saving code left there, and gets false instead.
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly) &&
           file.write(bytes) == bytes.size();
}

QByteArray read_file(const QString &path)
{
    // The marker keeps a file that can't be opened from passing for an empty one.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

#ifndef Q_OS_WIN
// Calls count only while the flag is set, which leaves out those the test makes itself to set and
// restore the mask. Both values are atomic because any thread may call umask().
std::atomic<bool> counting_umask_calls{false};
std::atomic<int> umask_calls{0};
#endif

} // namespace

#ifndef Q_OS_WIN
// Every umask() call of this process lands here, the saving code's among them. Setting the
// umask, even to read it, changes it for all threads at once: a file another thread creates
// in that moment gets the wrong mode.
extern "C" mode_t umask(mode_t mask)
{
    if (counting_umask_calls)
        ++umask_calls;
    // Goes straight to the kernel, since calling umask() here would only enter this function
    // again. The previous mask is returned, as callers of umask() expect.
    return mode_t(::syscall(SYS_umask, mask));
}
#endif

// QtTest runs each slot as a test, and a slot ending in _data fills the table for the one it is
// named after, which then runs once per row. The helper below is no slot, so it runs only where a
// test calls it. Tests that touch the disk make their own temporary folders and don't depend on
// each other's files.
class TestCaptureFile : public QObject
{
    Q_OBJECT

private slots:
    void file_name_data();
    void file_name();
    void time_stamp_data();
    void time_stamp();
    void next_free_name_data();
    void next_free_name();
    void saved_file_is_exact_opaque_png();
    void name_taken_between_check_and_claim();
    void claim_never_replaces_data();
    void claim_never_replaces();
    void missing_folders_are_created_data();
    void missing_folders_are_created();
    void folder_path_blocked_by_file_data();
    void folder_path_blocked_by_file();
    void unwritable_folder();
    void full_disk_leaves_nothing();
    void name_too_long();
    void permissions_without_setting_the_umask_data();
    void permissions_without_setting_the_umask();
    void captures_on_fat_data();
    void captures_on_fat();
    void save_begun_ahead();

private:
    // A save into a fresh, good folder works: a failure before leaves nothing stuck.
    void verify_next_save_succeeds();
};

void TestCaptureFile::file_name_data()
{
    QTest::addColumn<int>("counter");
    QTest::addColumn<QString>("name");
    // Counter 0 means the bare stamp. From 1 on the number is added with at least three digits, so
    // 42 becomes _042, while 1000 and 12345 keep all of theirs.
    QTest::newRow("plain") << 0 << STAMP + ".png";
    QTest::newRow("first") << 1 << STAMP + "_001.png";
    QTest::newRow("two digits") << 42 << STAMP + "_042.png";
    QTest::newRow("last three") << 999 << STAMP + "_999.png";
    QTest::newRow("four digits") << 1000 << STAMP + "_1000.png";
    QTest::newRow("five digits") << 12345 << STAMP + "_12345.png";
}

void TestCaptureFile::file_name()
{
    QFETCH(int, counter);
    QFETCH(QString, name);
    QCOMPARE(capture_file_name(STAMP, counter), name);
}

void TestCaptureFile::time_stamp_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("stamp");
    QTest::newRow("morning, padded")
        << QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)) << "20240305_070809";
    QTest::newRow("24-hour clock")
        << QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)) << "19991231_235959";
    QTest::newRow("midnight") << QDateTime(QDate(2030, 1, 1), QTime(0, 0, 0)) << "20300101_000000";
    // Cut, not rounded: 56.999 seconds stay 56. Captures within one second therefore share a
    // stamp, and the counter has to tell them apart.
    QTest::newRow("milliseconds dropped")
        << QDateTime(QDate(2024, 6, 7), QTime(12, 34, 56, 999)) << "20240607_123456";
}

void TestCaptureFile::time_stamp()
{
    QFETCH(QDateTime, time);
    QFETCH(QString, stamp);
    QCOMPARE(capture_time_stamp(time), stamp);
}

void TestCaptureFile::next_free_name_data()
{
    // Entries present beforehand: "f:" a file, "d:" a folder, "l:" a dangling symbolic link.
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty folder") << QStringList{} << STAMP + ".png";
    QTest::newRow("plain taken") << QStringList{"f:" + STAMP + ".png"} << STAMP + "_001.png";
    QTest::newRow("plain and 001 taken")
        << QStringList{"f:" + STAMP + ".png", "f:" + STAMP + "_001.png"} << STAMP + "_002.png";
    // The lowest free counter wins, not the one after the highest: 002 exists, but 001 is still
    // open.
    QTest::newRow("first gap is used")
        << QStringList{"f:" + STAMP + ".png", "f:" + STAMP + "_002.png"} << STAMP + "_001.png";
    // The bare name and counters 1 to 999 make a thousand files, so the lookup has to step from
    // three digits to four.
    QStringList up_to_999{"f:" + STAMP + ".png"};
    for (int counter = 1; counter <= 999; ++counter)
        up_to_999 << "f:" + capture_file_name(STAMP, counter);
    QTest::newRow("after 999 comes 1000") << up_to_999 << STAMP + "_1000.png";
    QTest::newRow("folder blocks the name")
        << QStringList{"d:" + STAMP + ".png"} << STAMP + "_001.png";
    // The link's target doesn't exist, so a check that follows links would call the name free. It
    // has to count as taken: the bare name is the link, 001 is a file, and 002 comes next.
    QTest::newRow("dangling link blocks the name")
        << QStringList{"l:" + STAMP + ".png", "f:" + STAMP + "_001.png"} << STAMP + "_002.png";
    QTest::newRow("other second does not block")
        << QStringList{"f:20240305_070808.png", "f:20240305_070808_001.png"} << STAMP + ".png";
}

void TestCaptureFile::next_free_name()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const QString &entry : existing) {
        // The first two characters give the kind of entry; the name starts after them.
        const QString path = dir.filePath(entry.mid(2));
        if (entry.startsWith("f:"))
            QVERIFY(write_file(path, "old " + entry.toUtf8()));
        else if (entry.startsWith("d:"))
            QVERIFY(QDir().mkdir(path));
        else
            QVERIFY(QFile::link(dir.filePath("nowhere"), path));
    }
    // Asked before the save, which takes this very name and would move the answer on by one.
    QCOMPARE(next_free_capture_path(dir.path(), STAMP), dir.filePath(expected));

    // The save takes the same name and leaves everything that was there alone.
    const SavedCapture saved = save_capture(pattern_image(QSize(8, 8)), dir.path(), STAMP, info());
    QVERIFY2(!saved.failure.failed(), qPrintable(messages::reason(saved.failure)));
    QCOMPARE(saved.path, dir.filePath(expected));
    // Only files have bytes to compare. Folders and links are covered by the count below, which
    // allows exactly one entry more than before and so rules out a leftover temporary file too.
    for (const QString &entry : existing) {
        if (entry.startsWith("f:"))
            QCOMPARE(read_file(dir.filePath(entry.mid(2))), "old " + entry.toUtf8());
    }
    QCOMPARE(entries(dir.path()).size(), existing.size() + 1);
}

void TestCaptureFile::saved_file_is_exact_opaque_png()
{
    QTemporaryDir dir;
    // At three bytes a pixel a row has 291 bytes, which is no multiple of four. A mix-up over row
    // padding would shift pixels and show in the comparison below.
    const QImage image = pattern_image(QSize(97, 61));
    const SavedCapture saved = save_capture(image, dir.path(), STAMP, info());
    QVERIFY2(!saved.failure.failed(), qPrintable(messages::reason(saved.failure)));
    QCOMPARE(entries(dir.path()), QStringList{STAMP + ".png"});

    const QByteArray bytes = read_file(saved.path);
    // The signature takes 8 bytes, the chunk's length and type 4 each, and width and height 4
    // each. That puts the bit depth at offset 24 and the colour type at 25.
    QVERIFY(bytes.startsWith("\x89PNG\r\n\x1a\n"));
    // IHDR: bit depth 8, colour type 2 (RGB, no alpha).
    QCOMPARE(int(quint8(bytes.at(24))), 8);
    QCOMPARE(int(quint8(bytes.at(25))), 2);

    QImage read_back(saved.path);
    QCOMPARE(read_back.size(), image.size());
    read_back = read_back.convertToFormat(QImage::Format_RGB32);
    // Going pixel by pixel lets a failure name the first place that differs, from the top row
    // down.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (read_back.pixel(x, y) != image.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 differs").arg(x).arg(y)));
        }
    }
}

void TestCaptureFile::name_taken_between_check_and_claim()
{
    QTemporaryDir dir;
    QVERIFY(write_file(dir.filePath(STAMP + ".png"), "first"));
    // The lookup reserves nothing: the write below still succeeds in creating the same name.
    // Finding a name free is thus no promise that it stays free.
    const QString looked_up = next_free_capture_path(dir.path(), STAMP);
    QCOMPARE(looked_up, dir.filePath(STAMP + "_001.png"));
    // Another program takes the name after it was found free.
    QVERIFY(write_file(looked_up, "intruder"));

    // This form gets only the stamp, not the path looked up above, so it has to arrive at 002 by
    // itself. captures_on_fat has a name taken in the middle of a save.
    const SavedCapture saved =
        save_capture(pattern_image(QSize(16, 16)), dir.path(), STAMP, info());
    QVERIFY2(!saved.failure.failed(), qPrintable(messages::reason(saved.failure)));
    QCOMPARE(saved.path, dir.filePath(STAMP + "_002.png"));
    QCOMPARE(read_file(looked_up), QByteArray("intruder"));
    QCOMPARE(read_file(dir.filePath(STAMP + ".png")), QByteArray("first"));
    QCOMPARE(QImage(saved.path).size(), QSize(16, 16));
}

void TestCaptureFile::claim_never_replaces_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("target_exists");
    QTest::addColumn<bool>("source_exists");
    QTest::newRow("free name") << QStringLiteral("20260101_120000.png") << false << true;
    QTest::newRow("free name, not ASCII") << QStringLiteral("保存_001.png") << false << true;
    QTest::newRow("taken name") << QStringLiteral("20260101_120000_001.png") << true << true;
    QTest::newRow("missing source") << QStringLiteral("never.png") << false << false;
}

// Tries the claim alone, with small text files in place of pictures. Success has to move the file
// to its final name; a refusal has to leave both names as they were and fill in the error.
void TestCaptureFile::claim_never_replaces()
{
    QFETCH(QString, target);
    QFETCH(bool, target_exists);
    QFETCH(bool, source_exists);
    QTemporaryDir dir;
    const QString temp = dir.filePath("finished.part");
    const QString final_path = dir.filePath(target);
    if (source_exists)
        QVERIFY(write_file(temp, "new"));
    if (target_exists)
        QVERIFY(write_file(final_path, "old"));

    bool taken = false;
    SystemError error;
    const bool claimed = claim_file_name(temp, final_path, &taken, &error);
    // Two answers, because a caller reacts differently to each refusal. A taken name gives claimed
    // false and taken true, so the next name is worth trying; a missing source gives false for
    // both, and another name would not help.
    QCOMPARE(claimed, source_exists && !target_exists);
    QCOMPARE(taken, target_exists);
    if (claimed) {
        QVERIFY2(error.text.isEmpty(), qPrintable(error.text));
        QCOMPARE(read_file(final_path), QByteArray("new"));
        // The old name has to go as well: a claim made with a hard link would otherwise leave the
        // file under two names.
        QVERIFY(!QFileInfo::exists(temp));
        return;
    }
    // A refusal in the system's own words, beside its number.
    QVERIFY(error.code != 0);
    QVERIFY(!error.text.isEmpty());
    if (target_exists)
        QCOMPARE(read_file(final_path), QByteArray("old"));
    else
        QVERIFY(!QFileInfo::exists(final_path));
    if (!source_exists)
        return;
    // The refused file is still there, whole, and takes the next free name.
    QCOMPARE(read_file(temp), QByteArray("new"));
    const QString next = dir.filePath("next.png");
    QVERIFY2(claim_file_name(temp, next, &taken, &error), qPrintable(error.text));
    // The refusal above left taken true, so the successful call has to clear it.
    QVERIFY(!taken);
    QCOMPARE(read_file(next), QByteArray("new"));
}

void TestCaptureFile::missing_folders_are_created_data()
{
    QTest::addColumn<QString>("folder"); // relative to the temporary folder
    QTest::newRow("four levels") << "one/two/three/four";
    QTest::newRow("Japanese names") << "スクリーンショット/日本語の名前";
    QTest::newRow("spaces and dots") << "my captures/v1.2 final./x";
}

void TestCaptureFile::missing_folders_are_created()
{
    QFETCH(QString, folder);
    QTemporaryDir dir;
    const QString deep = dir.filePath(folder);
    QVERIFY(!make_output_folder(deep).failed());
    QVERIFY(QFileInfo(deep).isDir());
    // An existing folder is no error.
    QVERIFY(!make_output_folder(deep).failed());

    // A capture goes into the folder made for it.
    const QString deeper = QDir(deep).filePath(QStringLiteral("もう一段/and more"));
    // Two more missing levels, this time below a folder that already exists.
    QVERIFY(!make_output_folder(deeper).failed());
    const SavedCapture saved = save_capture(pattern_image(QSize(8, 8)), deeper, STAMP, info());
    QVERIFY2(!saved.failure.failed(), qPrintable(messages::reason(saved.failure)));
    QCOMPARE(saved.path, QDir(deeper).filePath(STAMP + ".png"));
    QCOMPARE(entries(deeper), QStringList{STAMP + ".png"});
    QCOMPARE(QImage(saved.path).size(), QSize(8, 8));
}

void TestCaptureFile::folder_path_blocked_by_file_data()
{
    QTest::addColumn<QString>("folder");  // relative to the temporary folder
    // In each row this is the folder's own path or a leading part of it, so making the folder must
    // run into the file.
    QTest::addColumn<QString>("blocker"); // the file standing in the way
    QTest::newRow("file is the folder") << "captures"
                                        << "captures";
    QTest::newRow("file in the middle") << "captures/2024/march"
                                        << "captures";
    QTest::newRow("file one above") << "a/captures/sub"
                                    << "a/captures";
}

void TestCaptureFile::folder_path_blocked_by_file()
{
    QFETCH(QString, folder);
    QFETCH(QString, blocker);
    QTemporaryDir dir;
    // Makes only what lies above the blocker: for "a/captures" that is "a", and the last part
    // stays free for the file.
    QVERIFY(QDir().mkpath(QFileInfo(dir.filePath(blocker)).absolutePath()));
    QVERIFY(write_file(dir.filePath(blocker), "not a folder"));
    // Taken before both attempts, so a folder or temporary file left at the top level by either
    // would show in the comparison below.
    const QStringList before = entries(dir.path());

    const QString error = messages::reason(make_output_folder(dir.filePath(folder)));
    QVERIFY(!error.isEmpty());
    // The message has to name the file in the way, which for "captures/2024/march" is "captures"
    // and not the folder asked for.
    QVERIFY2(error.contains(QDir::toNativeSeparators(dir.filePath(blocker))), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("ファイル")), qPrintable(error));

    const SavedCapture saved =
        save_capture(pattern_image(QSize(8, 8)), dir.filePath(folder), STAMP, info());
    QVERIFY(saved.path.isEmpty());
    const QString why = messages::reason(saved.failure);
    QVERIFY2(why.contains(QDir::toNativeSeparators(dir.filePath(blocker))), qPrintable(why));
    QCOMPARE(entries(dir.path()), before);
    QCOMPARE(read_file(dir.filePath(blocker)), QByteArray("not a folder"));
    verify_next_save_succeeds();
}

void TestCaptureFile::unwritable_folder()
{
    QTemporaryDir dir;
    const QString locked = dir.filePath("locked");
    QVERIFY(QDir().mkdir(locked));
#ifdef Q_OS_WIN
    QSKIP("Windows ignores a folder's read-only attribute, and nothing is mounted there");
#endif
    // Holds a mount only when running as root. Whether it has a value later tells which cause the
    // messages must give and whether permissions need putting back.
    std::optional<ScopedMount> read_only;
    if (is_root()) {
        // Root writes through any permission bits; a read-only file system still stops it.
        read_only.emplace(ScopedMount::tmpfs(locked, 64 * 1024, true));
        if (!read_only->ok())
            QSKIP(qPrintable("running as root, and no read-only file system can be mounted "
                             "here: " +
                             read_only->error()));
    } else {
        // Reading and entering stay allowed, because entries() has to list the folder to show that
        // it is empty.
        QVERIFY(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }

    const SavedCapture saved = save_capture(pattern_image(QSize(8, 8)), locked, STAMP, info());
    QVERIFY(saved.path.isEmpty());
    const QString why = messages::reason(saved.failure);
    QVERIFY2(why.contains(QDir::toNativeSeparators(locked)), qPrintable(why));
    // The two obstacles need different words: "read-only" for the mounted file system,
    // "permission" for the mode bits.
    const QString cause =
        read_only.has_value() ? QStringLiteral("読み取り専用") : QStringLiteral("権限");
    QVERIFY2(why.contains(cause), qPrintable(why));
    QVERIFY(entries(locked).isEmpty());

    // A missing folder inside it can't be made either.
    const QString inside = QDir(locked).filePath("sub");
    // Here the message has to name the folder that could not be made, while the failed save above
    // names the existing one it could not write to.
    const QString error = messages::reason(make_output_folder(inside));
    QVERIFY(!error.isEmpty());
    QVERIFY2(error.contains(QDir::toNativeSeparators(inside)), qPrintable(error));
    QVERIFY2(error.contains(cause), qPrintable(error));
    QVERIFY(entries(locked).isEmpty());

    if (!read_only.has_value())
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
    verify_next_save_succeeds();
}

void TestCaptureFile::full_disk_leaves_nothing()
{
    if (!is_root())
        QSKIP("mounting a small file system to fill needs root");
    QTemporaryDir dir;
    const QString small = dir.filePath("small");
    QVERIFY(QDir().mkdir(small));
    // Declared after dir, so it is destroyed first, before dir removes the folder it is mounted
    // on.
    const ScopedMount mount = ScopedMount::tmpfs(small, 64 * 1024);
    if (!mount.ok())
        QSKIP(qPrintable("no small file system can be mounted here: " + mount.error()));

    // About 1 MB of PNG on a 64 KiB disk.
    const SavedCapture saved = save_capture(pattern_image(QSize(512, 512)), small, STAMP, info());
    QVERIFY(saved.path.isEmpty());
    const QString why = messages::reason(saved.failure);
    QVERIFY2(why.contains(QDir::toNativeSeparators(small)), qPrintable(why));
    QVERIFY2(why.contains(QStringLiteral("空き")), qPrintable(why));
    // Hidden entries are listed too, so the partly written file must be gone as well as the final
    // name.
    QCOMPARE(entries(small), QStringList());
    // The free space told is what the user has once the partial file is gone, not the nothing
    // left while it filled the disk.
    const QRegularExpressionMatch left =
        QRegularExpression(QStringLiteral("残り (\\d+) KB")).match(why);
    QVERIFY2(left.hasMatch(), qPrintable(why));
    // Measured after the failed save has cleaned up and cut to whole KB, as in the message. A
    // figure taken while the partial file still filled the disk would be smaller.
    QCOMPARE(left.captured(1).toLongLong(), QStorageInfo(small).bytesAvailable() / 1024);
    // The comparison alone would also pass with zero on both sides, which is what a partial file
    // left on the disk could give.
    QVERIFY(left.captured(1).toLongLong() > 0);

    // A capture that fits still goes onto the same disk.
    const SavedCapture fits = save_capture(pattern_image(QSize(8, 8)), small, STAMP, info());
    QVERIFY2(!fits.failure.failed(), qPrintable(messages::reason(fits.failure)));
    QCOMPARE(entries(small), QStringList{STAMP + ".png"});
}

void TestCaptureFile::name_too_long()
{
    QTemporaryDir dir;
    // One name of 300 characters is over the 255 that common file systems allow. It is the parent
    // that is too long, yet the message has to show the whole path, "/sub" included.
    const QString folder = dir.filePath(QString(300, QLatin1Char('n')) + "/sub");
    const QString error = messages::reason(make_output_folder(folder));
    QVERIFY(!error.isEmpty());
    QVERIFY2(error.contains(QStringLiteral("長すぎ")), qPrintable(error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(folder)), qPrintable(error));

    const SavedCapture saved = save_capture(pattern_image(QSize(8, 8)), folder, STAMP, info());
    QVERIFY(saved.path.isEmpty());
    QVERIFY(saved.failure.failed());
    QCOMPARE(entries(dir.path()), QStringList());
    verify_next_save_succeeds();
}

// The expected mode is 0666 without the bits in the mask: 0666 with 027 gives 0640, and with 022
// gives 0644. The 077 row alone could not tell this from a temporary file left at 0600, so the
// wider masks matter.
void TestCaptureFile::permissions_without_setting_the_umask_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("mode"); // of the saved file
    QTest::newRow("022") << 022 << 0644;
    QTest::newRow("002") << 002 << 0664;
    QTest::newRow("027") << 027 << 0640;
    QTest::newRow("077") << 077 << 0600;
}

void TestCaptureFile::permissions_without_setting_the_umask()
{
#ifdef Q_OS_WIN
    QSKIP("Windows files take their folder's permissions");
#else
    QFETCH(int, mask);
    QFETCH(int, mode);
    QTemporaryDir dir;
    // Sets the row's mask and keeps the old one. This call goes through the counting umask() too,
    // so it has to come before counting starts.
    const mode_t before = ::umask(mode_t(mask));
    umask_calls = 0;
    counting_umask_calls = true;
    const SavedCapture saved = save_capture(pattern_image(QSize(8, 8)), dir.path(), STAMP, info());
    const SavedCapture saved_as =
        save_capture_as(pattern_image(QSize(8, 8)), dir.filePath("as.png"), info());
    // Counting stops before the mask is put back, and both come before the checks. A failed
    // QVERIFY2 returns at once and would leave the row's mask in force for the tests that follow.
    counting_umask_calls = false;
    ::umask(before);
    QVERIFY2(!saved.failure.failed(), qPrintable(messages::reason(saved.failure)));
    QVERIFY2(!saved_as.failure.failed(), qPrintable(messages::reason(saved_as.failure)));
    QCOMPARE(umask_calls.load(), 0);
    for (const QString &path : {saved.path, saved_as.path}) {
        struct stat status
        {
        };
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
        // Masking with 0777 drops the file type, which st_mode holds along with the permission
        // bits.
        QCOMPARE(int(status.st_mode & 0777), mode);
    }
#endif
}

void TestCaptureFile::captures_on_fat_data()
{
    QTest::addColumn<bool>("fuse");
    // No hard links, but rename without replacing.
    QTest::newRow("vfat, kernel") << false;
    // Neither: the claim goes through a placeholder.
    QTest::newRow("FAT through FUSE") << true;
}

// A FAT disk has to behave like a local one: the same series, the same bytes, and no existing file
// replaced. Both drivers go through the same checks, since each leads the claim down a different
// path.
void TestCaptureFile::captures_on_fat()
{
    QFETCH(bool, fuse);
    QTemporaryDir dir;
    const QString fat = dir.filePath("stick");
    QVERIFY(QDir().mkdir(fat));
    const ScopedMount mount = ScopedMount::fat(
        fat, 16 << 20, fuse ? ScopedMount::FatDriver::Fuse : ScopedMount::FatDriver::Kernel);
    if (!mount.ok())
        QSKIP(qPrintable("no FAT file system can be mounted here: " + mount.error()));
    const QImage image = pattern_image(QSize(97, 61));
    QTemporaryDir local;
    // The yardstick comes from the local temporary folder. Image and details are the same, so the
    // files on the FAT disk have to match it byte for byte.
    const SavedCapture reference = save_capture(image, local.path(), STAMP, info());
    QVERIFY2(!reference.failure.failed(), qPrintable(messages::reason(reference.failure)));

    // The series counts up as anywhere, with the same bytes.
    for (int counter = 0; counter < 3; ++counter) {
        const SavedCapture saved = save_capture(image, fat, STAMP, info());
        QVERIFY2(!saved.failure.failed(), qPrintable(messages::reason(saved.failure)));
        QCOMPARE(saved.path, QDir(fat).filePath(capture_file_name(STAMP, counter)));
        QCOMPARE(read_file(saved.path), read_file(reference.path));
    }
    // A name another program takes after it was chosen is left alone; the next one is used.
    const QString intruder = QDir(fat).filePath(capture_file_name(STAMP, 3));
    int asked = 0;
    // The callback supplies the name. On its first call it creates the file it is about to hand
    // out, so the claim finds the name taken and has to ask again; the second call passes over 3
    // and gives 4. If the intruder could not be written, the plain lookup would return 3 and the
    // path check below would fail.
    const SavedCapture raced = save_capture(
        image, fat,
        [&] {
            if (asked++ == 0 && write_file(intruder, "intruder"))
                return intruder;
            return next_free_capture_path(fat, STAMP);
        },
        info());
    QVERIFY2(!raced.failure.failed(), qPrintable(messages::reason(raced.failure)));
    QCOMPARE(raced.path, QDir(fat).filePath(capture_file_name(STAMP, 4)));
    QCOMPARE(read_file(intruder), QByteArray("intruder"));
    // Nor does a save under a given name replace what is there.
    const SavedCapture onto = save_capture_as(image, intruder, info());
    QVERIFY(onto.path.isEmpty());
    const QString onto_why = messages::reason(onto.failure);
    QVERIFY2(onto_why.contains(QStringLiteral("同じ名前")), qPrintable(onto_why));
    QCOMPARE(read_file(intruder), QByteArray("intruder"));

    // A save begun and dropped (a capture that got no picture) leaves nothing, though its
    // temporary file has a name from the start here.
    {
        const PendingSave dropped(fat);
        QVERIFY2(!dropped.failure().failed(), qPrintable(messages::reason(dropped.failure())));
    }

    // Three names from the loop, the intruder and the raced save make counters 0 to 4. The exact
    // list also shows that neither the refused nor the dropped save left a file.
    QStringList expected;
    for (int counter = 0; counter <= 4; ++counter)
        expected << capture_file_name(STAMP, counter);
    QCOMPARE(entries(fat), expected);
}

void TestCaptureFile::save_begun_ahead()
{
    // The frame begins its save while its windows are away, before it has a picture.
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("new/captures"));
    {
        // The constructor already makes the missing folders, as isDir() shows while the save is
        // still open. Leaving the block without a write drops the save.
        const PendingSave dropped(folder);
        QVERIFY2(!dropped.failure().failed(), qPrintable(messages::reason(dropped.failure())));
        QVERIFY(QFileInfo(folder).isDir());
    }
    QCOMPARE(entries(folder), QStringList());

    const QImage image = pattern_image(QSize(33, 21));
    QTemporaryDir other;
    const SavedCapture reference = save_capture(image, other.path(), STAMP, info());
    QVERIFY2(!reference.failure.failed(), qPrintable(messages::reason(reference.failure)));
    PendingSave pending(folder);
    // This form takes a save already begun and a callback for the name, which is asked for only
    // once there are pixels. Its file has to equal the one from the plain form above.
    const SavedCapture saved = save_capture(
        pixels_of(image), pending, [&] { return next_free_capture_path(folder, STAMP); }, info());
    QVERIFY2(!saved.failure.failed(), qPrintable(messages::reason(saved.failure)));
    QCOMPARE(entries(folder), QStringList{STAMP + ".png"});
    QCOMPARE(read_file(saved.path), read_file(reference.path));
    // Written once: a second write is refused and touches nothing.
    QVERIFY(pending.write(pixels_of(image), info()).failed());
    QCOMPARE(entries(folder), QStringList{STAMP + ".png"});

    // A folder that can't be made fails the save in the folder's own words.
    const QString blocked = dir.filePath(QStringLiteral("file/captures"));
    QVERIFY(write_file(dir.filePath(QStringLiteral("file")), "x"));
    // "file" is a plain file, so no folder can be made below it. The constructor doesn't throw but
    // keeps the failure, which a caller can read before it has any picture.
    const PendingSave refused(blocked);
    QCOMPARE(refused.failure().cause, SaveFailure::Cause::Folder);
    // Compared with what make_output_folder says itself, so the user reads the same reason
    // whichever way the folder was tried.
    QCOMPARE(messages::reason(refused.failure()), messages::reason(make_output_folder(blocked)));
}

void TestCaptureFile::verify_next_save_succeeds()
{
    // A failed check in here returns only from this helper, though QtTest still marks the running
    // test as failed. The callers have it as their last step, so nothing runs on after it.
    QTemporaryDir good;
    const SavedCapture saved = save_capture(pattern_image(QSize(8, 8)), good.path(), STAMP, info());
    QVERIFY2(!saved.failure.failed(), qPrintable(messages::reason(saved.failure)));
    QCOMPARE(entries(good.path()), QStringList{STAMP + ".png"});
}

// Written out because QTEST_MAIN would create the application first and leave no room for the
// namespace call before it. A core application is enough, as the tests here open no window.
int main(int argc, char *argv[])
{
    ScopedMount::enter_private_namespace(); // before the application object starts threads
    QCoreApplication app(argc, argv);
    TestCaptureFile test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_capture_file.moc"
