/*
 * Pins down, as tables, the decisions that depend on the Qt platform name, the kind of X server
 * and the session's variables: which platform plugin to prefer, which grabber to use, which window
 * type the frame gets, who places windows, and whether a grab can do without the GUI. The
 * functions get these facts as arguments, so one machine can check the answers for all the listed
 * systems. Each _data slot supplies the rows for the slot it is named after, and the fetched names
 * and types must match its columns.
 */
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
    void sway_placement_data();
    void sway_placement();
    void window_system_roles_data();
    void window_system_roles();
    void windowless_data();
    void windowless();
};

void TestPlatformChoice::choice_data()
{
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QString>("platform");
    // A null platform in the result column means no preference, which leaves the choice to Qt.
    QTest::newRow("X11 session") << QStringList{"XDG_SESSION_TYPE=x11", "DISPLAY=:0"} << QString();
    QTest::newRow("Wayland with XWayland")
        << QStringList{"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0"}
        << QStringLiteral("xcb");
    // Either Wayland variable is enough to mark the session: this row has only WAYLAND_DISPLAY,
    // the next only XDG_SESSION_TYPE.
    QTest::newRow("Wayland display only, XWayland")
        << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:1"} << QStringLiteral("xcb");
    QTest::newRow("session type only, XWayland")
        << QStringList{"XDG_SESSION_TYPE=wayland", "DISPLAY=:0"} << QStringLiteral("xcb");
    // xcb can't start without an X display, so preferring it here would keep the program from
    // opening at all.
    QTest::newRow("Wayland without XWayland")
        << QStringList{"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-0"} << QString();
    QTest::newRow("Wayland, empty DISPLAY")
        << QStringList{"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-0", "DISPLAY="}
        << QString();
    // The same session without QT_QPA_PLATFORM yields xcb, so this row shows that an explicit
    // choice is left alone.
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
    // On xcb the X server reached decides, whatever the session's variables say.
    QTest::addColumn<QString>("platform");
    QTest::addColumn<XServer>("server");
    QTest::addColumn<GrabberKind>("kind");
    // Qt Test stores a plain literal streamed into a row as a QString, which is why the platform
    // column has that type.
    QTest::newRow("X11 server") << "xcb" << XServer::Other << GrabberKind::X11;
    // XWayland's root window doesn't show native Wayland windows, so reading it the X11 way would
    // miss them.
    QTest::newRow("XWayland") << "xcb" << XServer::XWayland << GrabberKind::Wayland;
    QTest::newRow("native Wayland client") << "wayland" << XServer::Other << GrabberKind::Wayland;
    // Qt's Wayland plugins go by more than one name, so comparing with "wayland" alone would fail
    // this row.
    QTest::newRow("native Wayland client, EGL plugin")
        << "wayland-egl" << XServer::Other << GrabberKind::Wayland;
    QTest::newRow("Windows") << "windows" << XServer::Other << GrabberKind::Windows;
    QTest::newRow("offscreen") << "offscreen" << XServer::Other << GrabberKind::None;
    // The server kind counts only on xcb. Elsewhere it must not turn None into a Wayland grabber.
    QTest::newRow("offscreen beside XWayland")
        << "offscreen" << XServer::XWayland << GrabberKind::None;
    QTest::newRow("unknown platform") << "eglfs" << XServer::Other << GrabberKind::None;
}

void TestPlatformChoice::grabber()
{
    QFETCH(QString, platform);
    QFETCH(XServer, server);
    QFETCH(GrabberKind, kind);
    QCOMPARE(preferred_grabber(platform, server), kind);
}

void TestPlatformChoice::frame_type_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<XServer>("server");
    QTest::addColumn<bool>("dialog");
    QTest::newRow("X11 server") << "xcb" << XServer::Other << false;
    QTest::newRow("XWayland") << "xcb" << XServer::XWayland << true;
    QTest::newRow("native Wayland client") << "wayland" << XServer::Other << false;
    QTest::newRow("Windows") << "windows" << XServer::Other << false;
    // Paired with XWayland on purpose: the server kind alone must not make the frame a dialog, the
    // platform has to be xcb as well.
    QTest::newRow("offscreen") << "offscreen" << XServer::XWayland << false;
}

void TestPlatformChoice::frame_type()
{
    QFETCH(QString, platform);
    QFETCH(XServer, server);
    QFETCH(bool, dialog);
    // The table holds a bool, turned into the window type only here: true stands for Qt::Dialog,
    // false for Qt::Window.
    QCOMPARE(frame_window_type(platform, server), dialog ? Qt::Dialog : Qt::Window);
}

void TestPlatformChoice::sway_placement_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<XServer>("server");
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<bool>("through_sway");
    // Shared by the rows inside sway, so these differ only in platform and server and show that
    // SWAYSOCK alone doesn't settle the answer.
    const QStringList sway{"SWAYSOCK=/run/user/1000/sway-ipc.1000.42.sock",
                           "WAYLAND_DISPLAY=wayland-1", "DISPLAY=:0"};
    QTest::newRow("XWayland of sway") << "xcb" << XServer::XWayland << sway << true;
    QTest::newRow("XWayland of another compositor")
        << "xcb" << XServer::XWayland << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0"}
        << false;
    // A variable that is set but empty counts as absent, as with DISPLAY and QT_QPA_PLATFORM in
    // choice_data.
    QTest::newRow("XWayland, empty SWAYSOCK")
        << "xcb" << XServer::XWayland << QStringList{"SWAYSOCK=", "DISPLAY=:0"} << false;
    // An X server of its own in a sway session places its windows itself.
    QTest::newRow("nested X server in sway") << "xcb" << XServer::Other << sway << false;
    // A native client has no X11 id for sway to find it by.
    QTest::newRow("native Wayland client on sway") << "wayland" << XServer::Other << sway << false;
}

void TestPlatformChoice::sway_placement()
{
    QFETCH(QString, platform);
    QFETCH(XServer, server);
    QFETCH(QStringList, variables);
    QFETCH(bool, through_sway);
    QCOMPARE(places_windows_through_sway(platform, server, environment_of(variables)),
             through_sway);
}

void TestPlatformChoice::window_system_roles_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("user_resizes");
    QTest::addColumn<bool>("knows_position");
    QTest::newRow("Windows") << "windows" << true << true;
    // Neither function takes the server kind, so this row stands for a real X server and XWayland
    // alike.
    QTest::newRow("X11") << "xcb" << false << true;
    // Wayland gives an ordinary client no global coordinates for its windows, hence false for the
    // position.
    QTest::newRow("Wayland") << "wayland" << false << false;
    QTest::newRow("Wayland, EGL plugin") << "wayland-egl" << false << false;
    QTest::newRow("offscreen") << "offscreen" << false << true;
}

void TestPlatformChoice::window_system_roles()
{
    QFETCH(QString, platform);
    QFETCH(bool, user_resizes);
    QFETCH(bool, knows_position);
    // A failed QCOMPARE leaves the slot, so the position check below doesn't run for a row that
    // fails here.
    QCOMPARE(window_system_runs_user_resizes(platform), user_resizes);
    QCOMPARE(knows_window_position(platform), knows_position);
}

void TestPlatformChoice::windowless_data()
{
    // The command line leaves Qt's GUI out where Qt would be an X11 client
    // anyway; whether the server is XWayland, the windowless grabber asks the server itself.
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<bool>("windowless");
    QTest::newRow("X11 session") << QStringList{"XDG_SESSION_TYPE=x11", "DISPLAY=:0"} << true;
    QTest::newRow("X11 chosen by hand") << QStringList{"QT_QPA_PLATFORM=xcb", "DISPLAY=:1"} << true;
    // It says itself that no display is set, as Qt would.
    QTest::newRow("no display at all") << QStringList{} << true;
    QTest::newRow("another platform chosen")
        << QStringList{"QT_QPA_PLATFORM=offscreen", "DISPLAY=:0"} << false;
    // choice_data expects xcb for these same variables. The two answers have to agree, or the
    // command line and the GUI would treat one session differently.
    QTest::newRow("X server on a Wayland session")
        << QStringList{"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0"}
        << true;
    QTest::newRow("X server on a Wayland session, X11 chosen by hand")
        << QStringList{"QT_QPA_PLATFORM=xcb", "WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0"} << true;
    // DISPLAY is missing here as in the row with no variables, but the Wayland session turns the
    // answer to false: Qt would not be an X11 client.
    QTest::newRow("Wayland session without X")
        << QStringList{"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-0"} << false;
    // The explicit platform outweighs a usable DISPLAY; with xcb in its place the row above
    // expects true.
    QTest::newRow("Wayland chosen by hand")
        << QStringList{"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0"}
        << false;
}

void TestPlatformChoice::windowless()
{
    QFETCH(QStringList, variables);
    QFETCH(bool, windowless);
    QCOMPARE(grabs_without_toolkit_gui(environment_of(variables)), windowless);
}

// Creates no application object, so no platform plugin is loaded and the tests need no display.
QTEST_APPLESS_MAIN(TestPlatformChoice)
#include "tst_platform_choice.moc"
