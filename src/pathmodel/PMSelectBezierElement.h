#pragma once
// Vertex selection of the canvas's vertex mode. A PMSelectBezierElement holds the selected
// elements (vertices) of one layer; a PMSelectBezierElementArray holds one entry per layer
// with a selected vertex. A handle rather than a vertex is selected by the element's
// subpointSelectedIndex. Entries refer to their layer weakly and to their elements strongly.
//
// A point is hit within the square of side 8 around it; a rectangle contains a point when
// minX <= x < maxX and minY <= y < maxY.
#include "pathmodel/PMBezierElement.h"
#include "platform/cg/Geometry.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class PMPathGroup;

class PMSelectBezierElement {
public:
    PMSelectBezierElement() = default;
    explicit PMSelectBezierElement(const std::shared_ptr<PMPathGroup>& owner) : owner_(owner) {}

    std::shared_ptr<PMPathGroup> ownerPathGroup() const { return owner_.lock(); }
    void setOwnerPathGroup(const std::shared_ptr<PMPathGroup>& owner) { owner_ = owner; }
    // Nil (nullopt) until the first addElement.
    const std::optional<std::vector<std::shared_ptr<PMBezierElement>>>& selectedElements() const { return elements_; }
    void addElement(const std::shared_ptr<PMBezierElement>& element);
    std::size_t count() const { return elements_ ? elements_->size() : 0; }
    bool containsElement(const PMBezierElement* element) const;
    // Same owner, its own list of the same elements.
    std::shared_ptr<PMSelectBezierElement> copy() const { return std::make_shared<PMSelectBezierElement>(*this); }
    QString description() const;

    // For each layer, an entry with every element whose vertex lies in the rectangle; layers
    // with none are left out.
    static std::vector<std::shared_ptr<PMSelectBezierElement>> selectedBezierElementsFromPathGroups(
        const std::vector<std::shared_ptr<PMPathGroup>>& groups, cg::Rect rect);

private:
    std::weak_ptr<PMPathGroup> owner_;
    // A set by identity; insertion order kept so iteration is stable.
    std::optional<std::vector<std::shared_ptr<PMBezierElement>>> elements_;
};

class PMSelectBezierElementArray {
public:
    static constexpr double kHitRadius = 4.0;

    // Replaces the selection with what `rect` hits in `groups` (vertices; and with
    // includeSubpoint, the handles of a single selected vertex).
    void setSelectedBezierElementArrayFromPathGroups(const std::vector<std::shared_ptr<PMPathGroup>>& groups,
                                                     cg::Rect rect, bool includeSubpoint = false);
    void setSelectedBezierElementArrayFromPathGroups(const std::vector<std::shared_ptr<PMPathGroup>>& groups,
                                                     cg::Point point, bool includeSubpoint = false);
    void resetSelectedBezierElementArray() { entries_.reset(); }
    // Nil after a reset; an empty list after a selection that hit nothing.
    const std::optional<std::vector<std::shared_ptr<PMSelectBezierElement>>>& selectedBezierElementArray() const {
        return entries_;
    }
    std::shared_ptr<PMBezierElement> currentBezierElementIfOnlyOneElement() const;
    // A selected vertex without a selected handle lies within the hit square of `p`.
    bool containsPoint(cg::Point p) const;
    // With a single selected vertex: the first of its present handles within the hit square.
    bool containsPresentSubcontrolPoint(cg::Point p, std::size_t* subcontrolIndex) const;
    std::size_t bezierElementCount() const;
    // Its own list of the same entries.
    PMSelectBezierElementArray copy() const { return *this; }
    QString description() const;

private:
    std::optional<std::vector<std::shared_ptr<PMSelectBezierElement>>> entries_;
};

// Parallel lists of elements and index sets; nothing in the system uses it.
class PMSelectBezierElementHelper {
public:
    std::shared_ptr<PMPathGroup> pathGroup() const { return pathGroup_.lock(); }
    void setPathGroup(const std::shared_ptr<PMPathGroup>& g) { pathGroup_ = g; }
    const std::vector<std::shared_ptr<PMBezierElement>>& bezierElements() const { return bezierElements_; }
    const std::vector<ns::IndexSet>& indexSets() const { return indexSets_; }
    void addBezierElement(const std::shared_ptr<PMBezierElement>& element, const ns::IndexSet& indexes);

private:
    std::weak_ptr<PMPathGroup> pathGroup_;
    std::vector<std::shared_ptr<PMBezierElement>> bezierElements_;
    std::vector<ns::IndexSet> indexSets_;
};
