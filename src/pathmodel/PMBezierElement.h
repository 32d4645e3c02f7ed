#pragma once
// PMBezierElement: one element of a layer's editable path (move, line, curve or close) and at
// the same time one vertex of it. The owning PMPathGroup keeps its elements in path order and
// links them in a ring (the first element's previous is the last); neighbour and owner links
// are weak.
//
// Control points by kind:          count  main point (the vertex)
//   0 move   controlPoint1            1    controlPoint1
//   1 line   controlPoint1            1    controlPoint1
//   2 curve  cp1 (handle of the       3    controlPoint3
//            previous vertex), cp2 (handle of this vertex), cp3 (end point)
//   3 close  none                     0    the next element's point when that is a move
// Each control point has a PMPointAttribute (made on first use) that keeps it relative to a
// frame, so the points follow a resized, mirrored or freely transformed layer.
//
// The handles shown at a vertex are "present" handles: handle 0 (incoming) and handle 1
// (outgoing), which may live on this element or on the next one. Editing a handle moves its
// partner as `pointBehaviour` says (PMBezierElementEditing.cpp).
//
// Inspector values ("selectedPointXPos", "selectedPointYPosInvertIfIOS") are announced through
// a trailing-edge throttle: at most one announcement per delay window, and always one after
// the last change, so the inspector never keeps a stale coordinate.
#include "foundation/PMRectAttribute.h"
#include "pathmodel/PMPointAttribute.h"
#include "platform/cg/BezierPath.h"
#include "platform/cg/Geometry.h"
#include "platform/ns/Object.h"

#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class PMPathGroup;

enum PMBezierElementKind : std::uint64_t {
    PMBezierElementMove = 0,
    PMBezierElementLine = 1,
    PMBezierElementCurve = 2,
    PMBezierElementClose = 3,
};

// How the partner handle follows a dragged handle: 0 corner (segments become lines),
// 1 / -1 mirrored, 2 independent, 3 collinear keeping its length, 4 turned together.
using PMPointBehaviour = std::int32_t;

class PMBezierElement : public ns::Object {
    NS_DECLARE_CLASS(PMBezierElement)
public:
    PMBezierElement() = default;
    // From a platform path element: a curve's points are cp1, cp2, end.
    PMBezierElement(PMBezierElementKind kind, const cg::Point* points);
    static std::shared_ptr<PMBezierElement> elementWithBezierElement(PMBezierElementKind kind, const cg::Point* points);

    PMBezierElementKind element() const { return kind_; }
    // Replaces the points as construction would, keeping the kind.
    void changeToElement(PMBezierElementKind kind, const cg::Point* points);

    // ---- Points ----
    cg::Point controlPoint1() const { return controlPoints_[0]; }
    cg::Point controlPoint2() const { return controlPoints_[1]; }
    cg::Point controlPoint3() const { return controlPoints_[2]; }
    void setControlPoint1(cg::Point p) { setControlPoint(p, 0); }
    void setControlPoint2(cg::Point p) { setControlPoint(p, 1); }
    void setControlPoint3(cg::Point p) { setControlPoint(p, 2); }
    // Index 0…2; beyond, the not-set point / nothing / nil.
    cg::Point controlPointAtIndex(std::size_t index) const;
    void setControlPoint(cg::Point p, std::size_t index);
    std::shared_ptr<PMPointAttribute> controlPointAttributeAtIndex(std::size_t index);
    std::shared_ptr<PMPointAttribute> attribute1() { return controlPointAttributeAtIndex(0); }
    std::shared_ptr<PMPointAttribute> attribute2() { return controlPointAttributeAtIndex(1); }
    std::shared_ptr<PMPointAttribute> attribute3() { return controlPointAttributeAtIndex(2); }
    // The attribute if it was ever made, without making it.
    std::shared_ptr<PMPointAttribute> existingAttribute(std::size_t index) const {
        return index < 3 ? attributes_[index] : nullptr;
    }
    void setAttribute(std::size_t index, const std::shared_ptr<PMPointAttribute>& attribute);
    // Sets the attribute's point, then the control point.
    void setPoint(cg::Point p, std::size_t index);
    std::size_t numberOfControlPoints() const;
    // NotFound for a close.
    std::int64_t mainControlPointIndex() const;
    // The points of the kind; empty for a close.
    std::vector<cg::Point> controlPoints() const;
    cg::Point mainControlPoint() const;
    void setMainControlPoint(cg::Point p);
    cg::Point lastControlPoint() const;
    cg::Rect frame() const { return frame_; }
    // Stores the frame and its corners 9, 33, 36, 12 as boundControlPoints.
    void setFrame(cg::Rect frame);
    const std::array<cg::Point, 4>& boundControlPoints() const { return boundControlPoints_; }

    // ---- Ring ----
    std::shared_ptr<PMBezierElement> prevBezierElement() const { return prev_.lock(); }
    std::shared_ptr<PMBezierElement> nextBezierElement() const { return next_.lock(); }
    void setPrevBezierElement(const std::shared_ptr<PMBezierElement>& e) { prev_ = e; }
    void setNextBezierElement(const std::shared_ptr<PMBezierElement>& e) { next_ = e; }
    // Hooks sent while linking; empty here.
    virtual void restorePreviousPoint() {}
    virtual void restoreNextPoint() {}
    std::shared_ptr<PMPathGroup> ownerPathGroup() const { return owner_.lock(); }
    void setOwnerPathGroup(const std::shared_ptr<PMPathGroup>& owner) { owner_ = owner; }

    bool connectedToPreviousElement() const;
    double distanceToMainControlPointOfElement(const PMBezierElement* other) const;
    // The element holding this vertex's outgoing handle (always its controlPoint1).
    std::shared_ptr<PMBezierElement> nextCurveBezierElementControlPointIndex(std::size_t* index = nullptr) const;
    std::shared_ptr<PMBezierElement> previousCurveBezierElementControlPointIndex(std::size_t* index = nullptr) const;
    std::shared_ptr<PMBezierElement> nextLineBezierElement() const;
    std::shared_ptr<PMBezierElement> prevLineBezierElement() const;

    // ---- Present handles of the vertex ----
    std::size_t numberOfPresentControlPoints() const;
    // The element holding handle `index`, its position and its control-point index there
    // (NotFound for the vertex itself).
    std::shared_ptr<PMBezierElement> presentBezierElementForSubcontrolPointAtIndex(std::size_t index, cg::Point* point,
                                                                                   std::int64_t* realIndex);
    cg::Point presentSubcontrolPointAtIndex(std::size_t index);
    std::shared_ptr<PMBezierElement> bezierElementForSubcontrolPointAtIndex(std::size_t index);
    // The two handles next to the split point at tParameter; (0, 0) unless a curve.
    cg::Point leftAndRightCurveElement(cg::Point* right) const;

    // ---- Fields ----
    bool isSelected() const { return selected_; }
    void setSelected(bool v);
    std::int32_t handleMoveBehaviour() const { return handleMoveBehaviour_; }
    void setHandleMoveBehaviour(std::int32_t v);
    std::int32_t handleAngleBehaviour() const { return handleAngleBehaviour_; }
    void setHandleAngleBehaviour(std::int32_t v);
    PMPointBehaviour pointBehaviour() const { return pointBehaviour_; }
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double v);
    std::int64_t elementIdx() const { return elementIdx_; }
    void setElementIdx(std::int64_t v);
    std::int64_t subpointSelectedIndex() const { return subpointSelectedIndex_; }
    void setSubpointSelectedIndex(std::int64_t v);
    std::int64_t selectedControlPointIndex() const { return selectedControlPointIndex_; }
    double selectedPointXPos() const { return selectedPointXPos_; }
    double selectedPointYPos() const { return selectedPointYPos_; }
    double tParameter() const { return tParameter_; }
    void setTParameter(double t);
    cg::Rect lastFrame() const { return lastFrame_; }
    cg::Point controlPoint1Offset() const { return controlPoint1Offset_; }
    cg::Point controlPoint2Offset() const { return controlPoint2Offset_; }

    // ---- Editing (PMBezierElementEditing.cpp) ----
    // Converts to another kind keeping the vertex.
    void changeToElement(PMBezierElementKind kind);
    // Corner ↔ curve switch with undo and a report. Undo puts back the handles the user had,
    // not handles made again by the conversion.
    void setPointBehaviour(PMPointBehaviour behaviour);
    void addDisplacement(cg::Point d, std::size_t index);
    void addDisplacementToMainControlPoint(cg::Point d);
    void addDisplacementToPresentSubcontrolPoint(cg::Point d, std::size_t handle, bool canMirrorOtherSubPoint = true);
    void addPositionDisplacement(cg::Point d, std::size_t index);
    // Translates the whole element; attributes that exist follow, none is made.
    void addPositionDisplacement(cg::Point d);
    void setSelectedControlPointIndex(std::int64_t index);
    void setSelectedPointXPos(double x);
    double selectedPointYPosInvertIfIOS() const;
    void setSelectedPointYPosInvertIfIOS(double y);
    void saveCurrentPointAttributesWithFrame(cg::Rect frame, bool saveAll = false);
    void restoreControlPointFromPointAttributesForFrame(cg::Rect frame);
    void restoreControlPointFromPointAttributesForFramePoints(cg::Point topLeft, cg::Point topRight,
                                                              cg::Point bottomLeft, cg::Point bottomRight,
                                                              PMRectAttribute moveAttribute);
    void saveControlPointFromPointAttributesForTopLeft(cg::Point topLeft, cg::Point topRight, cg::Point bottomLeft,
                                                       cg::Point bottomRight, PMRectAttribute moveAttribute);
    void saveZFactorForFrame(cg::Rect frame);
    void rotateAtPoint(cg::Point center, double degrees);
    void setInverseX(bool x, bool y);
    PMRectAttribute attributeForShortestBoundControlToPoint(cg::Point p, cg::Point* distance = nullptr) const;
    static PMRectAttribute rectAttributeForBoundControlPointIndex(std::int64_t index);
    void saveCurveElementPoints();
    // Puts back each handle whose recorded offset is not (0, 0): handle = main point - offset.
    void restoreCurveElementPoints();

    // Every point of the element and its neighbours that an edit can touch, for exact undo.
    struct Snapshot {
        std::shared_ptr<PMBezierElement> element;
        PMBezierElementKind kind;
        std::array<cg::Point, 3> points;
        std::array<std::optional<cg::Point>, 3> attributePoints;
    };
    Snapshot snapshot();
    static void restore(const std::vector<Snapshot>& snapshots);

    // ---- Throttled key announcements ----
    static constexpr double kInspectorKeysDelay = 0.3;
    void updateKeys(const QStringList& keys, double delay);

    void encodeWithCoder(ns::KeyedArchiver& coder) const override;
    bool initWithCoder(ns::KeyedUnarchiver& coder) override;
    QString description() const override;

private:
    std::shared_ptr<PMBezierElement> me() const;
    void storePointBehaviour(PMPointBehaviour b);
    void announceInspectorKeys();
    // The partner rule of addDisplacement for a handle moved from `old` to `moved` about the
    // vertex `vertex`; `partner` is the current partner point.
    cg::Point partnerFor(cg::Point vertex, cg::Point old, cg::Point moved, cg::Point partner) const;

    std::array<cg::Point, 4> boundControlPoints_{};
    cg::Point controlPoint1Offset_;
    cg::Point controlPoint2Offset_;
    double lastUpdateKeysTime_ = -1;  // run-loop time of the last scheduled announcement
    bool updateKeysPending_ = false;
    QStringList pendingKeys_;
    cg::Rect lastFrame_;
    bool selected_ = false;
    std::int32_t handleMoveBehaviour_ = 0;
    std::int32_t handleAngleBehaviour_ = 0;
    PMPointBehaviour pointBehaviour_ = 0;
    std::weak_ptr<PMBezierElement> prev_;
    std::weak_ptr<PMBezierElement> next_;
    double cornerRadius_ = 0;
    std::int64_t elementIdx_ = 0;
    std::int64_t subpointSelectedIndex_ = INT64_MAX;
    PMBezierElementKind kind_ = PMBezierElementMove;
    std::weak_ptr<PMPathGroup> owner_;
    std::int64_t selectedControlPointIndex_ = 0;
    double selectedPointXPos_ = 0;
    double selectedPointYPos_ = 0;
    std::array<std::shared_ptr<PMPointAttribute>, 3> attributes_;
    double tParameter_ = 0;
    std::array<cg::Point, 3> controlPoints_{};
    cg::Rect frame_;
};
