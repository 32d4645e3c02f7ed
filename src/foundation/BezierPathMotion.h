#pragma once
// Moving an object along a path over time: a repeating 1/30 s timer on the run loop (default
// and event-tracking modes, so motion goes on while the mouse is held) places the object at
// the distance its speed has covered since the start.
#include <memory>

#include "foundation/BezierPathPlacement.h"
#include "platform/ns/RunLoop.h"

// What the timer of one motion keeps.
struct PathMotion {
    cg::BezierPath path;
    double speed = 0;  // points per second
    ns::Value userInfo;
    std::shared_ptr<PathMovedObject> target;
    double pathLength = 0;
    bool loop = false;
    double startTime = 0;  // the run loop's time at the start
};

inline constexpr double kPathMotionInterval = 1.0 / 30.0;

namespace BezierPathMotion {

// Moves the object to the path's start and, unless it answers NO there, starts the motion and
// answers its timer. Nothing happens (no timer) for a path of fewer than two elements, a speed
// not above 0 or no object.
std::shared_ptr<ns::Timer> moveObject(const cg::BezierPath& path, std::shared_ptr<PathMovedObject> object,
                                      double speed, bool loop, const ns::Value& userInfo,
                                      ns::RunLoop& runLoop = ns::RunLoop::main());

// One step of a motion at the run loop's time `now`: without looping the object stops at the
// path's end; with looping the distance wraps round. The timer is invalidated after the last
// step or when the object answers NO.
void motionCallback(PathMotion& motion, ns::Timer& timer, double now);

} // namespace BezierPathMotion
