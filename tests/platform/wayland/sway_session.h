#pragma once

#include <QProcess>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>

// The tests' view of the headless sway session that run_with_sway.sh started: the compositor's
// own idea of where windows are, its commands, and helper programs started and stopped by
// process id.
namespace sway_session {

// The rectangle (layout coordinates) of the window with this title, from the compositor's tree.
std::optional<QRect> window_rect(const QString &title);

// Waits until the window with this title is in the tree, mapped, and its rectangle is stable.
std::optional<QRect> wait_for_window(const QString &title, int timeout_ms = 10000);

// Whether the window with this title floats (a tiled window takes its tile's size).
bool is_floating(const QString &title);

// Runs a sway command on the windows with this title; false when sway refused it.
bool command_on(const QString &title, const QString &command);

// A helper program from the test's own folder, stopped (killed by its id) when the pointer goes.
struct ProcessStopper
{
    void operator()(QProcess *process) const;
};
using Helper = std::unique_ptr<QProcess, ProcessStopper>;
// Starts program with arguments; if ready_line is given, waits for it on the program's output.
Helper start_helper(const QString &program, const QStringList &arguments,
                    const QByteArray &ready_line = QByteArray());
// Reads the helper's lines, the event loop running, until one starts with prefix.
bool wait_for_line(QProcess *helper, const QByteArray &prefix, int timeout_ms);

} // namespace sway_session
