/*
 * Checks instance_key() against a table of starts. Each row gives a Qt platform name, environment
 * variables written NAME=value, a command line and the key expected from them; key() builds the
 * environment and compares. An empty key marks a start that has no desktop to share or names none
 * that can be read.
 */
#include <QProcessEnvironment>
#include <QTest>

#include "instance_key.h"
#include "support/test_support.h"

// The key says which desktop a start belongs to: starts with equal keys are one program's.
class TestInstanceKey : public QObject
{
    Q_OBJECT

private slots:
    void key_data();
    void key();
};

void TestInstanceKey::key_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("key");
    const QStringList none;

    // One X server is one desktop, whichever of its screens or spellings names it.
    QTest::newRow("X11") << "xcb" << QStringList{"DISPLAY=:1"} << none << "x11 :1";
    // ":1.1" is screen 1 of server 1; the key keeps the server alone.
    QTest::newRow("X11, a screen of it")
        << "xcb" << QStringList{"DISPLAY=:1.1"} << none << "x11 :1";
    QTest::newRow("X11, unix:") << "xcb" << QStringList{"DISPLAY=unix:1.0"} << none << "x11 :1";
    QTest::newRow("X11, unix/") << "xcb" << QStringList{"DISPLAY=unix/:1"} << none << "x11 :1";
    QTest::newRow("X11, leading zero") << "xcb" << QStringList{"DISPLAY=:01"} << none << "x11 :1";
    // The whole number counts: ":10" must not be taken for ":1".
    QTest::newRow("another X server") << "xcb" << QStringList{"DISPLAY=:10"} << none << "x11 :10";
    // A host other than unix stays in the key, so this server differs from the local ":10".
    QTest::newRow("X11 over ssh") << "xcb" << QStringList{"DISPLAY=localhost:10.0"} << none
                                  << "x11 localhost:10";
    // The session does not split a desktop: the same server from another login is the same.
    QTest::newRow("X11, other session")
        << "xcb" << QStringList{"DISPLAY=:1", "XDG_SESSION_ID=7"} << none << "x11 :1";
    // Qt's -display wins over DISPLAY, as it does for the connection.
    QTest::newRow("X11, -display") << "xcb" << QStringList{"DISPLAY=:1"}
                                   << QStringList{"quendrix", "-display", ":3"} << "x11 :3";
    QTest::newRow("X11, --display") << "xcb" << QStringList{"DISPLAY=:1"}
                                    << QStringList{"quendrix", "--display", ":3.0"} << "x11 :3";
    // With nothing after it the option is passed over, and DISPLAY decides.
    QTest::newRow("X11, -display without a value")
        << "xcb" << QStringList{"DISPLAY=:1"} << QStringList{"quendrix", "-display"} << "x11 :1";
    // Without a server number there is no key, whether DISPLAY is unset or holds no digits.
    QTest::newRow("X11, no display") << "xcb" << QStringList{} << none << QString();
    QTest::newRow("X11, no number") << "xcb" << QStringList{"DISPLAY=:x"} << none << QString();
    QTest::newRow("X11, colon only") << "xcb" << QStringList{"DISPLAY=:"} << none << QString();

    // A bare socket name is joined to the runtime folder, so the same name in another folder gives
    // another key.
    QTest::newRow("Wayland") << "wayland"
                             << QStringList{"WAYLAND_DISPLAY=wayland-1",
                                            "XDG_RUNTIME_DIR=/run/user/1000"}
                             << none << "wayland /run/user/1000/wayland-1";
    QTest::newRow("Wayland's default socket")
        << "wayland" << QStringList{"XDG_RUNTIME_DIR=/run/user/1000"} << none
        << "wayland /run/user/1000/wayland-0";
    // An absolute socket path is used without XDG_RUNTIME_DIR, and its doubled slash collapses so
    // that both spellings give one key. The wayland-egl platform shares the "wayland" prefix.
    QTest::newRow("Wayland, a socket by path")
        << "wayland-egl"
        << QStringList{"WAYLAND_DISPLAY=/tmp/sway//socket", "XDG_RUNTIME_DIR=/run/user/1000"}
        << none << "wayland /tmp/sway/socket";

    QTest::newRow("Windows") << "windows" << QStringList{} << none << "windows";

    // No desktop to share: every start runs.
    QTest::newRow("offscreen") << "offscreen" << QStringList{"DISPLAY=:1"} << none << QString();
    // DISPLAY is set here too, but the platform name decides.
    QTest::newRow("minimal") << "minimal" << QStringList{"DISPLAY=:1"} << none << QString();
}

void TestInstanceKey::key()
{
    QFETCH(QString, platform);
    QFETCH(QStringList, variables);
    QFETCH(QStringList, arguments);
    QFETCH(QString, key);
    // QString compares null and empty as equal, so either result satisfies the rows that expect
    // QString().
    QCOMPARE(instance_key(platform, environment_of(variables), arguments), key);
}

QTEST_GUILESS_MAIN(TestInstanceKey)
#include "tst_instance_key.moc"
