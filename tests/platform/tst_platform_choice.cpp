#include <QProcessEnvironment>
#include <QTest>

#include "platform_choice.h"
#include "support/test_support.h"

class TestPlatformChoice : public QObject
{
    Q_OBJECT

private slots:
    void choice_data();
    void choice();
    void grabber_data();
    void grabber();
    void frame_type_data();
    void frame_type();
    void windowless_data();
    void windowless();
};

void TestPlatformChoice::choice_data()
{
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QString>("platform");
    QTest::newRow("X11 session") << QStringList{"XDG_SESSION_TYPE=x11", "DISPLAY=:0"} << QString();
    QTest::newRow("Wayland with XWayland")
        << QStringList{"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0"}
        << QStringLiteral("xcb");
    QTest::newRow("Wayland display only, XWayland")
        << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:1"} << QStringLiteral("xcb");
    QTest::newRow("session type only, XWayland")
        << QStringList{"XDG_SESSION_TYPE=wayland", "DISPLAY=:0"} << QStringLiteral("xcb");
    QTest::newRow("Wayland without XWayland")
        << QStringList{"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-0"} << QString();
    QTest::newRow("Wayland, empty DISPLAY")
        << QStringList{"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-0", "DISPLAY="}
        << QString();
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
    QCOMPARE(preferred_qpa_platform(environment_of(variables)), platform);
}

void TestPlatformChoice::grabber_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<GrabberKind>("kind");
    QTest::newRow("X11 session") << "xcb" << QStringList{"XDG_SESSION_TYPE=x11", "DISPLAY=:0"}
                                 << GrabberKind::X11;
    QTest::newRow("X11, nothing else said")
        << "xcb" << QStringList{"DISPLAY=:0"} << GrabberKind::X11;
    QTest::newRow("XWayland on a Wayland session")
        << "xcb"
        << QStringList{"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0"}
        << GrabberKind::Wayland;
    QTest::newRow("XWayland, Wayland display only")
        << "xcb" << QStringList{"WAYLAND_DISPLAY=/run/user/1000/wayland-1", "DISPLAY=:1"}
        << GrabberKind::Wayland;
    QTest::newRow("XWayland, session type only")
        << "xcb" << QStringList{"XDG_SESSION_TYPE=wayland", "DISPLAY=:0"} << GrabberKind::Wayland;
    QTest::newRow("X11 session, empty Wayland display")
        << "xcb" << QStringList{"XDG_SESSION_TYPE=x11", "WAYLAND_DISPLAY=", "DISPLAY=:0"}
        << GrabberKind::X11;
    QTest::newRow("native Wayland client")
        << "wayland" << QStringList{"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-0"}
        << GrabberKind::Wayland;
    QTest::newRow("native Wayland client, EGL plugin")
        << "wayland-egl" << QStringList{"WAYLAND_DISPLAY=wayland-0"} << GrabberKind::Wayland;
    QTest::newRow("Windows") << "windows" << QStringList{} << GrabberKind::Windows;
    QTest::newRow("Windows, odd variables")
        << "windows" << QStringList{"XDG_SESSION_TYPE=wayland"} << GrabberKind::Windows;
    QTest::newRow("offscreen") << "offscreen" << QStringList{"DISPLAY=:0"} << GrabberKind::None;
    QTest::newRow("offscreen on Wayland")
        << "offscreen" << QStringList{"WAYLAND_DISPLAY=wayland-0"} << GrabberKind::None;
    QTest::newRow("unknown platform") << "eglfs" << QStringList{} << GrabberKind::None;
}

void TestPlatformChoice::grabber()
{
    QFETCH(QString, platform);
    QFETCH(QStringList, variables);
    QFETCH(GrabberKind, kind);
    QCOMPARE(preferred_grabber(platform, environment_of(variables)), kind);
}

void TestPlatformChoice::frame_type_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<bool>("dialog");
    QTest::newRow("X11 session") << "xcb" << QStringList{"XDG_SESSION_TYPE=x11", "DISPLAY=:0"}
                                 << false;
    QTest::newRow("XWayland") << "xcb" << QStringList{"WAYLAND_DISPLAY=wayland-1", "DISPLAY=:0"}
                              << true;
    QTest::newRow("XWayland, session type only")
        << "xcb" << QStringList{"XDG_SESSION_TYPE=wayland", "DISPLAY=:0"} << true;
    QTest::newRow("native Wayland client")
        << "wayland" << QStringList{"WAYLAND_DISPLAY=wayland-1"} << false;
    QTest::newRow("Windows") << "windows" << QStringList{} << false;
    QTest::newRow("offscreen") << "offscreen" << QStringList{"WAYLAND_DISPLAY=wayland-1"} << false;
}

void TestPlatformChoice::frame_type()
{
    QFETCH(QString, platform);
    QFETCH(QStringList, variables);
    QFETCH(bool, dialog);
    QCOMPARE(frame_window_type(platform, environment_of(variables)),
             dialog ? Qt::Dialog : Qt::Window);
}

void TestPlatformChoice::windowless_data()
{
    // The command line leaves the toolkit's GUI out only where the toolkit would be an X11
    // client of an X11 desktop anyway.
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<bool>("windowless");
    QTest::newRow("X11 session") << QStringList{"XDG_SESSION_TYPE=x11", "DISPLAY=:0"} << true;
    QTest::newRow("X11 chosen by hand") << QStringList{"QT_QPA_PLATFORM=xcb", "DISPLAY=:1"} << true;
    // It says itself that no display is set, as the toolkit would.
    QTest::newRow("no display at all") << QStringList{} << true;
    QTest::newRow("another platform chosen")
        << QStringList{"QT_QPA_PLATFORM=offscreen", "DISPLAY=:0"} << false;
    QTest::newRow("XWayland") << QStringList{"XDG_SESSION_TYPE=wayland",
                                             "WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0"}
                              << false;
    QTest::newRow("XWayland, X11 chosen by hand")
        << QStringList{"QT_QPA_PLATFORM=xcb", "WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0"} << false;
    QTest::newRow("Wayland session type only")
        << QStringList{"XDG_SESSION_TYPE=wayland", "DISPLAY=:0"} << false;
}

void TestPlatformChoice::windowless()
{
    QFETCH(QStringList, variables);
    QFETCH(bool, windowless);
    QCOMPARE(grabs_without_toolkit_gui(environment_of(variables)), windowless);
}

QTEST_APPLESS_MAIN(TestPlatformChoice)
#include "tst_platform_choice.moc"
