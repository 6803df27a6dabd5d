#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QTimer>

#include "app_constants.h"
#include "capture_frame.h"
#include "command_line_capture.h"
#include "font_preload.h"
#include "startup.h"

int main(int argc, char *argv[])
{
    // Before anything opens a file: a closed standard output must not become, say, the display
    // connection, which a PNG for standard output would then be written into.
    prepare_standard_streams();
    // All of these must run before the application object exists.
    choose_platform();
    disable_toolkit_scaling();
    enable_per_monitor_dpi_awareness();

    // Only a command line naming the program's own options captures without a window.
    if (const CommandLine command = parse_command_line(command_line_arguments(argc, argv));
        command.action != CommandLine::Action::Windowed)
        return run_command_line(command, argc, argv);

    set_windows_app_user_model_id();

    QApplication app(argc, argv);
    // Only now: the application object sets the locale, which no other thread may be reading.
    const FontPreload fonts;
    if (const CommandLine leftover = check_leftover_arguments(QCoreApplication::arguments());
        leftover.action != CommandLine::Action::Windowed)
        return run_command_line(leftover, argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(APP_NAME));
    QApplication::setOrganizationName(QString::fromLatin1(APP_ORGANIZATION));
    install_toolkit_translations();

    // The frame goes to the screen first; the bar, whose widgets and fonts take most of the
    // start-up, follows before anything is painted, so both come up together.
    CaptureFrame frame(CaptureFrame::BarCreation::AfterFirstShow);
    frame.show();
    frame.raise();
    frame.activateWindow();
    frame.create_control_bar();
    frame.activateWindow();
    // Decoding the icon would hold both windows back; it follows once they are painted.
    QTimer::singleShot(0, &app, [] {
        const QString icon_path = resource_path(QStringLiteral("assets/Morvessa.ico"));
        if (QFileInfo::exists(icon_path))
            QApplication::setWindowIcon(QIcon(icon_path));
    });
    return app.exec();
}
