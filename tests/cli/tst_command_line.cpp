// The command-line capture from outside: the program run as a user runs it, over a known root
// background on one wide screen split into two monitors (a gap below the smaller one). Every
// run is watched for a window being mapped on the root.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <limits>

#include <fcntl.h>
#include <unistd.h>

#include "capture_metadata.h"
#include "support/root_background.h"
#include "support/test_support.h"

namespace {

// Runs the built program as a child process and judges it by its exit code, output, files and
// mapped windows. initTestCase puts a known pattern on the root window, writes the settings and
// opens a separate X connection that hears of every window mapped on the root. run() empties that
// connection's event queue, starts the program, waits for its end and counts the map events since.
// Expected pictures are worked out from the same pattern and the list of screens. The settings
// store, the work folder and the event queue are shared by the tests, so what one test leaves
// there is what the next one finds.
const QString NOT_SAVED = QStringLiteral("保存できませんでした: ");

// The defaults describe a run that never finished: an exit_code of -1 matches none of the codes 0,
// 1 and 2 that the tests expect.
struct Run
{
    int exit_code = -1;
    QByteArray out;
    QString err;
    int windows_mapped = 0;
};

// Hidden files are listed too, so a temporary dot file left behind by the program breaks the
// comparisons made with this list.
QStringList file_names(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// QTest calls the private slots in the order of declaration, with initTestCase first and
// cleanupTestCase last. A slot ending in _data supplies the rows for the slot of the same name
// without that ending.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void saves_box_data();
    void saves_box();
    void output_file();
    void output_onto_existing_file();
    void output_to_stdout_through_a_pipe();
    void output_to_failing_stdout_data();
    void output_to_failing_stdout();
    void malformed_data();
    void malformed();
    void help_and_version();
    void failed_grab_says_why();
    void blocked_folder_says_why();
    void x11_capture_loads_no_toolkit_gui_data();
    void x11_capture_loads_no_toolkit_gui();
    void toolkit_options_start_the_window();
    void leftover_arguments_are_refused_data();
    void leftover_arguments_are_refused();

private:
    // Runs the program with arguments and counts the windows mapped on the root meanwhile.
    // in_child, where given, runs in the child between the fork and the program's start.
    Run run(const QStringList &arguments, const QString &program = QStringLiteral(QUENDRIX_PROGRAM),
            const std::function<void()> &in_child = {});
    // Counts the map events waiting in the queue and removes them, so calling it also starts a new
    // count.
    int mapped_since_last_look();
    // The windows mapped on the root since the last look, where the server placed them.
    QList<QRect> mapped_windows();
    QString settings_text() const;

    IsolatedSettings _settings;
    QTemporaryDir _work;
    QString _folder; // the stored output folder, missing at first
    // The pattern shown on the root, from which the expected pictures are cut.
    QImage _desktop;
    QList<QRect> _screens;
    // A connection apart from Qt's own, so Qt's event handling can't take the events counted here.
    // Opened in initTestCase and closed in cleanupTestCase.
    xcb_connection_t *_watch = nullptr;
};

void TestCommandLine::initTestCase()
{
    // The root background and the watch for mapped windows both need a real X server, so another
    // platform plugin must stop the run here.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    for (const QScreen *screen : QGuiApplication::screens())
        _screens.append(screen->geometry());
    // The boxes in the tests are laid out for two monitors; with one, the rows about straddling
    // and the gap would test nothing of the kind.
    QCOMPARE(_screens.size(), 2);
    // The virtual geometry spans both monitors, so the pattern also lies under the gap that
    // belongs to neither.
    _desktop = pattern_image(QGuiApplication::primaryScreen()->virtualGeometry().size());
    QVERIFY(set_root_background(_desktop));

    _folder = QDir(_work.path()).filePath(QStringLiteral("several/levels/deep"));
    _settings.write_raw("[General]\nwidth=1000\nheight=600\nx=40\ny=40\noutputFolder=" +
                        QFile::encodeName(_folder) + "\nsizeMode=preset\n");

    _watch = xcb_connect(nullptr, nullptr);
    // xcb_connect returns a connection object even when it fails, so the error has to be asked for
    // rather than a null pointer looked for.
    QVERIFY(!xcb_connection_has_error(_watch));
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(_watch)).data;
    // Selected on the root, this mask reports changes to its direct children whichever client
    // created them, and so also the windows of the child process.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(_watch, screen->root, XCB_CW_EVENT_MASK, &mask);
    mapped_since_last_look();
}

void TestCommandLine::cleanupTestCase()
{
    // Still null if initTestCase ended before it connected.
    if (_watch)
        xcb_disconnect(_watch);
}

int TestCommandLine::mapped_since_last_look()
{
    // A round trip: every event the server sent before it is in the queue now.
    std::free(xcb_get_input_focus_reply(_watch, xcb_get_input_focus(_watch), nullptr));
    int mapped = 0;
    while (xcb_generic_event_t *event = xcb_poll_for_event(_watch)) {
        // The top bit of response_type only marks an event sent by another client, so it is masked
        // off before the type is compared.
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY)
            ++mapped;
        std::free(event);
    }
    return mapped;
}

// A store that can't be opened reads as empty text, so a missing file compares equal before and
// after a run.
QString TestCommandLine::settings_text() const
{
    QFile file(_settings.settings_file());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Waits at most 30 seconds. A program that could not be started or had to be killed gives the
// default Run, whose exit_code of -1 fails the caller's check.
Run TestCommandLine::run(const QStringList &arguments, const QString &command,
                         const std::function<void()> &in_child)
{
    // Discards what was mapped earlier, so that windows of a previous test are not counted against
    // this run.
    mapped_since_last_look();
    QProcess program;
    if (in_child)
        program.setChildProcessModifier(in_child);
    program.start(command, arguments);
    Run result;
    if (!program.waitForFinished(30000)) {
        program.kill();
        program.waitForFinished();
        return result;
    }
    // After a crash exitCode() has no meaning, so a process ended by a signal is reported as -1.
    result.exit_code = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    result.out = program.readAllStandardOutput();
    result.err = QString::fromLocal8Bit(program.readAllStandardError());
    // Events are counted, not windows that still exist, so a window that was shown briefly and
    // closed again is noticed too.
    result.windows_mapped = mapped_since_last_look();
    return result;
}

void TestCommandLine::saves_box_data()
{
    QTest::addColumn<QRect>("box");
    QTest::newRow("odd box on the first monitor") << QRect(37, 41, 301, 203);
    QTest::newRow("straddling both monitors") << QRect(1200, 300, 200, 150);
    QTest::newRow("above and left of the screen") << QRect(-20, -30, 100, 80);
    QTest::newRow("into the gap and beyond the edge") << QRect(2250, 700, 100, 150);
    QTest::newRow("wholly off the screen") << QRect(5000, 5000, 10, 10);
    QTest::newRow("one pixel") << QRect(1279, 799, 1, 1);
    // The box covers x from -8000 to 8383. 16384 is the greatest width accepted; malformed_data
    // has 16385 refused.
    QTest::newRow("widest, mostly off") << QRect(-8000, 10, 16384, 2);
    // The edges the parser accepts: every coordinate within int, right and bottom included.
    constexpr int LOWEST = std::numeric_limits<int>::min();
    constexpr int HIGHEST = std::numeric_limits<int>::max();
    QTest::newRow("left at the smallest int") << QRect(LOWEST, 10, 10, 10);
    QTest::newRow("top at the smallest int") << QRect(10, LOWEST, 10, 10);
    QTest::newRow("widest, from the smallest int") << QRect(LOWEST, LOWEST, 16384, 3);
    // The left edge is 2147483637, and adding the width of 10 gives exactly 2147483647. One pixel
    // further is the refused row "right edge one past int".
    QTest::newRow("right edge at the largest int") << QRect(HIGHEST - 10, 10, 10, 10);
    QTest::newRow("bottom edge at the largest int") << QRect(10, HIGHEST - 16384, 20, 16384);
}

// Without --output the program takes the folder from the store and makes up the file name, so the
// test learns the path from standard output and checks it against the folder.
void TestCommandLine::saves_box()
{
    QFETCH(QRect, box);
    const QString store_before = settings_text();
    // The folder doesn't exist before the first successful capture, which has to create all its
    // levels.
    const QStringList before = QDir(_folder).exists() ? file_names(_folder) : QStringList();

    const Run result = run({QStringLiteral("--capture"), region_text(box)});
    QVERIFY2(result.exit_code == 0, qPrintable(result.err));
    QCOMPARE(result.windows_mapped, 0);

    const QString path = QString::fromLocal8Bit(result.out).trimmed();
    // A script reading the output relies on exactly one line: the path, ended by a newline.
    QVERIFY2(result.out.endsWith('\n') && !result.out.trimmed().contains('\n'), result.out);
    QVERIFY(QFileInfo(path).isAbsolute());
    QCOMPARE(QFileInfo(path).absolutePath(), _folder);
    // Eight digits, an underscore and six digits, with an optional further number of at least
    // three digits: 12345678_123456.png and 12345678_123456_001.png both match.
    QVERIFY2(QFileInfo(path).fileName().contains(
                 QRegularExpression(QStringLiteral("^\\d{8}_\\d{6}(_\\d{3,})?\\.png$"))),
             qPrintable(path));
    // Removing the names seen before the run must leave exactly the reported file. A second
    // picture or a leftover temporary file would remain in the list.
    QStringList after = file_names(_folder);
    for (const QString &name : before)
        after.removeOne(name);
    QCOMPARE(after, QStringList{QFileInfo(path).fileName()});

    const QImage saved(path);
    QCOMPARE(saved.size(), box.size());
    const QString difference = first_difference(saved, expected_capture(_desktop, box, _screens));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // The metadata holds the box as requested, even where parts of it lie beyond the screens.
    QCOMPARE(saved.text(QStringLiteral("Capture Region")), region_text(box));
    QCOMPARE(saved.text(QStringLiteral("Software")), QStringLiteral("Quendrix"));
    QVERIFY(!saved.text(QStringLiteral("Creation Time")).isEmpty());

    // The store is read, never written.
    QCOMPARE(settings_text(), store_before);
    // Beyond the unchanged text, the run must not have put any new entry beside the existing
    // settings folder.
    QCOMPARE(QDir(_settings.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("Morvessa")});
}

// The folder "given" doesn't exist beforehand, so the program has to create it. The path must be
// printed just as it was passed, and name.png must be the only file there, hidden ones included.
void TestCommandLine::output_file()
{
    const QRect box(1100, 50, 333, 222);
    const QString path = QDir(_work.path()).filePath(QStringLiteral("given/name.png"));
    const Run result =
        run({QStringLiteral("--capture"), region_text(box), QStringLiteral("--output"), path});
    QVERIFY2(result.exit_code == 0, qPrintable(result.err));
    QCOMPARE(result.windows_mapped, 0);
    QCOMPARE(QString::fromLocal8Bit(result.out), path + QLatin1Char('\n'));
    QCOMPARE(file_names(QFileInfo(path).absolutePath()), QStringList{QStringLiteral("name.png")});
    const QString difference =
        first_difference(QImage(path), expected_capture(_desktop, box, _screens));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// An existing file is never overwritten: the run ends with exit code 1, names the file in its
// message, and leaves both the content and the folder listing as they were.
void TestCommandLine::output_onto_existing_file()
{
    const QString folder = QDir(_work.path()).filePath(QStringLiteral("existing"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath(QStringLiteral("taken.png"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("somebody else's file");
    }
    const Run result = run({QStringLiteral("--capture"), QStringLiteral("0,0,64,64"),
                            QStringLiteral("--output"), path});
    QCOMPARE(result.exit_code, 1);
    QVERIFY(result.out.isEmpty());
    QVERIFY2(
        result.err.contains(NOT_SAVED + QStringLiteral("同じ名前のファイルがあります: ") + path),
        qPrintable(result.err));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("somebody else's file"));
    QCOMPARE(file_names(folder), QStringList{QStringLiteral("taken.png")});
}

void TestCommandLine::output_to_stdout_through_a_pipe()
{
    const QRect box(1250, 700, 120, 90); // both monitors and the gap
    // A shell pipe into a PNG decoder, as a script would use it.
    const QString pipeline = QStringLiteral("set -o pipefail; \"$0\" --capture %1 --output - | "
                                            "convert png:- -depth 8 rgb:-")
                                 .arg(region_text(box));
    const Run result = run({QStringLiteral("-c"), pipeline, QStringLiteral(QUENDRIX_PROGRAM)},
                           QStringLiteral("bash"));
    QVERIFY2(result.exit_code == 0, qPrintable(result.err));
    QCOMPARE(result.windows_mapped, 0);
    const QByteArray &rgb = result.out;
    // Three bytes for each pixel: 120 x 90 x 3 = 32400. Any other size means that the decoded
    // picture has the wrong dimensions or that something else was written to the stream.
    QCOMPARE(rgb.size(), qsizetype(box.width()) * box.height() * 3);
    // The line length is given because QImage otherwise expects lines padded to four bytes, while
    // these are packed. copy() gives the image its own pixels, as the constructor only borrows the
    // buffer.
    const QImage decoded = QImage(reinterpret_cast<const uchar *>(rgb.constData()), box.width(),
                                  box.height(), box.width() * 3, QImage::Format_RGB888)
                               .copy();
    const QString difference = first_difference(decoded, expected_capture(_desktop, box, _screens));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestCommandLine::output_to_failing_stdout_data()
{
    QTest::addColumn<QString>("stdout_is");
    // The errno that a write to this kind of standard output gives; its system text is looked for
    // in the program's message.
    QTest::addColumn<int>("error_code");
    QTest::newRow("closed") << "closed" << EBADF;
    QTest::newRow("a full disk") << "/dev/full" << ENOSPC;
    QTest::newRow("a pipe nobody reads") << "pipe" << EPIPE;
}

void TestCommandLine::output_to_failing_stdout()
{
    // Standard output set up in the child, where the process channel left it: QProcess can
    // neither close it nor hand over a pipe without a reader.
    QFETCH(QString, stdout_is);
    QFETCH(int, error_code);
    int pipe_ends[2] = {-1, -1};
    if (stdout_is == QLatin1String("pipe")) {
        // The reading end is closed before the child starts, so no process holds it and writing
        // gives EPIPE. The writing end stays open in this process until run() returns, because the
        // child inherits it through the fork.
        QVERIFY(::pipe(pipe_ends) == 0);
        ::close(pipe_ends[0]);
    }
    // Only plain values in the child: it runs between the fork and the exec.
    const int pipe_end = pipe_ends[1];
    // Has to live until run() returns, since device_path points into its buffer.
    const QByteArray device =
        stdout_is.startsWith(QLatin1Char('/')) ? stdout_is.toLocal8Bit() : QByteArray();
    const char *const device_path = device.isEmpty() ? nullptr : device.constData();
    // After the close, descriptor 1 is the lowest free one as long as standard input is open, so
    // open() lands on it without a dup2. For "closed" neither branch applies and the descriptor
    // stays closed.
    const auto set_up_stdout = [pipe_end, device_path] {
        ::close(STDOUT_FILENO);
        if (pipe_end >= 0)
            ::dup2(pipe_end, STDOUT_FILENO);
        else if (device_path)
            ::open(device_path, O_WRONLY);
    };
    const Run result = run({QStringLiteral("--capture"), QStringLiteral("1250,700,120,90"),
                            QStringLiteral("--output"), QStringLiteral("-")},
                           QStringLiteral(QUENDRIX_PROGRAM), set_up_stdout);
    if (pipe_end >= 0)
        ::close(pipe_end);
    // The write fails in the system's own words, and the process says so rather than dying or
    // writing the picture into whatever took descriptor 1.
    QCOMPARE(result.exit_code, 1);
    // Exit code 1 also rules out death by SIGPIPE, which run() would report as -1.
    QVERIFY2(result.err.contains(NOT_SAVED + qt_error_string(error_code)), qPrintable(result.err));
    QCOMPARE(result.windows_mapped, 0);
}

// The numeric rows sit just outside the limits whose accepted side saves_box_data covers. The
// others break the form of the box or the set of options.
void TestCommandLine::malformed_data()
{
    QTest::addColumn<QStringList>("arguments");
    const auto capture = [](const char *box) {
        return QStringList{QStringLiteral("--capture"), QString::fromLatin1(box)};
    };
    QTest::newRow("no box") << QStringList{QStringLiteral("--capture")};
    QTest::newRow("three numbers") << capture("1,2,3");
    QTest::newRow("five numbers") << capture("1,2,3,4,5");
    QTest::newRow("words") << capture("a,b,c,d");
    QTest::newRow("fraction") << capture("1.5,2,30,40");
    QTest::newRow("empty") << capture("");
    QTest::newRow("zero width") << capture("0,0,0,10");
    QTest::newRow("too wide") << capture("0,0,16385,10");
    QTest::newRow("negative height") << capture("0,0,10,-5");
    QTest::newRow("x beyond int") << capture("99999999999,0,10,10");
    // x itself fits into int, but 2147483640 + 10 = 2147483650 exceeds the largest int,
    // 2147483647.
    QTest::newRow("right edge beyond int") << capture("2147483640,0,10,10");
    QTest::newRow("right edge one past int") << capture("2147483638,0,10,10");
    QTest::newRow("x one below int") << capture("-2147483649,0,10,10");
    QTest::newRow("y one below int") << capture("0,-2147483649,10,10");
    // The smallest overflow at the bottom: y is the largest int, and a height of 1 takes the edge
    // to 2147483648.
    QTest::newRow("bottom edge one past int") << capture("0,2147483647,10,1");
    // The parentheses make the inner << append to the list of arguments. Without them the row
    // would receive the option as a value for a second column.
    QTest::newRow("unknown option") << (capture("0,0,10,10") << QStringLiteral("--bogus"));
    QTest::newRow("stray argument") << (capture("0,0,10,10") << QStringLiteral("extra"));
    QTest::newRow("output without capture")
        << QStringList{QStringLiteral("--output"), QStringLiteral("x.png")};
    QTest::newRow("output without file") << (capture("0,0,10,10") << QStringLiteral("--output"));
    // Joining the two lists passes --capture twice, which must be refused rather than settled by
    // taking one of the boxes.
    QTest::newRow("two boxes") << (capture("0,0,10,10") + capture("0,0,5,5"));
}

// Exit code 2 stands for a command line that was not understood, unlike 1 for a capture that
// failed. It has to be refused before anything is written, so the folder's listing stays the same.
void TestCommandLine::malformed()
{
    QFETCH(QStringList, arguments);
    const QStringList before = QDir(_folder).exists() ? file_names(_folder) : QStringList();
    const Run result = run(arguments);
    QCOMPARE(result.exit_code, 2);
    QVERIFY(result.out.isEmpty());
    QVERIFY2(result.err.contains(QStringLiteral("Usage: quendrix")), qPrintable(result.err));
    QCOMPARE(result.windows_mapped, 0);
    QCOMPARE(QDir(_folder).exists() ? file_names(_folder) : QStringList(), before);
}

void TestCommandLine::help_and_version()
{
    const Run help = run({QStringLiteral("--help")});
    QCOMPARE(help.exit_code, 0);
    QVERIFY(help.out.contains("--capture <X,Y,W,H>") && help.out.contains("--output <FILE>"));
    const Run version = run({QStringLiteral("--version")});
    QCOMPARE(version.exit_code, 0);
    QCOMPARE(version.out, QByteArray("Quendrix " QUENDRIX_VERSION "\n"));
    // The counts can't be negative, so a sum of 0 means that neither run mapped a window.
    QCOMPARE(help.windows_mapped + version.windows_mapped, 0);
}

void TestCommandLine::failed_grab_says_why()
{
    // Qt's own options still work beside the program's: here a platform that can't
    // read the screen, so the capture fails in the bar's words and writes nothing.
    const QString path = QDir(_work.path()).filePath(QStringLiteral("never.png"));
    // Both kinds of output must fail alike. For "-" the empty standard output shows that no part
    // of a picture was sent before the failure.
    for (const QString &output : {path, QStringLiteral("-")}) {
        const Run result = run({QStringLiteral("-platform"), QStringLiteral("offscreen"),
                                QStringLiteral("--capture"), QStringLiteral("0,0,64,64"),
                                QStringLiteral("--output"), output});
        QCOMPARE(result.exit_code, 1);
        QVERIFY(result.out.isEmpty());
        QVERIFY2(
            result.err.contains(
                NOT_SAVED + QStringLiteral("この環境（offscreen）では画面をキャプチャできません")),
            qPrintable(result.err));
        QVERIFY(!QFileInfo::exists(path));
    }
}

void TestCommandLine::blocked_folder_says_why()
{
    // A file where the stored output folder should be: the frame's words, nothing written.
    const QString blocker = QDir(_work.path()).filePath(QStringLiteral("a-file"));
    {
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString store = settings_text();
    _settings.write_raw("[General]\noutputFolder=" + QFile::encodeName(blocker) + "\n");
    const Run result = run({QStringLiteral("--capture"), QStringLiteral("0,0,64,64")});
    // The store is put back before the checks, because a failing QCOMPARE returns at once and
    // would leave the blocked folder to the tests that follow.
    _settings.write_raw(store.toUtf8());
    QCOMPARE(result.exit_code, 1);
    QVERIFY(result.out.isEmpty());
    QVERIFY2(result.err.contains(
                 NOT_SAVED + QStringLiteral("保存先がフォルダではなくファイルです: ") + blocker),
             qPrintable(result.err));
    // The blocking file was created empty and must still be so, neither replaced nor written to.
    QCOMPARE(QFileInfo(blocker).size(), 0);
}

void TestCommandLine::x11_capture_loads_no_toolkit_gui_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("loads_gui");
    const QString file = QDir(_work.path()).filePath(QStringLiteral("lean.png"));
    QTest::newRow("capture to a file")
        << QStringList{"--capture", "10,20,300,200", "--output", file} << false;
    QTest::newRow("capture to standard output")
        << QStringList{"--capture", "10,20,30,20", "--output", "-"} << false;
    QTest::newRow("version") << QStringList{"--version"} << false;
    QTest::newRow("malformed") << QStringList{"--capture", "1,2,3"} << false;
    // The toolkit's own options take Qt's way, and so load its GUI.
    QTest::newRow("through the toolkit")
        << QStringList{"-platform", "xcb", "--capture", "10,20,30,20", "--output", "-"} << true;
}

void TestCommandLine::x11_capture_loads_no_toolkit_gui()
{
    // Where the windowed part is a library of its own, a capture on X11 starts like a small
    // tool: neither Qt's GUI libraries nor that library are loaded.
    if (!QUENDRIX_WINDOW_IS_LIBRARY)
        QSKIP("this build links the windowed part into the program");
    QFETCH(QStringList, arguments);
    QFETCH(bool, loads_gui);
    // The dynamic loader names each library as it starts it.
    const Run result =
        run(arguments, QStringLiteral(QUENDRIX_PROGRAM), [] { ::setenv("LD_DEBUG", "libs", 1); });
    // The malformed row is the only one allowed to fail; its libraries are checked all the same.
    QVERIFY2(result.exit_code == 0 || arguments.contains("1,2,3"), qPrintable(result.err));
    // Qt's core library has to be named, or an empty report would satisfy the checks for absent
    // libraries below.
    QVERIFY2(result.err.contains(QStringLiteral("libQt6Core.so")), "no loader report");
    QCOMPARE(result.err.contains(QStringLiteral("libQt6Gui.so")), loads_gui);
    QCOMPARE(result.err.contains(QStringLiteral("quendrix_window.so")), loads_gui);
    // Checked in one direction only: the widgets library must be absent from a lean run, but a run
    // through the toolkit is free to load it or not.
    QVERIFY(!result.err.contains(QStringLiteral("libQt6Widgets.so")) || loads_gui);
    QFile::remove(QDir(_work.path()).filePath(QStringLiteral("lean.png")));
}

void TestCommandLine::toolkit_options_start_the_window()
{
    // Qt's own options, without --capture, are Qt's business: the windowed
    // program starts as always, frame and bar, the bar 6 px above the frame.
    _settings.write_raw("[General]\nwidth=400\nheight=300\nx=200\ny=300\n");
    // run() waits for the program to end, which a windowed program doesn't do by itself, so the
    // process is handled here directly.
    QProcess program;
    mapped_since_last_look();
    program.start(QStringLiteral(QUENDRIX_PROGRAM),
                  {QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("-style"),
                   QStringLiteral("fusion")});
    QVERIFY(program.waitForStarted());
    QList<QRect> windows;
    // Each poll takes the events out of the queue, so the windows are collected over the polls;
    // the frame and the bar may turn up in different ones.
    QTRY_VERIFY_WITH_TIMEOUT((windows += mapped_windows()).size() >= 2, 15000);
    QCOMPARE(program.state(), QProcess::Running);
    program.terminate();
    QVERIFY(program.waitForFinished(10000));

    // The stored 400 x 300 is the size of the box; the border of 3 pixels on each side makes the
    // window 406 x 306.
    const auto frame = std::find_if(windows.begin(), windows.end(),
                                    [](const QRect &w) { return w.size() == QSize(406, 306); });
    QVERIFY2(frame != windows.end(), "no 406 x 306 frame among the mapped windows");
    const auto bar =
        std::find_if(windows.begin(), windows.end(), [&](const QRect &w) { return w != *frame; });
    QCOMPARE(bar->x(), frame->x());
    // bottom() is the last row inside the rectangle, so 1 is added to get the first row below it.
    // A bar at y 10 with height 20 has bottom() 29, and the frame must start at 36.
    QCOMPARE(bar->bottom() + 1 + 6, frame->y());
}

void TestCommandLine::leftover_arguments_are_refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("says");
    QTest::newRow("unknown long option") << QStringList{"--bogus"} << "Unknown option 'bogus'.";
    QTest::newRow("unknown short option") << QStringList{"-bogus"} << "Unknown option 'bogus'.";
    QTest::newRow("mistyped --capture")
        << QStringList{"--captur", "0,0,10,10"} << "Unknown option 'captur'.";
    QTest::newRow("stray argument")
        << QStringList{"picture.png"} << "Unexpected argument \"picture.png\"";
    QTest::newRow("beside a toolkit option")
        << QStringList{"-platform", "xcb", "stray"} << "Unexpected argument \"stray\"";
    // Windows' help switch is an argument like any other here.
    QTest::newRow("/?") << QStringList{"/?"} << "Unexpected argument \"/?\"";
}

// The message has to name the argument itself, so that a mistyped option such as --captur is
// pointed out to the user and not only answered with the usage text.
void TestCommandLine::leftover_arguments_are_refused()
{
    // Nobody's option must not start the window silently: exit 2, the usage, no window.
    QFETCH(QStringList, arguments);
    QFETCH(QString, says);
    const Run result = run(arguments);
    QCOMPARE(result.exit_code, 2);
    QVERIFY(result.out.isEmpty());
    QVERIFY2(result.err.contains(says), qPrintable(result.err));
    QVERIFY2(result.err.contains(QStringLiteral("Usage: quendrix")), qPrintable(result.err));
    QCOMPARE(result.windows_mapped, 0);
}

// Takes events from the same queue as mapped_since_last_look, so an event read by one is gone for
// the other. The round trip at the start brings in what the server has already sent.
QList<QRect> TestCommandLine::mapped_windows()
{
    std::free(xcb_get_input_focus_reply(_watch, xcb_get_input_focus(_watch), nullptr));
    QList<QRect> windows;
    while (xcb_generic_event_t *event = xcb_poll_for_event(_watch)) {
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
            // The geometry is that of the moment of asking, not of the mapping. A window destroyed
            // in between gives no reply and is left out of the list.
            if (xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(
                    _watch, xcb_get_geometry(_watch, map->window), nullptr)) {
                windows.append(QRect(geometry->x, geometry->y, geometry->width, geometry->height));
                std::free(geometry);
            }
        }
        std::free(event);
    }
    return windows;
}

QTEST_MAIN(TestCommandLine)
#include "tst_command_line.moc"
