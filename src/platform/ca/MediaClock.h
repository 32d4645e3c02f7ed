#pragma once
// The media clock every layer's time derives from. The app reads the monotonic clock; tests
// install a virtual one and move it by hand.
#include <functional>
#include <memory>

namespace ca {

class MediaClock {
public:
    // Seconds on the current source.
    static double now();
    // Replaces the source (an empty function restores the monotonic clock).
    static void setSource(std::function<double()> source);
};

// CACurrentMediaTime.
inline double currentMediaTime() { return MediaClock::now(); }

// A clock that moves only when told, installed for its lifetime.
class VirtualMediaClock {
public:
    explicit VirtualMediaClock(double start = 0);
    ~VirtualMediaClock();
    VirtualMediaClock(const VirtualMediaClock&) = delete;
    VirtualMediaClock& operator=(const VirtualMediaClock&) = delete;

    double time() const { return *time_; }
    void setTime(double t) { *time_ = t; }
    void advance(double seconds) { *time_ += seconds; }

private:
    std::shared_ptr<double> time_;
};

} // namespace ca
