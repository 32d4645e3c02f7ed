#include "platform/cg/WaitingPageProgram.h"

#include <QDir>
#include <QProcessEnvironment>
#include <cstdlib>

#include "platform/cg/PageProgram.h"

namespace cg {

WaitingPageProgram& WaitingPageProgram::shared() {
    // Never destroyed: a page drawn on a worker may still come for it while the application
    // exits. The waiting process is ended at exit; one started after that ends by itself once
    // the application is gone.
    static WaitingPageProgram* const waiting = [] {
        auto* made = new WaitingPageProgram;
        std::atexit([] { shared().end(); });
        return made;
    }();
    return *waiting;
}

std::unique_ptr<LimitedProcess> WaitingPageProgram::start(const QString& program, QString* error,
                                                          const ProcessLimits* limits) {
    // Nothing of ours reaches it; the drawing library reads no setting from the environment.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    return LimitedProcess::start(program, {QString::fromLatin1(kPageProgramRequestOption)}, environment,
                                 QDir::rootPath(), error, limits);
}

std::unique_ptr<LimitedProcess> WaitingPageProgram::take(const QString& program) {
    std::unique_ptr<LimitedProcess> taken;
    {
        QMutexLocker lock(&mutex_);
        if (program_ != program)
            return nullptr;
        taken = std::move(waiting_);
    }
    // One that ended while it waited is let go (and reaped) here, outside the lock.
    if (taken && !taken->isWaiting())
        taken.reset();
    return taken;
}

void WaitingPageProgram::prepare(const QString& program) {
    {
        QMutexLocker lock(&mutex_);
        if (waiting_ && program_ == program)
            return;
    }
    // Started outside the lock: another thread may take or end the waiting one meanwhile.
    std::unique_ptr<LimitedProcess> started = start(program, nullptr);
    if (!started)
        return;
    QMutexLocker lock(&mutex_);
    if (!waiting_ || program_ != program) {
        program_ = program;
        std::swap(waiting_, started);
    }
    lock.unlock();
    // The one not kept (another thread's, or one for another program) ends here.
}

void WaitingPageProgram::end() {
    std::unique_ptr<LimitedProcess> ended;
    QMutexLocker lock(&mutex_);
    ended = std::move(waiting_);
    lock.unlock();
}

std::optional<std::int64_t> WaitingPageProgram::processId() {
    QMutexLocker lock(&mutex_);
    if (!waiting_)
        return std::nullopt;
    return waiting_->processId();
}

} // namespace cg
