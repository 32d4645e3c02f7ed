#pragma once
// Standard tools that check what the exporters write (ffprobe, identify, xmllint). A test
// whose tool is missing skips and names the Debian package that brings it
// (scripts/install-deps installs them all).
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace testtools {

struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The tool's path, empty when it is not installed. /usr/bin is looked at first so that a
// wrapper of the same name elsewhere on the path is not taken for the tool.
inline QString toolPath(const QString& name) {
    const QString fixed = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/bin")});
    return fixed.isEmpty() ? QStandardPaths::findExecutable(name) : fixed;
}

inline ToolRun runTool(const QString& path, const QStringList& arguments, int timeoutMs = 60000) {
    QProcess process;
    process.start(path, arguments);
    ToolRun run;
    if (!process.waitForFinished(timeoutMs))
        return run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace testtools

// Declares `var` as the tool's path or skips the test, naming the package.
#define KELVANE_REQUIRE_TOOL(var, tool, package)                                                        \
    const QString var = testtools::toolPath(QStringLiteral(tool));                                      \
    if (var.isEmpty())                                                                                   \
        GTEST_SKIP() << tool " is not installed (Debian package " package ", see scripts/install-deps)"
