#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <windows.h>

#include "app_constants.h"
#include "windows/win32_test_support.h"

// The deployed program (build-windows/dist) started more than once in one session, as a user
// does from the Start menu or Explorer: one instance, whose windows come back to the front.
class TestWindowsInstance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void second_start_restores_and_activates_the_first();
    void command_line_runs_beside_the_first();
    void killed_first_is_taken_over();
    void cleanupTestCase();
};

namespace {

constexpr int START_MS = 30000;

QString program()
{
    return QDir(QStringLiteral(QUENDRIX_DIST_DIR)).filePath(QStringLiteral("quendrix.exe"));
}

QString store_key()
{
    return QStringLiteral("Software\\%1\\%2")
        .arg(QLatin1String(APP_ORGANIZATION), QLatin1String(APP_NAME));
}

// One start of the program, ended when it goes out of scope.
class Start
{
public:
    explicit Start(const QStringList &arguments = {})
    {
        _process.setProcessChannelMode(QProcess::ForwardedChannels);
        _process.start(program(), arguments);
        _process.waitForStarted(START_MS);
    }
    ~Start()
    {
        if (_process.state() != QProcess::NotRunning) {
            _process.kill();
            _process.waitForFinished();
        }
    }

    // Waits until the process shows its frame ("Quendrix") and bar ("Quendrix ..."); false if
    // it ends first or they don't come.
    bool wait_for_windows()
    {
        const QDeadlineTimer deadline(START_MS);
        while (!deadline.hasExpired() && _process.state() == QProcess::Running) {
            _frame = _bar = TopWindow();
            for (const TopWindow &window : visible_windows_of(_process.processId())) {
                if (window.title == QLatin1String("Quendrix"))
                    _frame = window;
                else if (window.title.startsWith(QLatin1String("Quendrix ")))
                    _bar = window;
            }
            if (_frame.handle && _bar.handle)
                return true;
            QTest::qWait(100);
        }
        return false;
    }
    // The exit code once it ended by itself; -1 if it is still running after the start's time.
    int exit_code()
    {
        if (_process.state() != QProcess::NotRunning && !_process.waitForFinished(START_MS))
            return -1;
        return _process.exitStatus() == QProcess::NormalExit ? _process.exitCode() : -1;
    }
    bool running() const { return _process.state() == QProcess::Running; }
    void kill()
    {
        _process.kill();
        _process.waitForFinished();
    }
    HWND frame() const { return reinterpret_cast<HWND>(_frame.handle); }
    HWND bar() const { return reinterpret_cast<HWND>(_bar.handle); }

private:
    QProcess _process;
    TopWindow _frame;
    TopWindow _bar;
};

} // namespace

void TestWindowsInstance::initTestCase()
{
    QVERIFY2(QFileInfo::exists(program()),
             qPrintable(program() + QStringLiteral(" is missing: run make windows")));
    delete_registry_key(store_key());
}

void TestWindowsInstance::cleanupTestCase()
{
    delete_registry_key(store_key());
}

void TestWindowsInstance::second_start_restores_and_activates_the_first()
{
    Start first;
    QVERIFY2(first.wait_for_windows(), "the first start shows no windows");

    // The frame minimized from its taskbar button, and another window in front.
    ShowWindow(first.frame(), SW_MINIMIZE);
    QTRY_VERIFY(IsIconic(first.frame()));
    QWidget other;
    other.setWindowTitle(QStringLiteral("other"));
    other.setGeometry(200, 200, 400, 300);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    const auto other_handle = std::uintptr_t(other.winId());
    QTRY_VERIFY(bring_to_front(other_handle) && is_foreground(other_handle));

    Start second;
    QCOMPARE(second.exit_code(), 0);
    QVERIFY(first.running());
    QTRY_VERIFY_WITH_TIMEOUT(!IsIconic(first.frame()), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(is_foreground(std::uintptr_t(first.frame())), 10000);
    QVERIFY(IsWindowVisible(first.bar()));
    // Nothing of the second one stays on the screen.
    QVERIFY(first.wait_for_windows());

    // The first one answers every later start, not just one.
    QVERIFY(bring_to_front(other_handle));
    QTRY_VERIFY(is_foreground(other_handle));
    Start third;
    QCOMPARE(third.exit_code(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(is_foreground(std::uintptr_t(first.frame())), 10000);
}

void TestWindowsInstance::command_line_runs_beside_the_first()
{
    Start first;
    QVERIFY2(first.wait_for_windows(), "the first start shows no windows");
    const QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("box.png"));
    Start capture({QStringLiteral("--capture"), QStringLiteral("0,0,64,48"),
                   QStringLiteral("--output"), QDir::toNativeSeparators(path)});
    QCOMPARE(capture.exit_code(), 0);
    QCOMPARE(QImage(path).size(), QSize(64, 48));
    QVERIFY(first.running());
}

void TestWindowsInstance::killed_first_is_taken_over()
{
    {
        Start killed;
        QVERIFY2(killed.wait_for_windows(), "the first start shows no windows");
        killed.kill();
    }
    Start next;
    QVERIFY2(next.wait_for_windows(), "a start after a killed one shows no windows");
    // It holds the claim now: a start after it comes to it.
    Start later;
    QCOMPARE(later.exit_code(), 0);
    QVERIFY(next.running());
}

QTEST_MAIN(TestWindowsInstance)
#include "tst_windows_instance.moc"
