#pragma once
// The longest stretch the main thread spends on a task between two turns of the window's
// events, in wall time and in the thread's own processor time (on a shared machine the wall
// time of a stretch also counts the time the thread waited for a core).
#include <time.h>

#include <algorithm>
#include <chrono>

class MainThreadBlocks {
public:
    MainThreadBlocks() { begin(); }
    // A turn of the events: the stretch that ends here is measured, the next one begins.
    void turn() {
        end();
        begin();
        ++turns_;
    }
    // The task is done: its last stretch is measured.
    void end() {
        longestWallMs_ = std::max(longestWallMs_, std::chrono::duration<double, std::milli>(Clock::now() - wall_).count());
        longestCpuMs_ = std::max(longestCpuMs_, threadCpuMs() - cpu_);
    }
    double longestWallMs() const { return longestWallMs_; }
    double longestCpuMs() const { return longestCpuMs_; }
    int turns() const { return turns_; }

private:
    using Clock = std::chrono::steady_clock;
    static double threadCpuMs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    }
    void begin() {
        wall_ = Clock::now();
        cpu_ = threadCpuMs();
    }
    Clock::time_point wall_;
    double cpu_ = 0;
    double longestWallMs_ = 0, longestCpuMs_ = 0;
    int turns_ = 0;
};
