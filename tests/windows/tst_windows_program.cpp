#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

#include "app_constants.h"
#include "support/pattern_window.h"
#include "support/test_support.h"
#include "windows/win32_test_support.h"

// The deployed program (build-windows/dist, copied to a folder of its own) run as a user runs
// it, from outside: a known pattern on the screen, the keys and the mouse through the window
// system, and what it leaves behind (files, registry, exit status).
class TestWindowsProgram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void deployed_folder_loads_only_its_own_dlls();
    void first_run_captures_and_quits();
    void cleanupTestCase();

private:
    bool start_program(QProcess *program);
    // The frame ("Quendrix") and the bar of the running program, once both are shown.
    bool find_windows(qint64 process_id, TopWindow *frame, TopWindow *bar);

    QTemporaryDir _install;
    QString _program;
    QString _store_key;
};

namespace {

const QRect SCREEN(0, 0, 1920, 1080);
const QColor BORDER_COLOUR(0xff, 0x2d, 0x2d);

bool copy_tree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(source));
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(source, target))
            return false;
    }
    return true;
}

QString screenshots_folder()
{
    return QDir(QDir::homePath()).filePath(QStringLiteral("Pictures/Screenshots"));
}

QStringList saved_files()
{
    return QDir(screenshots_folder()).entryList({QStringLiteral("*.png")}, QDir::Files);
}

// The bar's place by the placement rules, for a bar of bar_size next to frame.
QPoint expected_bar_position(const QRect &frame, QSize bar_size, const QRect &area)
{
    const int min_x = area.left();
    const int max_x = area.right() - bar_size.width() + 1;
    const int x = max_x < min_x ? min_x : std::clamp(frame.x(), min_x, max_x);
    const int above = frame.y() - bar_size.height() - 6;
    int y = above >= area.top() ? above : frame.y() + frame.height() + 6;
    y = std::min(std::max(y, area.top()), area.bottom() - bar_size.height() + 1);
    return {x, y};
}

} // namespace

void TestWindowsProgram::initTestCase()
{
    const QString dist = QStringLiteral(QUENDRIX_DIST_DIR);
    QVERIFY2(QFileInfo::exists(QDir(dist).filePath(QStringLiteral("quendrix.exe"))),
             qPrintable(dist + QStringLiteral(" holds no quendrix.exe: run make windows")));
    QVERIFY(_install.isValid());
    const QString folder = QDir(_install.path()).filePath(QStringLiteral("Quendrix copy"));
    QVERIFY(copy_tree(dist, folder));
    _program = QDir(folder).filePath(QStringLiteral("quendrix.exe"));
    _store_key = QStringLiteral("Software\\%1\\%2")
                     .arg(QLatin1String(APP_ORGANIZATION), QLatin1String(APP_NAME));
    for (const char *name :
         {"Qt6Core.dll", "Qt6Gui.dll", "Qt6Widgets.dll", "libstdc++-6.dll", "libgcc_s_seh-1.dll",
          "libwinpthread-1.dll", "zlib1.dll", "platforms/qwindows.dll",
          "styles/qwindowsvistastyle.dll", "imageformats/qico.dll", "assets/Morvessa.ico",
          "translations/qtbase_ja.qm"})
        QVERIFY2(QFileInfo::exists(QDir(folder).filePath(QLatin1String(name))), name);
}

void TestWindowsProgram::cleanupTestCase()
{
    delete_registry_key(_store_key);
}

bool TestWindowsProgram::start_program(QProcess *program)
{
    // Nothing but the system folders on the search path: every DLL must come from the folder.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), QStringLiteral("C:\\windows\\system32;C:\\windows"));
    environment.remove(QStringLiteral("WINEPATH"));
    environment.remove(QStringLiteral("QT_PLUGIN_PATH"));
    program->setProcessEnvironment(environment);
    program->setWorkingDirectory(QDir::tempPath());
    program->setProcessChannelMode(QProcess::ForwardedChannels);
    program->start(_program, {});
    return program->waitForStarted(20000);
}

bool TestWindowsProgram::find_windows(qint64 process_id, TopWindow *frame, TopWindow *bar)
{
    QElapsedTimer waiting;
    waiting.start();
    while (waiting.elapsed() < 30000) {
        bool have_frame = false;
        bool have_bar = false;
        for (const TopWindow &window : visible_windows_of(process_id)) {
            if (window.title == QLatin1String("Quendrix")) {
                *frame = window;
                have_frame = true;
            } else if (window.title.startsWith(QLatin1String("Quendrix "))) {
                *bar = window;
                have_bar = true;
            }
        }
        if (have_frame && have_bar)
            return true;
        QTest::qWait(100);
    }
    return false;
}

void TestWindowsProgram::deployed_folder_loads_only_its_own_dlls()
{
    delete_registry_key(_store_key);
    QProcess program;
    QVERIFY(start_program(&program));
    TopWindow frame;
    TopWindow bar;
    QVERIFY2(find_windows(program.processId(), &frame, &bar), "the program shows no windows");
    const QString folder = QFileInfo(_program).absolutePath();
    // The icon, and with it the icon plugin, follows once both windows are up.
    const QString icon_plugin = QDir(folder).filePath(QStringLiteral("imageformats/qico.dll"));
    QStringList modules = loaded_modules(program.processId());
    QElapsedTimer waiting;
    waiting.start();
    while (!modules.contains(icon_plugin, Qt::CaseInsensitive) && waiting.elapsed() < 10000) {
        QTest::qWait(100);
        modules = loaded_modules(program.processId());
    }
    for (const char *name :
         {"Qt6Core.dll", "Qt6Gui.dll", "Qt6Widgets.dll", "libstdc++-6.dll", "zlib1.dll",
          "platforms/qwindows.dll", "styles/qwindowsvistastyle.dll", "imageformats/qico.dll"}) {
        const QString expected = QDir(folder).filePath(QLatin1String(name));
        QVERIFY2(modules.contains(expected, Qt::CaseInsensitive),
                 qPrintable(expected + QStringLiteral(" is not loaded; loaded: ") +
                            modules.join(QStringLiteral(", "))));
    }
    // Every Qt module comes from the copy, none from the Qt the program was built with.
    for (const QString &module : modules) {
        if (QFileInfo(module).fileName().startsWith(QLatin1String("Qt6"), Qt::CaseInsensitive) ||
            module.contains(QLatin1String("/plugins/"), Qt::CaseInsensitive))
            QVERIFY2(module.startsWith(folder, Qt::CaseInsensitive), qPrintable(module));
    }
    program.kill();
    program.waitForFinished(10000);
}

void TestWindowsProgram::first_run_captures_and_quits()
{
    QVERIFY(delete_registry_key(_store_key));
    QDir(screenshots_folder()).removeRecursively();

    PatternWindow pattern(SCREEN);
    QVERIFY(show_and_wait_painted(&pattern));
    QProcess program;
    QVERIFY(start_program(&program));
    TopWindow frame;
    TopWindow bar;
    QVERIFY2(find_windows(program.processId(), &frame, &bar), "the program shows no windows");

    // First run: 1000 x 600 inside the border, 40 pixels from the desktop's top-left corner,
    // the bar where the placement rules put it.
    const QRect frame_rect(40, 40, 1006, 606);
    QCOMPARE(frame.rect, frame_rect);
    QCOMPARE(bar.rect.topLeft(), expected_bar_position(frame_rect, bar.rect.size(), work_area()));
    QTest::qWait(300);
    const QImage on_screen = screen_pixels(frame_rect);
    for (int y = 0; y < on_screen.height(); ++y) {
        for (int x = 0; x < on_screen.width(); ++x) {
            const bool ring = x < 3 || y < 3 || x >= 1003 || y >= 603;
            if (!ring)
                continue;
            QVERIFY2(QColor(on_screen.pixel(x, y)) == BORDER_COLOUR,
                     qPrintable(QStringLiteral("ring pixel %1,%2").arg(x).arg(y)));
        }
    }
    QVERIFY(QColor(on_screen.pixel(3, 3)) != BORDER_COLOUR);
    QVERIFY(QColor(on_screen.pixel(1002, 602)) != BORDER_COLOUR);

    // A double click in the interior (the caption to the window system) changes nothing.
    double_click_at(frame_rect.center());
    QTest::qWait(500);
    QVERIFY(!is_maximized(frame.handle));
    QTRY_VERIFY(is_foreground(frame.handle));
    TopWindow after_double_click;
    TopWindow bar_now;
    QVERIFY(find_windows(program.processId(), &after_double_click, &bar_now));
    QCOMPARE(after_double_click.rect, frame_rect);

    // Return saves; pairs of captures in a row until two fall into the same second.
    const QRegularExpression name_form(QStringLiteral("^(\\d{8}_\\d{6})(_(\\d{3,}))?\\.png$"));
    QStringList order;
    bool same_second = false;
    for (int pair = 0; pair < 6 && !same_second; ++pair) {
        for (int shot = 0; shot < 2; ++shot) {
            const int before = saved_files().size();
            press_key(VK_RETURN);
            QTRY_VERIFY_WITH_TIMEOUT(saved_files().size() == before + 1, 20000);
            for (const QString &name : saved_files()) {
                if (!order.contains(name))
                    order.append(name);
            }
            // The frame comes back and takes the keys again before the next one.
            QTRY_VERIFY_WITH_TIMEOUT(is_foreground(frame.handle), 10000);
        }
        const auto first = name_form.match(order.at(order.size() - 2));
        const auto second = name_form.match(order.last());
        QVERIFY2(first.hasMatch() && second.hasMatch(), qPrintable(order.join(u' ')));
        same_second = first.captured(1) == second.captured(1);
    }
    QVERIFY2(same_second,
             qPrintable(QStringLiteral("no two captures in one second: ") + order.join(u' ')));
    // Within one second: the plain name, then _001, _002 and so on, in the order taken.
    QHash<QString, int> next_counter;
    for (const QString &name : order) {
        const auto match = name_form.match(name);
        const QString stamp = match.captured(1);
        const int counter = match.captured(3).isEmpty() ? 0 : match.captured(3).toInt();
        QVERIFY2(counter == next_counter.value(stamp, 0), qPrintable(order.join(u' ')));
        QVERIFY(match.captured(3).isEmpty() || match.captured(3).size() == 3);
        next_counter[stamp] = counter + 1;
        const QImage saved(QDir(screenshots_folder()).filePath(name));
        const QString difference =
            first_difference(saved, pattern.expected(frame_rect.adjusted(3, 3, -3, -3)));
        QVERIFY2(difference.isEmpty(), qPrintable(name + QStringLiteral(": ") + difference));
    }

    // Escape quits with 0, and the store holds where the frame was.
    press_key(VK_ESCAPE);
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(registry_value(_store_key, QStringLiteral("width")), QVariant(1000));
    QCOMPARE(registry_value(_store_key, QStringLiteral("height")), QVariant(600));
    QCOMPARE(registry_value(_store_key, QStringLiteral("x")), QVariant(40));
    QCOMPARE(registry_value(_store_key, QStringLiteral("y")), QVariant(40));
    QCOMPARE(registry_value(_store_key, QStringLiteral("sizeMode")),
             QVariant(QStringLiteral("preset")));
    QCOMPARE(registry_value(_store_key, QStringLiteral("outputFolder")),
             QVariant(QDir::toNativeSeparators(screenshots_folder())));
}

QTEST_MAIN(TestWindowsProgram)
#include "tst_windows_program.moc"
