// Helper programs run under limits: what reaches them (environment, folder, descriptors), the
// limits they are given from their start or with their work, and every way a run ends.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcessEnvironment>
#include <chrono>
#include <stop_token>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/cg/LimitedProcess.h"

using namespace cg;

namespace {

const QString kShell = QStringLiteral("/bin/sh");

QProcessEnvironment environmentOf(std::initializer_list<std::pair<const char*, const char*>> entries) {
    QProcessEnvironment e;
    for (const auto& [name, value] : entries)
        e.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    return e;
}

// Prints the line it is given, then its limits: address space in KB, processor seconds, core
// and file size.
const QString kReportsItsLimits =
    QStringLiteral("read line; echo \"$line\"; ulimit -v; ulimit -t; ulimit -c; ulimit -f");

} // namespace

TEST(LimitedProcess, AProcessStartedAheadWaitsAndIsLimitedWithItsWork) {
    const ProcessLimits limits{5000, std::int64_t(512) << 20, 1 << 20};
    QString error;
    const std::unique_ptr<LimitedProcess> ahead =
        LimitedProcess::start(kShell, {QStringLiteral("-c"), kReportsItsLimits}, {}, QStringLiteral("/"), &error);
    ASSERT_TRUE(ahead) << error.toStdString();
    EXPECT_TRUE(ahead->isWaiting());
    const LimitedRun run = ahead->run({"go\n"}, limits);
    EXPECT_EQ(run.end, LimitedRun::End::Exited);
    EXPECT_EQ(run.code, 0);
    // Five seconds from the work's start, to the next second up; the same when limited from
    // the start.
    EXPECT_EQ(run.output, QByteArray("go\n524288\n6\n0\n0\n"));
    EXPECT_FALSE(ahead->isWaiting());
    const LimitedRun again = ahead->run({"go\n"}, limits);
    EXPECT_EQ(again.end, LimitedRun::End::NotStarted) << "a process runs once";

    const LimitedRun fromStart =
        runLimited(kShell, {QStringLiteral("-c"), kReportsItsLimits}, {}, QStringLiteral("/"), "go\n", limits);
    EXPECT_EQ(fromStart.end, LimitedRun::End::Exited);
    EXPECT_EQ(fromStart.output, QByteArray("go\n524288\n6\n0\n0\n"));
}

TEST(LimitedProcess, OnlyWhatItIsGivenReachesTheProgram) {
    // A descriptor of ours that is not closed at exec.
    const int ours = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(ours, 0);
    const QString script = QStringLiteral("env; pwd; if [ -e /proc/self/fd/%1 ]; then echo open; else echo closed; fi")
                               .arg(ours);
    const LimitedRun run = runLimited(kShell, {QStringLiteral("-c"), script}, environmentOf({{"ONLY", "this"}}),
                                      QStringLiteral("/tmp"), {}, ProcessLimits{});
    ::close(ours);
    EXPECT_EQ(run.end, LimitedRun::End::Exited);
    const QList<QByteArray> lines = run.output.split('\n');
    EXPECT_TRUE(lines.contains("ONLY=this")) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains("HOME=")) << "none of the application's environment";
    EXPECT_TRUE(lines.contains("/tmp"));
    EXPECT_TRUE(lines.contains("closed")) << "no descriptor of the application's";
}

TEST(LimitedProcess, EveryEndIsReported) {
    using End = LimitedRun::End;
    const QByteArray bigInput(8 << 20, 'x');
    struct Case {
        const char* what;
        QString script;
        QByteArray input;
        ProcessLimits limits;
        End end;
        int code;  // the exit code, or the signal; -1 when not looked at
        QByteArray output;
    } cases[] = {
        {"an exit code", QStringLiteral("echo said; exit 3"), {}, {}, End::Exited, 3, "said\n"},
        {"a crash", QStringLiteral("kill -SEGV $$"), {}, {}, End::Crashed, SIGSEGV, {}},
        {"over its time", QStringLiteral("exec sleep 600"), {}, {300, std::int64_t(1) << 30, 1 << 20}, End::OverTime,
         -1, {}},
        {"over its output", QStringLiteral("exec cat /dev/zero"), {}, {60000, std::int64_t(1) << 30, 1 << 20},
         End::OverOutput, -1, {}},
        // It reads none of its input: the writing stops, and the application is not ended by
        // the broken pipe.
        {"input it does not read", QStringLiteral("exit 0"), bigInput, {}, End::Exited, 0, {}},
        {"input it reads", QStringLiteral("wc -c"), bigInput, {}, End::Exited, 0, "8388608\n"},
    };
    for (const Case& c : cases) {
        const LimitedRun run =
            runLimited(kShell, {QStringLiteral("-c"), c.script}, {}, QStringLiteral("/"), c.input, c.limits);
        EXPECT_EQ(run.end, c.end) << c.what;
        if (c.code >= 0) {
            EXPECT_EQ(run.code, c.code) << c.what;
        }
        EXPECT_EQ(run.output.trimmed(), c.output.trimmed()) << c.what;
    }
    const LimitedRun missing = runLimited(QStringLiteral("/nonexistent/program"), {}, {}, QStringLiteral("/"), {}, {});
    EXPECT_EQ(missing.end, LimitedRun::End::NotStarted);
    EXPECT_FALSE(missing.startError.isEmpty());
}

// A program started with its limits that ends before its run is waited for (a busy machine
// lets it end before the caller gets there) is reported as it ended, not as never started.
TEST(LimitedProcess, AProgramThatEndsAtOnceIsReportedAsItEnded) {
    using End = LimitedRun::End;
    const ProcessLimits limits{60000, std::int64_t(1) << 30, 1 << 20};
    struct Case {
        const char* what;
        QString script;
        End end;
        int code;
        QByteArray output;
    } cases[] = {
        {"an exit code", QStringLiteral("echo said; exit 3"), End::Exited, 3, "said\n"},
        {"a crash", QStringLiteral("echo said; kill -SEGV $$"), End::Crashed, SIGSEGV, "said\n"},
    };
    for (const Case& c : cases) {
        QString error;
        const std::unique_ptr<LimitedProcess> process = LimitedProcess::start(
            kShell, {QStringLiteral("-c"), c.script}, {}, QStringLiteral("/"), &error, &limits);
        ASSERT_TRUE(process) << error.toStdString();
        // It has ended before its run begins (looked at without reaping it).
        siginfo_t info{};
        while (waitid(P_PID, id_t(process->processId()), &info, WEXITED | WNOWAIT) != 0)
            ASSERT_EQ(errno, EINTR);
        EXPECT_FALSE(process->isWaiting()) << c.what;
        const LimitedRun run = process->run({"unread input\n"}, limits);
        EXPECT_EQ(run.end, c.end) << c.what << ": " << run.startError.toStdString();
        EXPECT_EQ(run.code, c.code) << c.what;
        EXPECT_EQ(run.output, c.output) << c.what;
    }
}

TEST(LimitedProcess, AStopEndsTheProgram) {
    // Only the stop can end this run, whatever the machine's speed.
    const ProcessLimits limits{600000, std::int64_t(1) << 30, 1 << 20};
    std::stop_source source;
    std::jthread canceller([&source] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        source.request_stop();
    });
    const LimitedRun run = runLimited(kShell, {QStringLiteral("-c"), QStringLiteral("exec sleep 600")}, {},
                                      QStringLiteral("/"), {}, limits, source.get_token());
    EXPECT_EQ(run.end, LimitedRun::End::Cancelled);

    // A stop asked before the work is handed over ends a process that waited.
    const QStringList waitsForALine{QStringLiteral("-c"), QStringLiteral("read line")};
    std::unique_ptr<LimitedProcess> ahead = LimitedProcess::start(kShell, waitsForALine, {}, QStringLiteral("/"), nullptr);
    ASSERT_TRUE(ahead);
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_EQ(ahead->run({"go\n"}, limits, stopped.get_token()).end, LimitedRun::End::Cancelled);
}

TEST(LimitedProcess, AProcessThatEndedBeforeItsWorkIsGivenNone) {
    const QStringList waitsForALine{QStringLiteral("-c"), QStringLiteral("read line")};
    std::unique_ptr<LimitedProcess> ahead = LimitedProcess::start(kShell, waitsForALine, {}, QStringLiteral("/"), nullptr);
    ASSERT_TRUE(ahead);
    ASSERT_EQ(::kill(pid_t(ahead->processId()), SIGKILL), 0);
    // It is seen to have ended once the system has ended it.
    while (ahead->isWaiting())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const LimitedRun run = ahead->run({"go\n"}, ProcessLimits{});
    EXPECT_EQ(run.end, LimitedRun::End::NotStarted);
    EXPECT_FALSE(run.startError.isEmpty());
}
