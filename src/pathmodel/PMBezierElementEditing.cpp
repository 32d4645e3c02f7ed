// PMBezierElement editing: moving a vertex or a handle with its partner in step, the corner ↔
// curve switch, the inspector's coordinate edits, and saving and re-placing the control
// points against a frame (resize, mirror, free transform, rotation).
//
// Wherever a point moves by d, its attribute's point moves by d and the control point takes
// the attribute's new point; where a point is set to Q, both take Q.
#include "pathmodel/PMModelChecks.h"
#include "pathmodel/PMBezierElement.h"

#include "foundation/ZVGeometry.h"
#include "pathmodel/PMKeyValue.h"
#include "pathmodel/PMPathGroup.h"

#include <cfloat>
#include <cmath>

namespace {

const QString kPointBehaviour = QStringLiteral("pointBehaviour");
const QString kSelectedControlPointIndex = QStringLiteral("selectedControlPointIndex");
const QString kSelectedPointXPos = QStringLiteral("selectedPointXPos");
const QString kSelectedPointYPosInvertIfIOS = QStringLiteral("selectedPointYPosInvertIfIOS");

// Points of a closed subpath's start and end closer than this are one vertex.
constexpr double kClosedDistance = 1.0;


cg::Point add(cg::Point a, cg::Point b) { return {a.x + b.x, a.y + b.y}; }
cg::Point sub(cg::Point a, cg::Point b) { return {a.x - b.x, a.y - b.y}; }


// Q brought to distance `length` from V along V→Q; a Q on V has no direction and stays.
cg::Point atDistance(cg::Point v, cg::Point q, double length) {
    const double current = ZVPointDistance(v, q);
    // The negated tests also catch NaN, so a length or distance that is NaN leaves q as it is.
    if (!(length > 0) || !(current > 0))
        return q;
    // A factor above 1 runs past q: v (0,0), q (3,4) and length 10 give 10 / 5 = 2 and the point
    // (6,8).
    return ZVPointLerp(length / current, v, q);
}

} // namespace

// ---- Kind ----

void PMBezierElement::changeToElement(PMBezierElementKind kind) {
    // Switches the kind while the vertex stays in place. A move or line keeps its vertex in slot 0
    // and a curve in slot 2, so the main point is read under the old kind and written back under
    // the new one.
    const PMBezierElementKind old = kind_;
    cg::Point m = mainControlPoint();
    // The line's vertex goes into slot 0, where the curve kept its first handle, so the handle's
    // offset is saved first for restoreCurveElementPoints.
    if (old == PMBezierElementCurve && kind == PMBezierElementLine)
        controlPoint1Offset_ = sub(m, controlPoints_[0]);
    if (old == PMBezierElementClose) {
        const std::shared_ptr<PMBezierElement> next = nextBezierElement();
        m = next ? next->mainControlPoint() : cg::Point{0, 0};
    }
    kind_ = kind;
    setMainControlPoint(m);
    if ((old == PMBezierElementLine || old == PMBezierElementClose) && kind == PMBezierElementCurve) {
        // Slot 0 now stands for the first handle, so it goes to the previous vertex, which gives
        // that end a handle of length 0. After a previous curve or close it is not set here.
        const std::shared_ptr<PMBezierElement> prev = prevBezierElement();
        if (pmIsKind(prev, PMBezierElementLine) || pmIsKind(prev, PMBezierElementMove))
            setControlPoint1(prev->mainControlPoint());
    }
}

// ---- Corner ↔ curve ----

PMBezierElement::Snapshot PMBezierElement::snapshot() {
    Snapshot s{me(), kind_, controlPoints_, {}};
    for (int i = 0; i < 3; ++i)
        if (attributes_[i])
            s.attributePoints[i] = attributes_[i]->point();
    return s;
}

// Writes kind_ directly instead of calling changeToElement, which would work out handles again
// over the saved ones. Attribute points are put back for the slots that had an attribute when the
// snapshot was taken.
void PMBezierElement::restore(const std::vector<Snapshot>& snapshots) {
    for (const Snapshot& s : snapshots) {
        PMBezierElement& e = *s.element;
        e.kind_ = s.kind;
        for (int i = 0; i < 3; ++i) {
            e.setControlPoint(s.points[i], std::size_t(i));
            if (s.attributePoints[i])
                e.controlPointAttributeAtIndex(std::size_t(i))->setPoint(*s.attributePoints[i]);
        }
    }
}

void PMBezierElement::storePointBehaviour(PMPointBehaviour b) { pointBehaviour_ = b; }

// Converts between corner and curve. Points are captured and the undo step registered before
// anything moves; then the value is stored, the elements converted and the owner told. An equal
// value still announces its key but registers no undo.
void PMBezierElement::setPointBehaviour(PMPointBehaviour b) {
    PMChangeAnnouncement announce(*this, kPointBehaviour);
    if (b == pointBehaviour_)
        return;
    const std::shared_ptr<PMPathGroup> owner = ownerPathGroup();
    // The conversion moves handles of this vertex and of its neighbours. Undo puts every one
    // of them back where the user had it, rather than converting again with new handles.
    std::vector<Snapshot> before;
    for (const std::shared_ptr<PMBezierElement>& e :
         {me(), prevBezierElement(), nextBezierElement(),
          nextBezierElement() ? nextBezierElement()->nextBezierElement() : nullptr}) {
        if (!e)
            continue;
        // The four can name one element more than once, for instance when previous and next are
        // the same; it is saved once.
        bool seen = false;
        for (const Snapshot& s : before)
            seen = seen || s.element == e;
        if (!seen)
            before.push_back(e->snapshot());
    }
    if (std::shared_ptr<ns::UndoManager> manager = owner ? owner->undoManager() : nullptr) {
        manager->registerUndo(me(), [before, old = pointBehaviour_, b](PMBezierElement& e) {
            PMChangeAnnouncement announce(e, kPointBehaviour);
            PMBezierElement::restore(before);
            e.storePointBehaviour(old);
            if (std::shared_ptr<PMPathGroup> o = e.ownerPathGroup()) {
                // Registered while the undo runs, this becomes the redo step. It can convert again
                // because the restored points are the ones the first conversion started from.
                if (std::shared_ptr<ns::UndoManager> m = o->undoManager())
                    m->registerUndo(e.me(), [b](PMBezierElement& again) { again.setPointBehaviour(b); });
                o->_setNeedUpdateBezierPath();
                o->tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeVertexEdit);
                o->updateLayerPath();
            }
        });
    }
    // Stored before the conversion, because addDisplacementToPresentSubcontrolPoint below reads
    // pointBehaviour_ to decide how the opposite handle follows.
    pointBehaviour_ = b;

    // A behaviour other than 0 needs handles on both sides of the vertex. The outgoing one is the
    // first control point of the element after it, so that element becomes a curve as well.
    if (b != 0 && (kind_ == PMBezierElementLine || kind_ == PMBezierElementMove)) {
        changeToElement(PMBezierElementCurve);
        std::shared_ptr<PMBezierElement> n = nextLineBezierElement();
        if (!n && pmIsKind(nextBezierElement(), PMBezierElementClose))
            n = nextBezierElement();
        if (n && n.get() != this)
            n->changeToElement(PMBezierElementCurve);
        cg::Point p0;
        presentBezierElementForSubcontrolPointAtIndex(0, &p0, nullptr);
        const cg::Point m = mainControlPoint();
        const std::shared_ptr<PMBezierElement> prev = prevBezierElement();
        const std::shared_ptr<PMBezierElement> next = nextBezierElement();
        const cg::Point a = prev ? prev->mainControlPoint() : cg::Point{0, 0};
        const cg::Point bPoint = next ? next->mainControlPoint() : cg::Point{0, 0};
        double angle = ZVAngleBetweenPointsInDegrees(m, a, bPoint);
        // Folds a reflex angle, so 270 becomes 90. The handle then turns by half of what is
        // missing to a straight line: a 90 degree corner gives (180 - 90) / 2 = 45, and a straight
        // run gives 0, which leaves the handle on the edge.
        if (angle > 180)
            angle = 360 - angle;
        const double turn = (180 - std::fabs(angle)) / 2;
        const cg::Point r = ZVPointRotatedAroundPoint(ZVPointMidpoint(m, a), m, turn);
        if (n) {
            // When a line, move or close follows n, n's second handle is put on its own vertex, so
            // the curve's far end gets no visible bend.
            const std::shared_ptr<PMBezierElement> afterN = n->nextBezierElement();
            if (pmIsKind(afterN, PMBezierElementLine) || pmIsKind(afterN, PMBezierElementMove) ||
                pmIsKind(afterN, PMBezierElementClose))
                n->setPoint(n->mainControlPoint(), 1);
        }
        // The displacement r - p0 lands the handle on r, and this method lets the opposite handle
        // follow. Points that are not finite would spread into the model, so the move is skipped.
        if (pmIsFinite(p0) && pmIsFinite(r))
            addDisplacementToPresentSubcontrolPoint(sub(r, p0), 0);
    } else if (b == 0 && kind_ == PMBezierElementCurve) {
        changeToElement(PMBezierElementLine);
        const std::shared_ptr<PMBezierElement> e = nextCurveBezierElementControlPointIndex();
        if (e && e.get() != this && e->element() == PMBezierElementCurve)
            e->changeToElement(PMBezierElementLine);
    }

    if (owner) {
        owner->_setNeedUpdateBezierPath();
        owner->tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeVertexEdit);
        owner->setShapeType(0);
        owner->updateLayerPath();
    }
    // The conversion moved points, so their saved relation to the frame is out of date and a later
    // restore would bring back old places. A zero lastFrame_ gives nothing to measure against.
    if (!cg::rectIsZero(lastFrame_))
        saveCurrentPointAttributesWithFrame(lastFrame_);
}

// ---- Moving points ----

void PMBezierElement::addPositionDisplacement(cg::Point d, std::size_t index) {
    if (index > 2 || !pmIsFinite(d))
        return;
    const std::shared_ptr<PMPointAttribute> a = controlPointAttributeAtIndex(index);
    a->setPoint(add(a->point(), d));
    setControlPoint(a->point(), index);
}

// Moves the element's own points as one block, without the partner rules of addDisplacement. Here
// the control point leads, and an attribute follows if it exists.
void PMBezierElement::addPositionDisplacement(cg::Point d) {
    if (!pmIsFinite(d))
        return;
    const std::size_t n = numberOfControlPoints();
    for (std::size_t i = 0; i < n; ++i) {
        const cg::Point p = add(controlPoints_[i], d);
        setControlPoint(p, i);
        if (attributes_[i])
            attributes_[i]->setPoint(p);
    }
}

// Finds where the handle opposite a moved one belongs. With handleAngleBehaviour_ set it is the
// mirror point; otherwise it turns by the same angle as the moved handle. It then takes the moved
// handle's length. Vertex (0,0), old (10,0), moved (0,20) and partner (-5,0): a turn of 90 degrees
// gives (0,-5), and length 20 makes it (0,-20).
cg::Point PMBezierElement::partnerFor(cg::Point vertex, cg::Point old, cg::Point moved, cg::Point partner) const {
    cg::Point q = handleAngleBehaviour_ != 0
                      ? cg::Point{2 * vertex.x - moved.x, 2 * vertex.y - moved.y}
                      : ZVPointRotatedAroundPoint(partner, vertex,
                                                  ZVLineAngleInDegrees(vertex, moved) - ZVLineAngleInDegrees(vertex, old));
    return atDistance(vertex, q, ZVPointDistance(vertex, moved));
}

// Moves one point and carries along what is joined to it: a vertex takes the handles on both
// sides, and a curve's handle takes its partner when handleMoveBehaviour_ is 0.
void PMBezierElement::addDisplacement(cg::Point d, std::size_t i) {
    if (i > 2 || !pmIsFinite(d))
        return;
    const std::shared_ptr<PMPointAttribute> attribute = controlPointAttributeAtIndex(i);
    // The place before the move. A closing curve's end has not moved yet and is compared with it,
    // and the partner's turning angle is measured from it.
    const cg::Point o = attribute->point();
    attribute->setPoint(add(o, d));
    setControlPoint(attribute->point(), i);

    const std::shared_ptr<PMBezierElement> prev = prevBezierElement();
    const std::shared_ptr<PMBezierElement> next = nextBezierElement();
    if (kind_ == PMBezierElementMove || kind_ == PMBezierElementLine) {
        if (pmIsKind(next, PMBezierElementCurve))
            next->addPositionDisplacement(d, 0);
        // The start of a closed subpath is also the end of its closing curve.
        if (kind_ == PMBezierElementMove && pmIsKind(prev, PMBezierElementCurve) &&
            ZVPointDistance(prev->controlPoint3(), o) < kClosedDistance)
            prev->addDisplacement(d, 2);
    } else if (kind_ == PMBezierElementCurve && i == 2) {
        addPositionDisplacement(d, 1);
        if (pmIsKind(next, PMBezierElementCurve))
            next->addPositionDisplacement(d, 0);
    } else if (kind_ == PMBezierElementCurve && i == 0 && handleMoveBehaviour_ == 0) {
        const cg::Point h = controlPoints_[0];
        if (pmIsKind(prev, PMBezierElementCurve)) {
            prev->setPoint(partnerFor(prev->controlPoint3(), o, h, prev->controlPoint2()), 1);
        } else if (pmIsKind(prev, PMBezierElementMove)) {
            const std::shared_ptr<PMBezierElement> before = prev->prevBezierElement();
            if (pmIsKind(before, PMBezierElementCurve) &&
                ZVPointDistance(before->controlPoint3(), prev->controlPoint1()) < kClosedDistance) {
                // Here the partner is the plain mirror point whatever handleAngleBehaviour_ says:
                // e (10,10) and h (13,14) give (7,6).
                const cg::Point e = before->controlPoint3();
                before->setPoint({2 * e.x - h.x, 2 * e.y - h.y}, 1);
            }
        }
    } else if (kind_ == PMBezierElementCurve && i == 1 && handleMoveBehaviour_ == 0) {
        const cg::Point h = controlPoints_[1];
        const cg::Point m = controlPoints_[2];
        // The partner is the first handle of the curve leaving the same vertex: the next element,
        // or the one past a move that starts within kClosedDistance of m. With neither, the handle
        // moves alone.
        std::shared_ptr<PMBezierElement> partner;
        if (pmIsKind(next, PMBezierElementCurve)) {
            partner = next;
        } else if (pmIsKind(next, PMBezierElementMove) &&
                   ZVPointDistance(next->controlPoint1(), m) < kClosedDistance &&
                   pmIsKind(next->nextBezierElement(), PMBezierElementCurve)) {
            partner = next->nextBezierElement();
        }
        if (partner)
            partner->setPoint(partnerFor(m, o, h, partner->controlPointAttributeAtIndex(0)->point()), 0);
    }

    if (selectedControlPointIndex_ == std::int64_t(i) && ownerPathGroup()) {
        // The fields are written directly, since setSelectedPointXPos would take the difference as
        // one more displacement and move the point again.
        selectedPointXPos_ = controlPoints_[i].x;
        selectedPointYPos_ = controlPoints_[i].y;
        announceInspectorKeys();
    }
}

void PMBezierElement::addDisplacementToMainControlPoint(cg::Point d) {
    if (!pmIsFinite(d))
        return;
    if (kind_ == PMBezierElementMove || kind_ == PMBezierElementLine) {
        addDisplacement(d, 0);
    } else if (kind_ == PMBezierElementCurve) {
        // The start point after this curve has not moved yet, so it must be compared with the old
        // end.
        const cg::Point m0 = controlPoints_[2];
        addDisplacement(d, 2);
        const std::shared_ptr<PMBezierElement> next = nextBezierElement();
        if (pmIsKind(next, PMBezierElementMove) && ZVPointDistance(next->controlPoint1(), m0) < kClosedDistance) {
            // Setting the start onto the new end also closes a gap of less than 1. Calling
            // addDisplacement on it could find this curve's end nearby when d is small and move
            // that end a second time.
            next->setPoint(controlPoints_[2], 0);
            const std::shared_ptr<PMBezierElement> after = next->nextBezierElement();
            if (pmIsKind(after, PMBezierElementCurve))
                after->addPositionDisplacement(d, 0);
        }
    }
}

// Moves handle s of this vertex. The lookup gives the element e that stores the handle, its slot r
// and, in p, its place before the move; pointBehaviour_ then places the opposite handle.
void PMBezierElement::addDisplacementToPresentSubcontrolPoint(cg::Point d, std::size_t s, bool canMirror) {
    if (!pmIsFinite(d))
        return;
    cg::Point p;
    std::int64_t r = ns::NotFound;
    const std::shared_ptr<PMBezierElement> e = presentBezierElementForSubcontrolPointAtIndex(s, &p, &r);
    if (!e || r < 0 || r > 2)
        return;
    // Moves the point alone; addDisplacement would also apply the handleMoveBehaviour_ rules and
    // shift the partner before the switch below does.
    e->addPositionDisplacement(d, std::size_t(r));
    const cg::Point h = e->controlPointAtIndex(std::size_t(r));
    const cg::Point m = mainControlPoint();

    if (numberOfPresentControlPoints() == 2) {
        cg::Point q;
        std::int64_t r2 = ns::NotFound;
        const std::shared_ptr<PMBezierElement> e2 =
            presentBezierElementForSubcontrolPointAtIndex(s == 0 ? 1 : 0, &q, &r2);
        if (e2 && r2 >= 0 && r2 <= 2) {
            std::optional<cg::Point> moved;
            switch (pointBehaviour_) {
            case -1:
            case 1:
                // A factor of 2 runs from h through m and as far again: h (2,0) and m (5,0) give
                // (8,0).
                if (canMirror)
                    moved = ZVPointLerp(2, h, m);
                break;
            case 3: {
                // Lines the opposite handle up with h but keeps its own length. With dh 10 and dq
                // 5 the factor is 1.5, so h (0,0) and m (10,0) give (15,0), 5 beyond m. A handle
                // lying on m has no direction, so the opposite one stays.
                const double dh = ZVPointDistance(m, h);
                const double dq = ZVPointDistance(m, q);
                if (dh > 0 && dq > 0)
                    moved = ZVPointLerp(dq / dh + 1, h, m);
                break;
            }
            case 4:
                // Turns q by the angle h has turned since p, so the angle between the handles and
                // the length of q stay.
                moved = ZVPointRotatedAroundPoint(q, m, ZVLineAngleInDegrees(m, h) - ZVLineAngleInDegrees(m, p));
                break;
            default: break;
            }
            if (moved)
                e2->setPoint(*moved, std::size_t(r2));
        }
    }

    if (subpointSelectedIndex_ == std::int64_t(s) && ownerPathGroup()) {
        selectedPointXPos_ = h.x;
        selectedPointYPos_ = h.y;
        announceInspectorKeys();
    }
}

// ---- Inspector ----

void PMBezierElement::announceInspectorKeys() {
    updateKeys({kSelectedPointXPos, kSelectedPointYPosInvertIfIOS}, kInspectorKeysDelay);
}

// The x and y announcements open before the two fields change and end after, so observers read the
// new values. A negative index stores the coordinates of kPMNotSetPoint.
void PMBezierElement::setSelectedControlPointIndex(std::int64_t index) {
    PMChangeAnnouncement announce(*this, kSelectedControlPointIndex);
    selectedControlPointIndex_ = index;
    const cg::Point p = index >= 0 ? controlPointAtIndex(std::size_t(index)) : kPMNotSetPoint;
    PMChangeAnnouncement x(*this, kSelectedPointXPos);
    PMChangeAnnouncement y(*this, kSelectedPointYPosInvertIfIOS);
    selectedPointXPos_ = p.x;
    selectedPointYPos_ = p.y;
}

// Turns a typed coordinate into a move: 120 typed over a stored 100 gives d (20,0). A selected
// subpoint takes precedence over the main point. The stored coordinate is refreshed by the
// displacement methods, not here.
void PMBezierElement::setSelectedPointXPos(double x) {
    PMChangeAnnouncement announce(*this, kSelectedPointXPos);
    if (!std::isfinite(x))
        return;
    const cg::Point d{x - selectedPointXPos_, 0};
    if (subpointSelectedIndex_ != ns::NotFound)
        addDisplacementToPresentSubcontrolPoint(d, std::size_t(subpointSelectedIndex_));
    else
        addDisplacementToMainControlPoint(d);
    if (const std::shared_ptr<PMPathGroup> owner = ownerPathGroup()) {
        owner->_setNeedUpdateBezierPath();
        owner->tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeVertexEdit);
    }
}

double PMBezierElement::selectedPointYPosInvertIfIOS() const {
    const std::shared_ptr<PMPathGroup> owner = ownerPathGroup();
    return owner ? owner->flipYPositionIfIsCodeTypeUI(selectedPointYPos_) : selectedPointYPos_;
}

void PMBezierElement::setSelectedPointYPosInvertIfIOS(double y) {
    PMChangeAnnouncement announce(*this, kSelectedPointYPosInvertIfIOS);
    if (!std::isfinite(y))
        return;
    const std::shared_ptr<PMPathGroup> owner = ownerPathGroup();
    // selectedPointYPos_ is kept unflipped, so the typed value goes through the same flip the
    // getter uses before the two are subtracted.
    const double flipped = owner ? owner->flipYPositionIfIsCodeTypeUI(y) : y;
    const cg::Point d{0, flipped - selectedPointYPos_};
    if (subpointSelectedIndex_ != ns::NotFound)
        addDisplacementToPresentSubcontrolPoint(d, std::size_t(subpointSelectedIndex_));
    else
        addDisplacementToMainControlPoint(d);
    if (owner) {
        owner->_setNeedUpdateBezierPath();
        owner->tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeVertexEdit);
    }
}

// ---- Point attributes ----

PMRectAttribute PMBezierElement::rectAttributeForBoundControlPointIndex(std::int64_t index) {
    return index >= 0 && index < 4 ? kPMBoundAttributes[std::size_t(index)] : 0;
}

// The strict comparison keeps the first of equals, so a point at the centre of the frame gets
// corner 0, attribute 9. When no distance is finite the result is 0 and *distance is left
// untouched.
PMRectAttribute PMBezierElement::attributeForShortestBoundControlToPoint(cg::Point p, cg::Point* distance) const {
    double best = DBL_MAX;
    int found = -1;
    for (int i = 0; i < 4; ++i) {
        const double dist = ZVPointDistance(p, boundControlPoints_[i]);
        if (dist < best) {
            best = dist;
            found = i;
        }
    }
    if (found < 0)
        return 0;
    if (distance)
        *distance = sub(p, boundControlPoints_[found]);
    return rectAttributeForBoundControlPointIndex(found);
}

// Ties the points to their nearest corners, so that a later restore can place them in another
// frame. lastFrame_ remembers the frame for setPointBehaviour, which saves again after a
// conversion.
void PMBezierElement::saveCurrentPointAttributesWithFrame(cg::Rect frame, bool saveAll) {
    lastFrame_ = frame;
    const std::size_t n = numberOfControlPoints();
    for (std::size_t i = 0; i < n; ++i) {
        const cg::Point p = controlPoints_[i];
        controlPointAttributeAtIndex(i)->savePoint(p, frame, attributeForShortestBoundControlToPoint(p),
                                                   PMPointAttributeDistanceFractions, saveAll);
    }
}

void PMBezierElement::restoreControlPointFromPointAttributesForFrame(cg::Rect frame) {
    const std::size_t n = numberOfControlPoints();
    for (std::size_t i = 0; i < n; ++i)
        setControlPoint(controlPointAttributeAtIndex(i)->loadPointForFrame(frame), i);
}

// Places the points in a frame whose four corners move separately.
// saveControlPointFromPointAttributesForTopLeft is the saving half and has to run first, with the
// corners before the change.
void PMBezierElement::restoreControlPointFromPointAttributesForFramePoints(cg::Point tl, cg::Point tr, cg::Point bl,
                                                                           cg::Point br, PMRectAttribute m) {
    const std::size_t n = numberOfControlPoints();
    for (std::size_t i = 0; i < n; ++i)
        setControlPoint(controlPointAttributeAtIndex(i)->loadPointFrame(tl, tr, bl, br, m), i);
}

void PMBezierElement::saveControlPointFromPointAttributesForTopLeft(cg::Point tl, cg::Point tr, cg::Point bl,
                                                                    cg::Point br, PMRectAttribute m) {
    const std::size_t n = numberOfControlPoints();
    for (std::size_t i = 0; i < n; ++i)
        controlPointAttributeAtIndex(i)->savePoint(controlPoints_[i], tl, tr, bl, br, m);
}

void PMBezierElement::saveZFactorForFrame(cg::Rect frame) {
    const std::size_t n = numberOfControlPoints();
    for (std::size_t i = 0; i < n; ++i)
        controlPointAttributeAtIndex(i)->saveZFactorWithFrame(frame);
}

// Rotates from the attribute's point and writes the result to both, so successive turns build on
// one another.
void PMBezierElement::rotateAtPoint(cg::Point center, double degrees) {
    if (!pmIsFinite(center) || !std::isfinite(degrees))
        return;
    const std::size_t n = numberOfControlPoints();
    for (std::size_t i = 0; i < n; ++i) {
        const std::shared_ptr<PMPointAttribute> a = controlPointAttributeAtIndex(i);
        const cg::Point p = ZVPointRotatedAroundPoint(a->point(), center, degrees);
        setControlPoint(p, i);
        a->setPoint(p);
    }
}

// Mirrors by changing the corner a point is tied to and letting the attribute work out its point
// in frame_. The control points are not set here; restoreControlPointFromPointAttributesForFrame
// takes them from the attributes.
void PMBezierElement::setInverseX(bool x, bool y) {
    if (!x && !y)
        return;
    const std::size_t n = numberOfControlPoints();
    for (std::size_t i = 0; i < n; ++i) {
        const std::shared_ptr<PMPointAttribute> a = controlPointAttributeAtIndex(i);
        const PMRectAttribute r = a->rectAttribute();
        a->setRectAttribute(x && y ? ZTRectOppositeAttribute(r)
                            : x    ? ZTRectAttributeMirroredHorizontally(r)
                                   : ZTRectAttributeMirroredVertically(r));
        a->updatePointForFrame(frame_);
    }
}

// Stores the handles as offsets from the vertex, so they survive a move of it: m (10,10) and a
// handle at (4,7) store (6,3), and with m at (20,20) restoreCurveElementPoints gives (14,17).
void PMBezierElement::saveCurveElementPoints() {
    const cg::Point m = mainControlPoint();
    controlPoint1Offset_ = sub(m, controlPoints_[0]);
    controlPoint2Offset_ = sub(m, controlPoints_[1]);
}

void PMBezierElement::restoreCurveElementPoints() {
    const cg::Point m = mainControlPoint();
    // An offset of (0,0) counts as nothing saved, and the handle stays where it is.
    if (controlPoint1Offset_ != cg::Point{0, 0})
        setControlPoint1(sub(m, controlPoint1Offset_));
    if (controlPoint2Offset_ != cg::Point{0, 0})
        setControlPoint2(sub(m, controlPoint2Offset_));
}
