// A native Wayland client painting the tests' known pattern 1:1:
//   wayland_pattern_window WIDTH HEIGHT TITLE
// Runs on Qt's wayland platform; the test finds it in the compositor's tree by its title.
#include <QApplication>

#include "support/pattern_window.h"

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "wayland");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    PatternWindow window(QRect(0, 0, args.value(1).toInt(), args.value(2).toInt()));
    window.setWindowTitle(args.value(3));
    window.show();
    return app.exec();
}
