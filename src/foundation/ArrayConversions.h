#pragma once
// Lists of colours and paths converted between their platform and Core Graphics forms, as the
// gradient and shadow holders store them. Colours have one form here, so the colour
// conversions only check that every element is a colour. Each answers nothing as soon as one
// element has the wrong type, never a partial list.
#include "platform/cg/BezierPath.h"
#include "platform/cg/CGPath.h"
#include "platform/ns/Value.h"

#include <optional>
#include <vector>

std::optional<ns::Array> NSColorsFromCGColors(const ns::Array& colors);
std::optional<ns::Array> CGColorsFromNSColors(const ns::Array& colors);

// Every Core Graphics path as a bezier path.
std::vector<cg::BezierPath> NSPathssFromCGPaths(const std::vector<cg::CGPath>& paths);
// Every bezier path as a Core Graphics path; open subpaths stay open.
std::vector<cg::CGPath> CGPathsFromNSPaths(const std::vector<cg::BezierPath>& paths);
// Boxed paths: nothing when an element is not a path.
std::optional<std::vector<cg::CGPath>> CGPathsFromNSPaths(const ns::Array& paths);
