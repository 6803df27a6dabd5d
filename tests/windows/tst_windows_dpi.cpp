#include <QDir>
#include <QGuiApplication>
#include <QMap>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <windows.h>

#include "support/pattern_window.h"
#include "support/test_support.h"
#include "windows/bar_picture.h"
#include "windows/deployed_program.h"
#include "windows/two_monitors.h"
#include "windows/win32_test_support.h"

// The deployed program at the desktop resolutions a Windows user picks (LogPixels 96, 144 and
// 192, read by each wine process as it starts), on the two monitors of
// tests/windows/run_with_xorg_dummy.sh: the frame and its capture stay exact device pixels,
// and the bar's text grows with the resolution without being cut. The bar's pictures are kept
// in the build tree's wine-logs for a look.
class TestWindowsDpi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void capture_exact_and_bar_readable_data();
    void capture_exact_and_bar_readable();
    void cleanupTestCase();

private:
    DeployedProgram _deployed;
    // The bar's size and its tallest text at each resolution tried so far.
    QMap<int, QSize> _bar_size;
    QMap<int, int> _text_height;
};

namespace {

const QString DESKTOP_KEY = QStringLiteral("Control Panel\\Desktop");
const QRect FIRST_FRAME(-1240, 40, 1006, 606);

bool set_log_pixels(int dpi)
{
    const DWORD value = DWORD(dpi);
    return RegSetKeyValueW(HKEY_CURRENT_USER, DESKTOP_KEY.toStdWString().c_str(), L"LogPixels",
                           REG_DWORD, &value, sizeof(value)) == ERROR_SUCCESS;
}

} // namespace

void TestWindowsDpi::initTestCase()
{
    const QString problem = _deployed.prepare(QStringLiteral(QUENDRIX_DIST_DIR));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestWindowsDpi::cleanupTestCase()
{
    delete_registry_key(program_store_key());
    set_log_pixels(96);
}

void TestWindowsDpi::capture_exact_and_bar_readable_data()
{
    QTest::addColumn<int>("dpi");
    // In this order: each resolution's bar is compared with the one before.
    for (const int dpi : {96, 144, 192})
        QTest::addRow("%d dpi", dpi) << dpi;
}

void TestWindowsDpi::capture_exact_and_bar_readable()
{
    QFETCH(int, dpi);
    QVERIFY(set_log_pixels(dpi));
    QVERIFY(delete_registry_key(program_store_key()));
    QDir(screenshots_folder()).removeRecursively();
    PatternWindow pattern(PATTERN_AREA);
    QVERIFY(show_and_wait_painted(&pattern));
    // Away from the bar, whose buttons would show their hover colour.
    SetCursorPos(1800, 1000);

    QProcess program;
    TopWindow frame;
    TopWindow bar;
    QVERIFY2(_deployed.start_shown(&program, &frame, &bar), "the program shows no windows");
    // The first run's 1000 x 600 are device pixels at every resolution.
    QCOMPARE(frame.rect, FIRST_FRAME);
    QCOMPARE(bar.rect.topLeft(),
             expected_bar_position(frame.rect, bar.rect.size(),
                                   screen_of_frame(frame.rect)->availableGeometry()));
    QTest::qWait(300);
    const QString ring = ring_fault(screen_pixels(frame.rect));
    QVERIFY2(ring.isEmpty(), qPrintable(ring));

    const QImage bar_picture = screen_pixels(bar.rect);
    keep_picture(bar_picture, QStringLiteral(QUENDRIX_PICTURE_DIR),
                 QStringLiteral("bar-%1dpi.png").arg(dpi));
    const BarTexts texts = find_bar_texts(bar_picture);
    QVERIFY2(texts.problem.isEmpty(), qPrintable(texts.problem));
    int tallest = 0;
    for (const BarText &text : texts.texts) {
        const QString cut = text_cut(text);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
        tallest = std::max(tallest, text.ink.height());
    }
    // Larger text at a higher resolution, and a bar that grows around it.
    if (const auto lower = _bar_size.lowerBound(dpi); lower != _bar_size.begin()) {
        const int previous = std::prev(lower).key();
        QVERIFY2(tallest > _text_height[previous],
                 qPrintable(QStringLiteral("text %1 px tall at %2 dpi, %3 px at %4 dpi")
                                .arg(tallest)
                                .arg(dpi)
                                .arg(_text_height[previous])
                                .arg(previous)));
        QVERIFY(bar.rect.width() > _bar_size[previous].width());
        QVERIFY(bar.rect.height() > _bar_size[previous].height());
    }
    _bar_size[dpi] = bar.rect.size();
    _text_height[dpi] = tallest;

    // A capture: the size the program states (the store, the frame) and the pattern's pixels.
    QTRY_VERIFY_WITH_TIMEOUT(is_foreground(frame.handle), 10000);
    press_key(VK_RETURN);
    QTRY_VERIFY_WITH_TIMEOUT(saved_files().size() == 1, 20000);
    const QImage saved(QDir(screenshots_folder()).filePath(saved_files().first()));
    const QSize stated(registry_value(program_store_key(), QStringLiteral("width")).toInt(),
                       registry_value(program_store_key(), QStringLiteral("height")).toInt());
    QCOMPARE(stated, QSize(1000, 600));
    QCOMPARE(saved.size(), stated);
    QCOMPARE(saved.size(), frame.rect.size() - QSize(6, 6));
    const QString difference =
        first_difference(saved, pattern.expected(frame.rect.adjusted(3, 3, -3, -3)));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    // The message after it widens the bar, and it too lies whole inside the bar.
    TopWindow with_message;
    QTRY_VERIFY_WITH_TIMEOUT(find_program_windows(program.processId(), &frame, &with_message) &&
                                 with_message.rect.width() > bar.rect.width(),
                             1500);
    QTest::qWait(100);
    const QImage message_picture = screen_pixels(with_message.rect);
    keep_picture(message_picture, QStringLiteral(QUENDRIX_PICTURE_DIR),
                 QStringLiteral("bar-message-%1dpi.png").arg(dpi));
    const QString message_cut = message_fault(message_picture);
    QVERIFY2(message_cut.isEmpty(), qPrintable(message_cut));
    const BarTexts beside_message = find_bar_texts(message_picture);
    QVERIFY2(beside_message.problem.isEmpty(), qPrintable(beside_message.problem));
    // The bar takes its whole preferred width, wider than two thirds of the monitor here:
    // no text of the bar gives way to the message.
    for (qsizetype i = 0; i < texts.texts.size(); ++i) {
        const BarText &text = beside_message.texts.at(i);
        const QString cut = text_cut(text);
        QVERIFY2(cut.isEmpty(), qPrintable(cut + QStringLiteral(" with the message")));
        const QString changed = changed_text(bar_picture, texts.texts.at(i), message_picture, text);
        QVERIFY2(changed.isEmpty(), qPrintable(changed + QStringLiteral(" with the message")));
    }

    press_key(VK_ESCAPE);
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitCode(), 0);
}

QTEST_MAIN(TestWindowsDpi)
#include "tst_windows_dpi.moc"
