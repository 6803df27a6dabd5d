// The smallest Qt program that shows a window like the frame: frameless, on top, translucent.
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Window);
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.resize(1286, 726);
    window.show();
    return app.exec();
}
