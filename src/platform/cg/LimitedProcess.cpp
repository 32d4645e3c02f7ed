#include "platform/cg/LimitedProcess.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef CLOSE_RANGE_CLOEXEC
#define CLOSE_RANGE_CLOEXEC (1U << 2)
#endif

namespace cg {

namespace {

constexpr qsizetype kMessagesKept = 65536;
constexpr qsizetype kChunk = 1 << 20;
// A run that may be cancelled but cannot be woken by its stop looks at it this often.
constexpr int kStopPollMilliseconds = 20;

// A program that stops reading its input must not end the application with SIGPIPE: the
// write answers EPIPE instead (as Qt's own processes have it).
void ignoreBrokenPipes() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current {};
        if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
            !(current.sa_flags & SA_SIGINFO)) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            sigaction(SIGPIPE, &ignore, nullptr);
        }
    });
}

void closeFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// A pipe whose two ends are closed at exec and are not the standard descriptors (which a
// process that closed its own could otherwise be given).
bool makePipe(int (&ends)[2]) {
    int made[2];
    if (pipe2(made, O_CLOEXEC) != 0)
        return false;
    for (int i = 0; i < 2; ++i) {
        if (made[i] > 2) {
            ends[i] = made[i];
            continue;
        }
        ends[i] = fcntl(made[i], F_DUPFD_CLOEXEC, 3);
        ::close(made[i]);
    }
    if (ends[0] < 0 || ends[1] < 0) {
        closeFd(ends[0]);
        closeFd(ends[1]);
        return false;
    }
    return true;
}

void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

rlim_t processorSeconds(int milliseconds, double alreadyUsed = 0) {
    return rlim_t(std::floor(alreadyUsed + std::max(0, milliseconds) / 1000.0)) + 1;
}

// What the process has had of the processor so far, in seconds; 0 when the system won't say.
double processorTimeUsed(pid_t pid) {
    clockid_t clock;
    timespec used{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &used) != 0)
        return 0;
    return double(used.tv_sec) + used.tv_nsec / 1e9;
}

// Sets a limit of another process of ours, no higher than it already is.
bool lowerLimit(pid_t pid, decltype(RLIMIT_AS) resource, rlim_t value) {
    rlimit current{};
    if (prlimit(pid, resource, nullptr, &current) != 0)
        return false;
    value = std::min(value, current.rlim_max);
    const rlimit wanted{value, value};
    return prlimit(pid, resource, &wanted, nullptr) == 0;
}

enum class Read { Some, Emptied, Ended };

// Reads what `fd` holds now into `into`, keeping no more than `keep` bytes of it (the rest is
// read and dropped); at most a few chunks, so that a program that writes without end does not
// keep its caller from its clock. At its end the descriptor is closed.
Read readAvailable(int& fd, QByteArray& into, qsizetype keep) {
    char dropped[16384];
    for (qsizetype taken = 0; taken < 4 * kChunk;) {
        ssize_t n;
        if (into.size() < keep) {
            const qsizetype at = into.size();
            const qsizetype room = std::min(kChunk, keep - at);
            into.resize(at + room);
            n = ::read(fd, into.data() + at, size_t(room));
            into.resize(at + std::max<ssize_t>(n, 0));
        } else {
            n = ::read(fd, dropped, sizeof dropped);
        }
        if (n > 0) {
            taken += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return Read::Emptied;
        closeFd(fd);
        return Read::Ended;
    }
    return Read::Some;
}

// What an ended program left in `fd`: no more than its pipe holds (a process it left behind
// that writes on is not read for ever).
void readRest(int& fd, QByteArray& into, qsizetype keep) {
    for (int i = 0; i < 4 && fd >= 0 && readAvailable(fd, into, keep) == Read::Some; ++i) {
    }
}

// What the new process does before it becomes the program. It runs in the application's
// memory, on a stack of its own, while the thread that started it waits (as after vfork):
// nothing is copied, so a start costs the same whatever the application's size (a fork
// copies its page tables, tens of milliseconds for a large application, with its memory
// locked meanwhile). It therefore makes system calls only, through syscall(): no library code
// of the application's, and no sanitizer's, runs in it.
struct ChildSetup {
    const char* path;
    char* const* argv;
    char* const* envp;
    const char* directory;
    int in, out, err;
    bool limited;
    rlimit memory, processor;
    int error;  // why it could not become the program; 0 when it did
};

// The kernel's own form of a signal action (not the C library's).
struct KernelSignalAction {
    unsigned long handler;
    unsigned long flags;
    unsigned long restorer;
    std::uint64_t mask;
};

// Whether a system call failed; notes why in `setup`.
__attribute__((no_sanitize("address", "undefined"), always_inline)) inline bool systemCallFailed(long result,
                                                                                                 ChildSetup* setup) {
    if (result >= 0)
        return false;
    setup->error = errno != 0 ? errno : EINVAL;
    return true;
}

// Lowers a limit of the calling process to `wanted`, no higher than its hard limit (which only
// a privileged process may raise).
__attribute__((no_sanitize("address", "undefined"), always_inline)) inline long lowerOwnLimit(int resource,
                                                                                              rlimit wanted) {
    rlimit current{};
    const long got = syscall(SYS_prlimit64, 0, resource, nullptr, &current);
    if (got < 0)
        return got;
    if (wanted.rlim_max > current.rlim_max)
        wanted.rlim_max = current.rlim_max;
    if (wanted.rlim_cur > wanted.rlim_max)
        wanted.rlim_cur = wanted.rlim_max;
    return syscall(SYS_prlimit64, 0, resource, &wanted, nullptr);
}

__attribute__((no_sanitize("address", "undefined"))) int becomeTheProgram(void* argument) {
    auto* setup = static_cast<ChildSetup*>(argument);
    // No handler of the application's runs here (they would run on its memory), and what it
    // ignores (broken pipes) the program does not. Every signal is blocked until then.
    const KernelSignalAction byDefault{0, 0, 0, 0};
    for (long signal = 1; signal <= 64; ++signal)
        syscall(SYS_rt_sigaction, signal, &byDefault, nullptr, sizeof(std::uint64_t));
    const rlimit none{0, 0};
    if (systemCallFailed(syscall(SYS_dup2, setup->in, 0), setup) ||
        systemCallFailed(syscall(SYS_dup2, setup->out, 1), setup) ||
        systemCallFailed(syscall(SYS_dup2, setup->err, 2), setup) ||
        systemCallFailed(syscall(SYS_chdir, setup->directory), setup))
        syscall(SYS_exit, 127);
    // No other descriptor of the application's reaches the program.
    syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
    // No core left, no file written (its output goes to pipes).
    syscall(SYS_prlimit64, 0, RLIMIT_CORE, &none, nullptr);
    syscall(SYS_prlimit64, 0, RLIMIT_FSIZE, &none, nullptr);
    // The limits hold before the program's first instruction, or it does not run.
    if (setup->limited &&
        (systemCallFailed(lowerOwnLimit(RLIMIT_AS, setup->memory), setup) ||
         systemCallFailed(lowerOwnLimit(RLIMIT_CPU, setup->processor), setup)))
        syscall(SYS_exit, 127);
    const std::uint64_t nothing = 0;
    syscall(SYS_rt_sigprocmask, SIG_SETMASK, &nothing, nullptr, sizeof nothing);
    systemCallFailed(syscall(SYS_execve, setup->path, setup->argv, setup->envp), setup);
    syscall(SYS_exit, 127);
    return 127;
}

// Starts the process; the caller's thread resumes when it has become the program or failed
// to (setup.error). -1 (and errno) when no process could be made.
pid_t startChild(ChildSetup& setup) {
    constexpr std::size_t kStack = 64 * 1024;
    void* stack = mmap(nullptr, kStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED)
        return -1;
    // Every signal, the C library's own among them, waits until the process has reset them.
    const std::uint64_t all = ~std::uint64_t(0);
    std::uint64_t before = 0;
    syscall(SYS_rt_sigprocmask, SIG_SETMASK, &all, &before, sizeof all);
    const pid_t pid =
        clone(becomeTheProgram, static_cast<char*>(stack) + kStack, CLONE_VM | CLONE_VFORK | SIGCHLD, &setup);
    const int cloneError = errno;
    syscall(SYS_rt_sigprocmask, SIG_SETMASK, &before, nullptr, sizeof before);
    munmap(stack, kStack);
    errno = cloneError;
    return pid;
}

// Wakes a waiting run when its stop is requested.
struct Wake {
    int fd;
    void operator()() const noexcept {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
    }
};

} // namespace

std::unique_ptr<LimitedProcess> LimitedProcess::start(const QString& program, const QStringList& arguments,
                                                      const QProcessEnvironment& environment,
                                                      const QString& workingDirectory, QString* error,
                                                      const ProcessLimits* limits) {
    const auto failed = [error](const QString& why) -> std::unique_ptr<LimitedProcess> {
        if (error)
            *error = why;
        return nullptr;
    };
    ignoreBrokenPipes();
    // Everything the child needs is made here (it only makes system calls, ChildSetup).
    const QByteArray path = QFile::encodeName(QDir::cleanPath(QDir::current().absoluteFilePath(program)));
    std::vector<QByteArray> argumentBytes{path};
    for (const QString& a : arguments)
        argumentBytes.push_back(a.toLocal8Bit());
    std::vector<QByteArray> environmentBytes;
    for (const QString& entry : environment.toStringList())
        environmentBytes.push_back(entry.toLocal8Bit());
    std::vector<char*> argv, envp;
    for (QByteArray& a : argumentBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (QByteArray& e : environmentBytes)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const QByteArray directory = QFile::encodeName(workingDirectory.isEmpty() ? QDir::rootPath() : workingDirectory);
    const rlim_t memory = limits ? rlim_t(limits->memoryBytes) : RLIM_INFINITY;
    const rlimit memoryLimit{memory, memory};
    const rlim_t seconds = limits ? processorSeconds(limits->milliseconds) : RLIM_INFINITY;
    const rlimit processorLimit{seconds, seconds};

    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    const auto closeAll = [&] {
        for (int* ends : {in, out, err}) {
            closeFd(ends[0]);
            closeFd(ends[1]);
        }
    };
    if (!makePipe(in) || !makePipe(out) || !makePipe(err)) {
        const int e = errno;
        closeAll();
        return failed(QString::fromLocal8Bit(std::strerror(e)));
    }
    // The page's pixels come in a few large reads rather than many of the usual 64 KB.
    fcntl(out[0], F_SETPIPE_SZ, int(kChunk));

    ChildSetup setup{path.constData(), argv.data(), envp.data(), directory.constData(), in[0], out[1], err[1],
                     limits != nullptr, memoryLimit, processorLimit, 0};
    const pid_t pid = startChild(setup);
    const int startError = pid < 0 ? errno : setup.error;
    closeFd(in[0]);
    closeFd(out[1]);
    closeFd(err[1]);
    if (pid < 0 || startError != 0) {
        if (pid > 0) {
            int status;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        closeAll();
        return failed(QString::fromLocal8Bit(std::strerror(startError)));
    }

    std::unique_ptr<LimitedProcess> process(new LimitedProcess);
    process->pid_ = pid;
    process->input_ = in[1];
    process->output_ = out[0];
    process->messages_ = err[0];
    process->limitedFromStart_ = limits != nullptr;
#ifdef SYS_pidfd_open
    process->pidFd_ = int(syscall(SYS_pidfd_open, pid, 0));
#endif
    for (int fd : {process->input_, process->output_, process->messages_})
        setNonBlocking(fd);
    return process;
}

LimitedProcess::~LimitedProcess() {
    kill();
    for (int* fd : {&pidFd_, &input_, &output_, &messages_})
        closeFd(*fd);
}

bool LimitedProcess::reap(bool wait) {
    if (reaped_)
        return true;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid_, &status, wait ? 0 : WNOHANG);
        if (r == 0)
            return false;
        if (r < 0 && errno == EINTR)
            continue;
        reaped_ = true;
        // Reaped by someone else (it is not ours to wait for then): as if killed.
        status_ = r == pid_ ? status : SIGKILL;
        return true;
    }
}

void LimitedProcess::kill() {
    if (reaped_ || pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    reap(true);
}

bool LimitedProcess::isWaiting() { return !used_ && !hasEnded(); }

bool LimitedProcess::hasEnded() const {
    if (reaped_)
        return true;
    // Looked at without reaping it: its status stays for reap(), and its id stays its own.
    siginfo_t info{};
    for (;;) {
        if (waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0)
            return info.si_pid == pid_;
        if (errno != EINTR)
            return true;  // not ours to wait for any more
    }
}

LimitedRun LimitedProcess::run(std::initializer_list<QByteArrayView> input, const ProcessLimits& limits,
                               std::stop_token stop) {
    LimitedRun run;
    if (used_) {
        run.startError = QStringLiteral("The program has already done its work.");
        return run;
    }
    used_ = true;
    if (stop.stop_requested()) {
        kill();
        run.end = LimitedRun::End::Cancelled;
        return run;
    }
    if (!limitedFromStart_) {
        // Started ahead of its work, it has read nothing but may have ended meanwhile (killed
        // from outside): then it is given no work, and another process may do it. Not reaped
        // before, the process id is still this process's: its limits go to it, and it is
        // looked at again once they are set, before the first byte of its work is written.
        const auto endedBeforeItsWork = [this, &run] {
            if (!hasEnded())
                return false;
            kill();
            run.startError = QStringLiteral("The program ended before it was given its work.");
            return true;
        };
        if (endedBeforeItsWork())
            return run;
        if (!lowerLimit(pid_, RLIMIT_AS, rlim_t(limits.memoryBytes)) ||
            !lowerLimit(pid_, RLIMIT_CPU, processorSeconds(limits.milliseconds, processorTimeUsed(pid_))) ||
            !lowerLimit(pid_, RLIMIT_CORE, 0) || !lowerLimit(pid_, RLIMIT_FSIZE, 0)) {
            const int why = errno;
            if (endedBeforeItsWork())
                return run;
            run.startError = QStringLiteral("The program's limits could not be set: %1")
                                 .arg(QString::fromLocal8Bit(std::strerror(why)));
            kill();
            return run;
        }
        if (endedBeforeItsWork())
            return run;
    }
    // A process started with its limits was started for this work: however soon it ended (a
    // program that fails at once), it is reported as it ended, with what it wrote.

    // The input goes in pieces as the program takes it.
    std::vector<QByteArrayView> pieces;
    for (QByteArrayView piece : input)
        if (!piece.isEmpty())
            pieces.push_back(piece);
    std::size_t piece = 0;
    qsizetype offset = 0;
    const auto writeAvailable = [&] {
        while (piece < pieces.size()) {
            const qsizetype n = std::min(kChunk, pieces[piece].size() - offset);
            const ssize_t written = ::write(input_, pieces[piece].data() + offset, size_t(n));
            if (written < 0 && errno == EINTR)
                continue;
            if (written < 0 && errno == EAGAIN)
                return;
            if (written < 0) {
                // It closed its input (it read what it needed, or gave up): nothing more goes.
                piece = pieces.size();
                break;
            }
            offset += written;
            if (offset == pieces[piece].size()) {
                ++piece;
                offset = 0;
            }
        }
        closeFd(input_);
    };
    writeAvailable();

    int wake = -1;
    std::optional<std::stop_callback<Wake>> onStop;
    if (stop.stop_possible()) {
        wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake >= 0)
            onStop.emplace(stop, Wake{wake});
    }
    const auto clockStart = std::chrono::steady_clock::now();
    std::optional<LimitedRun::End> stopped;
    for (;;) {
        if (stop.stop_requested()) {
            stopped = LimitedRun::End::Cancelled;
            break;
        }
        using std::chrono::milliseconds;
        const auto elapsed = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - clockStart);
        const qint64 left = limits.milliseconds - elapsed.count();
        if (left <= 0) {
            stopped = LimitedRun::End::OverTime;
            break;
        }
        pollfd fds[5];
        nfds_t count = 0;
        const auto watch = [&](int fd, short events) {
            if (fd >= 0)
                fds[count++] = pollfd{fd, events, 0};
        };
        watch(input_, POLLOUT);
        watch(output_, POLLIN);
        watch(messages_, POLLIN);
        watch(pidFd_, POLLIN);
        watch(wake, POLLIN);
        int timeout = int(std::min<qint64>(left, 1 << 30));
        if (pidFd_ < 0 || (wake < 0 && stop.stop_possible()))
            timeout = std::min(timeout, kStopPollMilliseconds);
        if (poll(fds, count, timeout) < 0 && errno != EINTR) {
            // Nothing to wait with: ended as over its time would be.
            stopped = LimitedRun::End::OverTime;
            break;
        }
        if (input_ >= 0)
            writeAvailable();
        if (output_ >= 0)
            readAvailable(output_, run.output, limits.maxOutputBytes + 1);
        if (run.output.size() > limits.maxOutputBytes) {
            stopped = LimitedRun::End::OverOutput;
            break;
        }
        if (messages_ >= 0)
            readAvailable(messages_, run.messages, kMessagesKept);
        bool ended = false;
        for (nfds_t i = 0; i < count; ++i)
            ended |= fds[i].fd == pidFd_ && (fds[i].revents & POLLIN);
        if (ended || (pidFd_ < 0 && reap(false)))
            break;
    }
    onStop.reset();
    closeFd(wake);
    closeFd(input_);
    if (stopped) {
        kill();
        run.end = *stopped;
        run.output.clear();
        return run;
    }
    // Ended: what it wrote is in the pipes (a process it left behind is not waited for).
    readRest(output_, run.output, limits.maxOutputBytes + 1);
    readRest(messages_, run.messages, kMessagesKept);
    reap(true);
    if (run.output.size() > limits.maxOutputBytes) {
        run.end = LimitedRun::End::OverOutput;
        run.output.clear();
        return run;
    }
    if (WIFEXITED(status_)) {
        run.end = LimitedRun::End::Exited;
        run.code = WEXITSTATUS(status_);
    } else {
        run.end = LimitedRun::End::Crashed;
        run.code = WIFSIGNALED(status_) ? WTERMSIG(status_) : SIGKILL;
    }
    return run;
}

LimitedRun runLimited(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                      const QString& workingDirectory, const QByteArray& input, const ProcessLimits& limits,
                      std::stop_token stop) {
    LimitedRun run;
    if (stop.stop_requested()) {
        run.end = LimitedRun::End::Cancelled;
        return run;
    }
    const std::unique_ptr<LimitedProcess> process =
        LimitedProcess::start(program, arguments, environment, workingDirectory, &run.startError, &limits);
    if (!process)
        return run;
    return process->run({QByteArrayView(input)}, limits, stop);
}

} // namespace cg
