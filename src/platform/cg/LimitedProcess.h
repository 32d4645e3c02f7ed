#pragma once
// A helper program run on data the application does not trust (a PostScript program, a PDF
// document): started with an empty environment but for what it is given, no file of ours open
// but its three pipes, in a process limited in address space, processor time and file size (no
// file written, no core left), and ended when it passes its time on the clock, gives more
// output than allowed, or its caller asks it to stop. The caller's thread waits for it (run it
// off the window's thread); a stop request ends it at once.
//
// A program that reads nothing it does not trust before its input (one that waits on its
// standard input for its work) may be started ahead of its work, so that its start is not
// waited for: it is started with no core and no file written, and given its limits of memory
// and processor time by run(), before the first byte of its input is written; its time on the
// clock and its processor time are counted from there. Each process runs once: a process that
// has read data it does not trust is never given other work.
#include <QByteArray>
#include <QByteArrayView>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <initializer_list>
#include <memory>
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

class LimitedProcess {
public:
    // Starts `program` with `arguments`. With `limits`, they hold from its first instruction
    // (for a program that reads what it does not trust as it starts, such as a file named in
    // its arguments); without, run() sets them. Nothing, and the reason in `error`, when it
    // cannot be started.
    static std::unique_ptr<LimitedProcess> start(const QString& program, const QStringList& arguments,
                                                 const QProcessEnvironment& environment,
                                                 const QString& workingDirectory, QString* error,
                                                 const ProcessLimits* limits = nullptr);
    // Ends the process, killed if it still runs.
    ~LimitedProcess();
    LimitedProcess(const LimitedProcess&) = delete;
    LimitedProcess& operator=(const LimitedProcess&) = delete;

    // Whether it still runs and has been given no work: false once it has ended (killed from
    // outside, say), which it may have done at any time before.
    bool isWaiting();
    std::int64_t processId() const { return pid_; }

    // Gives it its limits, writes `input` (the pieces one after another) to its standard input
    // and closes it, and waits for it to end. Once per process: a second call answers
    // NotStarted, as does a first when a process started ahead of its work ended before it
    // was given it or its limits could not be set (nothing was written to it then: another
    // may do the work). A process started with its limits is reported as it ended, however
    // soon that was.
    LimitedRun run(std::initializer_list<QByteArrayView> input, const ProcessLimits& limits,
                   std::stop_token stop = {});

private:
    LimitedProcess() = default;
    void kill();
    bool reap(bool wait);
    // Whether it has ended (not reaped: what reap() reports stays to be read).
    bool hasEnded() const;

    int pid_ = -1;
    int pidFd_ = -1;  // readable when the process ends; -1 where the system has none
    int input_ = -1, output_ = -1, messages_ = -1;
    bool limitedFromStart_ = false;
    bool used_ = false;
    bool reaped_ = false;
    int status_ = 0;  // as waitpid() gives it, once reaped
};

// Starts `program` with its limits and runs it once on `input` (LimitedProcess::run).
LimitedRun runLimited(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                      const QString& workingDirectory, const QByteArray& input, const ProcessLimits& limits,
                      std::stop_token stop = {});

} // namespace cg
