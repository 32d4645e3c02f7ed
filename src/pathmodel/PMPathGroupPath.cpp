// PMPathGroup: the path built from the elements (cached), bounds, containment, part hits,
// rectangle intersection and control points inside a rectangle.
#include "pathmodel/PMPathGroup.h"

#include "foundation/BezierPathGeometry.h"
#include "foundation/BezierPathSegments.h"

#include <cmath>
#include <optional>

namespace {

void appendElement(cg::BezierPath& path, const PMBezierElement& e) {
    switch (e.element()) {
    case PMBezierElementMove: path.moveToPoint(e.controlPoint1()); break;
    case PMBezierElementLine: path.lineToPoint(e.controlPoint1()); break;
    case PMBezierElementCurve: path.curveToPoint(e.controlPoint3(), e.controlPoint1(), e.controlPoint2()); break;
    case PMBezierElementClose: path.closePath(); break;
    }
}

// The elements appended in order. A list that does not start with a move starts with one to
// its first main point; a list that does gets no second move, so that a path read back into
// elements and built again stays the same path.
cg::BezierPath pathOfElements(const PMPathGroup::ElementList& elements, bool stopAfterFirstClose) {
    cg::BezierPath path;
    bool first = true;
    for (const auto& e : elements) {
        if (first) {
            if (e->element() != PMBezierElementMove)
                path.moveToPoint(e->mainControlPoint());
            first = false;
        }
        appendElement(path, *e);
        if (stopAfterFirstClose && e->element() == PMBezierElementClose)
            break;
    }
    return path;
}

// Whether a group's outline takes in this child: only a child naming the group as its parent
// (in a tree, every child; in a file read before its tree is checked, one listing of a layer
// named under several parents, not each path to it).
bool outlinesChild(const PMPathGroup& group, const std::shared_ptr<PMPathGroup>& child) {
    return child && child->parent().get() == &group;
}

// Whether the colour fills nothing: a clear fill, whichever object holds it.
bool isClearFill(const std::optional<cg::Color>& c) { return !c || c->alphaComponent() == 0; }

} // namespace

const std::optional<cg::BezierPath>& PMPathGroup::bezierPathWithText(bool) const {
    if (!needUpdateBezierPath())
        return bezierPath_;
    auto* self = const_cast<PMPathGroup*>(this);
    if (shapeType_ == PMShapeTypeGroup) {
        cg::BezierPath path;
        if (!children_.empty()) {
            for (const auto& child : children_)
                if (outlinesChild(*this, child))
                    path.appendBezierPath(child->bezierPath());
            bezierPath_ = std::move(path);
        } else {
            bezierPath_ = bezierPathFromBezierElements(pathContainers_);
        }
        self->setNeedUpdateBezierPath(false);
        needUpdateBezierPathBound_ = true;
        needUpdateSnappingPoints_ = true;
        return bezierPath_;
    }
    needUpdateSnappingPoints_ = true;
    if (pathContainers_.empty()) {
        if (!legacyContainers_.empty()) {
            // Rebuilt on every read: the line tool moves the containers' points directly.
            bezierPath_ = legacyContainersPath();
            needUpdateBezierPathBound_ = true;
            return bezierPath_;
        }
        static const std::optional<cg::BezierPath> none;
        return none;
    }
    bezierPath_ = pathOfElements(pathContainers_, shapeType_ == PMShapeTypeText);
    self->setNeedUpdateBezierPath(false);
    needUpdateBezierPathBound_ = true;
    return bezierPath_;
}

cg::BezierPath PMPathGroup::bezierPath() const {
    const std::optional<cg::BezierPath>& p = bezierPathWithText(true);
    return p ? *p : cg::BezierPath();
}

std::optional<cg::BezierPath> PMPathGroup::bezierPathFromBezierElements(const ElementList& elements) const {
    if (pathContainers_.empty())
        return std::nullopt;
    return pathOfElements(elements, false);
}

cg::BezierPath PMPathGroup::instanceBezierPath() const { return pathOfElements(pathContainers_, false); }

cg::BezierPath PMPathGroup::presentationBezierPathWithTransform() const {
    if (shapeType_ == PMShapeTypeGroup)
        return cg::BezierPath::bezierPathWithRect(bezierPathBounds());
    return bezierPath();
}

cg::Rect PMPathGroup::bezierPathBounds() const {
    if (isFixBezierPathBounds_)
        return bezierPathBounds_;
    if (shapeType_ == PMShapeTypeGroup && !children_.empty()) {
        std::optional<cg::Rect> r;
        for (const auto& child : children_)
            if (outlinesChild(*this, child))
                r = r ? cg::rectUnion(*r, child->bezierPathBounds()) : child->bezierPathBounds();
        if (r) {
            bezierPathBounds_ = *r;
            return *r;
        }
    }
    const std::optional<cg::BezierPath>& p = bezierPathWithText(true);
    // The bounds follow the cached path: every rebuild or in-place change of it marks them.
    if (!needUpdateBezierPathBound_)
        return bezierPathBounds_;
    bezierPathBounds_ = (!p || p->isEmpty()) ? cg::Rect{} : p->bounds();
    needUpdateBezierPathBound_ = false;
    return bezierPathBounds_;
}

std::shared_ptr<PMPathGroup> PMPathGroup::layerAtPoint(const GroupList& layers, cg::Point p) {
    // Front to back: the last layer of a list is drawn on top.
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        const std::shared_ptr<PMPathGroup>& layer = *it;
        if (!layer || layer->hidden())
            continue;
        const double scale = layer->canvasScale() > 0 ? layer->canvasScale() : 1;
        const double reach = 15 / scale + layer->borderWidth() / 2;
        const cg::Rect b = layer->bezierPathBounds();
        if (p.x < b.origin.x - reach || p.y < b.origin.y - reach || p.x > b.origin.x + b.size.width + reach ||
            p.y > b.origin.y + b.size.height + reach)
            continue;
        if (layer->hasChildren())
            if (std::shared_ptr<PMPathGroup> inner = layerAtPoint(layer->children(), p))
                return inner;
        if (layer->shapeType() != PMShapeTypeGroup && layer->containsPoint(p))
            return layer;
    }
    return nullptr;
}

cg::Rect PMPathGroup::bezierPathBoundsIncludeAdditionalBorder() const {
    const cg::Rect b = bezierPathBounds();
    const double h = borderWidth() / 2;
    return {b.origin.x - h, b.origin.y - h, b.size.width + 2 * h, b.size.height + 2 * h};
}

bool PMPathGroup::containsPoint(cg::Point p) const {
    if (nonSelectable_)
        return false;
    if (shapeType_ == PMShapeTypeGroup) {
        if (bezierPath().containsPoint(p))
            return true;
        for (const auto& child : children_)
            if (child->shapeType() == PMShapeTypeText && child->bezierPath().containsPoint(p))
                return true;
    }
    const cg::BezierPath path = presentationBezierPath();
    if (path.containsPoint(p))
        return true;
    if (!isClearFill(fillColor_))
        return false;
    // A layer without a visible fill is hit within 15 screen points of its outline.
    const double scale = canvasScale();
    cg::BezierPath outline = path;
    outline.setLineWidth(30 / (scale > 0 ? scale : 1));
    return outline.bezierPathByStrokingPath().containsPoint(p);
}

bool PMPathGroup::childrenContainsPoint(cg::Point p) const {
    for (const auto& child : children_)
        if (child->containsPoint(p))
            return true;
    return false;
}

bool PMPathGroup::pathContainPoints(cg::Point p) const {
    if (shapeType_ == PMShapeTypeGroup) {
        for (const auto& child : children_)
            if (child->pathContainPoints(p))
                return true;
        return false;
    }
    std::optional<cg::BezierPath> target = tapTargetForPath(bezierPathWithText(true));
    return target && target->containsPoint(p);
}

bool PMPathGroup::isBezierPathIntersectRect(cg::Rect r) const {
    if (shapeType_ != PMShapeTypeGroup)
        return BezierPathSegments::intersectsRect(bezierPath(), r);
    for (const auto& d : descendants())
        if (d->shapeType() != PMShapeTypeGroup && BezierPathSegments::intersectsRect(d->bezierPath(), r))
            return true;
    return false;
}

std::int64_t PMPathGroup::hitPart(cg::Point p, std::uint64_t modifiers) const {
    if (hidden())
        return 0;
    if (locked())
        return -1;
    return hitSelectedPart(p, false, modifiers);
}

std::int64_t PMPathGroup::hitSelectedPart(cg::Point p, bool forSnapDetection, std::uint64_t modifiers) const {
    const cg::BezierPath path = presentationBezierPathWithTransform();
    const double scale = canvasScale() > 0 ? canvasScale() : 1;
    double knob = 7;
    if (std::shared_ptr<PMPathViewModelInterface> canvas = pathViewModel())
        if (std::shared_ptr<PMKnobsInterface> knobs = canvas->knobs())
            knob = knobs->controlKnobSize().width;
    double tolerance = knob / scale;
    if (forSnapDetection)
        tolerance *= 2;
    // From the first element; Command puts on-path points before the handles lying on them.
    const PMPartcode code =
        BezierPathPartcode::partcodeHitByPoint(path, p, tolerance, 0, (modifiers & kPMCommandKeyMask) != 0);
    if (forSnapDetection) {
        if (code != kPartcodeNotFound && code >= 4 && BezierPathPartcode::isOnPathPartcode(path, code))
            return code;
        return pointHitsPath(p) ? -99 : -1;
    }
    return code != 0 ? code : -1;
}

// Whether the point lies on the layer: inside its path bounds grown by the hit tolerance.
bool PMPathGroup::pointHitsPath(cg::Point p) const {
    const cg::Rect b = bezierPathBoundsIncludeAdditionalBorder();
    return p.x >= b.origin.x && p.y >= b.origin.y && p.x <= b.origin.x + b.size.width &&
           p.y <= b.origin.y + b.size.height;
}

std::size_t PMPathGroup::elementCountWithoutTrailingMove() const {
    const std::size_t n = pathContainers_.size();
    if (n >= 2 && pathContainers_[n - 1]->element() == PMBezierElementMove &&
        pathContainers_[n - 2]->element() == PMBezierElementClose)
        return n - 1;
    return n;
}

std::optional<ns::IndexSet> PMPathGroup::indexesOfControlPointInRect(cg::Rect r, bool mainControlPointOnly) const {
    ns::IndexSet out;
    std::size_t index = 0;
    const std::size_t n = elementCountWithoutTrailingMove();
    for (std::size_t i = 0; i < n; ++i) {
        const auto& e = pathContainers_[i];
        if (e->element() == PMBezierElementClose)
            continue;
        for (std::size_t j = 0; j < e->numberOfControlPoints(); ++j, ++index) {
            if (mainControlPointOnly && e->element() == PMBezierElementCurve && j < 2)
                continue;
            if (cg::rectContainsPoint(r, e->controlPointAtIndex(j)))
                out.addIndex(index);
        }
    }
    if (out.isEmpty())
        return std::nullopt;
    return out;
}
