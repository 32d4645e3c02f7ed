// PMPathContainer geometry: frame and position, moves and resizes with undo, the iOS y
// position, the flags, the legacy control points with their segment path, line ↔ curve
// conversion, connectors, hit tests and the editing overlay.
//
// Canvas coordinates are y-up. A frame of no width or height has no ratio: resizing under
// lock ratio then leaves the other side alone instead of storing NaN or infinity.
#include "pathmodel/PMModelChecks.h"
#include "pathmodel/PMPathContainer.h"

#include "foundation/PMGlobalHelper.h"
#include "foundation/ZVGeometry.h"
#include "pathmodel/PMKeyValue.h"
#include "platform/cg/GraphicsContext.h"

#include <cfloat>
#include <cmath>

namespace {

// These strings are the property names given to the change announcements and to pmStore. Observers
// are matched by this text, so it has to agree with the keys they register for.
const QString kFrame = QStringLiteral("frame");
const QString kBounds = QStringLiteral("bounds");
const QString kPosition = QStringLiteral("position");
const QString kSize = QStringLiteral("size");
const QString kWidth = QStringLiteral("width");
const QString kHeight = QStringLiteral("height");
const QString kPositionInGlobalFrame = QStringLiteral("positionInGlobalFrame");
const QString kXPos = QStringLiteral("xPos");
const QString kYPos = QStringLiteral("yPos");
const QString kYPosInvertIfIOS = QStringLiteral("yPosInvertIfIOS");
const QString kPathFrameInGlobalFrame = QStringLiteral("pathFrameInGlobalFrame");
const QString kRotation = QStringLiteral("rotation");
const QString kDegreeRotation = QStringLiteral("degreeRotation");
const QString kRadianRotation = QStringLiteral("radianRotation");
const QString kHidden = QStringLiteral("hidden");
const QString kLocked = QStringLiteral("locked");
const QString kHighlighted = QStringLiteral("highlighted");
const QString kSelected = QStringLiteral("selected");
const QString kShowControl = QStringLiteral("showControl");
const QString kShowControlBounds = QStringLiteral("showControlBounds");
const QString kLockRatioEnabled = QStringLiteral("lockRatioEnabled");
const QString kLockRatioYToX = QStringLiteral("lockRatioYToX");
const QString kDistanceType = QStringLiteral("attributePathDistanceType");
const QString kLineEndPointType = QStringLiteral("lineEndPointType");
const QString kControlPoints = QStringLiteral("controlPoints");
const QString kControlPointAttributes = QStringLiteral("controlPointAttributes");
const QString kPathType = QStringLiteral("pathType");
// Not a property key like the others: this is the undo action name set by setXPos and setYPos.
const QString kMove = QStringLiteral("Move");

// Corner codes in the index order of boundControlPoints_. Neighbouring entries share one bit (9
// and 33 share 1, 33 and 36 share 32) while entries two apart share none (9 and 36), so the list
// runs round the rectangle. The outline drawing and the "index + 2" step in
// updateBoundControlPoint both depend on that order.
constexpr std::array<PMRectAttribute, 4> kCornerAttributes = {9, 33, 36, 12};



} // namespace

// ---- Frame and position ----

void PMPathContainer::setFrame(cg::Rect f) {
    // Created before the check, so a frame that is refused still passes through the announcement,
    // though nothing is stored.
    PMChangeAnnouncement announce(*this, kFrame);
    if (!pmIsFinite(f))
        return;
    // The frame is not stored as such. Its size goes into the bounds, whose origin is zero, and
    // its centre into the position: a frame at 10, 20 sized 100 by 40 gives the position 60, 40.
    // The control points are not moved by this.
    setBounds({{0, 0}, f.size});
    position_ = {f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2};
    for (int i = 0; i < 4; ++i)
        boundControlPoints_[i] = ZTRectPointForAttribute(kCornerAttributes[i], f);
}

// Inverse of the split made in setFrame: with position 60, 40 and size 100 by 40, the origin is 60
// - 50 = 10 and 40 - 20 = 20.
cg::Rect PMPathContainer::frame() const {
    const cg::Size s = bounds_.size;
    return {{position_.x - s.width / 2, position_.y - s.height / 2}, s};
}

// Replaces the size used by frame() without refreshing the bound corners; setFrame does that
// itself after calling here.
void PMPathContainer::setBounds(cg::Rect bounds) {
    if (pmIsFinite(bounds))
        pmStore(*this, bounds_, bounds, kBounds);
}

void PMPathContainer::setPosition(cg::Point position) {
    PMChangeAnnouncement announce(*this, kPosition);
    if (!pmIsFinite(position))
        return;
    // Must be stored before the two steps below, because frame() is computed from it and the
    // corners would otherwise be those of the old place. The size is unchanged.
    position_ = position;
    // Discards the current control points in favour of those derived from the attributes. Whoever
    // changes points directly has to save the attributes first, or the next position change loses
    // the edit.
    restoreControlPointFromPointAttributes();
    const cg::Rect f = frame();
    for (int i = 0; i < 4; ++i)
        boundControlPoints_[i] = ZTRectPointForAttribute(kCornerAttributes[i], f);
}

// Shifts the control points alone. The position, the bounds and the bound corners stay as they
// are, and the point attributes are not saved, so callers that need them in step save them
// afterwards, as translatePathContainers does.
void PMPathContainer::addPositionDisplacement(cg::Point d) {
    if (!pmIsFinite(d))
        return;
    PMChangeAnnouncement announce(*this, kControlPoints);
    for (cg::Point& p : controlPoints_)
        p = {p.x + d.x, p.y + d.y};
}

cg::Rect PMPathContainer::globalFrame() const { return PMGlobalHelper::sharedInstance().globalFrame(); }

void PMPathContainer::setSize(cg::Size size) {
    // The outer announcement covers both changes. The height is applied second, so with the ratio
    // locked it decides: 100 by 50 asked to become 200 by 60 first turns into 200 by 100 and then
    // into 120 by 60.
    PMChangeAnnouncement announce(*this, kSize);
    setWidth(size.width);
    setHeight(size.height);
}

// Measures the drawn path including its border, whereas setWidth and setHeight work on the stored
// frame. The two can therefore differ, for instance by the border width.
double PMPathContainer::width() const { return bezierPathBounds().size.width; }
double PMPathContainer::height() const { return bezierPathBounds().size.height; }

void PMPathContainer::setWidth(double w) {
    PMChangeAnnouncement announce(*this, kWidth);
    if (!std::isfinite(w))
        return;
    const cg::Rect f = frame();
    double h = f.size.height;
    // The ratio comes from the current frame, not from lockRatioYToX_. A locked 100 by 50 frame
    // set to width 200 gets 50 / 100 * 200 = 100 as its height. The zero test prevents a division
    // by zero.
    if (lockRatioEnabled_ && f.size.width != 0) {
        // Lives only for this block and tells height observers that the lock changes their value
        // too.
        PMChangeAnnouncement height(*this, kHeight);
        h = f.size.height / f.size.width * w;
    }
    // The origin is kept, so the shape grows away from it and its centre moves.
    setFrame({f.origin, {w, h}});
}

void PMPathContainer::setHeight(double h) {
    PMChangeAnnouncement announce(*this, kHeight);
    if (!std::isfinite(h))
        return;
    const cg::Rect f = frame();
    double w = f.size.width;
    // With the lock on, the width follows the height unless the caller has asked to keep it.
    // setPathFrameInGlobalFrame asks for that because it has just set the width it wants.
    if (lockRatioEnabled_ && !dontChangeWidthOnNextUpdateIfRatioEnabled_) {
        // Both sides must be nonzero: a zero height would make the ratio zero and the division
        // below infinite, and a zero width has no ratio to keep.
        if (f.size.height != 0 && f.size.width != 0) {
            PMChangeAnnouncement width(*this, kWidth);
            // Mirror of the formula in setWidth: for 100 by 50 and a new height of 100, the ratio
            // is 0.5 and the width becomes 100 / 0.5 = 200.
            w = h / (f.size.height / f.size.width);
        }
    } else if (lockRatioEnabled_) {
        // Clears the request once it has been honoured, so the next height change under the lock
        // scales the width again.
        dontChangeWidthOnNextUpdateIfRatioEnabled_ = false;
    }
    setFrame({f.origin, {w, h}});
}

cg::Point PMPathContainer::positionInGlobalFrame() const {
    const cg::BezierPath path = bezierPath();
    // An empty path has no meaningful bounds, so the origin is reported in place of whatever they
    // would give.
    if (path.isEmpty())
        return {0, 0};
    // Standardized so that the minimum corner is right even for bounds with a negative size. The
    // border is not included here, unlike in width() and height().
    const cg::Rect b = cg::rectStandardize(path.bounds());
    return {cg::rectGetMinX(b), cg::rectGetMinY(b)};
}

void PMPathContainer::setPositionInGlobalFrame(cg::Point p) {
    PMChangeAnnouncement announce(*this, kPositionInGlobalFrame);
    if (!pmIsFinite(p))
        return;
    // Turns an absolute target into a shift of the control points: from 10, 10 to 25, 5 the
    // displacement is 15, -5. An empty path counts as being at 0, 0.
    const cg::Point current = positionInGlobalFrame();
    addPositionDisplacement({p.x - current.x, p.y - current.y});
}

void PMPathContainer::setPositionInGlobalFrameWithUndoStack(cg::Point p) {
    // The old place is captured before the move. Undo calls this same method, which registers the
    // opposite step and so provides redo.
    registerUndo([old = positionInGlobalFrame()](PMPathContainer& c) { c.setPositionInGlobalFrameWithUndoStack(old); });
    setPositionInGlobalFrame(p);
}

void PMPathContainer::setXPos(double x) {
    PMChangeAnnouncement announce(*this, kXPos);
    if (!std::isfinite(x))
        return;
    // The old x has to be read before the move. Because the setter itself is registered, undoing
    // runs through here again and records the redo.
    registerUndoSetter(&PMPathContainer::setXPos, xPos());
    setUndoActionName(kMove);
    {
        // Scoped so that the frame announcement has ended before the delegate hears of the new
        // position.
        PMChangeAnnouncement frameChange(*this, kFrame);
        // Passes the current y back in, so only the x component of the displacement is nonzero.
        setPositionInGlobalFrame({x, yPos()});
    }
    tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypePositionOrSize);
}

void PMPathContainer::setYPos(double y) {
    PMChangeAnnouncement announce(*this, kYPos);
    if (!std::isfinite(y))
        return;
    // Registered after the finite check, so a refused value leaves no empty step on the undo
    // stack.
    registerUndoSetter(&PMPathContainer::setYPos, yPos());
    setUndoActionName(kMove);
    {
        PMChangeAnnouncement frameChange(*this, kFrame);
        setPositionInGlobalFrame({xPos(), y});
    }
    // The inverted y is derived from this value, so its observers would not learn of the change
    // without a notification of their own.
    willChangeValueForKey(kYPosInvertIfIOS);
    didChangeValueForKey(kYPosInvertIfIOS);
    tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypePositionOrSize);
}

void PMPathContainer::setPositionForUndoManager(cg::Point p) {
    if (!pmIsFinite(p))
        return;
    // Read before the move, since the undo block has to lead back to this place. The block calls
    // this method again, so undo and redo alternate between the two positions.
    const cg::Point old = positionInGlobalFrame();
    setPositionInGlobalFrame(p);
    registerUndo([old](PMPathContainer& c) { c.setPositionForUndoManager(old); });
    // The move shifts the control points without announcing the frame or the inverted y, so both
    // are announced here by hand.
    willChangeValueForKey(kFrame);
    didChangeValueForKey(kFrame);
    willChangeValueForKey(kYPosInvertIfIOS);
    didChangeValueForKey(kYPosInvertIfIOS);
}

double PMPathContainer::yPosInvertIfIOS() const {
    // With code type 0, y is counted from the top of the view to the top edge of the shape. In a
    // view 500 high, a shape at y 100 with height 50 gives 500 - (100 + 50) = 350.
    if (codeType() == 0)
        return pathViewHeight() - (yPos() + height());
    return yPos();
}

void PMPathContainer::setYPosInvertIfIOS(double y) {
    PMChangeAnnouncement announce(*this, kYPosInvertIfIOS);
    // Solves the getter's formula for y: 500 - (50 + 350) = 100 restores the value of the example
    // there. Undo and delegate calls come from setYPos, so they are not repeated here.
    if (codeType() == 0)
        setYPos(pathViewHeight() - (height() + y));
    else
        setYPos(y);
}

// Saved in the inverted form on purpose to pair with restoreYPos. If a view 500 high grows to 600
// in between, a code type 0 shape of height 50 saved at 350 returns to y 600 - (50 + 350) = 200,
// the same distance from the top. There is one slot, so a second save replaces the first.
void PMPathContainer::saveCurrentYPos() { tempYPos_ = yPosInvertIfIOS(); }

void PMPathContainer::restoreYPos() { setYPosInvertIfIOS(tempYPos_); }

// Combines the corner of the bare path with a size that includes the border, since xPos and yPos
// come from one measure and width and height from another.
cg::Rect PMPathContainer::pathFrameInGlobalFrame() const { return {{xPos(), yPos()}, {width(), height()}}; }

void PMPathContainer::setPathFrameInGlobalFrame(cg::Rect r) {
    PMChangeAnnouncement announce(*this, kPathFrameInGlobalFrame);
    if (!pmIsFinite(r))
        return;
    // Held open over all four setters, each of which also makes its own announcements.
    PMChangeAnnouncement frameChange(*this, kFrame);
    setXPos(r.origin.x);
    setYPos(r.origin.y);
    setWidth(r.size.width);
    // Must be set between the two calls. Under the ratio lock setWidth also changes the height;
    // setHeight then corrects it to the requested one, and without this flag it would rescale the
    // width just set.
    dontChangeWidthOnNextUpdateIfRatioEnabled_ = true;
    setHeight(r.size.height);
}

void PMPathContainer::translatePathContainers(const std::vector<std::shared_ptr<PMPathContainer>>& containers,
                                              cg::Point d) {
    for (const std::shared_ptr<PMPathContainer>& c : containers) {
        if (!c)
            continue;
        // The points move first and the attributes are saved after, so that a later restore from
        // the attributes yields the moved points and not the old ones.
        c->addPositionDisplacement(d);
        c->saveCurrentPointAttributes();
    }
}

// The three rotation values are stored separately. None of these setters converts between degrees
// and radians or updates the others, so a caller that needs them to agree must set each one.
void PMPathContainer::setRotation(double degrees) {
    if (std::isfinite(degrees))
        pmStore(*this, rotation_, degrees, kRotation);
}

void PMPathContainer::setDegreeRotation(double degrees) {
    if (std::isfinite(degrees))
        pmStore(*this, degreeRotation_, degrees, kDegreeRotation);
}

void PMPathContainer::setRadianRotation(double radians) {
    if (std::isfinite(radians))
        pmStore(*this, radianRotation_, radians, kRadianRotation);
}

// ---- Flags ----

void PMPathContainer::setHidden(bool hidden) {
    PMChangeAnnouncement announce(*this, kHidden);
    // An unchanged value stops here, before the undo registration, so repeated calls do not fill
    // the undo stack with steps that do nothing.
    if (hidden == hidden_)
        return;
    // Must precede the assignment, as hidden_ still holds the value that undo has to bring back.
    registerUndoSetter(&PMPathContainer::setHidden, hidden_);
    hidden_ = hidden;
    tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeHidden);
}

void PMPathContainer::setLocked(bool locked) {
    PMChangeAnnouncement announce(*this, kLocked);
    if (locked == locked_)
        return;
    // Same order as in setHidden: the old flag goes to the undo manager, then the new one is
    // stored, then the delegate is told.
    registerUndoSetter(&PMPathContainer::setLocked, locked_);
    locked_ = locked;
    tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeLocked);
}

// Highlighting is passing display state, so unlike hiding and locking it registers no undo step,
// though the delegate is still informed.
void PMPathContainer::setHighlighted(bool highlighted) {
    PMChangeAnnouncement announce(*this, kHighlighted);
    if (highlighted == highlighted_)
        return;
    highlighted_ = highlighted;
    tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeHighlight);
}

void PMPathContainer::setSelected(bool selected) {
    PMChangeAnnouncement announce(*this, kSelected);
    selected_ = selected;
    // Selection drives both overlay switches, so it overwrites whatever setShowControl or
    // setShowControlBounds stored earlier. Those two do not change the selection in return.
    pmStore(*this, showControl_, selected, kShowControl);
    pmStore(*this, showControlBounds_, selected, kShowControlBounds);
}

void PMPathContainer::setShowControl(bool v) { pmStore(*this, showControl_, v, kShowControl); }
void PMPathContainer::setShowControlBounds(bool v) { pmStore(*this, showControlBounds_, v, kShowControlBounds); }

void PMPathContainer::setLockRatioEnabled(bool enabled) {
    PMChangeAnnouncement announce(*this, kLockRatioEnabled);
    if (enabled == lockRatioEnabled_)
        return;
    registerUndoSetter(&PMPathContainer::setLockRatioEnabled, lockRatioEnabled_);
    lockRatioEnabled_ = enabled;
    // The ratio is taken from the drawn bounds, border included, and refreshed on switching the
    // lock either on or off.
    const cg::Rect b = bezierPathBounds();
    // A shape of no width has no ratio to keep.
    setLockRatioYToX(b.size.width != 0 ? b.size.height / b.size.width : 0.0);
}

void PMPathContainer::setLockRatioYToX(double ratio) {
    // Only records the value: setWidth and setHeight take their ratio from the frame at the time
    // of the resize.
    if (std::isfinite(ratio))
        pmStore(*this, lockRatioYToX_, ratio, kLockRatioYToX);
}

void PMPathContainer::setAttributePathDistanceType(std::int32_t type) {
    pmStore(*this, attributePathDistanceType_, type, kDistanceType);
}

void PMPathContainer::setLineEndPointType(std::int32_t type) { pmStore(*this, lineEndPointType_, type, kLineEndPointType); }

// ---- Legacy control points ----

int PMPathContainer::controlPointCountForPathType(PMPathType type) { return type == 0 ? 2 : type == 1 ? 4 : 0; }

void PMPathContainer::setControlPoints(const std::vector<cg::Point>& points) {
    PMChangeAnnouncement announce(*this, kControlPoints);
    // The list is emptied before the argument is read, so callers must pass a separate vector and
    // not this container's own list.
    controlPoints_.clear();
    controlPoints_.reserve(points.size());
    // A point that is not finite becomes 0, 0 instead of being dropped, which keeps the count and
    // so the meaning of every index, such as which points are the handles of a curve.
    for (const cg::Point& p : points)
        controlPoints_.push_back(pmIsFinite(p) ? p : cg::Point{0, 0});
}

void PMPathContainer::setControlPointAttributes(const std::vector<std::shared_ptr<PMPointAttribute>>& attributes) {
    PMChangeAnnouncement announce(*this, kControlPointAttributes);
    controlPointAttributes_.clear();
    // Nulls are replaced by default attributes, keeping the indexes aligned with the points and
    // letting code such as mirrored() use the elements without a null test.
    for (const std::shared_ptr<PMPointAttribute>& a : attributes)
        controlPointAttributes_.push_back(a ? a : std::make_shared<PMPointAttribute>());
}

cg::Point PMPathContainer::firstControlPoint() const {
    const std::vector<cg::Point>& points = controlPoints();
    return points.empty() ? cg::Point{0, 0} : points.front();
}

// An index past the end gives 0, 0, which cannot be told apart from a real point there; callers
// that care must check the count.
cg::Point PMPathContainer::currentPoint(std::size_t index) const {
    const std::vector<cg::Point>& points = controlPoints();
    return index < points.size() ? points[index] : cg::Point{0, 0};
}

cg::Rect PMPathContainer::boundsOfAllControlPoints() const {
    const std::vector<cg::Point>& points = controlPoints();
    // The unit rectangle, like the minimum side of 1 below, gives callers a size they can divide
    // by.
    if (points.empty())
        return {{0, 0}, {1, 1}};
    // Starts from inverted extremes, so the first point sets all four. The arithmetic is in single
    // precision, which rounds large or very fine coordinates.
    float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
    for (const cg::Point& p : points) {
        minX = std::min(minX, float(p.x));
        minY = std::min(minY, float(p.y));
        maxX = std::max(maxX, float(p.x));
        maxY = std::max(maxY, float(p.y));
    }
    const float w = maxX - minX;
    const float h = maxY - minY;
    // A vertical or horizontal row of points has no extent in one direction and gets 1 instead:
    // points 10, 5 and 10, 25 give origin 10, 5 and size 1 by 20.
    return {{minX, minY}, {w == 0 ? 1.0 : double(w), h == 0 ? 1.0 : double(h)}};
}

ns::IndexSet PMPathContainer::indexesOfControlPointInRect(cg::Rect rect) const {
    ns::IndexSet out;
    const std::vector<cg::Point>& points = controlPoints();
    for (std::size_t i = 0; i < points.size(); ++i)
        if (cg::rectContainsPoint(rect, points[i]))
            out.addIndex(i);
    return out;
}

// Moves one point and, if it is a joined end, the matching end of the neighbour. An index out of
// range or a point that is not finite is ignored.
void PMPathContainer::setPoint(cg::Point p, std::size_t index) {
    if (index >= controlPoints_.size() || !pmIsFinite(p))
        return;
    {
        PMChangeAnnouncement announce(*this, kControlPoints);
        controlPoints_[index] = p;
    }
    // Saved right away because setPosition rebuilds the points from the attributes and would
    // otherwise undo this edit.
    saveCurrentPointAttributes();
    // A joined segment shares the point.
    auto moveJoined = [&p](const std::shared_ptr<PMPathContainer>& other, PMConnectorEnd otherEnd) {
        if (!other || other->controlPoints_.empty())
            return;
        // The neighbour's point is written directly and not through its setPoint. As connections
        // go both ways, that call would come back here and the two would call each other without
        // end.
        PMChangeAnnouncement announce(*other, kControlPoints);
        if (otherEnd == 1)
            other->controlPoints_.front() = p;
        else
            other->controlPoints_.back() = p;
        other->saveCurrentPointAttributes();
    };
    // Only the end points can be shared, so inner handles move alone. The first end is tested
    // first; in a list of one point, where both tests match, a first connection takes precedence.
    if (index == 0 && firstConnectedPathContainer())
        moveJoined(firstConnectedPathContainer(), firstConnectedOtherEnd_);
    else if (index + 1 == controlPoints_.size() && lastConnectedPathContainer())
        moveJoined(lastConnectedPathContainer(), lastConnectedOtherEnd_);
}

void PMPathContainer::setPathType(PMPathType t) {
    PMChangeAnnouncement announce(*this, kPathType);
    // Copied before any conversion, since the points in their old form are needed at the very end.
    const std::vector<cg::Point> kept = controlPoints_;
    const PMPathType old = pathType_;
    if (t == old)
        return;
    // Recorded only for a real change of type, so setting the same type twice keeps the earlier
    // history.
    previousPathType_ = old;
    previousControlPoints_ = controlPoints_;
    pathType_ = t;
    {
        PMChangeAnnouncement points(*this, kControlPoints);
        if (t == 1 && !controlPoints_.empty()) {
            const cg::Point a = controlPoints_.front();
            const cg::Point b = controlPoints_.back();
            std::optional<std::vector<cg::Point>> restored;
            // The snapshot of an earlier curve is read here, before the end of the method
            // overwrites it with the points being left now.
            if (previousPathRelativePoint_ && previousPathRelativePoint_->pathType() == 1)
                restored = previousPathRelativePoint_->loadRelativePoints(a, b);
            if (restored) {
                // The handles come back where they were relative to the ends.
                controlPoints_ = *restored;
                // The restored curve needs an attribute for each of its four points, and the line
                // had shed some of them on the way down.
                while (controlPointAttributes_.size() < 4)
                    controlPointAttributes_.push_back(std::make_shared<PMPointAttribute>());
            } else if (old == 0) {
                // The list [a, b] grows to four entries and is then rewritten in place. The end
                // point sits at index 1, where the first handle belongs, which is why a and b were
                // copied out beforehand.
                while (controlPoints_.size() < 4) {
                    controlPoints_.push_back({0, 0});
                    controlPointAttributes_.push_back(std::make_shared<PMPointAttribute>());
                }
                while (controlPointAttributes_.size() < controlPoints_.size())
                    controlPointAttributes_.push_back(std::make_shared<PMPointAttribute>());
                // The handles are put between the ends at 0.3 and 0.6, and the old end goes to
                // index 3: [a, b] becomes [a, handle, handle, b].
                controlPoints_[1] = ZVPointLerp(0.3, a, b);
                controlPoints_[2] = ZVPointLerp(0.6, a, b);
                controlPoints_[3] = b;
            }
        } else if (t == 0 && old == 1 && !controlPoints_.empty()) {
            // Saved first because the loop removes entries from the back, and the end point is the
            // first to go.
            const cg::Point b = controlPoints_.back();
            // Shrinks [a, h1, h2, b] to [a, h1], dropping one attribute per point while there are
            // any; index 1 then receives b, leaving [a, b].
            while (controlPoints_.size() > 2) {
                controlPoints_.pop_back();
                if (!controlPointAttributes_.empty())
                    controlPointAttributes_.pop_back();
            }
            if (controlPoints_.size() == 2)
                controlPoints_[1] = b;
        }
    }
    if (!previousPathRelativePoint_)
        previousPathRelativePoint_.emplace();
    // Keeps the former points together with their type. After curve to line this lets the next
    // change back to a curve restore its handles relative to the ends, even if those have moved.
    previousPathRelativePoint_->saveWithOriginalPoints(kept, old);
}

// Builds the segment for types 0 and 1; another type or too few points gives an empty path. Bit 2
// of the options starts with a move to the first point. Bit 4 adds a closing step that differs by
// type: with options 6, a line goes to p1 and back to p0, while a curve ends with a move to p3.
cg::BezierPath PMPathContainer::pathWithOptions(int options) const {
    cg::BezierPath path;
    const std::vector<cg::Point>& p = controlPoints();
    if (pathType_ == 0 && p.size() >= 2) {
        if (options & 2)
            path.moveToPoint(p[0]);
        path.lineToPoint(p[1]);
        if (options & 4)
            path.lineToPoint(p[0]);
    } else if (pathType_ == 1 && p.size() >= 4) {
        if (options & 2)
            path.moveToPoint(p[0]);
        // The end point comes first in this call, followed by the two handles, so the indexes are
        // not in list order.
        path.curveToPoint(p[3], p[1], p[2]);
        if (options & 4)
            path.moveToPoint(p[3]);
    }
    return path;
}

cg::Rect PMPathContainer::bezierPathBounds() const {
    const cg::Rect b = bezierPath().bounds();
    // Half of the border lies outside the path on each side. Bounds 100 wide with a border of 4
    // start 2 earlier and become 104 wide.
    const double half = borderWidth() / 2;
    return {{b.origin.x - half, b.origin.y - half}, {b.size.width + 2 * half, b.size.height + 2 * half}};
}

// ---- Hit tests and handles ----

cg::Rect PMPathContainer::controlPointRectForPoint(cg::Point p) { return {{p.x - 3, p.y - 3}, {6, 6}}; }

// Returns the lowest matching index, so where handles overlap the earlier point wins. The hit
// square reaches 3 canvas units each way and does not shrink with zoom, unlike the drawn knobs.
std::int64_t PMPathContainer::pointInControlRect(cg::Point p) const {
    const std::vector<cg::Point>& points = controlPoints();
    for (std::size_t i = 0; i < points.size(); ++i)
        if (cg::rectContainsPoint(controlPointRectForPoint(points[i]), p))
            return std::int64_t(i);
    return ns::NotFound;
}

// The result indexes the corners in the order of kCornerAttributes, so it can be passed on to
// rectAttributeForBoundControlPointIndex or updateBoundControlPoint.
std::int64_t PMPathContainer::pointInBoundControlRect(cg::Point p) const {
    for (int i = 0; i < 4; ++i)
        if (cg::rectContainsPoint(controlPointRectForPoint(boundControlPoints_[i]), p))
            return i;
    return ns::NotFound;
}

PMRectAttribute PMPathContainer::rectAttributeForBoundControlPointIndex(std::int64_t index) {
    // Any index outside 0 to 3 gives 0, which none of the four corners uses. That covers
    // ns::NotFound from the hit test above.
    return index >= 0 && index < 4 ? kCornerAttributes[std::size_t(index)] : 0;
}

PMRectAttribute PMPathContainer::attributeForShortestBoundControlToPoint(cg::Point p, cg::Point* distance) const {
    // A negative result means that no corner was found and must be caught before the cast, which
    // would turn it into a huge index.
    const int found = pmNearestCorner(p, boundControlPoints_.data(), distance);
    return found < 0 ? 0 : kCornerAttributes[std::size_t(found)];
}

// The offset is added in canvas directions, so a positive y moves the point up whichever corner or
// edge is chosen.
cg::Point PMPathContainer::pointRelativeToFrameWithRectAttribute(PMRectAttribute attribute, cg::Point offset) const {
    const cg::Point p = ZTRectPointForAttribute(attribute, frame());
    return {p.x + offset.x, p.y + offset.y};
}

std::optional<cg::BezierPath> PMPathContainer::tapTargetForPath(const std::optional<cg::BezierPath>& path) {
    if (!path)
        return std::nullopt;
    cg::BezierPath stroke = *path;
    // Thin lines are widened to 15 so that they can be hit, while thicker ones keep their width: 2
    // becomes 15 and 20 stays 20. The change is made on the local copy.
    stroke.setLineWidth(double(std::max(float(path->lineWidth()), 15.0f)));
    // Without this the gaps of a dashed line would be holes in the target.
    stroke.setLineDash(nullptr, 0, 0);
    cg::BezierPath outline = stroke.bezierPathByStrokingPath();
    if (outline.isEmpty())
        return std::nullopt;
    return outline;
}

// Tests the widened stroke, not the enclosed area, so a point deep inside a large closed shape
// does not count as a hit.
bool PMPathContainer::pathContainPoints(cg::Point p) const {
    const std::optional<cg::BezierPath> target = tapTargetForPath(bezierPath());
    // The outline of a stroke can overlap itself at bends and crossings; the nonzero rule keeps
    // such places inside, where even-odd would cut them out.
    return target && target->containsPoint(p, cg::WindingRule::NonZero);
}

void PMPathContainer::updateBoundControlPointToMatchControlPoints() {
    const std::vector<cg::Point>& points = controlPoints();
    if (points.empty())
        return;
    // Uses only the two end points, so the handles of a curve may lie outside the result. The
    // position and bounds are not touched; the next setFrame or setPosition computes the corners
    // from them again.
    const cg::Rect r = ZTRectFromPoints(points.front(), points.back());
    for (int i = 0; i < 4; ++i)
        boundControlPoints_[i] = ZTRectPointForAttribute(kCornerAttributes[i], r);
}

void PMPathContainer::updateBoundControlPoint(cg::Point p, std::int64_t index) {
    if (index < 0 || index > 3)
        return;
    // The corner opposite the dragged one stays fixed. It is two steps on: index 1 is anchored at
    // 3, and index 3 at (3 + 2) % 4 = 1. The rectangle is computed before setFrame rewrites all
    // four corners.
    setFrame(ZTRectFromPoints(p, boundControlPoints_[std::size_t((index + 2) % 4)]));
}

// ---- Connectors ----

void PMPathContainer::connectFrom(PMConnectorEnd end, const std::shared_ptr<PMPathContainer>& other,
                                  PMConnectorEnd otherEnd, bool snapPoint) {
    if (!other)
        return;
    // End 1 is the first point and end 2 the last; any other value is ignored. An identical
    // connection returns at once, which is what ends the mutual calls made below.
    if (end == 2) {
        if (lastConnectedPathContainer() == other && lastConnectedOtherEnd_ == otherEnd)
            return;
        lastConnected_ = other;
        lastConnectedOtherEnd_ = otherEnd;
    } else if (end == 1) {
        if (firstConnectedPathContainer() == other && firstConnectedOtherEnd_ == otherEnd)
            return;
        firstConnected_ = other;
        firstConnectedOtherEnd_ = otherEnd;
        // Snaps in just one pairing, a first end joined to a last end. If the call starts from the
        // last end, the mirrored call on the other container matches this case, so the joint is
        // still closed once. Ends of the same kind are linked without moving.
        if (snapPoint && otherEnd == 2 && !other->controlPoints().empty())
            setPoint(other->controlPoints().back(), 0);
    } else {
        return;
    }
    // Records the link on the other side as well. That call comes back here once more, finds the
    // connection already stored and returns. Without a shared pointer to itself the container can
    // record only its own side.
    if (std::shared_ptr<PMPathContainer> me = self())
        other->connectFrom(otherEnd, me, end, snapPoint);
}

void PMPathContainer::disconnectConnectorAt(PMConnectorEnd end) {
    std::shared_ptr<PMPathContainer> other;
    PMConnectorEnd otherEnd = 0;
    if (end == 1) {
        other = firstConnectedPathContainer();
        otherEnd = firstConnectedOtherEnd_;
        // Cleared before the other side is told. Its call back to this end then finds no partner,
        // and the exchange stops.
        firstConnected_.reset();
        firstConnectedOtherEnd_ = 0;
    } else if (end == 2) {
        other = lastConnectedPathContainer();
        otherEnd = lastConnectedOtherEnd_;
        lastConnected_.reset();
        lastConnectedOtherEnd_ = 0;
    } else {
        return;
    }
    // The test against this container keeps a shape joined to itself from calling itself again.
    if (other && other.get() != this)
        other->disconnectConnectorAt(otherEnd);
}

// Lets a caller walk a chain of segments: given the neighbour it came from, it gets the one on the
// opposite side. Null means that the chain ends here or that the container is not a neighbour.
std::shared_ptr<PMPathContainer> PMPathContainer::otherConnecterBeside(const PMPathContainer* container) const {
    const std::shared_ptr<PMPathContainer> first = firstConnectedPathContainer();
    const std::shared_ptr<PMPathContainer> last = lastConnectedPathContainer();
    if (container && first.get() == container)
        return last;
    if (container && last.get() == container)
        return first;
    return nullptr;
}

// ---- Editing overlay ----

void PMPathContainer::setNeedDisplay(bool display, cg::GraphicsContext& context) const {
    // Draws immediately into the given context and schedules nothing. The control points are
    // painted first, so the blue bounds line lies over them.
    if (!display)
        return;
    drawPathControlPointInContext(context);
    drawBoundControlPointInContext(context);
}

void PMPathContainer::drawPathControlPointInContext(cg::GraphicsContext& context) const {
    const double s = canvasScale();
    const std::vector<cg::Point>& points = controlPoints();
    cg::BezierPath knobs;
    // Shrinks the knobs so that they look the same at every zoom. At scale 2 the inset is (6 - 3)
    // / 2 = 1.5, leaving an oval of 3 units that covers 6 on screen; at 0.5 the inset is -3 and
    // the oval grows to 12. The scale must not be zero.
    const double inset = (6 - 6 / s) / 2;
    for (const cg::Point& p : points) {
        const cg::Rect r = controlPointRectForPoint(p);
        knobs.appendBezierPathWithOvalInRect(
            {{r.origin.x + inset, r.origin.y + inset}, {r.size.width - 2 * inset, r.size.height - 2 * inset}});
    }
    context.saveGState();
    // Joins the points in list order, so for a curve this shows the lines to its handles and not
    // the curve itself.
    if (!points.empty()) {
        context.beginPath();
        context.moveToPoint(points.front());
        for (std::size_t i = 1; i < points.size(); ++i)
            context.addLineToPoint(points[i]);
        context.setLineWidth(0.3 / s);
        context.setStrokeColor(cg::Color::blackColor().colorWithAlphaComponent(0.8));
        context.strokePath();
    }
    context.setLineWidth(1 / s);
    context.setStrokeColor(cg::Color::blackColor());
    context.setFillColor(cg::Color::whiteColor());
    // The knobs are added twice because stroking consumes the context's current path. The fill
    // comes second and covers the inner half of the outline.
    context.beginPath();
    context.addBezierPath(knobs);
    context.strokePath();
    context.beginPath();
    context.addBezierPath(knobs);
    context.fillPath();
    context.restoreGState();
}

void PMPathContainer::drawBoundControlPointInContext(cg::GraphicsContext& context) const {
    // Only the bounds have this switch here; setSelected turns it on and off with the selection.
    if (!showControlBounds_)
        return;
    const double s = canvasScale();
    context.saveGState();
    context.beginPath();
    // Follows the corners in index order, which draws a rectangle only because kCornerAttributes
    // runs round it; another order would draw crossing lines.
    context.moveToPoint(boundControlPoints_[0]);
    for (int i = 1; i < 4; ++i)
        context.addLineToPoint(boundControlPoints_[i]);
    context.closePath();
    context.setLineWidth(0.3 / s);
    context.setStrokeColor(cg::Color::colorWithCalibratedRed(0, 0, 1, 1));
    context.strokePath();
    context.restoreGState();
}

std::shared_ptr<PMPathContainer> PMPathContainer::mirrored(bool horizontal) const {
    // Created through the runtime class, so a subclass mirrors into its own kind.
    std::shared_ptr<PMPathContainer> copy = std::dynamic_pointer_cast<PMPathContainer>(classInfo().makeInstance());
    if (!copy)
        return nullptr;
    copy->initWithPathType(pathType_);
    // The copy keeps the same frame; the mirroring happens inside it, through the attributes. Only
    // the path type, the frame and the attributes are carried over here, not the colours, border
    // or shadows.
    copy->setFrame(frame());
    std::vector<std::shared_ptr<PMPointAttribute>> attributes;
    for (const std::shared_ptr<PMPointAttribute>& a : controlPointAttributes()) {
        // Each attribute is copied before its corner is swapped, since changing the shared object
        // would alter the original shape.
        std::shared_ptr<PMPointAttribute> m = a->copyAttribute();
        m->setRectAttribute(horizontal ? ZTRectAttributeMirroredHorizontally(a->rectAttribute())
                                       : ZTRectAttributeMirroredVertically(a->rectAttribute()));
        attributes.push_back(std::move(m));
    }
    copy->setControlPointAttributes(attributes);
    // Comes last because the points are derived from the mirrored attributes; the original's
    // control points are not copied at all.
    copy->restoreControlPointFromPointAttributes();
    return copy;
}
