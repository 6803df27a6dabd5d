/*
 * Drives a running sway session through the swaymsg program and runs helper programs beside it.
 * Each window query fetches the whole tree afresh as JSON and searches it by exact title, so
 * nothing is cached between calls. A failed swaymsg run becomes an empty reply, which the queries
 * read as no window and command_on() as a refusal. start_helper() hands over a process that
 * ProcessStopper ends, and wait_for_line() reads on from its output.
 */
#include "sway_session.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace sway_session {

namespace {

QByteArray swaymsg(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("swaymsg"), arguments);
    if (!process.waitForFinished(5000) || process.exitCode() != 0)
        return QByteArray();
    return process.readAllStandardOutput();
}

std::optional<QJsonObject> find_node(const QJsonObject &node, const QString &title)
{
    // A workspace or plain container can carry the same name; only a node with a pid counts as a
    // window.
    if (node.value(QStringLiteral("name")).toString() == title &&
        node.contains(QStringLiteral("pid")))
        return node;
    for (const char *children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue &child : node.value(QLatin1String(children)).toArray())
            if (auto found = find_node(child.toObject(), title))
                return found;
    }
    return std::nullopt;
}

std::optional<QJsonObject> window_node(const QString &title)
{
    const QJsonObject tree =
        QJsonDocument::fromJson(swaymsg({QStringLiteral("-t"), QStringLiteral("get_tree")}))
            .object();
    return find_node(tree, title);
}

} // namespace

bool is_floating(const QString &title)
{
    const auto node = window_node(title);
    return node && node->value(QStringLiteral("type")).toString() == QLatin1String("floating_con");
}

std::optional<QRect> window_rect(const QString &title)
{
    const auto node = window_node(title);
    if (!node || !node->value(QStringLiteral("visible")).toBool())
        return std::nullopt;
    const QJsonObject rect = node->value(QStringLiteral("rect")).toObject();
    return QRect(rect.value(QStringLiteral("x")).toInt(), rect.value(QStringLiteral("y")).toInt(),
                 rect.value(QStringLiteral("width")).toInt(),
                 rect.value(QStringLiteral("height")).toInt());
}

std::optional<QRect> wait_for_window(const QString &title, int timeout_ms)
{
    QDeadlineTimer deadline(timeout_ms);
    std::optional<QRect> previous;
    while (!deadline.hasExpired()) {
        const auto rect = window_rect(title);
        // Two equal readings in a row, 100 ms apart, count as stable. A missing or invisible
        // window resets previous, so the count starts again.
        if (rect && rect == previous)
            return rect;
        previous = rect;
        // qWait keeps this process's event loop running, so its own windows can map and paint
        // meanwhile.
        QTest::qWait(100);
    }
    return std::nullopt;
}

bool command_on(const QString &title, const QString &command)
{
    // The title goes into a regular expression unescaped, so special characters in it would act as
    // a pattern.
    const QJsonArray replies =
        QJsonDocument::fromJson(
            swaymsg({QStringLiteral("[title=\"^%1$\"] %2").arg(title, command)}))
            .array();
    for (const QJsonValue &reply : replies)
        if (!reply.toObject().value(QStringLiteral("success")).toBool())
            return false;
    // No replies means that swaymsg failed or gave no JSON array, which must not pass for success.
    return !replies.isEmpty();
}

void ProcessStopper::operator()(QProcess *process) const
{
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(5000);
    }
    delete process;
}

Helper start_helper(const QString &program, const QStringList &arguments,
                    const QByteArray &ready_line)
{
    Helper helper(new QProcess);
    helper->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper->start(QCoreApplication::applicationDirPath() + QLatin1Char('/') + program, arguments);
    if (!helper->waitForStarted(5000))
        return nullptr;
    if (!ready_line.isEmpty()) {
        QDeadlineTimer deadline(10000);
        while (!helper->canReadLine() && !deadline.hasExpired())
            helper->waitForReadyRead(int(deadline.remainingTime()));
        // Only the first line is compared, and an early return stops the process through Helper's
        // deleter.
        if (helper->readLine().trimmed() != ready_line)
            return nullptr;
    }
    return helper;
}

bool wait_for_line(QProcess *helper, const QByteArray &prefix, int timeout_ms)
{
    QDeadlineTimer deadline(timeout_ms);
    while (!deadline.hasExpired()) {
        // Lines that don't match are used up, so a later call can't find them.
        while (helper->canReadLine()) {
            if (helper->readLine().startsWith(prefix))
                return true;
        }
        QTest::qWait(50);
    }
    return false;
}

} // namespace sway_session
