// PMPathGroup: reference frame, resizing, parametric rebuilds (star radius, corner radius,
// side count, oval arcs), rotation about a point, reversal and mirroring.
#include "pathmodel/PMPathGroup.h"

#include "pathmodel/PMKeyValue.h"

#include "foundation/BezierPathExtensions.h"
#include "foundation/ZVGeometry.h"
#include "pathmodel/PMModelChecks.h"
#include "platform/cg/Transform.h"

#include <cmath>

namespace {
const QString kRotationKey = QStringLiteral("rotation");
const QString kResize = QStringLiteral("Resize");
} // namespace

// Sets the reference frame on the layer and hands the same frame to its elements, so that they
// agree on what their point attributes relate to. A non-finite frame is dropped before anything
// changes.
void PMPathGroup::setFrame(cg::Rect frame) {
    if (!pmIsFinite(frame))
        return;
    setNeedUpdateBezierPath(true);
    needUpdateSnappingPoints_ = true;
    PMPathContainer::setFrame(frame);
    for (const auto& e : pathContainers_)
        e->setFrame(frame);
}

// Resizes by way of the point attributes: they are saved with the unrotated bounds as the frame,
// the width is changed, and the control points are restored from them. The old width is registered
// first, so undo runs through this same setter.
void PMPathGroup::setWidth(double width) {
    if (!std::isfinite(width))
        return;
    registerUndoSetter<PMPathGroup>(&PMPathGroup::setWidth, this->width());
    setUndoActionName(kResize);
    // The reference frame has to be read before the bounds temporarily take its place; it is put
    // back once the points are restored.
    const cg::Rect reference = frame();
    setFrame(bezierPathBoundsWithoutRotation());
    saveCurrentPointAttributes();
    PMPathContainer::setWidth(width);
    restoreControlPointFromPointAttributes();
    setFrame(reference);
    tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypePositionOrSize);
}

// Works like setWidth on the other axis: bounds as a temporary frame, save, change the height,
// restore the points, then put the reference frame back.
void PMPathGroup::setHeight(double height) {
    if (!std::isfinite(height))
        return;
    registerUndoSetter<PMPathGroup>(&PMPathGroup::setHeight, this->height());
    setUndoActionName(kResize);
    const cg::Rect reference = frame();
    setFrame(bezierPathBoundsWithoutRotation());
    saveCurrentPointAttributes();
    PMPathContainer::setHeight(height);
    restoreControlPointFromPointAttributes();
    setFrame(reference);
    tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypePositionOrSize);
}

void PMPathGroup::setRadius(double radius) {
    PMChangeAnnouncement announceSet(*this, QStringLiteral("radius"));
    if (shapeType_ != PMShapeTypeStar || !std::isfinite(radius))
        return;
    registerUndoSetter<PMPathGroup>(&PMPathGroup::setRadius, radius_);
    // Stored before the rebuild, because the star factory below is given the field and not the
    // argument.
    radius_ = radius;
    const double w = width();
    const double h = height();
    // The sign of the vertical anchor depends on codeType. With yPos 200, height 100 and anchor
    // 0.5, codeType 0 gives a frame origin y of 250 and other values give 150.
    const double a = codeType() == 0 ? -yAnchorPoint() : yAnchorPoint();
    const cg::Rect frameA{xPos() - w * xAnchorPoint(), yPos() - h * a, w, h};
    // The radius can't be applied to the existing points, so a whole new star is built and its
    // elements replace the current ones.
    takeOverElementsOf(pathStarWithFrame(frameA, PMGlobalHelper::sharedInstance().globalFrame(), polygonSideCount_,
                                         radius_, cornerRadius_));
    tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeStyle);
}

// A rounded rectangle is rebuilt upright from its unturned bounds and then turned back. A star is
// rebuilt from its stored parameters. Other shapes just store the value, without telling the
// delegate.
void PMPathGroup::setCornerRadius(double radius) {
    PMChangeAnnouncement announceSet(*this, QStringLiteral("cornerRadius"));
    if (!std::isfinite(radius))
        return;
    if (shapeType_ == PMShapeTypeRoundedRect) {
        registerUndoSetter<PMPathGroup>(&PMPathGroup::setCornerRadius, cornerRadius_);
        cornerRadius_ = radius;
        cg::Rect bounds = bezierPathBounds();
        const double oldRotation = rotation_;
        // The bounds of a turned rectangle are larger than the rectangle itself, so they are
        // measured on a copy that is turned back to 0. This layer's elements stay as they are
        // meanwhile. If no copy can be made, the turned bounds are used.
        if (oldRotation > 0)
            if (std::shared_ptr<PMPathGroup> unturned = copyGroup()) {
                unturned->setRotation(0);
                bounds = unturned->bezierPathBounds();
            }
        std::shared_ptr<PMPathViewModelInterface> view = pathViewModel();
        takeOverElementsOf(pathRoundRectWithFrame(bounds, radius, view ? view->frame() : cg::Rect{}));
        // The new elements are upright, so the angle is reset directly, without turning them.
        // Without this, setRotation would find the angle unchanged and return early; with it, an
        // old angle of 30 turns the new elements by the full 30.
        rotation_ = 0;
        if (oldRotation > 0)
            setRotation(oldRotation);
        tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeStyle);
        return;
    }
    // An unchanged value registers no undo step, yet a star is still rebuilt below.
    if (radius != cornerRadius_) {
        registerUndoSetter<PMPathGroup>(&PMPathGroup::setCornerRadius, cornerRadius_);
        cornerRadius_ = radius;
    }
    if (shapeType_ == PMShapeTypeStar) {
        const double w = width();
        const double h = height();
        const double a = codeType() == 0 ? -yAnchorPoint() : yAnchorPoint();
        const cg::Rect frameA{xPos() - w * xAnchorPoint(), yPos() - h * a, w, h};
        takeOverElementsOf(pathStarWithFrame(frameA, PMGlobalHelper::sharedInstance().globalFrame(),
                                             polygonSideCount_, radius_, cornerRadius_));
        tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeStyle);
    }
}

// Rebuilds a polygon or star with the new number of sides. Counts below 3 and other shapes are
// ignored, before an undo step is registered.
void PMPathGroup::setPolygonSideCount(std::int64_t count) {
    PMChangeAnnouncement announceSet(*this, QStringLiteral("polygonSideCount"));
    if (shapeType_ != PMShapeTypePolygon && shapeType_ != PMShapeTypeStar)
        return;
    if (count < 3)
        return;
    registerUndoSetter<PMPathGroup>(&PMPathGroup::setPolygonSideCount, polygonSideCount_);
    polygonSideCount_ = count;
    const double w = width();
    const double h = height();
    if (shapeType_ == PMShapeTypePolygon) {
        // The position is used as the origin unless codeType is 0, where the anchor is taken out:
        // xPos 200, width 100 and anchor 0.5 give an origin x of 150.
        cg::Rect frameP{xPos(), yPos(), w, h};
        if (codeType() == 0)
            frameP.origin = {xPos() - w * xAnchorPoint(), yPos() + h * yAnchorPointInvertIfIOS()};
        takeOverElementsOf(pathPolygonWithFrame(frameP, frame(), count));
    } else {
        takeOverElementsOf(pathStarWithFrame({xPos(), yPos(), w, h}, frame(), count, radius_, cornerRadius_));
    }
    // The rebuilt elements are upright, so the stored angle has to return to 0 to match them. It
    // is assigned directly, since setRotation would turn the new elements, and the change is
    // announced under the rotation key.
    if (rotation_ > 0) {
        PMChangeAnnouncement announce(*this, kRotationKey);
        rotation_ = 0;
    }
    tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeStyle);
}

// ---- Rotation ----

cg::Point PMPathGroup::rotationPoint() const {
    // The stored point is a fraction of the bounds, so it follows the layer when that moves or is
    // resized. With bounds at (10, 20) sized 100 by 50, a stored (0.5, 0.5) gives (60, 45).
    const cg::Rect b = bezierPathBounds();
    return {rotationPoint_.x * b.size.width + b.origin.x, rotationPoint_.y * b.size.height + b.origin.y};
}

// Turns the layer to an absolute angle about the centre of its path's current bounds. The point
// attributes are saved against those same bounds before the points move.
void PMPathGroup::setRotation(double degrees) {
    PMChangeAnnouncement announceSet(*this, QStringLiteral("rotation"));
    if (!std::isfinite(degrees))
        return;
    const cg::Rect b = bezierPath().bounds();
    saveCurrentPointAttributesWithFrame(b);
    setRotationAtPoint(degrees, {b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2});
}

void PMPathGroup::setRotationAtPoint(double a, cg::Point p) {
    if (!std::isfinite(a) || !pmIsFinite(p))
        return;
    // The rotation point is kept relative to the bounds; an axis of zero extent keeps 0.5.
    const cg::Rect b = bezierPathBounds();
    // Stored before the angle is compared, so a call with the current angle still moves the
    // rotation point.
    rotationPoint_ = {b.size.width != 0 ? (p.x - b.origin.x) / b.size.width : 0.5,
                      b.size.height != 0 ? (p.y - b.origin.y) / b.size.height : 0.5};
    if (a == rotation_)
        return;
    const double old = rotation_;
    // The undo step keeps the same point, because turning back about another one would leave the
    // layer displaced.
    registerUndo([old, p](PMPathContainer& c) { static_cast<PMPathGroup&>(c).setRotationAtPoint(old, p); });
    if (shapeType_ == PMShapeTypeGroup) {
        // Children are given the target angle, not the difference; each works out its own turn
        // from the angle it already has.
        for (const auto& child : children_)
            child->setRotationAtPoint(a, p);
    } else if (shapeType_ != PMShapeTypeText) {
        // The elements already carry the old turn, so only the difference is applied: going from
        // 30 to 45 turns them by 15. A text layer skips this branch and just records the angle.
        double d = a - old;
        // Takes out whole turns once the difference exceeds one. 800 has a floor of 2 and becomes
        // 80; -400 has a floor of -2 and becomes 320, the same direction as -40. Exactly 360 is
        // left alone.
        if (std::fabs(d / 360) > 1)
            d += double(std::floor(float(d / 360)) * float(-360));
        for (const auto& e : pathContainers_)
            e->rotateAtPoint(p, d);
        _setNeedUpdateBezierPath();
        needUpdateControlPoints_ = true;
        needUpdateControlPointsAttributes_ = true;
    }
    tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeRotation);
    PMChangeAnnouncement announce(*this, kRotationKey);
    rotation_ = a;
}

// ---- Direction ----

void PMPathGroup::setReversePath(bool reverse) {
    PMChangeAnnouncement announceSet(*this, QStringLiteral("reversePath"));
    // A group passes the value on and returns, without keeping a flag or registering an undo step
    // of its own.
    if (shapeType_ == PMShapeTypeGroup) {
        for (const auto& child : children_)
            child->setReversePath(reverse);
        return;
    }
    // Reversal works on the current path, so repeating it would flip the direction back. The path
    // may be reversed only when the flag really changes.
    if (reverse == reversePath_)
        return;
    registerUndoSetter<PMPathGroup>(&PMPathGroup::setReversePath, reversePath_);
    const cg::BezierPath reversed = bezierPath().bezierPathByReversingPath();
    takeOverElementsOf(pathWithBezierPath(reversed, PMGlobalHelper::sharedInstance().globalFrame()));
    reversePath_ = reverse;
}

// ---- Oval arcs ----

void PMPathGroup::setStartCircleAngle(double degrees) {
    PMChangeAnnouncement announceSet(*this, QStringLiteral("startCircleAngle"));
    if (shapeType_ != PMShapeTypeOval || !std::isfinite(degrees) || degrees == startCircleAngle_)
        return;
    registerUndoSetter<PMPathGroup>(&PMPathGroup::setStartCircleAngle, startCircleAngle_);
    // Has to be stored before the update, which reads both angles from the fields.
    startCircleAngle_ = degrees;
    updateCirclePathChanged();
}

void PMPathGroup::setEndCircleAngle(double degrees) {
    PMChangeAnnouncement announceSet(*this, QStringLiteral("endCircleAngle"));
    if (shapeType_ != PMShapeTypeOval || !std::isfinite(degrees) || degrees == endCircleAngle_)
        return;
    registerUndoSetter<PMPathGroup>(&PMPathGroup::setEndCircleAngle, endCircleAngle_);
    endCircleAngle_ = degrees;
    updateCirclePathChanged();
}

// Decides whether an arc is closed through its centre. For an oval a change is undoable and
// rebuilds the path; for other shapes the value is just stored.
void PMPathGroup::setClosedCircle(bool closed) {
    PMChangeAnnouncement announceSet(*this, QStringLiteral("closedCircle"));
    // The factories set it on a new oval before anything can be undone.
    if (shapeType_ != PMShapeTypeOval) {
        closedCircle_ = closed;
        return;
    }
    if (closed == closedCircle_)
        return;
    registerUndoSetter<PMPathGroup>(&PMPathGroup::setClosedCircle, closedCircle_);
    closedCircle_ = closed;
    updateCirclePathChanged();
}

// Rebuilds the oval from the two angles and the closed flag, inside the frame of the full oval.
void PMPathGroup::updateCirclePathChanged() {
    cg::Rect f = lastCircleFrame_;
    // The full oval's frame is remembered because an arc's bounds can be smaller: measuring a
    // quarter arc each time would shrink the oval with every change. An all-zero frame counts as
    // not yet measured.
    if (needUpdateCircleFrame_ || (f.size.width == 0 && f.size.height == 0 && f.origin.x == 0 && f.origin.y == 0)) {
        f = bezierPathBounds();
        lastCircleFrame_ = f;
    }
    cg::BezierPath path;
    if (startCircleAngle_ == 0 && endCircleAngle_ == 0) {
        // The width is a divisor below, so an arc with no width leaves the path empty.
        path.appendBezierPathWithOvalInRect(f);
    } else if (f.size.width > 0) {
        const double r = 0.5 * f.size.width;
        // The arc is drawn as a circle about the origin, which makes the centre (0, 0) for the
        // closing line and lets a plain scale turn it into an ellipse.
        path.appendBezierPathWithArcWithCenter({0, 0}, r, startCircleAngle_, endCircleAngle_, true);
        if (closedCircle_) {
            path.lineToPoint({0, 0});
            path.closePath();
        }
        cg::AffineTransform t = cg::AffineTransform::makeTranslation(f.origin.x + r, f.origin.y + 0.5 * f.size.height);
        // The scale must act before the move, or it would shift the centre too. A frame at (10,
        // 20) sized 100 by 50 gives a radius of 50, a vertical scale of 0.5 and a centre of (60,
        // 45).
        t = cg::concat(cg::AffineTransform::makeScale(1, f.size.height / f.size.width), t);
        path.transformUsingAffineTransform(t);
    }
    changeBezierPathTo(path);
    tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeCirclePath);
    needUpdateCircleFrame_ = false;
}

// ---- Mirroring ----

void PMPathGroup::setInverseX(bool x, bool y) {
    if (!x && !y)
        return;
    if (shapeType_ == PMShapeTypeGroup)
        for (const auto& child : children_)
            child->setInverseX(x, y);
    for (const auto& e : pathContainers_)
        e->setInverseX(x, y);
    _setNeedUpdateBezierPath();
    needUpdateControlPoints_ = true;
}

// Returns a mirrored copy moved by the offset and leaves this layer unchanged; the result is null
// if no copy can be made.
std::shared_ptr<PMPathGroup> PMPathGroup::mirrorHorizontalOffsetBy(cg::Point offset) const {
    std::shared_ptr<PMPathGroup> c = copyGroup();
    if (!c)
        return nullptr;
    // The same bounds serve for saving and restoring, so the copy is mirrored in place and the
    // offset alone decides where it ends up.
    const cg::Rect b = c->bezierPathBounds();
    c->saveCurrentPointAttributesWithFrame(b);
    c->setInverseX(true, false);
    c->restoreControlPointFromPointAttributesForFrame(b);
    c->addPositionDisplacement(offset);
    return c;
}

// Follows the same steps as the horizontal version, with the inversion on the other axis.
std::shared_ptr<PMPathGroup> PMPathGroup::mirrorVerticalOffsetBy(cg::Point offset) const {
    std::shared_ptr<PMPathGroup> c = copyGroup();
    if (!c)
        return nullptr;
    const cg::Rect b = c->bezierPathBounds();
    c->saveCurrentPointAttributesWithFrame(b);
    c->setInverseX(false, true);
    c->restoreControlPointFromPointAttributesForFrame(b);
    c->addPositionDisplacement(offset);
    return c;
}
