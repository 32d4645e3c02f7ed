/*
 * Answers the current time in seconds from one replaceable source shared by the whole process,
 * with steady_clock used while none is installed.
 */
#include "platform/ca/MediaClock.h"

#include <chrono>

namespace ca {
namespace {
std::function<double()>& source() {
    static std::function<double()> s;
    return s;
}
} // namespace

double MediaClock::now() {
    if (const auto& s = source())
        return s();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void MediaClock::setSource(std::function<double()> s) { source() = std::move(s); }

VirtualMediaClock::VirtualMediaClock(double start) : time_(std::make_shared<double>(start)) {
    // The source captures its own shared pointer, so it reads the time without depending on this
    // object's address.
    std::shared_ptr<double> t = time_;
    MediaClock::setSource([t] { return *t; });
}

VirtualMediaClock::~VirtualMediaClock() { MediaClock::setSource({}); }

} // namespace ca
