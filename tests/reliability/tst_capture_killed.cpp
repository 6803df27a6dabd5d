#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <memory>

#include "capture_frame.h"
#include "reliability/capture_checks.h"
#include "screen_grabber.h"
#include "support/fake_grabber.h"
#include "support/pattern_window.h"
#include "support/test_support.h"

namespace {

const QSize LARGE(8000, 8000);
const char *CHILD_FLAG = "--write-capture";

// The child: the real frame saving one large capture into the folder, then exiting.
int write_one_capture(int argc, char *argv[], const QString &folder)
{
    IsolatedSettings isolated;
    QApplication app(argc, argv);
    CaptureFrame frame;
    frame.set_capture_size(LARGE.width(), LARGE.height(), QStringLiteral("custom"));
    // Incompressible pixels; the parent learns the moment writing begins.
    frame.set_screen_grabber(std::make_unique<FakeGrabber>([](const QRect &box) {
        QImage image = pattern_image(box.size());
        std::fputs("grabbed\n", stdout);
        std::fflush(stdout);
        return GrabResult{image};
    }));
    frame.set_output_folder(folder);
    QObject::connect(&frame, &CaptureFrame::capture_finished, &app,
                     [&app](bool ok, const QString &message) {
                         std::printf("finished %s\n", qPrintable(message));
                         std::fflush(stdout);
                         app.exit(ok ? 0 : 1);
                     });
    frame.show();
    frame.capture();
    return app.exec();
}

} // namespace

// A capture killed with SIGKILL at any moment of writing leaves no truncated PNG under a final
// name: the file gets its name only once it is whole.
class TestCaptureKilled : public QObject
{
    Q_OBJECT

private slots:
    void killed_mid_write();

private:
    // Starts a child writing into folder and waits until it has its pixels; false if it never
    // got there.
    bool start_writer(QProcess *child, const QString &folder);

    // The killed writers' temporary folder: what they leave there goes with the test.
    QTemporaryDir _writers_temp;
};

bool TestCaptureKilled::start_writer(QProcess *child, const QString &folder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("TMPDIR"), _writers_temp.path());
    child->setProcessEnvironment(environment);
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child->start(QCoreApplication::applicationFilePath(),
                 {QString::fromLatin1(CHILD_FLAG), folder});
    if (!child->waitForStarted(10000))
        return false;
    while (child->waitForReadyRead(60000)) {
        while (child->canReadLine()) {
            if (child->readLine().startsWith("grabbed"))
                return true;
        }
    }
    return false;
}

void TestCaptureKilled::killed_mid_write()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());

    // One whole run first: it must succeed, and it tells how long writing takes here.
    qint64 write_ms = 0;
    {
        QProcess child;
        QVERIFY2(start_writer(&child, folder.path()), "the writer never reached its grab");
        QElapsedTimer writing;
        writing.start();
        QVERIFY(child.waitForFinished(300000));
        write_ms = writing.elapsed();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        const CaptureListing listing = list_captures(folder.path());
        QCOMPARE(listing.finals.size(), 1);
        QVERIFY2(listing.partials.isEmpty(), qPrintable(listing.partials.join(u' ')));
        const QString path = QDir(folder.path()).filePath(listing.finals.first());
        const QString problem = png_problem(path, LARGE);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QImageReader::setAllocationLimit(0);
        QImage written(path);
        QCOMPARE(written.convertToFormat(QImage::Format_RGB32), pattern_image(LARGE));
        qInfo("one %dx%d capture of noise: %lld ms from grab to exit, %.1f MB", LARGE.width(),
              LARGE.height(), write_ms, double(QFileInfo(path).size()) / 1e6);
        empty_folder(folder.path());
    }

    // Then kills spread over that time: before the claim nothing may carry a final name, after
    // it the file must be whole. (Where the file system has O_TMPFILE, the temporary file has
    // no name until the claim, so a kill leaves nothing at all.)
    int mid_write = 0;
    int partials_left = 0;
    for (const double fraction : {0.02, 0.1, 0.25, 0.4, 0.55, 0.7, 0.85, 1.2}) {
        QProcess child;
        QVERIFY2(start_writer(&child, folder.path()), "the writer never reached its grab");
        QThread::msleep(ulong(fraction * double(write_ms)));
        child.kill();
        QVERIFY(child.waitForFinished(30000));

        const CaptureListing listing = list_captures(folder.path());
        const bool finished = child.readAll().contains("finished");
        QVERIFY2(listing.others.isEmpty(), qPrintable(listing.others.join(u' ')));
        for (const QString &name : listing.finals) {
            const QString problem = png_problem(QDir(folder.path()).filePath(name), LARGE);
            QVERIFY2(
                problem.isEmpty(),
                qPrintable(
                    QStringLiteral("killed at %1 of the write: %2").arg(fraction).arg(problem)));
        }
        // A writer that said it finished has its whole file; one killed before may have got as
        // far as the claim, so it has none or a whole one.
        QVERIFY(listing.finals.size() <= 1);
        if (finished)
            QCOMPARE(listing.finals.size(), 1);
        else if (listing.finals.isEmpty())
            ++mid_write;
        partials_left += int(listing.partials.size());
        empty_folder(folder.path());
    }
    qInfo("%d of 8 kills landed while writing; %d left a hidden partial file", mid_write,
          partials_left);
    // Timing decides where a kill lands; most of them must fall inside the write to mean much.
    QVERIFY2(mid_write >= 3, "too few kills landed inside the write to show anything");
}

int main(int argc, char *argv[])
{
    if (argc >= 3 && qstrcmp(argv[1], CHILD_FLAG) == 0)
        return write_one_capture(argc, argv, QString::fromLocal8Bit(argv[2]));
    QApplication app(argc, argv);
    TestCaptureKilled test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_capture_killed.moc"
