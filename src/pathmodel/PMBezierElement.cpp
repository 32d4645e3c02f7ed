// PMBezierElement: data, ring lookups, present handles, archive and the inspector-key
// throttle.
#include "pathmodel/PMModelChecks.h"
#include "pathmodel/PMBezierElement.h"

#include "foundation/PMGlobalHelper.h"
#include "foundation/ZVGeometry.h"
#include "pathmodel/PMKeyValue.h"
#include "pathmodel/PMPathContainer.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/RunLoop.h"

#include <cfloat>
#include <cmath>

namespace {

// The archive keys are shared by encodeWithCoder and initWithCoder, so renaming one makes the
// matching value in existing archives unreadable.
const QString kElementTypeKey = QStringLiteral("PMPathElementTypeKey");
const QString kControlPointKeys[3] = {QStringLiteral("PMPathControlPoint1Key"), QStringLiteral("PMPathControlPoint2Key"),
                                      QStringLiteral("PMPathControlPoint3Key")};
const QString kAttributeKeys[3] = {QStringLiteral("PMPathControlPointAttribute1Key"),
                                   QStringLiteral("PMPathControlPointAttribute2Key"),
                                   QStringLiteral("PMPathControlPointAttribute3Key")};
// One string serves twice: as the archive key of the frame and as the property key that setFrame
// announces. Changing it for one use changes the other.
const QString kFrameKey = QStringLiteral("frame");
const QString kBehaviourKey = QStringLiteral("PMPathControlPointBehaviourKey");
const QString kChangeKeysSelector = QStringLiteral("_changeKeysWithDelay:");
// Indexed like controlPoints_, so slot 0 is announced as "controlPoint1". The spelling must match
// the properties registered below, or observers of those keys miss changes made through
// setControlPoint.
const QString kControlPointNames[3] = {QStringLiteral("controlPoint1"), QStringLiteral("controlPoint2"),
                                       QStringLiteral("controlPoint3")};

// The comparisons are strict: vertices at (10, 10) and (10.05, 10) are 0.05 apart and count as
// one, while (10, 10) and (10.2, 10) are separate.
constexpr double kConnectedDistance = 0.1;

// A missing neighbour counts as a move at (0, 0) without neighbours.
const PMBezierElement& orEmpty(const std::shared_ptr<PMBezierElement>& e) {
    static const PMBezierElement empty;
    return e ? *e : empty;
}



} // namespace

// Maps key strings to accessors. Writes by key therefore go through the same setters as direct
// calls, including their finite checks. The strings must equal those the setters announce.
NS_DEFINE_CLASS(PMBezierElement, ns::Object) {
    using E = PMBezierElement;
    cls.readOnly("element", &E::element);
    cls.property("controlPoint1", &E::controlPoint1, &E::setControlPoint1);
    cls.property("controlPoint2", &E::controlPoint2, &E::setControlPoint2);
    cls.property("controlPoint3", &E::controlPoint3, &E::setControlPoint3);
    cls.readOnly("controlPoints", &E::controlPoints);
    cls.readOnly("mainControlPointIndex", &E::mainControlPointIndex);
    cls.readOnly("numberOfPresentControlPoints", &E::numberOfPresentControlPoints);
    cls.readOnly("mainControlPoint", &E::mainControlPoint);
    cls.property("frame", &E::frame, &E::setFrame);
    cls.property("selected", &E::isSelected, &E::setSelected);
    cls.property("handleMoveBehaviour", &E::handleMoveBehaviour, &E::setHandleMoveBehaviour);
    cls.property("handleAngleBehaviour", &E::handleAngleBehaviour, &E::setHandleAngleBehaviour);
    cls.property("pointBehaviour", &E::pointBehaviour, &E::setPointBehaviour);
    cls.property("cornerRadius", &E::cornerRadius, &E::setCornerRadius);
    cls.property("elementIdx", &E::elementIdx, &E::setElementIdx);
    cls.property("subpointSelectedIndex", &E::subpointSelectedIndex, &E::setSubpointSelectedIndex);
    cls.property("selectedControlPointIndex", &E::selectedControlPointIndex, &E::setSelectedControlPointIndex);
    cls.property("selectedPointXPos", &E::selectedPointXPos, &E::setSelectedPointXPos);
    // Not writable by key. The vertical coordinate is written through
    // "selectedPointYPosInvertIfIOS" instead.
    cls.readOnly("selectedPointYPos", &E::selectedPointYPos);
    cls.property("selectedPointYPosInvertIfIOS", &E::selectedPointYPosInvertIfIOS, &E::setSelectedPointYPosInvertIfIOS);
    cls.property("tParameter", &E::tParameter, &E::setTParameter);
    cls.readOnly("prevBezierElement", &E::prevBezierElement);
    cls.readOnly("nextBezierElement", &E::nextBezierElement);
}

// The kind has to be stored here because changeToElement with points only copies coordinates. A
// curve also starts with its split parameter in the middle and mirrored handles; these are
// assigned directly, since setPointBehaviour would run a conversion with undo.
PMBezierElement::PMBezierElement(PMBezierElementKind kind, const cg::Point* points) : kind_(kind) {
    changeToElement(kind, points);
    if (kind == PMBezierElementCurve) {
        tParameter_ = 0.5;
        pointBehaviour_ = 1;
    }
}

std::shared_ptr<PMBezierElement> PMBezierElement::elementWithBezierElement(PMBezierElementKind kind,
                                                                           const cg::Point* points) {
    return std::make_shared<PMBezierElement>(kind, points);
}

// Gives null while no shared_ptr owns the element, as for one on the stack or still under
// construction. The const cast is needed because lookups on a const element still hand out a
// mutable pointer.
std::shared_ptr<PMBezierElement> PMBezierElement::me() const {
    return std::static_pointer_cast<PMBezierElement>(std::const_pointer_cast<ns::Object>(weak_from_this().lock()));
}

void PMBezierElement::changeToElement(PMBezierElementKind kind, const cg::Point* points) {
    // Cleared even when `points` is null, and written straight to the field, so observers of
    // "subpointSelectedIndex" hear nothing from here.
    subpointSelectedIndex_ = ns::NotFound;
    if (!points)
        return;
    // The caller's array must hold one point for a move or line and three for a curve. A close
    // reads none, and slots the kind doesn't use keep their old values.
    if (kind == PMBezierElementMove || kind == PMBezierElementLine) {
        controlPoints_[0] = points[0];
    } else if (kind == PMBezierElementCurve) {
        for (int i = 0; i < 3; ++i)
            controlPoints_[i] = points[i];
    }
}

// ---- Points ----

cg::Point PMBezierElement::controlPointAtIndex(std::size_t index) const {
    // The bound is the size of the storage, not the number of points of the kind: index 1 on a
    // line returns whatever that slot holds.
    return index < 3 ? controlPoints_[index] : kPMNotSetPoint;
}

void PMBezierElement::setControlPoint(cg::Point p, std::size_t index) {
    // NaN and infinite coordinates are dropped without an announcement, so one bad value can't
    // spread into the distance and interpolation code that reads these points.
    if (index > 2 || !pmIsFinite(p))
        return;
    // Built before the assignment and alive until the function returns, so the store happens
    // inside its scope. Moving it below the store would break that order.
    PMChangeAnnouncement announce(*this, kControlPointNames[index]);
    controlPoints_[index] = p;
}

std::shared_ptr<PMPointAttribute> PMBezierElement::controlPointAttributeAtIndex(std::size_t index) {
    if (index > 2)
        return nullptr;
    if (!attributes_[index]) {
        // A new attribute starts at its control point (never saved: distance type 0), so a
        // move through it starts where the point is rather than at the origin.
        attributes_[index] = std::make_shared<PMPointAttribute>();
        attributes_[index]->setPoint(controlPoints_[index]);
    }
    return attributes_[index];
}

// Passing null drops the attribute; the next controlPointAttributeAtIndex call then makes a new
// one from the current control point.
void PMBezierElement::setAttribute(std::size_t index, const std::shared_ptr<PMPointAttribute>& attribute) {
    if (index < 3)
        attributes_[index] = attribute;
}

void PMBezierElement::setPoint(cg::Point p, std::size_t index) {
    // Checked before anything is touched. An index above 2 would give a null attribute to
    // dereference, and a non-finite point would reach the attribute although setControlPoint
    // refuses it.
    if (index > 2 || !pmIsFinite(p))
        return;
    controlPointAttributeAtIndex(index)->setPoint(p);
    setControlPoint(p, index);
}

std::size_t PMBezierElement::numberOfControlPoints() const {
    switch (kind_) {
    case PMBezierElementMove:
    case PMBezierElementLine: return 1;
    case PMBezierElementCurve: return 3;
    default: return 0;
    }
}

std::int64_t PMBezierElement::mainControlPointIndex() const {
    switch (kind_) {
    case PMBezierElementMove:
    case PMBezierElementLine: return 0;
    case PMBezierElementCurve: return 2;
    default: return ns::NotFound;
    }
}

std::vector<cg::Point> PMBezierElement::controlPoints() const {
    switch (kind_) {
    case PMBezierElementMove:
    case PMBezierElementLine: return {controlPoints_[0]};
    case PMBezierElementCurve: return {controlPoints_[0], controlPoints_[1], controlPoints_[2]};
    default: return {};
    }
}

// A close has no point of its own, so it borrows the one of the move that follows it in the ring.
// In a ring of move (0, 0), line, line, close, the close is followed by the move and answers (0,
// 0). If anything else follows, the answer is the not-set point.
cg::Point PMBezierElement::mainControlPoint() const {
    switch (kind_) {
    case PMBezierElementMove:
    case PMBezierElementLine: return controlPoints_[0];
    case PMBezierElementCurve: return controlPoints_[2];
    case PMBezierElementClose: {
        const std::shared_ptr<PMBezierElement> next = nextBezierElement();
        if (pmIsKind(next, PMBezierElementMove))
            return next->controlPoint1();
        return kPMNotSetPoint;
    }
    }
    return kPMNotSetPoint;
}

// Goes through the control point setters, so the change is announced as "controlPoint1" or
// "controlPoint3". A close ignores the call, as its vertex belongs to another element.
void PMBezierElement::setMainControlPoint(cg::Point p) {
    if (kind_ == PMBezierElementMove || kind_ == PMBezierElementLine)
        setControlPoint1(p);
    else if (kind_ == PMBezierElementCurve)
        setControlPoint3(p);
}

// Differs from mainControlPoint only for a close, where it doesn't look at the next element and
// returns the not-set point.
cg::Point PMBezierElement::lastControlPoint() const {
    if (kind_ == PMBezierElementMove || kind_ == PMBezierElementLine)
        return controlPoints_[0];
    if (kind_ == PMBezierElementCurve)
        return controlPoints_[2];
    return kPMNotSetPoint;
}

void PMBezierElement::setFrame(cg::Rect frame) {
    PMChangeAnnouncement announce(*this, kFrameKey);
    if (!cg::rectIsFinite(frame))
        return;
    frame_ = frame;
    // The corners are cached together with the frame, in the order of kPMBoundAttributes, so a new
    // frame from this setter never leaves the corners of the old one behind.
    for (int i = 0; i < 4; ++i)
        boundControlPoints_[i] = ZTRectPointForAttribute(kPMBoundAttributes[i], frame);
}

// ---- Ring ----

bool PMBezierElement::connectedToPreviousElement() const {
    // Only a move can start away from the previous vertex; the other kinds draw from it.
    if (kind_ != PMBezierElementMove)
        return true;
    // With no previous element the distance is measured from (0, 0), so a lone move at (5, 0) is
    // not connected. A previous close takes its point from its own next link; when that link leads
    // back to this move the distance is 0 and the two count as connected.
    return ZVPointDistance(mainControlPoint(), orEmpty(prevBezierElement()).mainControlPoint()) < kConnectedDistance;
}

// A null `other` is measured as if its vertex were at (0, 0).
double PMBezierElement::distanceToMainControlPointOfElement(const PMBezierElement* other) const {
    return ZVPointDistance(mainControlPoint(), other ? other->mainControlPoint() : cg::Point{0, 0});
}

std::shared_ptr<PMBezierElement> PMBezierElement::nextCurveBezierElementControlPointIndex(std::size_t* index) const {
    // Written before the search, so it is 0 even when null is returned. Callers must test the
    // element, not the index.
    if (index)
        *index = 0;
    const std::shared_ptr<PMBezierElement> next = nextBezierElement();
    if (pmIsKind(next, PMBezierElementCurve))
        return next;
    if (pmIsKind(next, PMBezierElementMove)) {
        const std::shared_ptr<PMBezierElement> after = next->nextBezierElement();
        // A move is stepped over only when it sits on this vertex. With this curve ending at (50,
        // 0), a move at (50, 0.05) and then a curve, that last curve is returned; with the move at
        // (60, 0) the result is null.
        if (pmIsKind(after, PMBezierElementCurve) &&
            ZVPointDistance(mainControlPoint(), next->mainControlPoint()) < kConnectedDistance)
            return after;
    }
    return nullptr;
}

std::shared_ptr<PMBezierElement> PMBezierElement::previousCurveBezierElementControlPointIndex(std::size_t* index) const {
    // Index 1 is controlPoint2, the handle a curve keeps at its own end point, which is where the
    // previous curve meets this element. It is set even when null is returned.
    if (index)
        *index = 1;
    const std::shared_ptr<PMBezierElement> prev = prevBezierElement();
    if (pmIsKind(prev, PMBezierElementCurve))
        return prev;
    if (pmIsKind(prev, PMBezierElementMove)) {
        const std::shared_ptr<PMBezierElement> before = prev->prevBezierElement();
        if (pmIsKind(before, PMBezierElementCurve))
            return before;
    }
    return nullptr;
}

// Looks one element ahead, or two when a move lies between. The position of that move is not
// compared, unlike in nextCurveBezierElementControlPointIndex.
std::shared_ptr<PMBezierElement> PMBezierElement::nextLineBezierElement() const {
    const std::shared_ptr<PMBezierElement> next = nextBezierElement();
    if (pmIsKind(next, PMBezierElementLine))
        return next;
    if (pmIsKind(next, PMBezierElementMove)) {
        const std::shared_ptr<PMBezierElement> after = next->nextBezierElement();
        if (pmIsKind(after, PMBezierElementLine))
            return after;
    }
    return nullptr;
}

std::shared_ptr<PMBezierElement> PMBezierElement::prevLineBezierElement() const {
    const std::shared_ptr<PMBezierElement> prev = prevBezierElement();
    if (pmIsKind(prev, PMBezierElementLine))
        return prev;
    if (pmIsKind(prev, PMBezierElementMove)) {
        const std::shared_ptr<PMBezierElement> before = prev->prevBezierElement();
        if (pmIsKind(before, PMBezierElementLine))
            return before;
    }
    return nullptr;
}

// ---- Present handles ----

std::size_t PMBezierElement::numberOfPresentControlPoints() const {
    const std::shared_ptr<PMBezierElement> prev = prevBezierElement();
    const std::shared_ptr<PMBezierElement> next = nextBezierElement();
    switch (kind_) {
    // A curve has its own controlPoint2 as incoming handle, and an outgoing one if a curve
    // continues from its vertex.
    case PMBezierElementCurve: return nextCurveBezierElementControlPointIndex() ? 2 : 1;
    case PMBezierElementLine: return pmIsKind(next, PMBezierElementCurve) ? 1 : 0;
    case PMBezierElementMove: {
        // The ring makes the last element the previous of the first move. If the path starts at
        // (0, 0) and its last curve ends at (0, 0.05), the incoming handle counts; with a curve
        // next as well, the result is 2.
        const bool prevCurveNear = pmIsKind(prev, PMBezierElementCurve) &&
                                   ZVPointDistance(mainControlPoint(), prev->mainControlPoint()) < kConnectedDistance;
        const bool nextCurve = pmIsKind(next, PMBezierElementCurve);
        if (prevCurveNear && nextCurve)
            return 2;
        if (prevCurveNear)
            return 1;
        return nextCurve ? 1 : 0;
    }
    default: return 0;
    }
}

std::shared_ptr<PMBezierElement> PMBezierElement::presentBezierElementForSubcontrolPointAtIndex(std::size_t index,
                                                                                               cg::Point* point,
                                                                                               std::int64_t* realIndex) {
    // Each return goes through this helper, so both optional outputs are filled on every path and
    // null pointers for them are accepted.
    auto answer = [&](std::shared_ptr<PMBezierElement> e, cg::Point p, std::int64_t r) {
        if (point)
            *point = p;
        if (realIndex)
            *realIndex = r;
        return e;
    };
    auto outgoing = [&]() {
        if (std::shared_ptr<PMBezierElement> e = nextCurveBezierElementControlPointIndex())
            return answer(e, e->controlPoint1(), 0);
        // With no outgoing handle the element is null while the real index still reads 0. The
        // returned element is what tells the two cases apart.
        return answer(nullptr, kPMNotSetPoint, 0);
    };
    switch (kind_) {
    case PMBezierElementCurve:
        // For a curve, handle 0 is its own controlPoint2 (real index 1) and handle 1 is
        // controlPoint1 of the following curve (real index 0). Larger indices mean the vertex
        // itself.
        if (index == 0)
            return answer(me(), controlPoint2(), 1);
        if (index == 1)
            return outgoing();
        return answer(me(), mainControlPoint(), ns::NotFound);
    case PMBezierElementMove:
    case PMBezierElementLine:
        // A move or line stores no handle of its own, so index 0 is the outgoing handle here, not
        // the incoming one as on a curve.
        if (index == 0)
            return outgoing();
        return answer(me(), kPMNotSetPoint, ns::NotFound);
    default: return answer(me(), mainControlPoint(), ns::NotFound);
    }
}

cg::Point PMBezierElement::presentSubcontrolPointAtIndex(std::size_t index) {
    cg::Point p;
    // The point needs no initial value, because the call fills it for every kind and index.
    presentBezierElementForSubcontrolPointAtIndex(index, &p, nullptr);
    return p;
}

// Finds the curve on the far side of the vertex that a control point belongs to: controlPoint1
// (index 0) belongs to the previous vertex, so the search goes backward, and controlPoint2 (index
// 1) goes forward. One move in between is stepped over. If no curve is there, or the index is 2 or
// more, the element itself is returned.
std::shared_ptr<PMBezierElement> PMBezierElement::bezierElementForSubcontrolPointAtIndex(std::size_t index) {
    if (kind_ == PMBezierElementCurve && index < 2) {
        const std::shared_ptr<PMBezierElement> n = index == 0 ? prevBezierElement() : nextBezierElement();
        if (pmIsKind(n, PMBezierElementCurve))
            return n;
        if (pmIsKind(n, PMBezierElementMove)) {
            const std::shared_ptr<PMBezierElement> beyond = index == 0 ? n->prevBezierElement() : n->nextBezierElement();
            if (pmIsKind(beyond, PMBezierElementCurve))
                return beyond;
        }
    }
    return me();
}

// Runs the first two rounds of de Casteljau's subdivision. With t = 0.5, start (0, 0) and control
// points (0, 10), (10, 10), (10, 0), the first round gives a = (0, 5), b = (5, 10), c = (10, 5).
// The second gives left (2.5, 7.5) and right (7.5, 7.5); the split point lies between them at (5,
// 7.5).
cg::Point PMBezierElement::leftAndRightCurveElement(cg::Point* right) const {
    // `right` is left unwritten on this path, so callers should initialise it.
    if (kind_ != PMBezierElementCurve)
        return {0, 0};
    const double t = tParameter_;
    // A curve doesn't store its start; that is the last point of the previous element, or (0, 0)
    // when there is none.
    const cg::Point p0 = orEmpty(prevBezierElement()).lastControlPoint();
    const cg::Point a = ZVPointLerp(t, p0, controlPoints_[0]);
    const cg::Point b = ZVPointLerp(t, controlPoints_[0], controlPoints_[1]);
    const cg::Point c = ZVPointLerp(t, controlPoints_[1], controlPoints_[2]);
    if (right)
        *right = ZVPointLerp(t, b, c);
    return ZVPointLerp(t, a, b);
}

// ---- Plain fields ----

void PMBezierElement::setSelected(bool v) { pmStore(*this, selected_, v, QStringLiteral("selected")); }
void PMBezierElement::setHandleMoveBehaviour(std::int32_t v) {
    pmStore(*this, handleMoveBehaviour_, v, QStringLiteral("handleMoveBehaviour"));
}
void PMBezierElement::setHandleAngleBehaviour(std::int32_t v) {
    pmStore(*this, handleAngleBehaviour_, v, QStringLiteral("handleAngleBehaviour"));
}
// Non-finite values are ignored and the old radius stays, without an announcement.
void PMBezierElement::setCornerRadius(double v) {
    if (std::isfinite(v))
        pmStore(*this, cornerRadius_, v, QStringLiteral("cornerRadius"));
}
void PMBezierElement::setElementIdx(std::int64_t v) { pmStore(*this, elementIdx_, v, QStringLiteral("elementIdx")); }
void PMBezierElement::setSubpointSelectedIndex(std::int64_t v) {
    pmStore(*this, subpointSelectedIndex_, v, QStringLiteral("subpointSelectedIndex"));
}
// Being finite is the only condition; the value isn't limited to the range 0 to 1.
void PMBezierElement::setTParameter(double t) {
    if (std::isfinite(t))
        pmStore(*this, tParameter_, t, QStringLiteral("tParameter"));
}

// ---- Throttled announcements ----

void PMBezierElement::updateKeys(const QStringList& keys, double delay) {
    // Trailing edge: while an announcement is pending, later keys join it and it reads the
    // values current when it fires; a change after it fired schedules the next one. So at
    // most one announcement per window reaches observers and the last change is never lost.
    for (const QString& k : keys)
        if (!pendingKeys_.contains(k))
            pendingKeys_.push_back(k);
    // Keys are queued before this test, so a call during a pending window still gets its keys
    // announced. Its own delay is ignored: with delay 0.3, calls at 0, 0.1 and 0.2 s lead to one
    // announcement due at 0.3 s, and a call at 0.35 s starts a window ending at 0.65 s.
    if (updateKeysPending_)
        return;
    std::shared_ptr<PMBezierElement> self = me();
    // An element without a shared owner can't be scheduled. Its keys stay queued and the pending
    // flag stays false, so a later call can try again.
    if (!self)
        return;
    ns::RunLoop& loop = PMGlobalHelper::sharedInstance().runLoop();
    updateKeysPending_ = true;
    lastUpdateKeysTime_ = loop.currentTime();
    loop.perform(
        self, kChangeKeysSelector, ns::Value(), delay,
        [](PMBezierElement& e, const ns::Value&) {
            // The flag is reset and the list moved out before observers run. An observer that
            // calls updateKeys again then opens a new window instead of changing the list being
            // walked.
            e.updateKeysPending_ = false;
            const QStringList keys = std::move(e.pendingKeys_);
            // A moved-from list is valid but its content isn't something to rely on, so it is
            // emptied explicitly.
            e.pendingKeys_.clear();
            for (const QString& k : keys) {
                // The pair comes after the fact: the values were changed earlier, and this only
                // prompts observers to read the current ones.
                e.willChangeValueForKey(k);
                e.didChangeValueForKey(k);
            }
        },
        ns::CommonRunLoopModes);
}

// ---- Archive ----

void PMBezierElement::encodeWithCoder(ns::KeyedArchiver& coder) const {
    coder.encodeInteger(std::int64_t(kind_), kElementTypeKey);
    // All three slots are written whatever the kind, so a line also stores the two it doesn't use.
    for (int i = 0; i < 3; ++i)
        coder.encodePoint(controlPoints_[i], kControlPointKeys[i]);
    // Reads the array directly rather than through controlPointAttributeAtIndex, which would
    // create missing attributes; a const encode leaves the element unchanged.
    for (int i = 0; i < 3; ++i)
        coder.encodeObject(ns::Value(attributes_[i]), kAttributeKeys[i]);
    coder.encodeRect(frame_, kFrameKey);
}

bool PMBezierElement::initWithCoder(ns::KeyedUnarchiver& coder) {
    using U = ns::KeyedUnarchiver::Usable;
    ns::Value v;
    // The kind is the one value decoding can't do without. Its range is checked before the cast to
    // the enum, because the switches and the name table in description expect 0 to 3.
    if (coder.decodeIfUsable(kElementTypeKey, ns::Coder::Integer, &v) != U::Decoded || v.toInteger() < 0 ||
        v.toInteger() > 3) {
        // An error the decoder has already recorded is kept rather than replaced by this more
        // general one.
        if (!coder.hasFailed())
            coder.failWithError(ns::KeyedUnarchiver::WrongType, QStringLiteral("A path element has no usable kind."));
        return false;
    }
    kind_ = PMBezierElementKind(v.toInteger());
    // Points, attributes and frame are optional: a missing, unusable or non-finite value leaves
    // the field as it was.
    for (int i = 0; i < 3; ++i)
        if (coder.decodeIfUsable(kControlPointKeys[i], ns::Coder::Point, &v) == U::Decoded && pmIsFinite(v.toPoint()))
            controlPoints_[i] = v.toPoint();
    for (int i = 0; i < 3; ++i)
        if (coder.decodeIfUsable(kAttributeKeys[i], ns::Coder::Object, &v) == U::Decoded)
            attributes_[i] = v.toObjectOf<PMPointAttribute>();
    if (coder.decodeIfUsable(kFrameKey, ns::Coder::Rect, &v) == U::Decoded && cg::rectIsFinite(v.toRect()))
        frame_ = v.toRect();
    if (coder.decodeIfUsable(kBehaviourKey, ns::Coder::Integer, &v) == U::Decoded)
        pointBehaviour_ = v.toInt32();
    // A curve with no stored behaviour, or a stored 0, becomes mirrored, as a newly built curve
    // is. Other kinds keep 0.
    if (pointBehaviour_ == 0 && kind_ == PMBezierElementCurve)
        pointBehaviour_ = 1;
    // The split parameter isn't archived, so a decoded element starts in the middle again,
    // whatever its kind.
    tParameter_ = 0.5;
    // A failure recorded while reading the optional values also makes the whole decode fail, even
    // though the fields read so far are already set.
    return !coder.hasFailed();
}

QString PMBezierElement::description() const {
    static const char* const names[] = {"NSMoveToBezierPathElement", "NSLineToBezierPathElement",
                                        "NSCurveToBezierPathElement", "NSClosePathBezierPathElement"};
    // Guards the table lookup: a kind above 3 gives an empty name instead of reading past the
    // array.
    const QString kindName = kind_ <= 3 ? QString::fromLatin1(names[kind_]) : QString();
    QStringList points;
    for (const cg::Point& p : controlPoints())
        points.push_back(cg::stringFromPoint(p));
    // The three texts are passed in a single arg() call, which replaces the markers in one pass.
    // Chained calls would also replace a "%2" that happened to occur in an inserted text.
    return QStringLiteral("%1, element : %2, points: (%3)")
        .arg(ns::Object::description(), kindName, points.join(QStringLiteral(", ")));
}
