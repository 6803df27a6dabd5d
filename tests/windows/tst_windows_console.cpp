#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <algorithm>

#include "app_constants.h"
#include "command_line.h"
#include "console_test_support.h"
#include "deployed_program.h"
#include "messages.h"
#include "pe_resources.h"

// quendrix.com, the console twin, typed at a prompt as a user types it ("cmd /c quendrix ...",
// where PATHEXT finds the .com before the .exe): its exit status, and its output byte for byte
// through a pipe (UTF-8) and on a console (UTF-16, read back from the console's screen), for
// non-ASCII paths and Japanese messages. A windowed command line goes on to quendrix.exe. And
// quendrix.exe itself started as Explorer starts it, without a console: what it would print
// shows in a message box.
class TestWindowsConsole : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void twin_is_a_console_program();
    void twin_has_the_program_resources();
    void through_a_pipe_data() { add_command_rows(); }
    void through_a_pipe();
    void on_a_console_data() { add_command_rows(); }
    void on_a_console();
    void windowed_command_line_goes_to_the_program();
    void without_a_console_data();
    void without_a_console();

private:
    void add_command_rows();
    QString file_in_work(const QString &name) const;

    DeployedProgram _deployed;
    QString _twin;
    QTemporaryDir _work;
};

namespace {

const QString CMD = QStringLiteral("C:\\windows\\system32\\cmd.exe");
constexpr int RUN_TIMEOUT_MS = 60000;

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString quoted(const QString &path)
{
    return u'"' + native(path) + u'"';
}

QString refusal(const QString &error)
{
    return QStringLiteral("quendrix: %1\n").arg(error) + command_line_usage();
}

// What a message box shows of text: no line end after the last line.
QString without_final_line_ends(QString text)
{
    while (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

// What a console shows of text: the blanks at a line's end are the console's own.
QString as_console_shows(const QString &text)
{
    QStringList lines = text.split(u'\n');
    for (QString &line : lines) {
        while (line.endsWith(u' '))
            line.chop(1);
    }
    return lines.join(u'\n');
}

// The subsystem field of a program file's optional header: 2 a GUI program, 3 a console one.
int subsystem_of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray head = file.read(4096);
    if (head.size() < 0x40 || !head.startsWith("MZ"))
        return -1;
    const qint64 pe = qFromLittleEndian<quint32>(head.constData() + 0x3c);
    // The signature (4 bytes), the file header (20), then Subsystem at 68 into the optional one.
    const qint64 field = pe + 4 + 20 + 68;
    if (field + 2 > head.size() || head.mid(pe, 4) != QByteArray("PE\0\0", 4))
        return -1;
    return qFromLittleEndian<quint16>(head.constData() + field);
}

} // namespace

void TestWindowsConsole::initTestCase()
{
    QVERIFY(_work.isValid());
    const QString problem = _deployed.prepare(QStringLiteral(QUENDRIX_DIST_DIR));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    _twin = QDir(_deployed.folder()).filePath(QStringLiteral("quendrix.com"));
    QVERIFY2(QFileInfo::exists(_twin), "dist holds no quendrix.com: run make windows");
    // A file the capture must not replace.
    QFile taken(file_in_work(QStringLiteral("vorhanden 既存.png")));
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.write("somebody else's file");
}

QString TestWindowsConsole::file_in_work(const QString &name) const
{
    return QDir(_work.path()).filePath(name);
}

void TestWindowsConsole::twin_is_a_console_program()
{
    // A prompt waits for a console program and takes its exit status; it does not for the
    // window program beside it.
    QCOMPARE(subsystem_of(_twin), 3);
    QCOMPARE(subsystem_of(_deployed.program()), 2);
}

void TestWindowsConsole::twin_has_the_program_resources()
{
    // The same manifest (the UTF-8 code page, the DPI awareness the capture needs), the same
    // version information under its own file name, the same icon.
    QString error;
    const QByteArray manifest = manifest_resources(_twin, &error).value(1);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(!manifest.isEmpty());
    QCOMPARE(manifest, manifest_resources(_deployed.program(), &error).value(1));
    VersionResource twin;
    VersionResource program;
    QVERIFY2(read_version_resource(_twin, &twin, &error), qPrintable(error));
    QVERIFY2(read_version_resource(_deployed.program(), &program, &error), qPrintable(error));
    QCOMPARE(twin.file_version, program.file_version);
    QCOMPARE(twin.strings.value(QStringLiteral("OriginalFilename")),
             QStringLiteral("quendrix.com"));
    twin.strings.remove(QStringLiteral("OriginalFilename"));
    program.strings.remove(QStringLiteral("OriginalFilename"));
    QCOMPARE(twin.strings, program.strings);
}

void TestWindowsConsole::add_command_rows()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<QString>("written"); // the file the run makes, if any

    const QString saved = file_in_work(QStringLiteral("Ärger 画面.png"));
    QTest::newRow("capture to a non-ASCII path")
        << QStringLiteral("--capture 0,0,16,16 --output ") + quoted(saved) << 0
        << native(saved) + u'\n' << QString() << saved;
    const QString taken = file_in_work(QStringLiteral("vorhanden 既存.png"));
    QTest::newRow("a Japanese failure")
        << QStringLiteral("--capture 0,0,16,16 --output ") + quoted(taken) << 1 << QString()
        << messages::not_saved(QStringLiteral("同じ名前のファイルがあります: ") + native(taken)) +
               u'\n'
        << QString();
    QTest::newRow("version") << QStringLiteral("--version") << 0
                             << QStringLiteral("%1 %2\n").arg(QLatin1String(APP_NAME),
                                                              QStringLiteral(QUENDRIX_VERSION))
                             << QString() << QString();
    QTest::newRow("/? is the help")
        << QStringLiteral("/?") << 0 << command_line_help() << QString() << QString();
    const QStringList malformed{QStringLiteral("quendrix"), QStringLiteral("--capture"),
                                QStringLiteral("1,2,3")};
    QTest::newRow("malformed box") << QStringLiteral("--capture 1,2,3") << 2 << QString()
                                   << refusal(parse_command_line(malformed).error) << QString();
    // Refused by the twin itself, before any window program.
    QTest::newRow("stray argument")
        << QStringLiteral("-style fusion \"Ärger 画面\"") << 2 << QString()
        << refusal(QStringLiteral("Unexpected argument \"Ärger 画面\"")) << QString();
    QTest::newRow("unknown option")
        << QStringLiteral("--nonsense") << 2 << QString()
        << refusal(QStringLiteral("Unknown option 'nonsense'.")) << QString();
}

void TestWindowsConsole::through_a_pipe()
{
    QFETCH(QString, arguments);
    QFETCH(int, exit_code);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(QString, written);
    QProcess prompt;
    prompt.setProcessEnvironment(DeployedProgram::environment());
    prompt.setWorkingDirectory(_deployed.folder());
    prompt.setProgram(CMD);
    prompt.setNativeArguments(QStringLiteral("/c quendrix ") + arguments);
    prompt.start();
    QVERIFY(prompt.waitForFinished(RUN_TIMEOUT_MS));
    QCOMPARE(prompt.exitCode(), exit_code);
    QCOMPARE(prompt.readAllStandardOutput(), out.toUtf8());
    // Standard output is binary, for a PNG on it; standard error stays a text stream, whose
    // line ends the C runtime writes as Windows' own.
    QCOMPARE(prompt.readAllStandardError(), err.toUtf8().replace("\n", "\r\n"));
    if (!written.isEmpty()) {
        QVERIFY(QFileInfo(written).size() > 0);
        QVERIFY(QFile::remove(written));
    }
}

void TestWindowsConsole::on_a_console()
{
    QFETCH(QString, arguments);
    QFETCH(int, exit_code);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(QString, written);
    const ConsoleRun run = run_in_new_console(CMD + QStringLiteral(" /c quendrix ") + arguments,
                                              _deployed.folder(), DeployedProgram::environment());
    QVERIFY(run.finished);
    QCOMPARE(run.exit_code, exit_code);
    // 8-bit text would show in the console's own code page: "Ã„rger ç”»é¢", "??".
    QCOMPARE(run.shown, as_console_shows(out + err));
    if (!written.isEmpty()) {
        QVERIFY(QFileInfo(written).size() > 0);
        QVERIFY(QFile::remove(written));
    }
}

void TestWindowsConsole::windowed_command_line_goes_to_the_program()
{
    // Qt titles the first window after -qwindowtitle: the title shows that the
    // arguments reached the window program whole.
    const QString title = QStringLiteral("Ärger 画面");
    QProcess prompt;
    prompt.setProcessEnvironment(DeployedProgram::environment());
    prompt.setWorkingDirectory(_deployed.folder());
    prompt.setProgram(CMD);
    prompt.setNativeArguments(QStringLiteral("/c quendrix -qwindowtitle \"%1\"").arg(title));
    prompt.start();
    // The twin returns at once, with nothing to say, while the window program runs on.
    QVERIFY(prompt.waitForFinished(RUN_TIMEOUT_MS));
    QCOMPARE(prompt.exitCode(), 0);
    QCOMPARE(prompt.readAllStandardOutput(), QByteArray());
    QCOMPARE(prompt.readAllStandardError(), QByteArray());

    RunningProcess program;
    for (const RunningProcess &process : running_processes()) {
        if (process.name.compare(QLatin1String("quendrix.exe"), Qt::CaseInsensitive) == 0)
            program = process;
    }
    QVERIFY2(program.id != 0, "no quendrix.exe runs");
    const auto stop = qScopeGuard([&] { end_process(program.id); });
    // Started by the twin, not by the prompt itself.
    QVERIFY(program.parent != prompt.processId());
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QList<TopWindow> windows = visible_windows_of(program.id);
            return std::any_of(windows.begin(), windows.end(),
                               [&](const TopWindow &window) { return window.title == title; });
        }(),
        30000);
}

void TestWindowsConsole::without_a_console_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QString>("text");
    // A folder dropped on the program in Explorer: the window program's own check refuses it.
    const QString folder = file_in_work(QStringLiteral("Bilder Ärger 画面"));
    QTest::newRow("a folder dropped on it")
        << quoted(folder) << 2
        << refusal(QStringLiteral("Unexpected argument \"%1\"").arg(native(folder)));
    QTest::newRow("/?") << QStringLiteral("/?") << 0 << command_line_help();
    QTest::newRow("version") << QStringLiteral("--version") << 0
                             << QStringLiteral("%1 %2\n").arg(QLatin1String(APP_NAME),
                                                              QStringLiteral(QUENDRIX_VERSION));
    QTest::newRow("malformed box")
        << QStringLiteral("--capture 0,0,0,5") << 2
        << refusal(parse_command_line({QStringLiteral("quendrix"), QStringLiteral("--capture"),
                                       QStringLiteral("0,0,0,5")})
                       .error);
}

void TestWindowsConsole::without_a_console()
{
    QFETCH(QString, arguments);
    QFETCH(int, exit_code);
    QFETCH(QString, text);
    const BoxRun run = run_without_console(quoted(_deployed.program()) + u' ' + arguments,
                                           DeployedProgram::environment());
    QVERIFY(run.box_shown);
    QCOMPARE(run.box_title, QLatin1String(APP_NAME));
    QCOMPARE(run.box_text, without_final_line_ends(text));
    QVERIFY(run.finished);
    QCOMPARE(run.exit_code, exit_code);
}

QTEST_MAIN(TestWindowsConsole)
#include "tst_windows_console.moc"
