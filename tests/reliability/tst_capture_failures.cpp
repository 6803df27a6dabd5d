/*
 * Makes captures fail in different ways and checks how the frame reports it and recovers. One
 * frame, placed over a window of noise in initTestCase, serves all rows of failing_capture, so a
 * state left by one failure would disturb the next row. A row prepares an unusable target folder,
 * captures into it through capture_into, compares the files with those from before and then
 * captures into a good folder. read_only_settings_folder uses a frame of its own and makes the
 * settings unwritable instead of the target. The mounts rely on main entering a private namespace
 * first.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <unistd.h>

#include "capture_frame.h"
#include "control_panel.h"
#include "reliability/capture_checks.h"
#include "support/pattern_window.h"
#include "support/scoped_mount.h"
#include "support/test_support.h"

namespace {

const QString FAILED = QStringLiteral("保存できませんでした: ");
const QString SAVED = QStringLiteral("保存しました: ");
const QRect CAPTURE(103, 103, 1000, 600); // the frame at (100, 100) with the default size

// The data rows carry only the kind of obstacle; failing_capture builds it, because the paths
// depend on a temporary folder that is new for each row.
enum class Setup {
    FullDisk,
    DiskTooSmall,
    ReadOnlyMount,
    ReadOnlyMountMissingFolder,
    ReadOnlyPermissions,
    FileAsFolder,
    FileInPath,
    LongName,
    LongMultibyteName,
    PathTooLong,
};

// Fills the file system under folder to the last byte.
void fill_up(const QString &folder)
{
    // Unbuffered, so that the result of write() comes from the file system and not from a buffer
    // that still has room. Whole blocks go in first, then single bytes until not even one fits. If
    // the filler can't be opened, the folder stays as it was.
    QFile filler(QDir(folder).filePath(QStringLiteral("filler")));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size()) {
    }
    while (filler.write(block.left(1)) == 1) {
    }
}

} // namespace

// Captures that can't be saved, through the real frame on a real X screen: each must end with
// the red message, leave nothing behind, and not keep the next capture from working.
class TestCaptureFailures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void failing_capture_data();
    void failing_capture();
    void read_only_settings_folder();

private:
    // Captures into folder; returns the capture_finished arguments.
    std::pair<bool, QString> capture_into(CaptureFrame *frame, const QString &folder);

    // Declared before the frame, so it exists before the frame is created and is destroyed after
    // it.
    IsolatedSettings _settings;
    std::unique_ptr<PatternWindow> _backdrop;
    std::unique_ptr<CaptureFrame> _frame;
};

std::pair<bool, QString> TestCaptureFailures::capture_into(CaptureFrame *frame,
                                                           const QString &folder)
{
    // The spy has to exist before capture() starts. wait() returns true only for a signal that
    // arrives while it runs, so this relies on the capture ending in the event loop and not inside
    // capture(). The text for a timeout doesn't begin with FAILED, so failing_capture can't
    // mistake a capture that hangs for one that failed properly.
    frame->set_output_folder(folder);
    QSignalSpy finished(frame, &CaptureFrame::capture_finished);
    frame->capture();
    if (!finished.wait(30000))
        return {false, QStringLiteral("(the capture never finished)")};
    return {finished.at(0).at(0).toBool(), finished.at(0).at(1).toString()};
}

void TestCaptureFailures::initTestCase()
{
    // Incompressible pixels under the capture, so that its PNG is as large as a real one.
    _backdrop = std::make_unique<PatternWindow>(CAPTURE);
    QVERIFY(show_and_wait_painted(_backdrop.get()));
    _frame = std::make_unique<CaptureFrame>();
    _frame->move(100, 100);
    QVERIFY(show_and_wait_painted(_frame.get()));
    // Confirms that the frame came up with its default width, which CAPTURE and the later size
    // checks build on.
    QCOMPARE(_frame->capture_width(), CAPTURE.width());
}

void TestCaptureFailures::cleanupTestCase()
{
    _frame.reset();
    _backdrop.reset();
}

void TestCaptureFailures::failing_capture_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::newRow("full disk") << Setup::FullDisk;
    QTest::newRow("disk too small for the file") << Setup::DiskTooSmall;
    QTest::newRow("read-only mount") << Setup::ReadOnlyMount;
    QTest::newRow("read-only mount, folder missing") << Setup::ReadOnlyMountMissingFolder;
    QTest::newRow("read-only permissions") << Setup::ReadOnlyPermissions;
    QTest::newRow("file in place of the folder") << Setup::FileAsFolder;
    QTest::newRow("file in the middle of the path") << Setup::FileInPath;
    QTest::newRow("folder name too long") << Setup::LongName;
    QTest::newRow("folder name too long in bytes, not in characters") << Setup::LongMultibyteName;
    QTest::newRow("path longer than PATH_MAX") << Setup::PathTooLong;
}

void TestCaptureFailures::failing_capture()
{
    QFETCH(Setup, setup);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir dir(root.path());
    QString target;
    // Declared after root and therefore destroyed before it, so the mount goes first and the
    // temporary folder is removed afterwards. It stays empty in the rows that need no mount.
    std::optional<ScopedMount> mount;
    const QString disk = dir.filePath(QStringLiteral("disk"));
    QVERIFY(dir.mkpath(disk));

    switch (setup) {
    case Setup::FullDisk:
        mount.emplace(ScopedMount::tmpfs(disk, 256 * 1024));
        if (!mount->ok())
            QSKIP(qPrintable(QStringLiteral("can't mount a tmpfs: ") + mount->error()));
        // The filler remains on the disk during the capture and is part of files_before.
        fill_up(disk);
        target = disk;
        break;
    case Setup::DiskTooSmall:
        // Room for the temporary file to start, not for a 1.8 MB PNG of noise.
        mount.emplace(ScopedMount::tmpfs(disk, 512 * 1024));
        if (!mount->ok())
            QSKIP(qPrintable(QStringLiteral("can't mount a tmpfs: ") + mount->error()));
        target = disk;
        break;
    case Setup::ReadOnlyMount:
    case Setup::ReadOnlyMountMissingFolder:
        mount.emplace(ScopedMount::tmpfs(disk, 1024 * 1024, true));
        if (!mount->ok())
            QSKIP(qPrintable(QStringLiteral("can't mount a read-only tmpfs: ") + mount->error()));
        // In the second case the capture has to create two folder levels first, so it already
        // fails there and not when it opens its file.
        target = setup == Setup::ReadOnlyMount ? disk : disk + QStringLiteral("/new/deeper");
        break;
    case Setup::ReadOnlyPermissions:
        if (::geteuid() == 0)
            QSKIP("root writes into a folder of mode 0555 anyway; the read-only mounts cover it");
        QVERIFY(QFile::setPermissions(disk, QFile::ReadOwner | QFile::ExeOwner));
        target = disk;
        break;
    case Setup::FileAsFolder:
    case Setup::FileInPath: {
        const QString file = dir.filePath(QStringLiteral("file"));
        QFile stand_in(file);
        QVERIFY(stand_in.open(QIODevice::WriteOnly));
        stand_in.write("not a folder");
        stand_in.close();
        // The target is either the file itself or a path that leads through it, as in
        // "file/sub/deeper", where no folder can be created.
        target = setup == Setup::FileAsFolder ? file : file + QStringLiteral("/sub/deeper");
        break;
    }
    case Setup::LongName:
        // Linux file systems commonly allow 255 bytes for one name, so 300 ASCII letters are too
        // many.
        target = dir.filePath(QString(300, QLatin1Char('a')));
        break;
    case Setup::LongMultibyteName:
        // A check that counts characters would let this name pass, since 100 is below 255; in
        // UTF-8 the character takes 3 bytes.
        target = dir.filePath(QString(100, QChar(0x9577))); // 100 characters, 300 bytes
        break;
    case Setup::PathTooLong:
        target = root.path();
        // Each round adds 201 characters until the path is longer than 5000, past the 4096 of
        // PATH_MAX. The single names stay at 200, below the limit for one name, so only the total
        // length is at fault.
        while (target.size() <= 5000)
            target += QLatin1Char('/') + QString(200, QLatin1Char('d'));
        break;
    }

    // Taken after the setup, so that the filler and the file standing in for a folder don't count
    // as leftovers.
    const QStringList files_before = all_files(root.path());
    // The bar as the capture ends: an earlier capture's message timer, due in the same turn of
    // the event loop, may hide the message right after.
    const QLabel *notification = _frame->panel()->notification;
    QString tip;
    bool shown = false;
    bool error = false;
    const QMetaObject::Connection seen =
        connect(_frame.get(), &CaptureFrame::capture_finished, this, [&] {
            tip = notification->toolTip();
            shown = notification->isVisible();
            error = notification->property("error").toBool();
        });
    const auto [ok, message] = capture_into(_frame.get(), target);
    // The slot writes to local variables by reference. Left connected, it would overwrite them
    // during the good capture below and outlive them when this row ends.
    disconnect(seen);
    qInfo("%s", qPrintable(message.left(200)));
    QVERIFY2(!ok, qPrintable(message));
    // The size check demands a reason after the fixed prefix.
    QVERIFY2(message.startsWith(FAILED) && message.size() > FAILED.size(), qPrintable(message));
    // The bar shows as much as fits its screen; the tool tip holds the whole message.
    QCOMPARE(tip, message);
    QVERIFY(shown);
    QVERIFY(error);
    QVERIFY(_frame->isVisible());
    QVERIFY(_frame->panel()->isVisible());
    QVERIFY(!_frame->capture_in_progress());

    // Nothing of the file: no final name, no partial temporary file.
    QCOMPARE(all_files(root.path()), files_before);
    // all_entries lists folders as well, which all_files leaves out, so a temporary folder with
    // such a name would show here.
    for (const QString &entry : all_entries(root.path()))
        QVERIFY2(!entry.contains(QLatin1String(".part")), qPrintable(entry));

    // The frame is fine afterwards: the next capture into a good folder works.
    const QString good = dir.filePath(QStringLiteral("good"));
    // Nothing has created this folder yet, so the capture has to make it itself.
    const auto [next_ok, next_message] = capture_into(_frame.get(), good);
    QVERIFY2(next_ok, qPrintable(next_message));
    QVERIFY(next_message.startsWith(SAVED));
    const QStringList saved = QDir(good).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(saved.size(), 1);
    // The message gives the bare file name, without the folder.
    QCOMPARE(SAVED + saved.first(), next_message);
    const QString problem = png_problem(QDir(good).filePath(saved.first()), CAPTURE.size());
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    if (setup == Setup::ReadOnlyPermissions)
        QFile::setPermissions(disk, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Checks that a frame whose settings can't be written still starts from them, takes changes and
// captures, and that the store keeps its exact bytes.
void TestCaptureFailures::read_only_settings_folder()
{
    IsolatedSettings isolated;
    const QByteArray store("width=320\nheight=200\nx=300\ny=300\nsizeMode=custom\n");
    isolated.write_raw(store);
    const QString store_folder = QFileInfo(isolated.settings_file()).absolutePath();
    // Declared after isolated, so the mount is undone before the settings folder goes. Reading
    // through it still works, which the frame needs for its start.
    const ScopedMount mount = ScopedMount::read_only_bind(isolated.path());
    if (!mount.ok()) {
        // Without mounts, permissions do it, except for root, whom they don't stop.
        if (::geteuid() == 0)
            QSKIP(qPrintable(QStringLiteral("can't make the settings folder read-only: ") +
                             mount.error()));
        QVERIFY(QFile::setPermissions(isolated.settings_file(), QFile::ReadOwner));
        QVERIFY(QFile::setPermissions(store_folder, QFile::ReadOwner | QFile::ExeOwner));
        QVERIFY(QFile::setPermissions(isolated.path(), QFile::ReadOwner | QFile::ExeOwner));
    }
    // Tests the setup itself: if a new file could be created here, the rest would run against a
    // writable folder and prove nothing.
    QFile probe(QDir(isolated.path()).filePath(QStringLiteral("probe")));
    QVERIFY2(!probe.open(QIODevice::WriteOnly), "the read-only mount lets writes through");

    QTemporaryDir shots;
    {
        CaptureFrame frame;
        QVERIFY(show_and_wait_painted(&frame));
        // The size and position come from the store, which shows that read-only settings are still
        // read.
        QCOMPARE(QSize(frame.capture_width(), frame.capture_height()), QSize(320, 200));
        QCOMPARE(frame.pos(), QPoint(300, 300));

        // Saves that can't be written go unnoticed: no message, and the program goes on.
        frame.set_capture_size(400, 300, QStringLiteral("custom"));
        frame.move(320, 310);
        // The changes above start a delayed save; the wait lets it run and fail before the
        // notification is checked.
        QTest::qWait(400); // past the 220 ms save timer
        QVERIFY(frame.panel()->notification->text().isEmpty());

        const auto [ok, message] = capture_into(&frame, shots.path());
        QVERIFY2(ok, qPrintable(message));
        QVERIFY(message.startsWith(SAVED));
        QCOMPARE(frame.panel()->notification->property("error").toBool(), false);
        const QStringList saved = QDir(shots.path()).entryList(QDir::Files);
        QCOMPARE(saved.size(), 1);
        const QString problem =
            png_problem(QDir(shots.path()).filePath(saved.first()), QSize(400, 300));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // Closing saves once more, so this path has to cope with the read-only folder too. The
        // block then destroys the frame before the store is read.
        frame.close();
    }
    QFile file(isolated.settings_file());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The frame was last 400x300 at (320, 310), yet the file must still hold 320x200 at (300,
    // 300), byte for byte.
    QCOMPARE(file.readAll(), store);
    // QSettings can work with a lock file and a temporary file beside the store; one left behind
    // would be a second entry.
    QCOMPARE(QDir(store_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QFileInfo(isolated.settings_file()).fileName()});
    if (!mount.ok()) {
        // Deleting a file needs write permission on its folder, not on the file, so only the two
        // folders get it back.
        const auto writable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        QFile::setPermissions(isolated.path(), writable);
        QFile::setPermissions(store_folder, writable);
    }
}

// Written out because QTEST_MAIN creates the application object itself and leaves no place for a
// step before it.
int main(int argc, char *argv[])
{
    ScopedMount::enter_private_namespace(); // before the application object starts threads
    QApplication app(argc, argv);
    TestCaptureFailures test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_capture_failures.moc"
