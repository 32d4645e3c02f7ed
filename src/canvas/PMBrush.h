#pragma once
// A freehand brush model: Brush turns the presses, drags and releases on a view into strokes
// of a Canvas, which keeps them, smooths each stroke when it ends (simplified within 1.0,
// then fitted with curves within 4.0) and draws them with markers at their points.
#include "platform/cg/BezierPath.h"
#include "platform/cg/Color.h"
#include "platform/cg/Geometry.h"
#include "platform/ui/Event.h"

#include <functional>
#include <vector>

class Canvas {
public:
    struct Stroke {
        cg::BezierPath path;
        cg::Color color;
    };

    Canvas();
    void beginPathAtLocation(cg::Point p, double width, const cg::Color& color);
    void extendPathToLocation(cg::Point p);
    // Smooths the last stroke; answers its element counts before and after.
    std::pair<int, int> endPath();
    // White over the rectangle, then every stroke; with showPoints the points' markers.
    void drawRect(cg::Rect rect) const;

    const std::vector<Stroke>& paths() const { return paths_; }
    bool showPoints() const { return showPoints_; }
    void setShowPoints(bool v) { showPoints_ = v; }
    bool simplify() const { return simplify_; }
    void setSimplify(bool v) { simplify_ = v; }
    bool fitCurve() const { return fitCurve_; }
    void setFitCurve(bool v) { fitCurve_ = v; }

private:
    std::vector<Stroke> paths_;
    bool showPoints_ = true;
    bool simplify_ = true;
    bool fitCurve_ = true;
};

// What the brush needs of a view: event locations in its coordinates and a redisplay.
struct BrushView {
    std::function<cg::Point(const ui::Event&)> location;
    std::function<void()> setNeedsDisplay;
};

class Brush {
public:
    Brush();
    double diameter() const { return diameter_; }
    void setDiameter(double d) { diameter_ = d; }
    const cg::Color& color() const { return color_; }
    void setColor(const cg::Color& c) { color_ = c; }

    void mouseDown(const ui::Event& event, const BrushView& view, Canvas& canvas);
    void mouseDragged(const ui::Event& event, const BrushView& view, Canvas& canvas);
    void mouseUp(const ui::Event& event, const BrushView& view, Canvas& canvas);
    static cg::Point canvasLocation(const ui::Event& event, const BrushView& view);

private:
    double diameter_ = 20.0;
    cg::Color color_;
};
