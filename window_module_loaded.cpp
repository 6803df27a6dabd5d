/*
 * Loads the windowed part from a shared library at run time and passes both calls on to C
 * functions looked up by name. The library is held in one static object inside resolve, so
 * whichever call comes first loads it and later ones reuse it. Where the library or a function
 * can't be had, the process prints the reason and exits with status 1, so the callers need no null
 * check.
 */
#include "window_module.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <cstdio>
#include <cstdlib>

#include "messages.h"
#include "window_entry.h"

namespace {

// Beside the program in the build tree, in <prefix>/lib/quendrix once installed.
QStringList library_candidates()
{
    // The link leads to the program's real file, so a start through a symbolic link still finds
    // the library.
    const QDir program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    return {program.filePath(QStringLiteral("quendrix_window.so")),
            program.filePath(QStringLiteral("../lib/quendrix/quendrix_window.so"))};
}

// The windowed part, loaded on first use; the process ends, saying why, where it can't be.
QFunctionPointer resolve(const char *symbol)
{
    static QLibrary library;
    if (!library.isLoaded()) {
        const QStringList candidates = library_candidates();
        // With neither file present the message lists both paths; a file that exists but won't
        // load puts the loader's error in their place.
        QString error = candidates.join(QStringLiteral(", "));
        for (const QString &candidate : candidates) {
            if (!QFileInfo::exists(candidate))
                continue;
            library.setFileName(candidate);
            if (library.load())
                break;
            error = library.errorString();
        }
        if (!library.isLoaded()) {
            std::fprintf(stderr, "quendrix: %s\n",
                         qPrintable(messages::window_library_missing(error)));
            std::exit(1);
        }
    }
    const QFunctionPointer function = library.resolve(symbol);
    if (!function) {
        std::fprintf(stderr, "quendrix: %s\n",
                     qPrintable(messages::window_library_missing(library.errorString())));
        std::exit(1);
    }
    return function;
}

} // namespace

int run_window(int &argc, char **argv)
{
    // The entry header supplies just the function's type here; the address comes from the library,
    // so the program needs no link to it.
    const auto run =
        reinterpret_cast<decltype(&quendrix_run_window)>(resolve("quendrix_run_window"));
    return run(&argc, argv);
}

CaptureOutcome capture_through_window_module(const CommandLine &command, int &argc, char **argv,
                                             std::unique_ptr<QCoreApplication> *app)
{
    const auto capture = reinterpret_cast<decltype(&quendrix_capture_with_toolkit)>(
        resolve("quendrix_capture_with_toolkit"));
    CaptureOutcome outcome;
    capture(&command, &argc, argv, app, &outcome);
    return outcome;
}
