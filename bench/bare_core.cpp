// The smallest Qt program a command line could be: Qt Core's application object, and out. The
// yardstick for what starting a process costs before any capture.
#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    return 0;
}
