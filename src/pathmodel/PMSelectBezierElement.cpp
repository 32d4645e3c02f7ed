/*
 * Finds which path elements, or which handle of one element, lie under a rectangle or a point, and
 * keeps them as the selection. A point is widened to a square first, so clicks and rectangles
 * follow the same rules. The list of selected elements lives in the entries, but the index of a
 * selected handle is stored on the element itself, so both have to be updated together. Handles
 * can be hit only on an element that was already the sole selection, which makes each selection
 * depend on the one before it.
 */
#include "pathmodel/PMSelectBezierElement.h"

#include "foundation/ZVGeometry.h"
#include "pathmodel/PMPathGroup.h"

#include <QStringList>

namespace {

// The radius is half the side: around (10, 20) the square takes x from 6 up to but not including
// 14, and y from 16 up to 24.
cg::Rect hitSquare(cg::Point p) { return ZVSquareRectAroundPoint(p, PMSelectBezierElementArray::kHitRadius); }

} // namespace

// The list comes into being even when the element is null or already present, so it may be engaged
// and empty.
void PMSelectBezierElement::addElement(const std::shared_ptr<PMBezierElement>& element) {
    if (!elements_)
        elements_.emplace();
    if (element && !containsElement(element.get()))
        elements_->push_back(element);
}

// Compares addresses, so two elements with equal contents count as different.
bool PMSelectBezierElement::containsElement(const PMBezierElement* element) const {
    if (!elements_)
        return false;
    for (const auto& e : *elements_)
        if (e.get() == element)
            return true;
    return false;
}

QString PMSelectBezierElement::description() const {
    QStringList indexes;
    if (elements_)
        for (const auto& e : *elements_)
            indexes.push_back(QString::number(e->elementIdx()));
    return QStringLiteral("<PMSelectBezierElement>, Element Indexes: {(%1)}").arg(indexes.join(QStringLiteral(", ")));
}

// Looks at vertices only: it neither changes the handle index of an element nor leaves out a
// closing move, as the selection array does.
std::vector<std::shared_ptr<PMSelectBezierElement>> PMSelectBezierElement::selectedBezierElementsFromPathGroups(
    const std::vector<std::shared_ptr<PMPathGroup>>& groups, cg::Rect rect) {
    std::vector<std::shared_ptr<PMSelectBezierElement>> out;
    for (const std::shared_ptr<PMPathGroup>& g : groups) {
        if (!g)
            continue;
        auto entry = std::make_shared<PMSelectBezierElement>(g);
        for (const auto& e : g->pathContainers())
            if (cg::rectContainsPoint(rect, e->mainControlPoint()))
                entry->addElement(e);
        if (entry->count() > 0)
            out.push_back(std::move(entry));
    }
    return out;
}

void PMSelectBezierElementArray::setSelectedBezierElementArrayFromPathGroups(
    const std::vector<std::shared_ptr<PMPathGroup>>& groups, cg::Rect rect, bool includeSubpoint) {
    // Read before anything changes, since the handle test below needs the old selection, which
    // entries_ holds until the last line.
    const std::shared_ptr<PMBezierElement> current = currentBezierElementIfOnlyOneElement();
    std::vector<std::shared_ptr<PMSelectBezierElement>> result;
    for (const std::shared_ptr<PMPathGroup>& g : groups) {
        if (!g)
            continue;
        auto entry = std::make_shared<PMSelectBezierElement>(g);
        for (const std::shared_ptr<PMBezierElement>& e : g->pathContainers()) {
            // Clears the handle left from the previous selection before testing, so an element now
            // hit by its vertex does not still count as selected by a handle.
            e->setSubpointSelectedIndex(ns::NotFound);
            if (cg::rectContainsPoint(rect, e->mainControlPoint())) {
                // A move that closes onto the element before it is that element's end point:
                // the vertex is selected once, through the element before.
                if (e->element() == PMBezierElementMove && e->connectedToPreviousElement())
                    continue;
                entry->addElement(e);
            } else if (includeSubpoint && e == current) {
                // Reached only when the vertex itself was missed, so a vertex wins over its own
                // handles. If several handles are hit, the index of the last one stays, and
                // addElement ignores the repeats.
                bool hit = false;
                const std::size_t n = e->numberOfPresentControlPoints();
                for (std::size_t s = 0; s < n; ++s) {
                    if (cg::rectContainsPoint(rect, e->presentSubcontrolPointAtIndex(s))) {
                        e->setSubpointSelectedIndex(std::int64_t(s));
                        entry->addElement(e);
                        hit = true;
                    }
                }
                // Ends the walk through this layer only; the layers after it are still tested.
                if (hit)
                    break;
            }
        }
        if (entry->count() > 0)
            result.push_back(std::move(entry));
    }
    // An empty result still engages entries_, which sets a selection that hit nothing apart from a
    // reset.
    entries_ = std::move(result);
}

void PMSelectBezierElementArray::setSelectedBezierElementArrayFromPathGroups(
    const std::vector<std::shared_ptr<PMPathGroup>>& groups, cg::Point point, bool includeSubpoint) {
    setSelectedBezierElementArrayFromPathGroups(groups, hitSquare(point), includeSubpoint);
}

std::shared_ptr<PMBezierElement> PMSelectBezierElementArray::currentBezierElementIfOnlyOneElement() const {
    // A count of 1 also proves that the element list exists, so it can be dereferenced below.
    if (!entries_ || entries_->size() != 1 || entries_->front()->count() != 1)
        return nullptr;
    return entries_->front()->selectedElements()->front();
}

bool PMSelectBezierElementArray::containsPoint(cg::Point p) const {
    if (!entries_)
        return false;
    const cg::Rect square = hitSquare(p);
    for (const auto& entry : *entries_) {
        if (!entry->selectedElements())
            continue;
        for (const auto& e : *entry->selectedElements())
            if (e->subpointSelectedIndex() == ns::NotFound && cg::rectContainsPoint(square, e->mainControlPoint()))
                return true;
    }
    return false;
}

// Writes the index only on a hit and leaves it alone otherwise; callers that need no index may
// pass null.
bool PMSelectBezierElementArray::containsPresentSubcontrolPoint(cg::Point p, std::size_t* subcontrolIndex) const {
    const std::shared_ptr<PMBezierElement> e = currentBezierElementIfOnlyOneElement();
    if (!e)
        return false;
    const cg::Rect square = hitSquare(p);
    const std::size_t n = e->numberOfPresentControlPoints();
    for (std::size_t s = 0; s < n; ++s) {
        if (cg::rectContainsPoint(square, e->presentSubcontrolPointAtIndex(s))) {
            if (subcontrolIndex)
                *subcontrolIndex = s;
            return true;
        }
    }
    return false;
}

std::size_t PMSelectBezierElementArray::bezierElementCount() const {
    std::size_t n = 0;
    if (entries_)
        for (const auto& entry : *entries_)
            n += entry->count();
    return n;
}

QString PMSelectBezierElementArray::description() const {
    QStringList parts;
    if (entries_)
        for (const auto& entry : *entries_)
            parts.push_back(entry->description());
    return QStringLiteral("<PMSelectBezierElementArray>, {(%1)}").arg(parts.join(QStringLiteral(", ")));
}

// Both lists grow together, so position i in one belongs to position i in the other. Adding an
// element again keeps its first index set and drops the new one.
void PMSelectBezierElementHelper::addBezierElement(const std::shared_ptr<PMBezierElement>& element,
                                                   const ns::IndexSet& indexes) {
    for (const auto& e : bezierElements_)
        if (e == element)
            return;
    bezierElements_.push_back(element);
    indexSets_.push_back(indexes);
}
