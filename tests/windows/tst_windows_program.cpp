#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <windows.h>

#include "support/pattern_window.h"
#include "support/test_support.h"
#include "windows/deployed_program.h"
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
    DeployedProgram _deployed;
    QString _store_key;
};

namespace {

const QRect SCREEN(0, 0, 1920, 1080);

} // namespace

void TestWindowsProgram::initTestCase()
{
    const QString problem = _deployed.prepare(QStringLiteral(QUENDRIX_DIST_DIR));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    _store_key = program_store_key();
    const QString folder = _deployed.folder();
    QStringList files = {"Qt6Core.dll",
                         "Qt6Gui.dll",
                         "Qt6Widgets.dll",
                         "libstdc++-6.dll",
                         "libgcc_s_seh-1.dll",
                         "libwinpthread-1.dll",
                         "platforms/qwindows.dll",
                         "styles/qwindowsvistastyle.dll",
                         "imageformats/qico.dll",
                         "assets/Morvessa.ico",
                         "translations/qtbase_ja.qm"};
    if (QUENDRIX_ZLIB_DLL)
        files.append(QStringLiteral("zlib1.dll"));
    for (const QString &name : files)
        QVERIFY2(QFileInfo::exists(QDir(folder).filePath(name)), qPrintable(name));
}

void TestWindowsProgram::cleanupTestCase()
{
    delete_registry_key(_store_key);
}

void TestWindowsProgram::deployed_folder_loads_only_its_own_dlls()
{
    delete_registry_key(_store_key);
    QProcess program;
    TopWindow frame;
    TopWindow bar;
    QVERIFY2(_deployed.start_shown(&program, &frame, &bar), "the program shows no windows");
    const QString folder = _deployed.folder();
    // The icon, and with it the icon plugin, follows once both windows are up.
    const QString icon_plugin = QDir(folder).filePath(QStringLiteral("imageformats/qico.dll"));
    QStringList modules = loaded_modules(program.processId());
    QElapsedTimer waiting;
    waiting.start();
    while (!modules.contains(icon_plugin, Qt::CaseInsensitive) && waiting.elapsed() < 10000) {
        QTest::qWait(100);
        modules = loaded_modules(program.processId());
    }
    QStringList loaded = {"Qt6Core.dll",
                          "Qt6Gui.dll",
                          "Qt6Widgets.dll",
                          "libstdc++-6.dll",
                          "platforms/qwindows.dll",
                          "styles/qwindowsvistastyle.dll",
                          "imageformats/qico.dll"};
    if (QUENDRIX_ZLIB_DLL)
        loaded.append(QStringLiteral("zlib1.dll"));
    for (const QString &name : loaded) {
        const QString expected = QDir(folder).filePath(name);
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
    TopWindow frame;
    TopWindow bar;
    QVERIFY2(_deployed.start_shown(&program, &frame, &bar), "the program shows no windows");

    // First run: 1000 x 600 inside the border, 40 pixels from the desktop's top-left corner,
    // the bar where the placement rules put it.
    const QRect frame_rect(40, 40, 1006, 606);
    QCOMPARE(frame.rect, frame_rect);
    QCOMPARE(bar.rect.topLeft(), expected_bar_position(frame_rect, bar.rect.size(), work_area()));
    QTest::qWait(300);
    const QString ring = ring_fault(screen_pixels(frame_rect));
    QVERIFY2(ring.isEmpty(), qPrintable(ring));

    // A double click in the interior (the caption to the window system) changes nothing.
    double_click_at(frame_rect.center());
    QTest::qWait(500);
    QVERIFY(!is_maximized(frame.handle));
    QTRY_VERIFY(is_foreground(frame.handle));
    TopWindow after_double_click;
    TopWindow bar_now;
    QVERIFY(find_program_windows(program.processId(), &after_double_click, &bar_now));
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
