// PMPathGroup: layers made of legacy path containers, two-point lines and four-point curves
// joined end to end, as the line tool builds them and older documents store them.
#include "pathmodel/PMPathGroup.h"

#include "foundation/PMRectAttribute.h"
#include "foundation/ZVGeometry.h"

namespace {

PMPathGroup::ContainerList containersOfTypes(std::initializer_list<PMPathType> types) {
    PMPathGroup::ContainerList out;
    for (PMPathType t : types)
        out.push_back(PMPathContainer::containerWithPathType(t));
    return out;
}

} // namespace

void PMPathGroup::setLegacyPathContainers(ContainerList containers) {
    // Null entries must go first, because the code that walks this list uses its entries without
    // checking them.
    std::erase(containers, nullptr);
    // Elements and legacy containers exclude each other, so taking over a list of containers drops
    // the elements.
    pathContainers_.clear();
    legacyContainers_ = std::move(containers);
    reconnectAllConnectors();
    _setNeedUpdateBezierPath();
    needUpdateControlPoints_ = true;
    needUpdateControlPointsAttributes_ = true;
}

void PMPathGroup::_performCommonInitAndAddPathContainer(const std::shared_ptr<PMPathContainer>& container) {
    if (!container)
        return;
    container->setFrame(frame());
    // Joined before the container is appended, while back() is still its predecessor. Connector 1
    // of the new container meets connector 2 of the one before it.
    if (!legacyContainers_.empty())
        container->connectFrom(1, legacyContainers_.back(), 2, false);
    // A layer holds either elements or legacy containers.
    pathContainers_.clear();
    legacyContainers_.push_back(container);
    _setNeedUpdateBezierPath();
    needUpdateControlPoints_ = true;
    needUpdateControlPointsAttributes_ = true;
    saveCurrentPointAttributes();
}

// Appends a segment from the current end of the path to the given point. Just the first and last
// control points are set here; a curve's two handles keep the values its container was created
// with.
std::shared_ptr<PMPathContainer> PMPathGroup::addPathContainerUsingLastControlPoint(cg::Point point, PMPathType type) {
    const int k = controlPointCountForPathType(type);
    std::shared_ptr<PMPathContainer> container = PMPathContainer::containerWithPathType(type);
    if (k > 0)
        container->setPoint(point, std::size_t(k - 1));
    // The segment runs on from where the path ends, not from the container's initial point.
    if (!legacyContainers_.empty() && !legacyContainers_.back()->controlPoints().empty())
        container->setPoint(legacyContainers_.back()->controlPoints().back(), 0);
    _performCommonInitAndAddPathContainer(container);
    return container;
}

// Takes back the last segment and reports whether it did. It refuses when the layer holds elements
// or fewer than two containers, so the first segment stays.
bool PMPathGroup::removeLastPathContainer() {
    if (!pathContainers_.empty() || legacyContainers_.size() < 2)
        return false;
    // The link to the predecessor is cut while the container is still in the list; after pop_back
    // it could no longer be reached through back().
    legacyContainers_.back()->disconnectConnectorAt(1);
    legacyContainers_.pop_back();
    _setNeedUpdateBezierPath();
    needUpdateControlPoints_ = true;
    needUpdateControlPointsAttributes_ = true;
    saveCurrentPointAttributes();
    return true;
}

// Turns the containers into one bezier path. A container of another type, or with too few points
// for its type, is left out, and the path goes on from the last one that was drawn.
cg::BezierPath PMPathGroup::legacyContainersPath() const {
    cg::BezierPath path;
    std::optional<cg::Point> end;
    for (const auto& c : legacyContainers_) {
        const std::vector<cg::Point>& p = c->controlPoints();
        const bool line = c->pathType() == 0 && p.size() >= 2, curve = c->pathType() == 1 && p.size() >= 4;
        if (!line && !curve)
            continue;
        // A new subpath starts only where a segment doesn't begin exactly at the previous end.
        // Lines from (0,0) to (10,0) and from (10,0) to (10,5) give one move and two lines.
        if (!end || *end != p.front())
            path.moveToPoint(p.front());
        if (line)
            path.lineToPoint(p[1]);
        else
            path.curveToPoint(p[3], p[1], p[2]);
        // The points are held as start, first handle, second handle, end, while curveToPoint above
        // takes the end first.
        end = p.back();
    }
    if (legacyContainers_.size() > 1 && end) {
        const std::shared_ptr<PMPathContainer>& first = legacyContainers_.front();
        // Closing takes both a link from the last container to the first and coinciding points.
        // Ends that merely touch, without the link, leave the path open.
        if (legacyContainers_.back()->lastConnectedPathContainer() == first && !first->controlPoints().empty() &&
            *end == first->controlPoints().front())
            path.closePath();
    }
    return path;
}

// Appends a segment with its own points. If their number doesn't fit the type they are ignored,
// and the container is still added with its initial points. The start isn't moved to the path's
// end, so a gap yields a separate subpath.
std::shared_ptr<PMPathContainer> PMPathGroup::addPathContainerUsingControlPoints(const std::vector<cg::Point>& points,
                                                                                PMPathType type) {
    const int k = controlPointCountForPathType(type);
    std::shared_ptr<PMPathContainer> container = PMPathContainer::containerWithPathType(type);
    if (k > 0 && points.size() == std::size_t(k))
        for (int i = k - 1; i >= 0; --i)
            container->setPoint(points[std::size_t(i)], std::size_t(i));
    _performCommonInitAndAddPathContainer(container);
    return container;
}

// Returns the two handles and the end of a quarter curve starting at p, with the handles halfway
// to the corner. For the lower left, p (50, 0) and radii of 50 give (25, 0), (0, 25) and (0, 50).
// For other attributes the three points coincide with p.
std::vector<cg::Point> PMPathGroup::pointsFromPoint(cg::Point p, double rx, double ry, PMRectAttribute corner) {
    const double x = p.x, y = p.y;
    switch (corner) {
    case PMRectAttributeLowerLeft: return {{x - rx / 2, y}, {x - rx, y + ry / 2}, {x - rx, y + ry}};
    case PMRectAttributeLowerRight: return {{x, y - ry / 2}, {x - rx / 2, y - ry}, {x - rx, y - ry}};
    case PMRectAttributeUpperLeft: return {{x, y + ry / 2}, {x + rx / 2, y + ry}, {x + rx, y + ry}};
    case PMRectAttributeUpperRight: return {{x + rx / 2, y}, {x + rx, y - ry / 2}, {x + rx, y - ry}};
    default: return {p, p, p};
    }
}

std::vector<cg::Point> PMPathGroup::_pointsWithRectAttributes(const std::vector<PMRectAttribute>& codes, cg::Rect frame,
                                                              const std::vector<cg::Point>* offsets) {
    std::vector<cg::Point> out;
    out.reserve(codes.size());
    for (std::size_t i = 0; i < codes.size(); ++i) {
        cg::Point p = ZTRectPointForAttribute(codes[i], frame);
        // The offsets may be absent or shorter than the codes; a point without an offset stays on
        // the frame.
        if (offsets && i < offsets->size())
            p = ZVPointAdd(p, (*offsets)[i]);
        out.push_back(p);
    }
    return out;
}

// Hands a flat list of points out to the containers in order and links them into a ring. Without a
// list the containers keep their points and are still given the frame and the links.
void PMPathGroup::_handleSetupCommonInitForPaths(const ContainerList& containers, const std::vector<cg::Point>* points,
                                                 cg::Rect referenceFrame) {
    std::int64_t total = 0;
    for (const auto& c : containers)
        total += c->controlPointCountForCurrentPathType();
    const std::int64_t m = total - 1;
    std::int64_t j = 0;
    // The index runs on across containers: with four curves the second one takes points 4 to 7.
    // Once the list runs out, (0, 0) is handed out.
    auto next = [&]() -> cg::Point {
        const bool available = points && j <= m && std::size_t(j) < points->size();
        const cg::Point p = available ? (*points)[std::size_t(j)] : cg::Point{0, 0};
        ++j;
        return p;
    };
    for (std::size_t i = 0; i < containers.size(); ++i) {
        const std::shared_ptr<PMPathContainer>& c = containers[i];
        c->setFrame(referenceFrame);
        if (points) {
            const int k = c->controlPointCountForCurrentPathType();
            for (int q = 0; q < k; ++q)
                c->setPoint(next(), std::size_t(q));
        }
        if (m < 1)
            continue;
        // Joins the first container's start to the last one's end. This link is what
        // legacyContainersPath looks for before it closes the path.
        if (i + 1 == containers.size())
            containers.front()->connectFrom(1, c, 2, false);
        if (i > 0)
            c->connectFrom(1, containers[i - 1], 2, false);
    }
}

PMPathGroup::ContainerList PMPathGroup::rectPathContainersWithFrame(cg::Rect frame, cg::Rect referenceFrame) {
    ContainerList lines = containersOfTypes({0, 0, 0, 0});
    // Each line needs its own start and end, so the corners between neighbouring lines appear
    // twice and the lower left one opens and ends the list: eight points for four lines.
    const std::vector<cg::Point> points = _pointsWithRectAttributes(
        {PMRectAttributeLowerLeft, PMRectAttributeUpperLeft, PMRectAttributeUpperLeft, PMRectAttributeUpperRight,
         PMRectAttributeUpperRight, PMRectAttributeLowerRight, PMRectAttributeLowerRight, PMRectAttributeLowerLeft},
        frame, nullptr);
    _handleSetupCommonInitForPaths(lines, &points, referenceFrame);
    return lines;
}

PMPathGroup::ContainerList PMPathGroup::circlePathContainersWithFrame(cg::Rect frame, cg::Rect referenceFrame) {
    ContainerList curves = containersOfTypes({1, 1, 1, 1});
    const std::vector<cg::Point> starts = _pointsWithRectAttributes(
        {PMRectAttributeLowerMiddle, PMRectAttributeMiddleLeft, PMRectAttributeUpperMiddle, PMRectAttributeMiddleRight}, frame,
        nullptr);
    const PMRectAttribute corners[4] = {PMRectAttributeLowerLeft, PMRectAttributeUpperLeft, PMRectAttributeUpperRight,
                                        PMRectAttributeLowerRight};
    // Each curve gets its start and the three points from pointsFromPoint, 16 in all. In a 100 by
    // 100 frame at the origin the first curve runs from (50, 0) to (0, 50), where the second
    // begins.
    std::vector<cg::Point> points;
    for (std::size_t i = 0; i < 4; ++i) {
        points.push_back(starts[i]);
        const std::vector<cg::Point> c = pointsFromPoint(starts[i], frame.size.width / 2, frame.size.height / 2, corners[i]);
        points.insert(points.end(), c.begin(), c.end());
    }
    _handleSetupCommonInitForPaths(curves, &points, referenceFrame);
    return curves;
}

// Alternates straight sides and corner curves, beginning with the left side and ending with the
// lower left corner.
PMPathGroup::ContainerList PMPathGroup::roundedrectPathContainersWithFrame(cg::Rect frame, double r,
                                                                          cg::Rect referenceFrame) {
    ContainerList parts = containersOfTypes({0, 1, 0, 1, 0, 1, 0, 1});
    const std::vector<PMRectAttribute> codes{PMRectAttributeLowerLeft, PMRectAttributeUpperLeft, PMRectAttributeUpperRight,
                                             PMRectAttributeLowerRight, PMRectAttributeLowerLeft};
    // Each offset moves a corner along a side by r, to where a straight part starts or stops. With
    // r 10 in a 100 by 100 frame at the origin, the left side runs from (0, 10) to (0, 90).
    const std::vector<cg::Point> offsets{{0, r}, {0, -r}, {-r, 0}, {0, r}, {r, 0}};
    const std::vector<cg::Point> base = _pointsWithRectAttributes(codes, frame, &offsets);
    std::vector<cg::Point> points{base.front()};
    for (std::size_t i = 1; i < base.size(); ++i) {
        const std::vector<cg::Point> corner = pointsFromPoint(base[i], r, codes[i]);
        // The point is added twice, as the end of the side and the start of the curve. The curve's
        // last point is likewise repeated below as the start of the next side. That makes 25
        // points where the parts take 24, so the final one is not used.
        points.push_back(base[i]);
        points.push_back(base[i]);
        points.insert(points.end(), corner.begin(), corner.end());
        points.push_back(corner.back());
    }
    _handleSetupCommonInitForPaths(parts, &points, referenceFrame);
    return parts;
}

// Begins a walk along the connected containers. The starting container is remembered to recognise
// a closed loop, and nextPathContainer doesn't return it, so the caller has to handle it
// separately.
void PMPathGroup::startEnumeratePathContainersFromPathContainer(const std::shared_ptr<PMPathContainer>& container) {
    initialEnumeratedPathContainer_ = container;
    currentEnumeratedPathContainer_ = container;
    previousEnumeratedPathContainer_.reset();
    isEnumeratingPathContainers_ = true;
    isEnumeratingFromFirstPoint_ = true;
}

// Follows the connectors from the start's first end, then from its last end. In a chain A, B, C
// started at B it returns A, then C, then null. The caller should stop at the first null, since
// after a closed loop another call would begin a new round.
std::shared_ptr<PMPathContainer> PMPathGroup::nextPathContainer() {
    if (!isEnumeratingPathContainers_ || !initialEnumeratedPathContainer_)
        return nullptr;
    const std::shared_ptr<PMPathContainer>& initial = initialEnumeratedPathContainer_;
    std::shared_ptr<PMPathContainer> candidate;
    if (isEnumeratingFromFirstPoint_) {
        candidate = currentEnumeratedPathContainer_ == initial
                        ? initial->firstConnectedPathContainer()
                        : currentEnumeratedPathContainer_->otherConnecterBeside(previousEnumeratedPathContainer_.get());
        // This side is exhausted, so the walk goes back to the start and tries the other end
        // within the same call.
        if (!candidate) {
            isEnumeratingFromFirstPoint_ = false;
            currentEnumeratedPathContainer_ = initial;
        }
    }
    if (!isEnumeratingFromFirstPoint_ && !candidate)
        candidate = currentEnumeratedPathContainer_ == initial
                        ? initial->lastConnectedPathContainer()
                        : currentEnumeratedPathContainer_->otherConnecterBeside(previousEnumeratedPathContainer_.get());
    if (candidate) {
        // The container just left is remembered so that the next step takes the connector on the
        // far side instead of turning back.
        previousEnumeratedPathContainer_ = currentEnumeratedPathContainer_;
        currentEnumeratedPathContainer_ = candidate;
    }
    // Back at the start: a closed loop has been walked round.
    if (candidate == initial)
        return nullptr;
    return candidate;
}

// Ends the walk and releases the shared references to containers that it held; nextPathContainer
// returns null until a new walk is started.
void PMPathGroup::endEnumeratePathContainers() {
    isEnumeratingPathContainers_ = false;
    initialEnumeratedPathContainer_.reset();
    previousEnumeratedPathContainer_.reset();
    currentEnumeratedPathContainer_.reset();
}

// Links neighbours in list order. The last container is not joined to the first here, so a ring
// depends on the link made in _handleSetupCommonInitForPaths. Lists with fewer than two entries
// are left as they are.
void PMPathGroup::reconnectAllConnectors() {
    for (std::size_t i = 1; i < legacyContainers_.size(); ++i)
        legacyContainers_[i]->connectFrom(1, legacyContainers_[i - 1], 2, false);
}
