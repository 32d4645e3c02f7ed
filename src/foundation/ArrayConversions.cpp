/*
 * Colour lists pass through one shared kind check and come back as they were, while path lists are
 * rebuilt element by element, so index i of a result matches index i of its input.
 */
#include "foundation/ArrayConversions.h"

namespace {

// An empty list passes the check and returns an empty array, so nullopt means a wrong element and
// not a lack of colours.
std::optional<ns::Array> onlyColors(const ns::Array& colors) {
    for (const ns::Value& v : colors) {
        if (v.kind() != ns::ValueKind::Color)
            return std::nullopt;
    }
    return colors;
}

} // namespace

std::optional<ns::Array> NSColorsFromCGColors(const ns::Array& colors) { return onlyColors(colors); }

std::optional<ns::Array> CGColorsFromNSColors(const ns::Array& colors) { return onlyColors(colors); }

std::vector<cg::BezierPath> NSPathssFromCGPaths(const std::vector<cg::CGPath>& paths) {
    std::vector<cg::BezierPath> result;
    result.reserve(paths.size());
    for (const cg::CGPath& p : paths)
        result.push_back(p.toBezierPath());
    return result;
}

std::vector<cg::CGPath> CGPathsFromNSPaths(const std::vector<cg::BezierPath>& paths) {
    std::vector<cg::CGPath> result;
    result.reserve(paths.size());
    for (const cg::BezierPath& p : paths)
        result.push_back(cg::CGPath::fromBezierPath(p));
    return result;
}

std::optional<std::vector<cg::CGPath>> CGPathsFromNSPaths(const ns::Array& paths) {
    std::vector<cg::CGPath> result;
    for (const ns::Value& v : paths) {
        auto path = v.toPath();
        // Paths converted so far are dropped here.
        if (!path)
            return std::nullopt;
        result.push_back(cg::CGPath::fromBezierPath(*path));
    }
    return result;
}
