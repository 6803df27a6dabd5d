#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <memory>

#include "support/test_support.h"

// The program started as a user starts it, on the test's X server and on a second one: one
// windowed instance per X server, whatever else runs.
class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void initTestCase();
    void cleanupTestCase();
    void second_start_brings_the_first_forward();
    void minimized_first_comes_back();
    void starts_at_once_leave_one();
    void command_line_runs_beside_the_first();
    void killed_first_is_taken_over();
    void another_x_server_is_another_desktop();
    void display_option_names_the_desktop();

private:
    IsolatedSettings _store;
    // openbox on the test's server where QUENDRIX_TEST_WINDOW_MANAGER is set.
    std::unique_ptr<QProcess> _window_manager;
    // The lock and the socket of each run's claims, in a runtime folder of the test's own.
    std::unique_ptr<QTemporaryDir> _runtime;
};

namespace {

const QString FRAME_TITLE = QStringLiteral("^Quendrix$");
const QString BAR_TITLE = QStringLiteral("^Quendrix ");
constexpr int START_MS = 30000;

QString test_display()
{
    return qEnvironmentVariable("DISPLAY");
}

QProcessEnvironment environment_on(const QString &display)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    return environment;
}

// An X tool's standard output on display; empty if it fails.
QByteArray x_tool(const QString &display, const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.setProcessEnvironment(environment_on(display));
    process.start(tool, arguments);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return QByteArray();
    }
    return process.exitCode() == 0 ? process.readAllStandardOutput() : QByteArray();
}

QList<quint64> numbers(const QByteArray &lines)
{
    QList<quint64> values;
    for (const QByteArray &line : lines.split('\n')) {
        if (!line.trimmed().isEmpty())
            values.append(line.trimmed().toULongLong());
    }
    return values;
}

// The viewable windows titled like pattern, of one process (any when process_id is 0).
QList<quint64> windows(const QString &display, const QString &pattern, qint64 process_id = 0)
{
    QStringList arguments{QStringLiteral("search"), QStringLiteral("--all"),
                          QStringLiteral("--onlyvisible")};
    if (process_id)
        arguments << QStringLiteral("--pid") << QString::number(process_id);
    arguments << QStringLiteral("--name") << pattern;
    return numbers(x_tool(display, QStringLiteral("xdotool"), arguments));
}

quint64 focus(const QString &display)
{
    const QList<quint64> focused =
        numbers(x_tool(display, QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}));
    return focused.isEmpty() ? 0 : focused.first();
}

// The top-level windows, top-most first, as xwininfo lists them.
QList<quint64> stacking(const QString &display)
{
    static const QRegularExpression id(QStringLiteral(R"(^\s+0x([0-9a-f]+) )"),
                                       QRegularExpression::MultilineOption);
    const QString tree =
        QString::fromUtf8(x_tool(display, QStringLiteral("xwininfo"), {"-root", "-children"}));
    QList<quint64> order;
    for (const QRegularExpressionMatch &match : id.globalMatch(tree))
        order.append(match.captured(1).toULongLong(nullptr, 16));
    return order;
}

bool above(const QList<quint64> &order, quint64 upper, quint64 lower)
{
    const qsizetype upper_at = order.indexOf(upper);
    const qsizetype lower_at = order.indexOf(lower);
    return upper_at >= 0 && lower_at >= 0 && upper_at < lower_at;
}

// One start of the program, ended when it goes out of scope.
class Start
{
public:
    enum class Naming { Environment, Option };

    // On display, named by DISPLAY or by Qt's -display (DISPLAY then names the test's).
    explicit Start(const QString &display = test_display(), Naming naming = Naming::Environment)
        : _display(display)
    {
        QStringList arguments;
        if (naming == Naming::Option)
            arguments << QStringLiteral("-display") << display;
        _process.setProcessEnvironment(
            environment_on(naming == Naming::Option ? test_display() : display));
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start(QStringLiteral(QUENDRIX_PROGRAM), arguments);
        _process.waitForStarted(START_MS);
    }
    ~Start()
    {
        if (_process.state() != QProcess::NotRunning) {
            _process.kill();
            _process.waitForFinished();
        }
    }

    // The process's window titled like pattern once it is viewable; 0 if none comes, or the
    // process ends first.
    quint64 window(const QString &pattern)
    {
        QDeadlineTimer deadline(START_MS);
        while (!deadline.hasExpired() && _process.state() == QProcess::Running) {
            const QList<quint64> found = windows(_display, pattern, _process.processId());
            if (!found.isEmpty())
                return found.first();
            QTest::qWait(50);
        }
        return 0;
    }
    // The exit code once it ended by itself, -1 if it didn't within the start's time.
    int exit_code()
    {
        if (_process.state() != QProcess::NotRunning && !_process.waitForFinished(START_MS)) {
            // Whether it took the desktop over (a frame of its own) or hangs.
            qWarning("start %lld still runs, %s frame of its own", _process.processId(),
                     windows(_display, FRAME_TITLE, _process.processId()).isEmpty() ? "without"
                                                                                    : "with a");
            return -1;
        }
        if (_process.exitStatus() != QProcess::NormalExit) {
            qWarning("start crashed");
            return -1;
        }
        return _process.exitCode();
    }
    bool running() const { return _process.state() == QProcess::Running; }
    // Ends it as a crash or a kill would: nothing of it is cleaned up.
    void kill()
    {
        _process.kill();
        _process.waitForFinished();
    }

private:
    QString _display;
    QProcess _process;
};

// A second X server of the same user, for as long as it is in scope.
class SecondServer
{
public:
    SecondServer()
    {
        _server.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1280x800x24",
                                               "-noreset", "-nolisten", "tcp"});
        if (_server.waitForStarted(10000) && _server.waitForReadyRead(20000))
            _display = QStringLiteral(":") + QString::fromLatin1(_server.readLine().trimmed());
    }
    ~SecondServer()
    {
        _server.terminate();
        if (!_server.waitForFinished(10000)) {
            _server.kill();
            _server.waitForFinished();
        }
    }
    QString display() const { return _display; }

private:
    QProcess _server;
    QString _display;
};

} // namespace

void TestSingleInstance::initTestCase()
{
    if (!qEnvironmentVariableIsSet("QUENDRIX_TEST_WINDOW_MANAGER"))
        return;
    _window_manager = std::make_unique<QProcess>();
    _window_manager->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    QVERIFY(_window_manager->waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(
        x_tool(test_display(), QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"})
            .contains("window id"),
        20000);
}

void TestSingleInstance::cleanupTestCase()
{
    if (_window_manager) {
        _window_manager->terminate();
        _window_manager->waitForFinished(10000);
    }
}

void TestSingleInstance::init()
{
    _runtime = std::make_unique<QTemporaryDir>();
    QVERIFY(_runtime->isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(_runtime->path()));
}

void TestSingleInstance::cleanup()
{
    _runtime.reset();
}

void TestSingleInstance::second_start_brings_the_first_forward()
{
    Start first;
    const quint64 frame = first.window(FRAME_TITLE);
    const quint64 bar = first.window(BAR_TITLE);
    QVERIFY2(frame && bar, "the first start shows no frame and bar");

    // Another window over both, with the keyboard.
    QWidget cover;
    cover.setWindowTitle(QStringLiteral("cover"));
    cover.setGeometry(QGuiApplication::primaryScreen()->geometry());
    cover.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cover));
    cover.raise();
    cover.activateWindow();
    const quint64 cover_id = cover.winId();
    QTRY_COMPARE(focus(test_display()), cover_id);
    // A window manager keeps the frame above every normal window; without one, the cover is
    // over both until the frame is raised.
    if (!_window_manager) {
        QTRY_VERIFY(above(stacking(test_display()), cover_id, frame));
        QTRY_VERIFY(above(stacking(test_display()), cover_id, bar));
    }

    Start second;
    QCOMPARE(second.exit_code(), 0);
    QVERIFY(first.running());
    QTRY_COMPARE(focus(test_display()), frame);
    if (!_window_manager) {
        QTRY_VERIFY(above(stacking(test_display()), frame, cover_id));
        QTRY_VERIFY(above(stacking(test_display()), bar, frame));
    }
    QCOMPARE(windows(test_display(), FRAME_TITLE), QList<quint64>{frame});

    // And again: the first keeps answering.
    cover.raise();
    cover.activateWindow();
    // A loaded machine (a sanitizer build beside the other sessions) may take its time.
    QTRY_COMPARE_WITH_TIMEOUT(focus(test_display()), cover_id, 20000);
    Start third;
    QCOMPARE(third.exit_code(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(focus(test_display()), frame, 20000);

    // A first one that quits lets go of everything it held.
    QVERIFY(QProcess::execute(QStringLiteral("xdotool"), {"key", "Escape"}) == 0);
    QCOMPARE(first.exit_code(), 0);
    QVERIFY(QDir(_runtime->path()).isEmpty());
}

void TestSingleInstance::minimized_first_comes_back()
{
    if (!_window_manager)
        QSKIP("only a window manager minimizes a window");
    Start first;
    const quint64 frame = first.window(FRAME_TITLE);
    const quint64 bar = first.window(BAR_TITLE);
    QVERIFY2(frame && bar, "the first start shows no frame and bar");
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"),
                               {QStringLiteral("windowminimize"), QString::number(frame)}),
             0);
    QTRY_VERIFY(windows(test_display(), FRAME_TITLE).isEmpty());
    QTRY_VERIFY(windows(test_display(), BAR_TITLE).isEmpty());

    Start second;
    QCOMPARE(second.exit_code(), 0);
    QTRY_COMPARE(windows(test_display(), FRAME_TITLE), QList<quint64>{frame});
    QTRY_COMPARE(windows(test_display(), BAR_TITLE), QList<quint64>{bar});
    QTRY_COMPARE(focus(test_display()), frame);
}

void TestSingleInstance::starts_at_once_leave_one()
{
    std::vector<std::unique_ptr<Start>> starts;
    for (int i = 0; i < 4; ++i)
        starts.push_back(std::make_unique<Start>());
    // The one that claimed the desktop shows its frame; every other one ends with 0.
    const auto ended = [&starts] {
        return std::count_if(starts.cbegin(), starts.cend(),
                             [](const auto &start) { return !start->running(); });
    };
    QTRY_COMPARE_WITH_TIMEOUT(ended(), 3, START_MS);
    for (const auto &start : starts) {
        if (!start->running())
            QCOMPARE(start->exit_code(), 0);
    }
    QTRY_COMPARE(windows(test_display(), FRAME_TITLE).size(), 1);
    // No late fourth start: the survivor stays.
    QTest::qWait(500);
    QCOMPARE(ended(), 3);
}

void TestSingleInstance::command_line_runs_beside_the_first()
{
    Start first;
    QVERIFY(first.window(FRAME_TITLE));
    const QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("box.png"));
    QProcess capture;
    capture.start(QStringLiteral(QUENDRIX_PROGRAM),
                  {QStringLiteral("--capture"), QStringLiteral("0,0,64,48"),
                   QStringLiteral("--output"), path});
    QVERIFY(capture.waitForFinished(START_MS));
    QCOMPARE(capture.exitCode(), 0);
    QCOMPARE(QImage(path).size(), QSize(64, 48));
    QVERIFY(first.running());
}

void TestSingleInstance::killed_first_is_taken_over()
{
    {
        Start killed;
        QVERIFY(killed.window(FRAME_TITLE));
        killed.kill();
    }
    // What the killed one held is still there.
    QVERIFY(!QDir(_runtime->path()).isEmpty());

    Start next;
    const quint64 frame = next.window(FRAME_TITLE);
    QVERIFY2(frame, "a start after a killed one shows no frame");
    // It holds the claim now: a start after it comes to it.
    Start later;
    QCOMPARE(later.exit_code(), 0);
    QVERIFY(next.running());
    QCOMPARE(windows(test_display(), FRAME_TITLE), QList<quint64>{frame});
}

void TestSingleInstance::another_x_server_is_another_desktop()
{
    const SecondServer server;
    QVERIFY2(!server.display().isEmpty(), "no second X server");

    Start here;
    QVERIFY(here.window(FRAME_TITLE));
    Start there(server.display());
    QVERIFY2(there.window(FRAME_TITLE), "the start on the second server shows no frame");
    QVERIFY(here.running());
    // Each server's instance is that server's first.
    Start there_again(server.display());
    QCOMPARE(there_again.exit_code(), 0);
    QVERIFY2(here.running(), "the first start on the test's server ended");
    Start here_again;
    QCOMPARE(here_again.exit_code(), 0);
    QCOMPARE(windows(server.display(), FRAME_TITLE).size(), 1);
    QCOMPARE(windows(test_display(), FRAME_TITLE).size(), 1);
}

void TestSingleInstance::display_option_names_the_desktop()
{
    const SecondServer server;
    QVERIFY2(!server.display().isEmpty(), "no second X server");

    // DISPLAY names the test's server, -display the second one, where the frame goes.
    Start there(server.display(), Start::Naming::Option);
    QVERIFY2(there.window(FRAME_TITLE), "the start with -display shows no frame");
    Start here;
    QVERIFY2(here.window(FRAME_TITLE), "the test's server counts as taken");
    Start there_again(server.display());
    QCOMPARE(there_again.exit_code(), 0);
}

QTEST_MAIN(TestSingleInstance)
#include "tst_single_instance_xcb.moc"
