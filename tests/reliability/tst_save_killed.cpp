#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <unistd.h>
#endif

#include "capture_file.h"
#include "capture_names.h"
#include "messages.h"
#include "reliability/capture_checks.h"
#include "save_steps.h"
#include "support/patterns.h"
#include "support/scoped_mount.h"

namespace {

const char *CHILD_FLAG = "--save-until-step";
const QString STAMP = QStringLiteral("20240305_070809");
const QSize SIZE(320, 240);

enum class Disk { Local, KernelFat, FuseFat };

// Whether folder's file system makes files without a name (Linux, most local disks).
bool makes_unnamed_files(const QString &folder)
{
#ifdef O_TMPFILE
    const int descriptor =
        ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    ::close(descriptor);
    return true;
#else
    Q_UNUSED(folder);
    return false;
#endif
}

int kill_at_step = 0;
int steps_seen = 0;

// As abrupt as a kill from outside: nothing of the program runs after it.
[[noreturn]] void die_now()
{
#ifdef Q_OS_WIN
    std::_Exit(9);
#else
    std::raise(SIGKILL);
    std::_Exit(9);
#endif
}

void kill_before_chosen_step(const char *step)
{
    if (++steps_seen != kill_at_step)
        return;
    std::printf("killed before: %s\n", step);
    std::fflush(stdout);
    die_now();
}

// The child: one save of the stamp's series into folder, killed before its step-th step
// (0: never).
int save_until_step(int step, const QString &folder)
{
    kill_at_step = step;
    set_save_step_observer(kill_before_chosen_step);
    const CaptureInfo info{QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)), QRect(QPoint(), SIZE)};
    const SavedCapture saved = save_capture(pattern_image(SIZE), folder, STAMP, info);
    const bool ok = !saved.failure.failed();
    std::printf("saved %s\n", qPrintable(ok ? saved.path : messages::reason(saved.failure)));
    return ok ? 0 : 1;
}

struct ChildRun
{
    QString killed_before; // the step the child died before, empty if it ran to its end
    QString saved;         // what it saved (or why it could not)
    int exit_code = -1;
};

ChildRun run_saver(const QString &folder, int step)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(CHILD_FLAG), QString::number(step), folder});
    ChildRun run;
    if (!child.waitForFinished(60000))
        return run;
    // Windows ends the child's lines with \r\n.
    for (const QByteArray &line : child.readAll().replace('\r', "").split('\n')) {
        if (line.startsWith("killed before: "))
            run.killed_before = QString::fromUtf8(line.mid(15));
        else if (line.startsWith("saved "))
            run.saved = QString::fromUtf8(line.mid(6));
    }
    run.exit_code = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    return run;
}

} // namespace

// A save killed before any one of its steps, on every kind of file system the claim treats in
// its own way: nothing empty or cut short ever carries a final name, and the next save leaves
// no trace of the dead one and takes the first free name of the series.
class TestSaveKilled : public QObject
{
    Q_OBJECT

private slots:
    void killed_before_each_step_data();
    void killed_before_each_step();
};

void TestSaveKilled::killed_before_each_step_data()
{
    QTest::addColumn<Disk>("disk");
    QTest::addColumn<QString>("claim_step"); // the step that shows which claim the disk gets
#ifdef Q_OS_WIN
    QTest::newRow("temporary folder") << Disk::Local << "move without replacing";
#else
    QTest::newRow("temporary folder") << Disk::Local << "link the final name";
#endif
    // No hard links: the kernel's FAT renames without replacing.
    QTest::newRow("vfat, kernel") << Disk::KernelFat << "rename without replacing";
    // Neither: the claim goes through a placeholder.
    QTest::newRow("FAT through FUSE") << Disk::FuseFat << "make the placeholder";
}

void TestSaveKilled::killed_before_each_step()
{
    QFETCH(Disk, disk);
    QFETCH(QString, claim_step);
    QTemporaryDir top;
    QVERIFY(top.isValid());
    const QString folder = top.filePath(QStringLiteral("captures"));
    QVERIFY(QDir().mkdir(folder));
    std::optional<ScopedMount> mount;
    if (disk != Disk::Local) {
        mount.emplace(ScopedMount::fat(folder, 32 << 20,
                                       disk == Disk::KernelFat ? ScopedMount::FatDriver::Kernel
                                                               : ScopedMount::FatDriver::Fuse));
        if (!mount->ok())
            QSKIP(qPrintable("no FAT file system can be mounted here: " + mount->error()));
    }

    QStringList steps;
    int partials_left = 0;
    for (int step = 1;; ++step) {
        QVERIFY2(step < 50, "the save never got to its end");
        const ChildRun killed = run_saver(folder, step);
        if (killed.killed_before.isEmpty()) {
            // Every step had its kill: this save went through them all.
            QVERIFY2(killed.exit_code == 0, qPrintable(killed.saved));
            QCOMPARE(killed.saved, QDir(folder).filePath(STAMP + ".png"));
            break;
        }
        steps << killed.killed_before;
        const QString where = QStringLiteral("killed before \"%1\"").arg(killed.killed_before);

        // The next start: a save that runs to its end.
        const ChildRun next = run_saver(folder, 0);
        QVERIFY2(next.exit_code == 0, qPrintable(where + ": " + next.saved));
        const CaptureListing listing = list_captures(folder);
        QVERIFY2(listing.others.isEmpty(), qPrintable(where + ": " + listing.others.join(u' ')));
        for (const QString &name : listing.finals) {
            const QString problem = png_problem(QDir(folder).filePath(name), SIZE);
            QVERIFY2(problem.isEmpty(), qPrintable(where + ": " + problem));
        }
        // The dead save has its whole file or none; either way no name of the series is skipped.
        QVERIFY2(listing.finals.size() == 1 || listing.finals.size() == 2,
                 qPrintable(where + ": " + listing.finals.join(u' ')));
        QStringList series;
        for (int counter = 0; counter < listing.finals.size(); ++counter)
            series << capture_file_name(STAMP, counter);
        QCOMPARE(listing.finals, series);
        QCOMPARE(next.saved, QDir(folder).filePath(series.last()));
        partials_left += int(listing.partials.size());
        empty_folder(folder);
    }
    qInfo("killed before each of: %s; %d hidden temporary files left", qPrintable(steps.join(", ")),
          partials_left);
    // Where the temporary file has no name until it gets the final one, no kill leaves one.
    if (makes_unnamed_files(folder))
        QCOMPARE(partials_left, 0);
    QVERIFY2(steps.contains(claim_step),
             qPrintable("this disk's claim was not the one expected: " + steps.join(", ")));
}

int main(int argc, char *argv[])
{
    if (argc >= 4 && qstrcmp(argv[1], CHILD_FLAG) == 0)
        return save_until_step(std::atoi(argv[2]), QString::fromLocal8Bit(argv[3]));
    ScopedMount::enter_private_namespace(); // before the application object starts threads
    QCoreApplication app(argc, argv);
    TestSaveKilled test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_save_killed.moc"
