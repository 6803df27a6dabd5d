#include "startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcessEnvironment>
#include <QTranslator>

#include "app_constants.h"
#include "platform_choice.h"
#include "win32_layer.h"

QString resource_path(const QString &relative_path)
{
    const QString program_dir =
        QFileInfo(QCoreApplication::applicationDirPath()).absoluteFilePath();
    // An installed build keeps its data in <prefix>/share/quendrix beside <prefix>/bin; a build
    // tree or a deployed Windows folder keeps it next to the executable.
    QString base = program_dir;
    if (QFileInfo(program_dir).fileName() == QLatin1String("bin")) {
        const QString installed =
            QDir(program_dir).absoluteFilePath(QStringLiteral("../share/quendrix"));
        if (QFileInfo(installed).isDir())
            base = QDir::cleanPath(installed);
    }
    return QDir(base).absoluteFilePath(relative_path);
}

bool install_toolkit_translations()
{
    auto *translator = new QTranslator(QCoreApplication::instance());
    for (const QString &folder : {resource_path(QStringLiteral("translations")),
                                  QLibraryInfo::path(QLibraryInfo::TranslationsPath)}) {
        if (translator->load(QStringLiteral("qtbase_ja"), folder))
            return QCoreApplication::installTranslator(translator);
    }
    delete translator;
    return false;
}

void enable_per_monitor_dpi_awareness()
{
    win32::enable_per_monitor_dpi_awareness();
}

void set_windows_app_user_model_id()
{
    win32::set_app_user_model_id(APP_USER_MODEL_ID);
}

void disable_toolkit_scaling()
{
    // Sizes, positions and grabs are exact device pixels. With Qt's own high-DPI
    // scaling, its coordinates would be device pixels divided by a per-screen factor, rounded,
    // and a 1280 x 720 frame would enclose some other number of pixels. Turning the scaling
    // off, whatever the desktop's QT_* variables ask, makes Qt's coordinates device
    // pixels on every platform and every monitor; the bar's layout still follows the fonts.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qunsetenv("QT_SCALE_FACTOR");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    qunsetenv("QT_AUTO_SCREEN_SCALE_FACTOR");
    qunsetenv("QT_USE_PHYSICAL_DPI");
}

void choose_platform()
{
    const QString platform = preferred_qpa_platform(QProcessEnvironment::systemEnvironment());
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform.toLatin1());
}
