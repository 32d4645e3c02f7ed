#pragma once
// A helper program run on data the application does not trust (a PostScript program, a PDF
// document): started with an empty environment but for what it is given, in a process limited
// in address space, processor time and file size (no file written, no core left), and ended
// when it passes its time on the clock, gives more output than allowed, or its caller asks it
// to stop. The caller's thread waits for it (run it off the window's thread); a stop request
// is seen within a few tens of milliseconds.
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <stop_token>

namespace cg {

struct ProcessLimits {
    int milliseconds = 10000;  // on the clock; processor time is limited to the next second up
    std::int64_t memoryBytes = std::int64_t(1) << 30;  // address space
    std::int64_t maxOutputBytes = std::int64_t(1) << 30;
};

struct LimitedRun {
    enum class End { Exited, Crashed, OverTime, OverOutput, Cancelled, NotStarted };
    End end = End::NotStarted;
    int code = 0;  // the exit code when it exited; the signal that ended it when it crashed
    QByteArray output;
    QByteArray messages;  // its standard error, the first 64 KB
    QString startError;
};

// Runs `program` with `arguments`, writing `input` to its standard input (closed at its end).
LimitedRun runLimited(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                      const QString& workingDirectory, const QByteArray& input, const ProcessLimits& limits,
                      std::stop_token stop = {});

} // namespace cg
