// Captures on a real headless GNOME session (run_with_gnome.sh) where screenshots are not yet
// allowed. With "no" stored (GNOME_SCREENSHOTS=no) the refusal comes in words at once, from the
// frame and from the command line. With nothing stored (unset) GNOME asks the user, and the
// program waits past the 5 s a silent portal gets: a user who denies is refused in words at
// once; one who allows gets the capture; and when nobody answers for a minute the program gives
// up, saying how to go on. Nothing is left in the home folder.
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "capture_frame.h"
#include "control_panel.h"
#include "reliability/capture_checks.h"
#include "shell_keyboard.h"
#include "support/pattern_window.h"
#include "support/test_support.h"
#include "window_position.h"

namespace {

const QString NOT_SAVED = QStringLiteral("保存できませんでした: ");
const QString REFUSED = QStringLiteral(
    "スクリーンショットが許可されませんでした（デスクトップの設定で拒否されています）");
const QString GAVE_UP = QStringLiteral(
    "デスクトップのポータルが 60 秒以内に応答しませんでした（スクリーンショットの許可を求められて"
    "いたら、許可してからもう一度キャプチャしてください）");
// The time a portal that asks nobody gets to answer.
constexpr int SILENT_LIMIT_MS = 5000;
constexpr int QUESTION_LIMIT_MS = 60000;
// When the user answers GNOME's question: after the silent portal's time.
constexpr int ANSWER_AFTER_MS = 7000;
// The keys on GNOME's question: it opens on Deny, Tab goes to Allow.
constexpr uint TAB = 0xff09;
constexpr uint RETURN = 0xff0d;
constexpr uint ESCAPE = 0xff1b;
// Clear of the top bar and of the notice GNOME shows a root session.
const QRect PATTERN(100, 150, 400, 300);
const QRect INTERIOR(150, 200, 200, 100);

// The files under the home folder, but for the permission store's database, where the
// desktop records the user's answer.
QStringList home_files()
{
    QStringList files = all_files(QDir::homePath());
    files.removeIf([](const QString &file) {
        return file.startsWith(QLatin1String(".local/share/flatpak/db/"));
    });
    return files;
}

} // namespace

class TestGnomePermission : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refused_in_words();
    void command_line_says_why();
    void allowed_after_the_usual_limit();
    void answered_after_giving_up();

private:
    // Captures with the frame; the user's keys go to the shell after answer_after_ms (none
    // for a negative time). Returns the outcome's message, and the time taken in took_ms.
    QString _capture(const QList<uint> &keys, int answer_after_ms, qint64 *took_ms);
    // The files the home folder gained since the start.
    QStringList _new_files() const;
    bool _nothing_left() const { return _new_files().isEmpty(); }

    IsolatedSettings _isolated;
    QString _stored;
    QStringList _files_before;
    ShellKeyboard _keyboard;
    std::unique_ptr<PatternWindow> _pattern;
};

void TestGnomePermission::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QCOMPARE(qEnvironmentVariable("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    _stored = qEnvironmentVariable("GNOME_SCREENSHOTS");
    QVERIFY(_stored == QLatin1String("no") || _stored == QLatin1String("unset"));
    QVERIFY(_keyboard.start());
    _pattern = std::make_unique<PatternWindow>(PATTERN);
    QVERIFY(show_and_wait_painted(_pattern.get()));
    _files_before = home_files();
}

QStringList TestGnomePermission::_new_files() const
{
    QStringList added;
    for (const QString &file : home_files())
        if (!_files_before.contains(file))
            added.append(file);
    return added;
}

QString TestGnomePermission::_capture(const QList<uint> &keys, int answer_after_ms, qint64 *took_ms)
{
    QTemporaryDir out;
    CaptureFrame frame;
    frame.set_output_folder(out.path());
    frame.set_capture_size(INTERIOR.width(), INTERIOR.height(), QStringLiteral("custom"));
    frame.move(INTERIOR.topLeft() - QPoint(3, 3));
    frame.show();
    if (!QTest::qWaitForWindowExposed(&frame))
        return QStringLiteral("the frame was never shown");
    QDeadlineTimer placed(10000);
    while (window_system_position(frame.windowHandle()) != INTERIOR.topLeft() - QPoint(3, 3) &&
           !placed.hasExpired())
        QTest::qWait(50);
    // The question is up at once; the user reads it and answers while the program waits.
    if (answer_after_ms >= 0)
        QTimer::singleShot(answer_after_ms, Qt::PreciseTimer, this, [this, keys] {
            for (const uint key : keys)
                _keyboard.press(key);
        });
    QSignalSpy finished(&frame, &CaptureFrame::capture_finished);
    QElapsedTimer elapsed;
    elapsed.start();
    frame.capture();
    if (!finished.wait(QUESTION_LIMIT_MS + 10000))
        return QStringLiteral("the capture never finished");
    *took_ms = elapsed.elapsed();
    const QString message = finished.at(0).at(1).toString();
    if (!frame.isVisible() || !frame.panel()->isVisible() ||
        frame.panel()->notification->toolTip() != message)
        return QStringLiteral("the windows are not back with the message: ") + message;
    const QStringList saved = QDir(out.path()).entryList(QDir::Files | QDir::Hidden);
    if (saved.size() != (finished.at(0).at(0).toBool() ? 1 : 0))
        return QStringLiteral("saved %1 files: ").arg(saved.size()) + message;
    // No trace of the question in the picture.
    if (!saved.isEmpty()) {
        const QString difference =
            first_difference(QImage(out.filePath(saved.first())), _pattern->expected(INTERIOR));
        if (!difference.isEmpty())
            return message + QStringLiteral(", but the picture differs: ") + difference;
    }
    return message;
}

void TestGnomePermission::refused_in_words()
{
    const bool asks = _stored == QLatin1String("unset");
    qint64 took = 0;
    // A user who denies GNOME's question.
    QCOMPARE(_capture({ESCAPE}, asks ? ANSWER_AFTER_MS : -1, &took), NOT_SAVED + REFUSED);
    if (asks)
        QVERIFY2(took >= ANSWER_AFTER_MS, qPrintable(QString::number(took)));
    else
        // Nobody is asked, so nothing is awaited.
        QVERIFY2(took < SILENT_LIMIT_MS, qPrintable(QString::number(took)));
    // The no is stored: the next capture is refused at once.
    QCOMPARE(_capture({}, -1, &took), NOT_SAVED + REFUSED);
    QVERIFY2(took < SILENT_LIMIT_MS, qPrintable(QString::number(took)));
    QVERIFY2(_nothing_left(), qPrintable(_new_files().join(QLatin1Char(' '))));
}

void TestGnomePermission::command_line_says_why()
{
    // After refused_in_words: "no" is stored by now in either session.
    QTemporaryDir out;
    const QString output = out.filePath(QStringLiteral("refused.png"));
    QProcess program;
    program.start(QStringLiteral(QUENDRIX_PROGRAM),
                  {QStringLiteral("--capture"), QStringLiteral("100,100,200,100"),
                   QStringLiteral("--output"), output});
    QVERIFY(program.waitForFinished(15000));
    QCOMPARE(program.exitCode(), 1);
    QCOMPARE(QString::fromLocal8Bit(program.readAllStandardError()),
             NOT_SAVED + REFUSED + QLatin1Char('\n'));
    QVERIFY(!QFileInfo::exists(output));
    QVERIFY2(_nothing_left(), qPrintable(_new_files().join(QLatin1Char(' '))));
}

void TestGnomePermission::allowed_after_the_usual_limit()
{
    QCOMPARE(_stored, QStringLiteral("unset"));
    qint64 took = 0;
    const QString message = _capture({TAB, RETURN}, ANSWER_AFTER_MS, &took);
    QVERIFY2(message.startsWith(QStringLiteral("保存しました: ")), qPrintable(message));
    QVERIFY2(took >= ANSWER_AFTER_MS, qPrintable(QString::number(took)));
    // The portal's picture of the whole desktop went with the answer.
    QVERIFY2(_nothing_left(), qPrintable(_new_files().join(QLatin1Char(' '))));
    // Allowed once, allowed from then on: nobody is asked.
    QVERIFY2(_capture({}, -1, &took).startsWith(QStringLiteral("保存しました: ")),
             qPrintable(message));
    QVERIFY2(took < SILENT_LIMIT_MS, qPrintable(QString::number(took)));
    QVERIFY2(_nothing_left(), qPrintable(_new_files().join(QLatin1Char(' '))));
}

void TestGnomePermission::answered_after_giving_up()
{
    QCOMPARE(_stored, QStringLiteral("unset"));
    qint64 took = 0;
    QCOMPARE(_capture({}, -1, &took), NOT_SAVED + GAVE_UP);
    QVERIFY2(took >= QUESTION_LIMIT_MS - 1000, qPrintable(QString::number(took)));
    // The question is still up, and the user allows now. (This portal stops listening for
    // the answer after 25 s and writes nothing; where a portal still writes its picture,
    // the program removes it: tst_wayland_portal_leftovers.)
    QVERIFY(_keyboard.press(TAB));
    QVERIFY(_keyboard.press(RETURN));
    QTest::qWait(3000);
    QVERIFY2(_nothing_left(), qPrintable(_new_files().join(QLatin1Char(' '))));
}

QTEST_MAIN(TestGnomePermission)
#include "tst_gnome_permission.moc"
