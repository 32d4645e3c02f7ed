/*
 * Moves an object along a path from a repeating run-loop timer. The first placement happens at
 * once and decides whether a timer is made at all. After that each tick works out the position
 * afresh from the elapsed time, so a late tick causes a jump but no loss of speed.
 */
#include "foundation/BezierPathMotion.h"

#include <cmath>

#include "foundation/BezierPathGeometry.h"
#include "foundation/BezierPathSubpaths.h"

using cg::BezierPath;
using cg::Point;

using namespace BezierPathGeometry;

namespace BezierPathMotion {

std::shared_ptr<ns::Timer> moveObject(const BezierPath& path, std::shared_ptr<PathMovedObject> object, double speed,
                                      bool loop, const ns::Value& userInfo, ns::RunLoop& runLoop) {
    if (!object || path.elementCount() < 2 || !(speed > 0))
        return nullptr;
    double slope = 0;
    const Point start = pointOnPathAtLength(path, 0, &slope);
    if (!object->moveObjectTo(start, 0, slope, userInfo))
        return nullptr;
    auto motion = std::make_shared<PathMotion>();
    motion->path = path;
    motion->speed = speed;
    motion->userInfo = userInfo;
    motion->target = std::move(object);
    motion->pathLength = BezierPathGeometry::length(path);
    motion->loop = loop;
    motion->startTime = runLoop.currentTime();
    // The timer's block shares ownership of the motion, but it holds the run loop by address only,
    // so the loop must outlive the timer.
    ns::RunLoop* loopPtr = &runLoop;
    return runLoop.scheduleTimer(
        kPathMotionInterval, true,
        [motion, loopPtr](ns::Timer& timer) { motionCallback(*motion, timer, loopPtr->currentTime()); },
        ns::DefaultRunLoopMode | ns::EventTrackingRunLoopMode);
}

void motionCallback(PathMotion& motion, ns::Timer& timer, double now) {
    double distance = (now - motion.startTime) * motion.speed;
    bool last = false;
    if (!motion.loop) {
        // Strictly greater: with length 100 and speed 50 the tick at exactly 2 s does not end the
        // motion, a later one clamps to 100 and does.
        if (distance > motion.pathLength) {
            distance = motion.pathLength;
            last = true;
        }
    } else if (motion.pathLength > 0) {
        distance = std::fmod(static_cast<float>(distance), static_cast<float>(motion.pathLength));
    } else {
        distance = 0;  // a path of no length has nowhere to wrap to
    }
    double slope = 0;
    const Point p = pointOnPathAtLength(motion.path, distance, &slope);
    const bool goOn = motion.target->moveObjectTo(p, distance, slope, motion.userInfo);
    if (last || !goOn)
        timer.invalidate();
}

} // namespace BezierPathMotion
