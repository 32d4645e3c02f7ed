// PMPathGroup: building a layer from a bezier path and the outlines of the ready-made shapes.
#include "pathmodel/PMPathGroup.h"

#include "foundation/BezierPathExtensions.h"
#include "foundation/BezierPathStar.h"
#include "foundation/ColorHexString.h"
#include "foundation/PMRectAttribute.h"
#include "foundation/ZVGeometry.h"
#include "platform/cg/Transform.h"

#include <algorithm>
#include <cmath>

namespace {

// A trailing move after a close adds no element.
bool skipsElement(const cg::BezierPath& path, int i) {
    const int n = path.elementCount();
    // The i > 0 test runs before index i - 1 is read. In move, line, line, close, move the last
    // index is 4 and is skipped; a trailing move after a line is kept.
    return i == n - 1 && i > 0 && path.elementAtIndex(i) == cg::BezierPathElement::MoveTo &&
           path.elementAtIndex(i - 1) == cg::BezierPathElement::ClosePath;
}

// Scales the outline about the origin so that its bounds take the frame's size, then moves
// it onto the frame. An axis of zero extent is left unscaled.
void fitToFrame(cg::BezierPath& path, cg::Rect frame) {
    const cg::Rect b = path.bounds();
    const double sx = b.size.width != 0 ? frame.size.width / b.size.width : 1;
    const double sy = b.size.height != 0 ? frame.size.height / b.size.height : 1;
    path.transformUsingAffineTransform(cg::AffineTransform::makeScale(sx, sy));
    // Scaling about the origin also moves the outline's own origin, so the bounds are measured
    // again: an origin x of 10 scaled by 2 now lies at 20, and the shift must start from there.
    const cg::Rect b2 = path.bounds();
    path.transformUsingAffineTransform(
        cg::AffineTransform::makeTranslation(frame.origin.x - b2.origin.x, frame.origin.y - b2.origin.y));
}

} // namespace

PMPathGroup::ElementList PMPathGroup::bezierElementsFromBezierPath(const cg::BezierPath& path) {
    ElementList elements;
    const int n = path.elementCount();
    elements.reserve(std::size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        if (skipsElement(path, i))
            continue;
        // Three points are enough for the largest element, a curve with two handles and an end.
        cg::Point points[3];
        const cg::BezierPathElement kind = path.elementAtIndex(i, points);
        elements.push_back(PMBezierElement::elementWithBezierElement(PMBezierElementKind(kind), points));
    }
    return reorderPrevBezierElementsOfElements(elements);
}

// Replaces the layer's elements with those of the path. The elements are built into a local list
// and then moved in, and strokeStart_ and strokeEnd_ go back to the full range 0 to 1.
void PMPathGroup::buildFromBezierPath(const cg::BezierPath& path, cg::Rect referenceFrame) {
    startModifyingBatchControlPoints();
    ElementList elements = bezierElementsFromBezierPath(path);
    pathContainers_ = std::move(elements);
    bezierPath_ = path;
    endModifyingBatchControlPoints();
    reorderPrevBezierElements();
    setNeedUpdateBezierPath(false);
    needUpdateBezierPathBound_ = true;
    needUpdateSnappingPoints_ = true;
    strokeStart_ = 0;
    strokeEnd_ = 1;
    // A finite frame marks the bezier path as needing an update again; a non-finite one is ignored
    // and leaves the flag cleared above. The point attributes are saved afterwards so that they
    // are taken with this frame in place.
    setFrame(referenceFrame);
    saveCurrentPointAttributes();
}

std::shared_ptr<PMPathGroup> PMPathGroup::pathTriangleWithFrame(cg::Rect frame, cg::Rect referenceFrame) {
    cg::BezierPath path;
    path.moveToPoint(ZTRectPointForAttribute(34, frame));
    path.lineToPoint(ZTRectPointForAttribute(9, frame));
    path.lineToPoint(ZTRectPointForAttribute(12, frame));
    // Two lines are enough, because closing the path draws the third side.
    path.closePath();
    auto g = PMPathGroup::pathWithBezierPath<PMPathGroup>(path, referenceFrame);
    g->setBorderWidth(1.0);
    return g;
}

cg::BezierPath PMPathGroup::circlePath(cg::Rect frame) {
    cg::BezierPath path = cg::BezierPath::bezierPathWithOvalInRect(frame);
    BezierPathExtensions::rotateBy(path, 135);
    return path;
}

// Builds the star outline and stretches it onto the frame. When the builder yields an empty
// outline the result is nullopt and storedCornerRadius is left untouched, so the caller must not
// read it then.
std::optional<cg::BezierPath> PMPathGroup::starPath(cg::Rect frame, std::int64_t sides, double innerRadius,
                                                    double cornerRadius, double* storedCornerRadius) {
    cg::BezierPath outline;
    double stored = 0;
    // Clamping before the cast keeps a huge 64-bit count within int and bounds the work.
    const int n = int(std::clamp<std::int64_t>(sides, 0, 10000));
    if (cornerRadius == 0) {
        outline = BezierPathStar::bezierPathStarWithRect(frame, n, innerRadius);
    } else {
        // The finite test has to come first, because std::clamp passes NaN through; infinity also
        // becomes 0, not 1. The builder takes the complement: a corner radius of 0.25 is stored as
        // 0.25 and passed on as 0.75.
        stored = std::isfinite(cornerRadius) ? std::clamp(cornerRadius, 0.0, 1.0) : 0.0;
        outline = BezierPathStar::bezierPathStarWithRect2(frame, n, innerRadius, 1 - stored);
    }
    if (outline.isEmpty())
        return std::nullopt;
    fitToFrame(outline, frame);
    if (storedCornerRadius)
        *storedCornerRadius = stored;
    return outline;
}

// Places the vertices on an ellipse inside the frame, then stretches the result to fill it. A
// count of 0 or less gives no vertices and skips the fitting.
cg::BezierPath PMPathGroup::polygonPath(cg::Rect frame, std::int64_t edgeCount) {
    cg::BezierPath path;
    const double w = frame.size.width;
    const double h = frame.size.height;
    const cg::Point c = ZTRectPointForAttribute(18, frame);
    const std::int64_t n = std::clamp<std::int64_t>(edgeCount, 0, 10000);
    if (n > 0) {
        const double step = (360.0 / double(n)) * 0.017453292519943295;
        const double rx = 0.5 * w;
        const double ry = 0.5 * h;
        // Starting at a quarter turn puts the first vertex at the centre's x, offset by +ry. With
        // four edges the step is 90 degrees and the next vertex lies at offset -rx on the
        // horizontal axis.
        double a = 1.5707963267948966;
        for (std::int64_t i = 0; i < n; ++i) {
            const cg::Point v = ZVPointAdd(c, {rx * std::cos(a), ry * std::sin(a)});
            if (i == 0)
                path.moveToPoint(v);
            else
                path.lineToPoint(v);
            a += step;
        }
    }
    path.closePath();
    // The vertices need not reach all sides of the frame. A triangle's lie at +ry and -ry/2, so it
    // covers three quarters of the height and is scaled by 4/3 vertically.
    if (n > 0)
        fitToFrame(path, frame);
    return path;
}

void PMPathGroup::buildLine(cg::Point point, cg::Rect referenceFrame) {
    std::shared_ptr<PMPathContainer> line = PMPathContainer::containerWithPathType(0);
    // Both ends start at the same point, so the line has no length until one of them is moved.
    line->setPoint(point, 0);
    line->setPoint(point, 1);
    setLegacyPathContainers({line});
    setFrame(referenceFrame);
    line->setBorderWidth(1.0);
    saveCurrentPointAttributes();
}

void PMPathGroup::setUpAsText(const QString& text) {
    setUseNormalText(true);
    setShapeType(PMShapeTypeText);
    setTextAlignment(1);
    setFontFamilyName(QStringLiteral("Helvetica"), QString());
    setFontSize(12);
    // If the string gives no colour, the current fill colour stays.
    if (std::optional<cg::Color> black = colorWithHexString(QStringLiteral("#000000")))
        setFillColor(*black);
    setText(text);
}
