#pragma once
// A gradient's stops read as parallel lists, in stop order.
#include "platform/cg/Gradient.h"

#include <vector>

inline std::vector<cg::Color> colors(const cg::Gradient& gradient) {
    std::vector<cg::Color> list;
    for (const cg::GradientStop& stop : gradient.stops())
        list.push_back(stop.color);
    return list;
}

// Core Graphics colours are the same values here, so this is colors() by another name.
inline std::vector<cg::Color> cgColors(const cg::Gradient& gradient) { return colors(gradient); }

inline std::vector<double> locations(const cg::Gradient& gradient) {
    std::vector<double> list;
    for (const cg::GradientStop& stop : gradient.stops())
        list.push_back(stop.location);
    return list;
}
