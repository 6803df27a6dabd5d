#include <QProcessEnvironment>
#include <QTest>

#include "instance_key.h"

// The key says which desktop a start belongs to: starts with equal keys are one program's.
class TestInstanceKey : public QObject
{
    Q_OBJECT

private slots:
    void key_data();
    void key();
};

namespace {

QProcessEnvironment environment_of(const QStringList &variables)
{
    QProcessEnvironment environment;
    for (const QString &variable : variables) {
        const qsizetype eq = variable.indexOf(QLatin1Char('='));
        environment.insert(variable.left(eq), variable.mid(eq + 1));
    }
    return environment;
}

} // namespace

void TestInstanceKey::key_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QString>("key");

    // One X server is one desktop, whichever of its screens or spellings names it.
    QTest::newRow("X11") << "xcb" << QStringList{"DISPLAY=:1"} << "x11 :1";
    QTest::newRow("X11, a screen of it") << "xcb" << QStringList{"DISPLAY=:1.1"} << "x11 :1";
    QTest::newRow("X11, unix:") << "xcb" << QStringList{"DISPLAY=unix:1.0"} << "x11 :1";
    QTest::newRow("X11, unix/") << "xcb" << QStringList{"DISPLAY=unix/:1"} << "x11 :1";
    QTest::newRow("X11, leading zero") << "xcb" << QStringList{"DISPLAY=:01"} << "x11 :1";
    QTest::newRow("another X server") << "xcb" << QStringList{"DISPLAY=:10"} << "x11 :10";
    QTest::newRow("X11 over ssh") << "xcb" << QStringList{"DISPLAY=localhost:10.0"}
                                  << "x11 localhost:10";
    // The session does not split a desktop: the same server from another login is the same.
    QTest::newRow("X11, other session")
        << "xcb" << QStringList{"DISPLAY=:1", "XDG_SESSION_ID=7"} << "x11 :1";
    QTest::newRow("X11, no display") << "xcb" << QStringList{} << QString();
    QTest::newRow("X11, no number") << "xcb" << QStringList{"DISPLAY=:x"} << QString();
    QTest::newRow("X11, colon only") << "xcb" << QStringList{"DISPLAY=:"} << QString();

    QTest::newRow("Wayland") << "wayland"
                             << QStringList{"WAYLAND_DISPLAY=wayland-1",
                                            "XDG_RUNTIME_DIR=/run/user/1000"}
                             << "wayland /run/user/1000/wayland-1";
    QTest::newRow("Wayland's default socket")
        << "wayland" << QStringList{"XDG_RUNTIME_DIR=/run/user/1000"}
        << "wayland /run/user/1000/wayland-0";
    QTest::newRow("Wayland, a socket by path")
        << "wayland-egl"
        << QStringList{"WAYLAND_DISPLAY=/tmp/sway//socket", "XDG_RUNTIME_DIR=/run/user/1000"}
        << "wayland /tmp/sway/socket";

    QTest::newRow("Windows") << "windows" << QStringList{} << "windows";

    // No desktop to share: every start runs.
    QTest::newRow("offscreen") << "offscreen" << QStringList{"DISPLAY=:1"} << QString();
    QTest::newRow("minimal") << "minimal" << QStringList{"DISPLAY=:1"} << QString();
}

void TestInstanceKey::key()
{
    QFETCH(QString, platform);
    QFETCH(QStringList, variables);
    QFETCH(QString, key);
    QCOMPARE(instance_key(platform, environment_of(variables)), key);
}

QTEST_GUILESS_MAIN(TestInstanceKey)
#include "tst_instance_key.moc"
