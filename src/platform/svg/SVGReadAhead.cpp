#include "platform/svg/SVGReadAhead.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>

#ifdef __linux__
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>
#endif

namespace svg {

qint64 threadRunDelay() {
#ifdef __linux__
    // The thread's scheduling statistics: time run, time waited for a processor, turns. Kept
    // open, each look is one read of a short line.
    struct File {
        int fd = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
        ~File() {
            if (fd >= 0)
                ::close(fd);
        }
    };
    thread_local const File file;
    if (file.fd < 0)
        return -1;
    char line[96];
    const ssize_t n = ::pread(file.fd, line, sizeof line - 1, 0);
    if (n <= 0)
        return -1;
    line[n] = '\0';
    char* end = nullptr;
    std::strtoll(line, &end, 10);
    if (end == line)
        return -1;
    const char* second = end;
    const long long waited = std::strtoll(second, &end, 10);
    return end == second || waited < 0 ? -1 : qint64(waited);
#else
    return -1;
#endif
}

SpentTimer::SpentTimer() : start_(std::chrono::steady_clock::now()), waited_(threadRunDelay()) {}

ReadAheadJob::Spent SpentTimer::spent() const {
    const qint64 waited = threadRunDelay();
    return {std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_).count(),
            waited_ < 0 || waited < 0 ? -1 : waited - waited_};
}

ReadAheadPolicy& ReadAheadPolicy::instance() {
    static ReadAheadPolicy policy;
    return policy;
}

bool ReadAheadPolicy::twoThreads(qsizetype bytes) {
    if (spell_.load(std::memory_order_relaxed) == 0)
        return true;
    // A smaller file follows the spell without counting it down: it is not measured, so it
    // could not end it.
    if (!measures(bytes))
        return false;
    for (int left = left_.load(std::memory_order_relaxed); left > 0;)
        if (left_.compare_exchange_weak(left, left - 1, std::memory_order_relaxed))
            return false;
    return true;
}

void ReadAheadPolicy::tell(ReadAheadJob& job) {
    if (job.told.fetch_add(1, std::memory_order_acq_rel) == 1)
        judge(job.xml, job.layers);
}

void ReadAheadPolicy::judge(const ReadAheadJob::Spent& xml, const ReadAheadJob::Spent& layers) {
    // Without a count from both threads, no verdict.
    if (xml.waiting < 0 || layers.waiting < 0)
        return;
    auto crowded = [](const ReadAheadJob::Spent& s) { return s.waiting * kCrowdedOneIn > s.total; };
    if (crowded(xml) || crowded(layers)) {
        const int spell = spell_.load(std::memory_order_relaxed);
        const int next = spell == 0 ? kFirstSpell : std::min(2 * spell, kLongestSpell);
        spell_.store(next, std::memory_order_relaxed);
        left_.store(next, std::memory_order_relaxed);
    } else {
        reset();
    }
}

void ReadAheadPolicy::reset() {
    spell_.store(0, std::memory_order_relaxed);
    left_.store(0, std::memory_order_relaxed);
}

ReadAheadThread& ReadAheadThread::instance() {
    static ReadAheadThread thread;
    return thread;
}

bool ReadAheadThread::start(std::shared_ptr<ReadAheadJob> job) {
    // The thread is free again a moment after a read's XML is finished: a little patience
    // keeps a run of reads ahead.
    for (int spin = 0; busy_.exchange(true, std::memory_order_acquire); ++spin) {
        if (spin == 2048)
            return false;
        XmlProgress::pause();
    }
    {
        std::lock_guard lock(mutex_);
        job_ = std::move(job);
        posted_.store(true, std::memory_order_release);
    }
    wake_.notify_one();
    return true;
}

ReadAheadThread::~ReadAheadThread() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

ReadAheadThread::ReadAheadThread() : thread_([this] { run(); }) {}

void ReadAheadThread::run() {
    // The last read's tree, freed here after the next read (or before waiting asleep): where
    // it was made, and off the path of the thread that made layers from it.
    std::shared_ptr<ReadAheadJob> previous;
    for (;;) {
        // Files tend to come in runs: waiting awake a moment saves being woken.
        for (int spin = 0; spin < 65536 && !posted_.load(std::memory_order_acquire); ++spin)
            XmlProgress::pause();
        std::shared_ptr<ReadAheadJob> job;
        {
            std::unique_lock lock(mutex_);
            if (!job_ && !stop_) {
                lock.unlock();
                previous.reset();
                lock.lock();
            }
            wake_.wait(lock, [this] { return job_ != nullptr || stop_; });
            if (!job_)
                return;
            job = std::move(job_);
            posted_.store(false, std::memory_order_relaxed);
        }
        std::optional<SpentTimer> timer;
        if (job->measured)
            timer.emplace();
        readXml(job->bytes, job->limits, job->tree, job->progress);
        if (timer)
            job->xml = timer->spent();
        busy_.store(false, std::memory_order_release);
        if (timer)
            ReadAheadPolicy::instance().tell(*job);
        previous = std::move(job);
    }
}

bool twoProcessors() {
    static const bool two = [] {
#ifdef __linux__
        cpu_set_t set;
        if (sched_getaffinity(0, sizeof set, &set) == 0)
            return CPU_COUNT(&set) >= 2;
#endif
        return std::thread::hardware_concurrency() >= 2;
    }();
    return two;
}

} // namespace svg
