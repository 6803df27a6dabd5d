// The stand-in portal's pictures on a headless Wayland session (run_with_sway.sh with
// SWAY_PORTAL=none): removed where they are the request's own, also when the answer comes
// after the program gave up on it, and left alone otherwise: a link, a file with a second
// name, another user's file, a file from before the request, one of the program's captures.
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include "capture_metadata.h"
#include "messages.h"
#include "png_writer.h"
#include "screen_grabber_backends.h"
#include "support/pattern_window.h"
#include "support/test_support.h"
#include "sway_session.h"

namespace {

constexpr int MARGIN_MS = 5000;
// The stand-in answers after the grabber's 5 s.
const QString LATE_MS = QStringLiteral("8000");
const QSize SCREEN(1600, 900);

} // namespace

class TestWaylandPortalLeftovers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void removes_only_the_requests_own_picture_data();
    void removes_only_the_requests_own_picture();

private:
    QTemporaryDir _pictures;
    QString _screen_picture;
};

void TestWaylandPortalLeftovers::initTestCase()
{
    QVERIFY(!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(QPoint(), SCREEN));
    QVERIFY(_pictures.isValid());
    // What a portal would show of the whole screen.
    _screen_picture = _pictures.filePath(QStringLiteral("screen.png"));
    QVERIFY(pattern_image(SCREEN).save(_screen_picture));
}

void TestWaylandPortalLeftovers::removes_only_the_requests_own_picture_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<bool>("late");
    // Each case in time, and after the program gave up.
    for (const bool late : {false, true}) {
        const char *when = late ? ", late" : "";
        QTest::addRow("a new file%s", when) << "file" << QStringList{} << late;
        QTest::addRow("a link%s", when)
            << "link" << QStringList{"Screenshot.png", "Screenshot.png.target"} << late;
        QTest::addRow("a file with a second name%s", when)
            << "hard-link" << QStringList{"Screenshot.png", "Screenshot.png.second"} << late;
        QTest::addRow("another user's file%s", when)
            << "other-owner" << QStringList{"Screenshot.png"} << late;
        QTest::addRow("a file from before the request%s", when)
            << "older" << QStringList{"Screenshot.png"} << late;
        QTest::addRow("one of the program's captures%s", when)
            << "own" << QStringList{"Screenshot.png"} << late;
    }
}

void TestWaylandPortalLeftovers::removes_only_the_requests_own_picture()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, left);
    QFETCH(bool, late);
    if (kind == QLatin1String("other-owner") && ::geteuid() != 0)
        QSKIP("only root can give a file to another user");
    QTemporaryDir home;
    const QString written = home.filePath(QStringLiteral("Screenshot.png"));
    QString source = _screen_picture;
    if (kind == QLatin1String("own")) {
        // A capture as the program saves it, of the whole screen.
        source = _pictures.filePath(QStringLiteral("own.png"));
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(!write_png(pattern_image(SCREEN), &file,
                           png_text_chunks({QDateTime::currentDateTime(), QRect(QPoint(), SCREEN)}))
                     .failed());
    }
    QStringList arguments{"--permission", "yes", "--after", late ? LATE_MS : QStringLiteral("20")};
    if (kind == QLatin1String("older")) {
        QVERIFY(QFile::copy(_screen_picture, written));
        QTest::qWait(200);
        arguments << "file" << written;
    } else {
        arguments << "write" << (kind == QLatin1String("own") ? QStringLiteral("file") : kind)
                  << source << written;
    }
    const auto fake = sway_session::start_helper(QStringLiteral("fake_portal"), arguments, "ready");
    QVERIFY(fake);

    const auto grabber = create_portal_grabber();
    const GrabResult result = grabber->grab(QRect(10, 10, 100, 100));
    if (late) {
        QCOMPARE(result.failure.cause, GrabFailure::Cause::PortalTimedOut);
        if (kind != QLatin1String("older"))
            QVERIFY(sway_session::wait_for_line(fake.get(), "wrote", LATE_MS.toInt() + MARGIN_MS));
        // The answer has been sent: the program has had its chance to act on it.
        QTest::qWait(kind == QLatin1String("older") ? LATE_MS.toInt() + 1000 : 1000);
    } else {
        // The program reads any picture it is given, whoever it belongs to.
        QVERIFY2(!result.failure.failed(), qPrintable(messages::reason(result.failure)));
        QCOMPARE(result.image, pattern_image(SCREEN).copy(10, 10, 100, 100));
    }
    QStringList expected = left;
    expected.sort();
    QCOMPARE(QDir(home.path()).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name),
             expected);
}

QTEST_MAIN(TestWaylandPortalLeftovers)
#include "tst_wayland_portal_leftovers.moc"
