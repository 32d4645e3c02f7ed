#include "platform/cg/LimitedProcess.h"

#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <optional>

#include <sys/resource.h>

namespace cg {

namespace {

constexpr qsizetype kMessagesKept = 65536;
constexpr qsizetype kInputChunk = 1 << 20;

} // namespace

LimitedRun runLimited(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                      const QString& workingDirectory, const QByteArray& input, const ProcessLimits& limits,
                      std::stop_token stop) {
    LimitedRun run;
    if (stop.stop_requested()) {
        run.end = LimitedRun::End::Cancelled;
        return run;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingDirectory);
    const rlim_t memory = rlim_t(limits.memoryBytes);
    const rlim_t seconds = rlim_t(limits.milliseconds / 1000 + 1);
    process.setChildProcessModifier([memory, seconds] {
        // Runs in the child between fork and exec: only async-signal-safe calls.
        const rlimit mem{memory, memory};
        setrlimit(RLIMIT_AS, &mem);
        const rlimit cpu{seconds, seconds};
        setrlimit(RLIMIT_CPU, &cpu);
        const rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);
        setrlimit(RLIMIT_FSIZE, &none);  // its output goes to a pipe; it writes no file
    });
    process.start(input.isEmpty() ? QIODevice::ReadOnly : QIODevice::ReadWrite);
    if (!process.waitForStarted(5000)) {
        run.startError = process.errorString();
        return run;
    }

    // The input goes in pieces as the program takes it, so that a large document is not
    // copied whole into the process's buffer.
    qsizetype sent = 0;
    const auto feed = [&] {
        while (sent < input.size() && process.bytesToWrite() < kInputChunk) {
            const qsizetype n = std::min(kInputChunk, input.size() - sent);
            process.write(input.constData() + sent, n);
            sent += n;
            if (sent == input.size())
                process.closeWriteChannel();
        }
    };
    if (input.isEmpty())
        process.closeWriteChannel();
    feed();

    QElapsedTimer clock;
    clock.start();
    // A run that may be cancelled looks at its stop token often, so a stop ends the program
    // at once rather than at its next output.
    const qint64 poll = stop.stop_possible() ? 20 : 100;
    std::optional<LimitedRun::End> stopped;
    while (process.state() != QProcess::NotRunning) {
        if (stop.stop_requested()) {
            stopped = LimitedRun::End::Cancelled;
            break;
        }
        const qint64 left = limits.milliseconds - clock.elapsed();
        if (left <= 0) {
            stopped = LimitedRun::End::OverTime;
            break;
        }
        const int wait = int(std::min(left, poll));
        if (process.bytesToWrite() > 0)
            process.waitForBytesWritten(wait);
        else
            process.waitForReadyRead(wait);
        feed();
        run.output += process.readAllStandardOutput();
        const QByteArray said = process.readAllStandardError();
        if (run.messages.size() < kMessagesKept)
            run.messages += said.left(kMessagesKept - run.messages.size());
        if (run.output.size() > limits.maxOutputBytes) {
            stopped = LimitedRun::End::OverOutput;
            break;
        }
    }
    if (stopped) {
        process.kill();
        process.waitForFinished(5000);
        run.end = *stopped;
        run.output.clear();
        return run;
    }
    run.output += process.readAllStandardOutput();
    if (run.output.size() > limits.maxOutputBytes) {
        run.end = LimitedRun::End::OverOutput;
        run.output.clear();
        return run;
    }
    if (run.messages.size() < kMessagesKept)
        run.messages += process.readAllStandardError().left(kMessagesKept - run.messages.size());
    run.end = process.exitStatus() == QProcess::NormalExit ? LimitedRun::End::Exited : LimitedRun::End::Crashed;
    run.code = process.exitCode();
    return run;
}

} // namespace cg
