#pragma once
// Reading a file's XML on a second thread while the calling thread makes the layers from
// what has been read so far, and when to do so.
//
// Two threads win only while each has a processor to itself. When a third program shares
// the two processors, one of the threads waits behind it for turns, and the read takes
// longer than it would on one thread (which, with the other program, fills the two
// processors without waiting). Each read on two threads therefore measures the time each
// thread spent ready to run but waiting for a processor, as the kernel counts it; when
// either waited for more than a small part of the read, the next reads go on one thread for
// a spell, after which one read on two threads looks again. The spell doubles while the
// processors stay crowded, up to a bound, and ends at the first look that finds them free.
// Where the kernel does not count the waiting, every read goes on two threads.
#include "platform/svg/SVGXml.h"

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace svg {

// The time the calling thread has spent ready to run but waiting for a processor since it
// started, in nanoseconds; -1 where the kernel does not say.
qint64 threadRunDelay();

// What one read ahead shares between the thread that reads the XML and the one that makes
// the layers from it: whichever lets go last frees it.
struct ReadAheadJob {
    ReadAheadJob(const QByteArray& b, const XmlLimits& l, bool measured) : bytes(b), limits(l), measured(measured) {}
    QByteArray bytes;
    XmlLimits limits;
    XmlTree tree;
    XmlProgress progress;
    // Whether the threads measure their waiting (a small read would pay too much of its
    // time for it).
    const bool measured;

    // How long each thread spent on the read, and waiting for a processor in it, in
    // nanoseconds. Each thread writes its own pair, then tells; the second to tell judges.
    struct Spent {
        qint64 total = 0;
        qint64 waiting = -1;
    };
    Spent xml;
    Spent layers;
    std::atomic<int> told{0};
};

// Times one thread's part in a read from its making: how long, and how much of it the thread
// waited for a processor.
class SpentTimer {
public:
    SpentTimer();
    ReadAheadJob::Spent spent() const;

private:
    std::chrono::steady_clock::time_point start_;
    qint64 waited_;
};

// Which reads go on two threads (see the header comment).
class ReadAheadPolicy {
public:
    static ReadAheadPolicy& instance();

    // Whether a read of a file of `bytes` bytes, large enough to gain from a second thread,
    // goes on two threads.
    bool twoThreads(qsizetype bytes);
    // Files from this size on are measured when read on two threads, and count down a spell.
    static constexpr qsizetype kMeasuredBytes = 65536;
    static bool measures(qsizetype bytes) { return bytes >= kMeasuredBytes; }

    // What `job`'s thread spent; called once by each thread of a measured read.
    void tell(ReadAheadJob& job);

    // A thread that waited for more than this part of its read found the processors crowded.
    static constexpr int kCrowdedOneIn = 8;
    // Reads of measured size in the first spell on one thread, and the most in any.
    static constexpr int kFirstSpell = 4;
    static constexpr int kLongestSpell = 64;

    // For tests: forgets what was measured, as at the start.
    void reset();
    // The length of the spell on one thread now under way, 0 when the processors were last
    // found free.
    int spell() const { return spell_.load(std::memory_order_relaxed); }
    // Judges a read whose threads spent as given.
    void judge(const ReadAheadJob::Spent& xml, const ReadAheadJob::Spent& layers);

private:
    std::atomic<int> spell_{0};
    std::atomic<int> left_{0};
};

// The thread that reads XML ahead of the layers being made, one file at a time: a read that
// finds it busy reads alone.
class ReadAheadThread {
public:
    static ReadAheadThread& instance();

    bool start(std::shared_ptr<ReadAheadJob> job);
    ~ReadAheadThread();

private:
    ReadAheadThread();
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::shared_ptr<ReadAheadJob> job_;
    std::atomic<bool> posted_{false};
    std::atomic<bool> busy_{false};
    bool stop_ = false;
    std::thread thread_;
};

// Whether the process may run on two processors at once: on one, the two threads would only
// take turns (and each wait for the other costs a turn).
bool twoProcessors();

} // namespace svg
