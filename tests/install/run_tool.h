#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The outcome of one outside tool run to its end.
struct ToolResult
{
    bool started = false;
    int exit_code = -1;
    QByteArray output; // stdout and stderr together, as a person would have seen them
    bool ok() const { return started && exit_code == 0; }
    // The command line, exit code and output: the text a failed check shows.
    QString description;
};

// Runs `program` with the test's own environment plus `extra` and waits (up to two minutes).
ToolResult run_tool(const QString &program, const QStringList &arguments,
                    const QProcessEnvironment &extra = QProcessEnvironment());
