/*
 * Runs a tool to its end while the caller blocks, and returns its merged output, its exit code and
 * a readable summary of the run.
 */
#include "run_tool.h"

#include <QProcess>

ToolResult run_tool(const QString &program, const QStringList &arguments,
                    const QProcessEnvironment &extra)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Variables in extra replace inherited ones of the same name.
    environment.insert(extra);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);

    ToolResult result;
    result.started = process.waitForStarted();
    // After 120 seconds the tool is killed; the second wait lets its exit status settle before it
    // is read below.
    if (result.started && !process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
    }
    result.output = process.readAll();
    // A tool that crashed or was killed leaves exit_code at its initial value.
    if (result.started && process.exitStatus() == QProcess::NormalExit)
        result.exit_code = process.exitCode();
    result.description = QStringLiteral("%1 %2 -> %3\n%4")
                             .arg(program, arguments.join(QLatin1Char(' ')))
                             .arg(result.started ? QString::number(result.exit_code)
                                                 : QStringLiteral("did not start"))
                             .arg(QString::fromLocal8Bit(result.output));
    return result;
}
