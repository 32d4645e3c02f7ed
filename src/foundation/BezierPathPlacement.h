#pragma once
// A path as a track: objects placed at regular distances along it, a motif path repeated
// along it, a chain of links laid along it, and an object moved along it over time.
//
// The objects the callbacks make are boxed values (a bezier path, a layer, anything); a nil
// value means nothing was made.
#include <memory>
#include <vector>

#include "platform/cg/BezierPath.h"
#include "platform/ns/Value.h"

// Makes the object that goes at one place along a path.
class PathObjectFactory {
public:
    virtual ~PathObjectFactory() = default;
    virtual ns::Value placeObjectAtPoint(cg::Point point, const cg::BezierPath& onPath, double position,
                                         double slope, const ns::Value& userInfo) = 0;
};

// Makes one link of a chain.
class PathLinkFactory {
public:
    virtual ~PathLinkFactory() = default;
    virtual ns::Value placeLinkFromPoint(cg::Point from, cg::Point to, const cg::BezierPath& onPath,
                                         int linkNumber, const ns::Value& userInfo) = 0;
};

// Scales the motif copies along a path.
class PathTaperDelegate {
public:
    virtual ~PathTaperDelegate() = default;
    virtual double taperFactorAtDistance(double distance, const cg::BezierPath& onPath, double ofLength) = 0;
};

// An object moved along a path; answers false to stop the motion.
class PathMovedObject {
public:
    virtual ~PathMovedObject() = default;
    virtual bool moveObjectTo(cg::Point point, double position, double slope, const ns::Value& userInfo) = 0;
};

namespace BezierPathPlacement {

// The objects the factory made at distances 0, interval, 2 × interval … up to the length, in
// order. Empty for a path of fewer than two elements, an interval not above 0 or no factory.
std::vector<ns::Value> placeObjectsOnPathAtInterval(const cg::BezierPath& path, double interval,
                                                    PathObjectFactory* factory, const ns::Value& userInfo);
// One path of every placed object that is a bezier path; none (nullptr) when nothing was made.
std::shared_ptr<cg::BezierPath> bezierPathWithObjectsOnPathAtInterval(const cg::BezierPath& path, double interval,
                                                                      PathObjectFactory* factory,
                                                                      const ns::Value& userInfo);

// Copies of the motif, turned to the path's direction, every `interval` from `phase` on; with
// `alternate` every other copy points backwards; a taper delegate scales each copy. None for
// a path of fewer than two elements or an interval not above 0; an empty path when the path is
// shorter than the phase.
std::shared_ptr<cg::BezierPath> bezierPathWithPath(const cg::BezierPath& path, const cg::BezierPath& motif,
                                                   double interval, double phase = 0, bool alternate = false,
                                                   PathTaperDelegate* taperDelegate = nullptr);

// The links the factory made for a chain whose links alternate between the even and the odd
// length, each aimed at the point of the path at the running distance. Empty for a path of
// fewer than two elements, a length not above 0 or no factory.
std::vector<ns::Value> placeLinksOnPathWithEvenLinkLength(const cg::BezierPath& path, double evenLength,
                                                          double oddLength, PathLinkFactory* factory,
                                                          const ns::Value& userInfo);
inline std::vector<ns::Value> placeLinksOnPathWithLinkLength(const cg::BezierPath& path, double linkLength,
                                                             PathLinkFactory* factory, const ns::Value& userInfo) {
    return placeLinksOnPathWithEvenLinkLength(path, linkLength, linkLength, factory, userInfo);
}

} // namespace BezierPathPlacement
