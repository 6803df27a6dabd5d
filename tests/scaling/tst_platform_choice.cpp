/*
 * Checks which platform preferred_qpa_platform() names for a given set of environment variables.
 * Each row of choice_data() lists NAME=value entries and the expected answer; choice() builds an
 * environment from them alone, so the session the test runs in has no say.
 */
#include <QProcessEnvironment>
#include <QTest>

#include "platform/platform_choice.h"

class TestPlatformChoice : public QObject
{
    Q_OBJECT

private slots:
    void choice_data();
    void choice();
};

void TestPlatformChoice::choice_data()
{
    QTest::addColumn<QStringList>("variables");
    // Empty for rows where no platform should be named.
    QTest::addColumn<QString>("platform");
    QTest::newRow("X11 session") << QStringList{"XDG_SESSION_TYPE=x11", "DISPLAY=:0"} << QString();
    QTest::newRow("Wayland with XWayland")
        << QStringList{"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0"}
        << QStringLiteral("xcb");
    // Either sign of Wayland is enough: this row has only WAYLAND_DISPLAY, the next only the
    // session type.
    QTest::newRow("Wayland display only, XWayland")
        << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:1"} << QStringLiteral("xcb");
    QTest::newRow("session type only, XWayland")
        << QStringList{"XDG_SESSION_TYPE=wayland", "DISPLAY=:0"} << QStringLiteral("xcb");
    QTest::newRow("Wayland without XWayland")
        << QStringList{"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-0"} << QString();
    QTest::newRow("Wayland, empty DISPLAY")
        << QStringList{"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-0", "DISPLAY="}
        << QString();
    // A non-empty QT_QPA_PLATFORM wins, even where xcb would otherwise be named.
    QTest::newRow("user chose wayland")
        << QStringList{"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0",
                       "QT_QPA_PLATFORM=wayland"}
        << QString();
    QTest::newRow("user chose offscreen")
        << QStringList{"XDG_SESSION_TYPE=wayland", "DISPLAY=:0", "QT_QPA_PLATFORM=offscreen"}
        << QString();
    QTest::newRow("empty QT_QPA_PLATFORM is no choice")
        << QStringList{"XDG_SESSION_TYPE=wayland", "DISPLAY=:0", "QT_QPA_PLATFORM="}
        << QStringLiteral("xcb");
    QTest::newRow("nothing set") << QStringList{} << QString();
}

void TestPlatformChoice::choice()
{
    QFETCH(QStringList, variables);
    QFETCH(QString, platform);
    QProcessEnvironment environment;
    for (const QString &variable : variables) {
        // Splits at the first '=', so "DISPLAY=" becomes a variable that is set but empty. An
        // entry without '=' would become both name and value.
        const qsizetype eq = variable.indexOf(QLatin1Char('='));
        environment.insert(variable.left(eq), variable.mid(eq + 1));
    }
    QCOMPARE(preferred_qpa_platform(environment), platform);
}

QTEST_APPLESS_MAIN(TestPlatformChoice)
#include "tst_platform_choice.moc"
