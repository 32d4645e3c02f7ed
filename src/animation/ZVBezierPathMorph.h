#pragma once
// ZVBezierPathMorph: the morph between bezier paths that the animation model keeps for later
// use. It has no state; with fewer than two paths there is nothing to morph and the list comes
// back as it is, and a morph of two or more paths is not made (none).
#include "platform/cg/BezierPath.h"

#include <optional>
#include <vector>

class ZVBezierPathMorph {
public:
    static std::optional<std::vector<cg::BezierPath>> bezierPathsByMorphingBezierPaths(const std::vector<cg::BezierPath>& paths) {
        if (paths.size() < 2)
            return paths;
        return std::nullopt;
    }
};
