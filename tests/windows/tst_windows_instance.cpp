#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <windows.h>

#include "windows/deployed_program.h"
#include "windows/win32_test_support.h"

// The deployed program started more than once in one session, as a user does from the Start
// menu or Explorer: one instance, whose windows come back to the front.
class TestWindowsInstance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void second_start_restores_and_activates_the_first();
    void command_line_runs_beside_the_first();
    void killed_first_is_taken_over();
    void cleanupTestCase();

private:
    // Starts the program once more and waits for it to end by itself: its exit code, or -1.
    int later_start_exit_code() const;

    DeployedProgram _deployed;
};

namespace {

constexpr int START_MS = 30000;

HWND handle(const TopWindow &window)
{
    return reinterpret_cast<HWND>(window.handle);
}

void end(QProcess *process)
{
    process->kill();
    process->waitForFinished();
}

} // namespace

void TestWindowsInstance::initTestCase()
{
    const QString problem = _deployed.prepare(QStringLiteral(QUENDRIX_DIST_DIR));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    delete_registry_key(program_store_key());
}

void TestWindowsInstance::cleanupTestCase()
{
    delete_registry_key(program_store_key());
}

int TestWindowsInstance::later_start_exit_code() const
{
    QProcess later;
    if (!_deployed.start(&later))
        return -1;
    if (!later.waitForFinished(START_MS)) {
        end(&later);
        return -1;
    }
    return later.exitStatus() == QProcess::NormalExit ? later.exitCode() : -1;
}

void TestWindowsInstance::second_start_restores_and_activates_the_first()
{
    QProcess first;
    TopWindow frame;
    TopWindow bar;
    QVERIFY2(_deployed.start_shown(&first, &frame, &bar), "the first start shows no windows");

    // The frame minimized from its taskbar button, and another window in front.
    ShowWindow(handle(frame), SW_MINIMIZE);
    QTRY_VERIFY(IsIconic(handle(frame)));
    QWidget other;
    other.setWindowTitle(QStringLiteral("other"));
    other.setGeometry(200, 200, 400, 300);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    const auto other_handle = std::uintptr_t(other.winId());
    QTRY_VERIFY(bring_to_front(other_handle) && is_foreground(other_handle));

    QCOMPARE(later_start_exit_code(), 0);
    QCOMPARE(first.state(), QProcess::Running);
    QTRY_VERIFY_WITH_TIMEOUT(!IsIconic(handle(frame)), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(is_foreground(frame.handle), 10000);
    QVERIFY(IsWindowVisible(handle(bar)));

    // The first one answers every later start, not just one.
    QVERIFY(bring_to_front(other_handle));
    QTRY_VERIFY(is_foreground(other_handle));
    QCOMPARE(later_start_exit_code(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(is_foreground(frame.handle), 10000);
    end(&first);
}

void TestWindowsInstance::command_line_runs_beside_the_first()
{
    QProcess first;
    TopWindow frame;
    TopWindow bar;
    QVERIFY2(_deployed.start_shown(&first, &frame, &bar), "the first start shows no windows");
    const QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("box.png"));
    QProcess capture;
    capture.setProcessChannelMode(QProcess::ForwardedChannels);
    capture.start(_deployed.program(),
                  {QStringLiteral("--capture"), QStringLiteral("0,0,64,48"),
                   QStringLiteral("--output"), QDir::toNativeSeparators(path)});
    QVERIFY(capture.waitForFinished(START_MS));
    QCOMPARE(capture.exitCode(), 0);
    QCOMPARE(QImage(path).size(), QSize(64, 48));
    QCOMPARE(first.state(), QProcess::Running);
    end(&first);
}

void TestWindowsInstance::killed_first_is_taken_over()
{
    QProcess killed;
    TopWindow frame;
    TopWindow bar;
    QVERIFY2(_deployed.start_shown(&killed, &frame, &bar), "the first start shows no windows");
    end(&killed);

    QProcess next;
    QVERIFY2(_deployed.start_shown(&next, &frame, &bar),
             "a start after a killed one shows no windows");
    // It holds the claim now: a start after it comes to it.
    QCOMPARE(later_start_exit_code(), 0);
    QCOMPARE(next.state(), QProcess::Running);
    end(&next);
}

QTEST_MAIN(TestWindowsInstance)
#include "tst_windows_instance.moc"
