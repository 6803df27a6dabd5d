#include "window_entry.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QProcessEnvironment>
#include <QTimer>

#include "app_constants.h"
#include "capture_frame.h"
#include "font_preload.h"
#include "instance_key.h"
#include "single_instance.h"
#include "startup.h"

int quendrix_run_window(int *argc, char **argv)
{
    // As given, before the application object takes its own options out.
    const QStringList arguments = command_line_arguments(*argc, argv);
    set_windows_app_user_model_id();

    QApplication app(*argc, argv);
    if (const CommandLine leftover = check_leftover_arguments(QCoreApplication::arguments());
        leftover.action != CommandLine::Action::Windowed)
        return run_command_line(leftover, *argc, argv, capture_with_toolkit);
    QApplication::setApplicationName(QString::fromLatin1(APP_NAME));
    QApplication::setOrganizationName(QString::fromLatin1(APP_ORGANIZATION));

    // One windowed instance per desktop: a later start brings the first one's windows forward.
    SingleInstance instance(instance_key(QGuiApplication::platformName(),
                                         QProcessEnvironment::systemEnvironment(), arguments));
    if (!instance.claim())
        return 0;
    install_toolkit_translations();

    // The frame goes to the screen first; the bar, whose widgets and fonts take most of the
    // start-up, follows before anything is painted, so both come up together.
    CaptureFrame frame(CaptureFrame::BarCreation::AfterFirstShow);
    // Fontconfig's set-up on a thread while the frame shows, for the bar's text. Only after
    // the frame's constructor: the application object sets the locale, which no other thread
    // may be reading, and the constructor's questions to the X server came back 3 ms later
    // with fontconfig reading its files meanwhile.
    const FontPreload fonts;
    frame.show();
    frame.raise();
    frame.activateWindow();
    frame.create_control_bar();
    frame.activateWindow();
    QObject::connect(&instance, &SingleInstance::activation_requested, &frame,
                     &CaptureFrame::bring_to_front);
    // Decoding the icon would hold both windows back; it follows once they are painted.
    QTimer::singleShot(0, &app, [] {
        const QString icon_path = resource_path(QStringLiteral("assets/Morvessa.ico"));
        if (QFileInfo::exists(icon_path))
            QApplication::setWindowIcon(QIcon(icon_path));
    });
    return app.exec();
}

void quendrix_capture_with_toolkit(const CommandLine *command, int *argc, char **argv,
                                   std::unique_ptr<QCoreApplication> *app, CaptureOutcome *outcome)
{
    *outcome = capture_with_toolkit(*command, *argc, argv, app);
}
